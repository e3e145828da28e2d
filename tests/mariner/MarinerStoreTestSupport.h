/*
 * Gives each test its own empty store and collects its fatal messages as text. SetUp sets the
 * hooks and then opens the store, and TearDown closes it; a test may close it and open it again in
 * between with the same folders.
 */
#pragma once
// A mariner object store opened in a fresh program folder, with a fixed clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerObjectStore.h"
#include "tests/support/TempProgramFolder.h"

class MarinerStoreFixture : public testing::Test {
protected:
    void SetUp() override {
        // The settings are global, so the track id is cleared before and after each test.
        SettingsRecord.RecordingTrackId = 0;
        // Set before the opening, so that its failures are caught too.
        store.reportFatal = [this](const std::string& section, int code) {
            fatal.push_back(section + " " + std::to_string(code));
        };
        store.now = [] { return 1700000000u; };
        ASSERT_TRUE(store.OpenStore(Folders()));
    }
    void TearDown() override {
        store.CloseStore();
        SettingsRecord.RecordingTrackId = 0;
    }

    MarinerObjectStore::Folders Folders() const {
        MarinerObjectStore::Folders f;
        f.dataFolder = folder.Path() / "Data_A";
        f.depthFolder = folder.Path() / "Data_A";
        f.replayFolder = folder.Path() / "Replay";
        return f;
    }

    MarinerObjectHeader Header(std::uint16_t type, std::uint32_t id, std::int32_t lat = 0, std::int32_t lon = 0) {
        MarinerObjectHeader h{};
        h.type = type;
        h.id = id;
        h.startLat = lat;
        h.startLon = lon;
        return h;
    }

    // Declared before the store, so the folder outlives it.
    testsupport::TempProgramFolder folder{"mariner-store"};
    MarinerObjectStore store;
    std::vector<std::string> fatal;
};
