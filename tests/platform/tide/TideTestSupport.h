#pragma once
// The harmonics file of xtide-data, opened once for all tests; tests skip without it.
#include <gtest/gtest.h>

#include <memory>

#include "platform/tide/TideDatabase.h"
#include "platform/win/Trace.h"

namespace tidetest {

inline std::shared_ptr<const tide::TideDatabase> Harmonics() {
    static const std::shared_ptr<const tide::TideDatabase> db = [] {
        platform::SetTraceToStderr(false);
        const auto file = tide::TideDatabase::FindDefaultFile();
        return file.empty() ? nullptr : tide::TideDatabase::Open(file);
    }();
    return db;
}

}  // namespace tidetest

// Skips the test when the harmonics file is not installed; else `db` is the database.
#define TIDE_REQUIRE_HARMONICS(db)         \
    const auto db = tidetest::Harmonics(); \
    if (!db) GTEST_SKIP() << "no harmonics file in /usr/share/xtide (xtide-data)"
