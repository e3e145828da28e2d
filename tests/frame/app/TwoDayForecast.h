#pragma once
// A forecast of two days, a small grid of 290 K, written into a test's folder and loaded by
// the program's weather manager as a downloaded forecast file is.
#include <gtest/gtest.h>

#include "platform/win/ResultCodes.h"
#include "tests/platform/weatherengine/GribFixtures.h"
#include "weather/WeatherManager2.h"

inline ::testing::AssertionResult LoadTwoDayForecast(const weathertest::TempDir& dir) {
    if (g_WeatherManager == nullptr) return ::testing::AssertionFailure() << "no weather manager";
    weathertest::GribField t;
    t.values.assign(9, 290.0);
    weathertest::GribField later = t;
    later.date = 20260102;
    if (!weathertest::WriteGrib(dir / "f.grib2", {t, later}))
        return ::testing::AssertionFailure() << "cannot write the forecast";
    if (g_WeatherManager->LoadGribFile((dir / "f.grib2").string()) != S_OK)
        return ::testing::AssertionFailure() << "the forecast is not loaded";
    return ::testing::AssertionSuccess();
}
