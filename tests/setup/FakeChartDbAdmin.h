/*
 * Stands in for the chart store behind SetupManager, so that page tests need no real databases. A
 * test fills the installed list and the source, picks a result for each kind of operation, and
 * keeps a pointer to the fake to look at it afterwards. Import, removal and setting the default
 * change the list or the default index only when their chosen result is kAdminOk, so a failed
 * operation leaves the state as it was. Results stay in force until the test changes them.
 */
#pragma once
// A chart database admin for the tests: answers from a list and gives a chosen result
// for each operation; records the operations called.
#include <string>
#include <vector>

#include "setup/SetupManager.h"

namespace setup {

// An admin that answers from a list and gives a chosen result for each operation.
class FakeAdmin : public ChartDbAdmin {
public:
    struct Entry {
        std::string name;
        std::int32_t edition;
        // When false, GetName fails for this entry although GetCount still includes it.
        bool readable = true;
    };
    std::vector<Entry> entries;
    int defaultIndex = -1;
    std::string sourceName;
    std::int32_t sourceEdition = 0;
    AdminResult importResult = kAdminOk, removeResult = kAdminOk, defaultResult = kAdminOk;
    std::vector<std::string> calls;
    std::vector<std::filesystem::path> sourcesRead;

    // The indexes taken by the other methods run from 0 to one below this count and are not
    // checked there.
    AdminResult GetCount(int* count) override {
        *count = static_cast<int>(entries.size());
        return kAdminOk;
    }
    AdminResult GetName(int i, std::string* name) override {
        if (!entries[static_cast<std::size_t>(i)].readable) return kAdminFailed;
        *name = entries[static_cast<std::size_t>(i)].name;
        return kAdminOk;
    }
    AdminResult GetEdition(int i, std::int32_t* edition) override {
        *edition = entries[static_cast<std::size_t>(i)].edition;
        return kAdminOk;
    }
    AdminResult GetDefault(int* index) override {
        *index = defaultIndex;
        // A negative index stands for no default and is reported as a failure.
        return defaultIndex >= 0 ? kAdminOk : kAdminFailed;
    }
    AdminResult SetDefault(int index) override {
        calls.push_back("SetDefault " + std::to_string(index));
        if (defaultResult == kAdminOk) defaultIndex = index;
        return defaultResult;
    }
    AdminResult ReadSource(const std::filesystem::path& source, std::string* name, std::int32_t* edition) override {
        sourcesRead.push_back(source);
        if (sourceName.empty()) return kAdminDatabaseError;
        *name = sourceName;
        *edition = sourceEdition;
        return kAdminOk;
    }
    AdminResult ImportSource(const std::filesystem::path&, std::string* token,
                             const ProgressCallback& progress) override {
        calls.push_back("Import");
        // Progress is reported before the result is looked at, so a failing import reports 50 too.
        // An empty callback is skipped.
        if (progress) progress(50);
        if (importResult != kAdminOk) return importResult;
        entries.push_back({sourceName, sourceEdition});
        *token = sourceName;
        return kAdminOk;
    }
    AdminResult UpdateInstalled(const std::string&) override { return kAdminOk; }
    AdminResult Remove(int index) override {
        calls.push_back("Remove " + std::to_string(index));
        if (removeResult == kAdminOk) entries.erase(entries.begin() + index);
        return removeResult;
    }
};

}  // namespace setup
