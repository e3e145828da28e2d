#pragma once
// The store fixture of the exchange tests: a store in a fresh program folder, the local
// time pinned to UTC (list files hold local times) and a helper to write a file.
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "mariner/exchange/MarinerExchange.h"
#include "tests/mariner/MarinerStoreTestSupport.h"

class ExchangeFixture : public MarinerStoreFixture {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        savedTz_ = tz != nullptr ? tz : "";
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
        MarinerStoreFixture::SetUp();
    }
    void TearDown() override {
        MarinerStoreFixture::TearDown();
        if (hadTz_)
            setenv("TZ", savedTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    std::filesystem::path WriteFile(const std::string& name, const std::string& text) {
        const std::filesystem::path p = folder.Path() / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // Every header of a type in id order.
    std::vector<MarinerObjectHeader> Headers(std::uint16_t type) {
        std::vector<MarinerObjectHeader> out;
        MarinerObjectHeader h{};
        ctree::KeyedFile& ids = store.IdFile();
        for (int rc = ids.FirstAtOrAfter(kIdByTypeIndex, TypeIdKey(type, 0), &h, sizeof h);
             rc == ctree::kOk && h.type == type; rc = ids.Next(kIdByTypeIndex, &h, sizeof h))
            out.push_back(h);
        return out;
    }
    std::vector<MarinerObjectHeader> AllHeaders() {
        std::vector<MarinerObjectHeader> out;
        for (std::uint16_t t = 1; t <= 10; ++t)
            for (const MarinerObjectHeader& h : Headers(t)) out.push_back(h);
        return out;
    }

private:
    std::string savedTz_;
    bool hadTz_ = false;
};
