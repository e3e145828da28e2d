#pragma once
// A station file of its own for a test, made the one the AIS side uses, and the station
// records the tests put into it.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/ctree/KeyedFile.h"
#include "sensors/AisFiles.h"
#include "sensors/AisInput.h"
#include "tests/support/TempProgramFolder.h"

// A station's static record with the fields the indexes key on; the name is cut to fit.
inline AisStaticRecord StationRecord(std::int32_t mmsi, const char* name, std::int32_t imo = 0,
                                     const char* callSign = "") {
    AisStaticRecord r{};
    r.stat.mmsi = mmsi;
    r.stat.imo = imo;
    std::strncpy(r.stat.callSign, callSign, sizeof r.stat.callSign);
    std::strncpy(r.stat.shipName, name, sizeof r.stat.shipName - 1);
    r.stat.epfd = 99;
    return r;
}

class StationFileFixture {
public:
    // `required`: a file that cannot be created fails the test (otherwise the test
    // checks file.IsOpen() and skips).
    explicit StationFileFixture(bool required = true) {
        const int rc = file.Create(AisStationFileSet((folder.Path() / "aisinfo").string()));
        if (required) {
            EXPECT_EQ(rc, ctree::kOk) << "the station file could not be created";
        }
        AisFiles.stationFile = &file;
    }
    ~StationFileFixture() {
        AisFiles.stationFile = nullptr;
        file.Close();
    }
    StationFileFixture(const StationFileFixture&) = delete;
    StationFileFixture& operator=(const StationFileFixture&) = delete;

    testsupport::TempProgramFolder folder{"zavivu-aisstations"};
    ctree::KeyedFile file;
};
