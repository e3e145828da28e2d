/*
 * Stands in for the voyage records without touching any file: a call leaves a line of text in
 * `calls`, and the larger arguments are kept whole beside it. A test installs the fake, runs the
 * page, then compares those lines or reads the kept arguments through the returned pointer.
 * Showing and hiding the text window share one flag, which the visibility query answers from.
 */
#pragma once
// Voyage records for the page tests: every call is recorded in order, the answers are
// set by the test.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/app/VoyageRecords.h"

class FakeVoyageRecords : public IVoyageRecords {
public:
    bool OpenStore(const MarinerStoreFiles& files) override {
        calls.push_back("OpenStore " + files.base.filename().string());
        opened = files;
        return true;
    }
    void CloseStore() override { calls.push_back("CloseStore"); }
    bool SwapDepthTile() override {
        calls.push_back("SwapDepthTile");
        return true;
    }
    bool ProcessDepthGrid(const PickedArea&, DepthGridMode mode) override {
        calls.push_back("ProcessDepthGrid " + std::to_string(static_cast<int>(mode)));
        return true;
    }
    // Clears the global busy flag before returning, also when `transferSucceeds` is false, so a
    // refused transfer does not leave it set.
    bool BackupRestoreMarinerData(const MarinerDataTransfer& transfer) override {
        calls.push_back("BackupRestoreMarinerData");
        transfers.push_back(transfer);
        DataTransferBusy = false;
        return transferSucceeds;
    }
    bool Write20MinLog(const std::filesystem::path& file, QDate) override { return Report("Write20MinLog", file); }
    bool WriteNoonReport(const std::filesystem::path& file, QDate) override { return Report("WriteNoonReport", file); }
    // The hour goes before the file name: hour 5 and logs/day.txt give "WriteEcdisLog 5 day.txt".
    // The date is not kept.
    bool WriteEcdisLog(const std::filesystem::path& file, QDate, int hour) override {
        return Report("WriteEcdisLog " + std::to_string(hour), file);
    }
    bool WriteEncUsageReport(const std::filesystem::path& file, QDate) override {
        return Report("WriteEncUsageReport", file);
    }
    void StopReplay() override { calls.push_back("StopReplay"); }
    std::uint32_t StartOwnTrack() override {
        calls.push_back("StartOwnTrack");
        // The id does not advance, so a second track gets the same one unless the test changes it.
        return nextTrackId;
    }
    void CloseOwnTrack() override { calls.push_back("CloseOwnTrack"); }
    bool ShowTextWindow(const TextWindowRequest& request) override {
        calls.push_back("ShowTextWindow");
        windows.push_back(request);
        windowShown = true;
        return true;
    }
    void HideTextWindow() override {
        calls.push_back("HideTextWindow");
        windowShown = false;
    }
    // Not recorded, so asking repeatedly adds nothing to `calls`.
    bool TextWindowVisible() override { return windowShown; }

    // Matches the whole line, arguments included: "OpenStore" alone does not find "OpenStore
    // x.dat".
    bool Called(const std::string& call) const {
        for (const auto& c : calls) {
            if (c == call) return true;
        }
        return false;
    }

    std::vector<std::string> calls;
    std::vector<MarinerDataTransfer> transfers;
    std::vector<TextWindowRequest> windows;
    // Files of the latest OpenStore; CloseStore leaves them in place.
    MarinerStoreFiles opened;
    bool transferSucceeds = true;
    bool windowShown = false;
    std::uint32_t nextTrackId = 77;

private:
    bool Report(const std::string& call, const std::filesystem::path& file) {
        calls.push_back(call + " " + file.filename().string());
        return true;
    }
};

// Installs a fresh fake and returns it (owned by the installation).
inline FakeVoyageRecords* InstallFakeVoyageRecords() {
    auto fake = std::make_unique<FakeVoyageRecords>();
    // Taken before the move, which leaves `fake` empty.
    FakeVoyageRecords* raw = fake.get();
    SetVoyageRecords(std::move(fake));
    return raw;
}
