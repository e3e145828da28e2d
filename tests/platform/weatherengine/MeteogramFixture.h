#pragma once
// A forecast with every parameter the meteogram draws: pressure, temperature, wind,
// current, precipitation, swell and total waves (height, direction, period), dew point,
// cloud cover and water level, every 6 hours over whole days on a 2.5-degree grid (the
// spacing of the GFS examples). Values change smoothly with time and place, so each
// time and position gives a different answer.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/weatherengine/GribFixtures.h"

namespace weathertest {

struct MeteogramGrid {
    int ni = 5, nj = 5;
    double lat1 = 40.0, lon1 = 0.0;  // first node; the grid runs north and east
    int days = 10;
    long date = 20260101;  // first forecast time, 00:00 UTC
};

inline bool WriteMeteogramForecast(const std::filesystem::path& file, const MeteogramGrid& g = {}) {
    struct Param {
        const char* name;
        double base, amplitude;
    };
    static const Param kParams[] = {
        {"prmsl", 101000, 1500},
        {"2t", 285, 6},
        {"10u", 4, 8},
        {"10v", 2, 6},
        {"ucurr", 0.3, 0.4},
        {"vcurr", -0.2, 0.3},
        {"prate", 0.0004, 0.0004},
        {"shts", 2, 1},
        {"swdir", 270, 40},
        {"swper", 9, 3},
        {"swh", 3, 1.5},
        {"mwd", 250, 50},
        {"mwp", 8, 3},
        {"2d", 280, 5},
        {"tcc", 50, 45},
        {"zos", 0.5, 0.8},
    };
    std::vector<GribField> fields;
    const int steps = g.days * 4;
    for (int k = 0; k <= steps; ++k) {
        const int day = k / 4;
        // The calendar day of the step: whole days after the first date (within a month).
        const long date = g.date + day;
        for (const Param& p : kParams) {
            GribField f;
            f.shortName = p.name;
            f.date = date;
            f.time = (k % 4) * 600;
            f.ni = g.ni;
            f.nj = g.nj;
            f.lat1 = g.lat1;
            f.lon1 = g.lon1;
            f.lat2 = g.lat1 + 2.5 * (g.nj - 1);
            f.lon2 = g.lon1 + 2.5 * (g.ni - 1);
            for (int j = 0; j < g.nj; ++j) {
                for (int i = 0; i < g.ni; ++i) {
                    f.values.push_back(p.base + p.amplitude * std::sin(0.35 * k + 0.4 * i + 0.25 * j));
                }
            }
            fields.push_back(std::move(f));
        }
    }
    return WriteGrib(file, fields);
}

}  // namespace weathertest
