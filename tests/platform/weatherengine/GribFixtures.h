#pragma once
// Small exact GRIB files for the tests, written with ecCodes from its sample templates.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace weathertest {

struct GribField {
    std::string shortName = "2t";
    int edition = 2;
    long date = 20260101;  // YYYYMMDD (valid time: no forecast step)
    long time = 0;         // hhmm
    int ni = 3;
    int nj = 3;
    double lat1 = 10.0, lon1 = 0.0, lat2 = 12.0, lon2 = 2.0;  // first and last grid points
    // Values in scan order (rows from lat1, columns from lon1); NaN marks a missing node.
    // Keep them whole numbers below 2^20 so the packing keeps them exact.
    std::vector<double> values;
};

// Appends the fields to a file (created when absent). False when ecCodes refuses.
bool WriteGrib(const std::filesystem::path& path, const std::vector<GribField>& fields);

// A fresh temporary folder removed at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The examples folder of Debian's python-grib-doc, or empty when not installed.
std::filesystem::path GribExamples();

}  // namespace weathertest
