/*
 * Writes small GRIB files for the tests and provides the folders they work with. Each field starts
 * from an ecCodes sample, has its grid, time and values set, and is appended to the file as one
 * message, so the order of the fields is the order in the file. The temporary folder lives as long
 * as its object, so anything read from it must be read before that object goes away.
 */
#include "GribFixtures.h"

#include <eccodes.h>

#include <cstdio>
#include <cstdlib>

namespace weathertest {

bool WriteGrib(const std::filesystem::path& path, const std::vector<GribField>& fields) {
    FILE* out = std::fopen(path.c_str(), "ab");
    if (!out) return false;
    bool ok = true;
    for (const auto& f : fields) {
        codes_handle* h = codes_grib_handle_new_from_samples(
            nullptr, f.edition == 1 ? "regular_ll_sfc_grib1" : "regular_ll_sfc_grib2");
        if (!h) {
            ok = false;
            break;
        }
        size_t len = f.shortName.size();
        ok = codes_set_string(h, "shortName", f.shortName.c_str(), &len) == 0;
        ok = ok && codes_set_long(h, "Ni", f.ni) == 0 && codes_set_long(h, "Nj", f.nj) == 0;
        ok = ok && codes_set_long(h, "jScansPositively", f.lat2 > f.lat1 ? 1 : 0) == 0;
        ok = ok && codes_set_double(h, "latitudeOfFirstGridPointInDegrees", f.lat1) == 0;
        ok = ok && codes_set_double(h, "longitudeOfFirstGridPointInDegrees", f.lon1) == 0;
        ok = ok && codes_set_double(h, "latitudeOfLastGridPointInDegrees", f.lat2) == 0;
        ok = ok && codes_set_double(h, "longitudeOfLastGridPointInDegrees", f.lon2) == 0;
        // A single column has no spacing, so 1 stands in and the division by ni - 1 = 0 is
        // avoided. Three columns from 0 to 2 give 1.
        ok = ok &&
             codes_set_double(h, "iDirectionIncrementInDegrees", f.ni > 1 ? (f.lon2 - f.lon1) / (f.ni - 1) : 1) == 0;
        ok = ok && codes_set_double(h, "jDirectionIncrementInDegrees",
                                    f.nj > 1 ? std::fabs(f.lat2 - f.lat1) / (f.nj - 1) : 1) == 0;
        ok = ok && codes_set_long(h, "dataDate", f.date) == 0 && codes_set_long(h, "dataTime", f.time) == 0;
        ok = ok && codes_set_long(h, "bitsPerValue", 24) == 0;
        std::vector<double> values = f.values;
        bool missing = false;
        for (double& v : values) {
            if (std::isnan(v)) {
                // NaN cannot be packed, so 9999 marks the gap; a field with gaps must not use 9999
                // as a real value.
                v = 9999.0;
                missing = true;
            }
        }
        if (missing) {
            // Has to precede the values, which are packed according to these two settings.
            ok = ok && codes_set_double(h, "missingValue", 9999.0) == 0 && codes_set_long(h, "bitmapPresent", 1) == 0;
        }
        ok = ok && codes_set_double_array(h, "values", values.data(), values.size()) == 0;
        const void* msg = nullptr;
        size_t size = 0;
        // The message buffer belongs to the handle, so it is written out before the handle is
        // deleted.
        ok = ok && codes_get_message(h, &msg, &size) == 0 && std::fwrite(msg, 1, size, out) == size;
        codes_handle_delete(h);
        if (!ok) break;
    }
    std::fclose(out);
    return ok;
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "weathertestXXXXXX").string();
    // mkdtemp fills in the X characters in place. If it fails, path_ stays empty and the
    // destructor removes nothing.
    if (char* p = mkdtemp(tmpl.data())) path_ = p;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::filesystem::path GribExamples() {
    const std::filesystem::path p = "/usr/share/doc/python-grib-doc/examples";
    std::error_code ec;
    return std::filesystem::exists(p / "gfs.grb", ec) ? p : std::filesystem::path{};
}

}  // namespace weathertest
