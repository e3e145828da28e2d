#pragma once
// The real cell US4MD81M for the chart store and import benchmarks: where it is, GDAL's
// own read of it (the yardstick), and copies of the base cell with every coordinate
// (SG2D, SG3D) moved and the cell's name replaced in its records, so that each copy is a
// cell of its own where the importer sees it.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "platform/chartengine/Iso8211.h"
#include "platform/chartengine/S57CellRead.h"

namespace benchsupport {

inline std::filesystem::path RealCellFolder() {
    const char* env = std::getenv("ZAVIVU_SHARED_DATA");
    return std::filesystem::path(env ? env : ZAVIVU_SHARED_DATA_DEFAULT) / "enc" / "US4MD81M";
}

// GDAL alone reading a cell with its updates, every feature with its geometry, as the
// import's reader asks for them: the yardstick of the import. Returns the points read.
inline std::size_t GdalReadCell(const std::filesystem::path& cell) {
    GDALAllRegister();
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open(cell.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                                      chartengine::kS57Drivers, chartengine::kS57OpenOptions, nullptr));
    std::size_t points = 0;
    if (!ds) return points;
    for (OGRLayer* layer : ds->GetLayers())
        for (auto& feature : *layer)
            if (const OGRGeometry* g = feature->GetGeometryRef())
                points += static_cast<std::size_t>(g->getDimension() + 1);
    return points;
}

// Seconds of the fastest of `runs` GDAL reads of a cell (the peer measured in the same run).
inline double GdalReadSeconds(const std::filesystem::path& cell, int runs = 3) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        GdalReadCell(cell);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

class CellCopier {
public:
    // Reads the real base cell; Ok() false when it is absent or not ISO 8211.
    CellCopier() {
        std::ifstream in(RealCellFolder() / "US4MD81M.000", std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ok_ = !bytes_.empty() && module_.Parse(bytes_, nullptr);
        if (!ok_) return;
        for (const auto& record : module_.Records())
            for (const auto& field : record.fields) {
                const std::size_t stride = field.tag == "SG2D" ? 8 : field.tag == "SG3D" ? 12 : 0;
                if (stride == 0) continue;
                const std::size_t at = static_cast<std::size_t>(field.data.data() - bytes_.data());
                for (std::size_t k = 0; k + stride <= field.data.size(); k += stride) points_.push_back(at + k);
            }
    }
    CellCopier(const CellCopier&) = delete;  // the parsed module points into bytes_
    CellCopier& operator=(const CellCopier&) = delete;
    bool Ok() const { return ok_; }

    // Writes folder/<name>/<name>.000: the cell moved by (dLon, dLat) degrees. `name`
    // has 8 characters, as the real cell's name.
    bool Write(const std::filesystem::path& folder, const std::string& name, double dLon, double dLat) const {
        if (!ok_ || name.size() != 8) return false;
        std::string copy = bytes_;
        // Coordinates are stored times the cell's multiplication factor (10^7 here).
        const std::int32_t dy = static_cast<std::int32_t>(std::lround(dLat * 1e7));
        const std::int32_t dx = static_cast<std::int32_t>(std::lround(dLon * 1e7));
        for (std::size_t at : points_) {
            Add(copy, at, dy);
            Add(copy, at + 4, dx);
        }
        for (std::size_t at = copy.find("US4MD81M"); at != std::string::npos; at = copy.find("US4MD81M", at + 8))
            copy.replace(at, 8, name);
        std::error_code ec;
        std::filesystem::create_directories(folder / name, ec);
        std::ofstream out(folder / name / (name + ".000"), std::ios::binary);
        out.write(copy.data(), static_cast<std::streamsize>(copy.size()));
        return static_cast<bool>(out.flush());
    }

private:
    static void Add(std::string& bytes, std::size_t at, std::int32_t delta) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        v = static_cast<std::uint32_t>(static_cast<std::int32_t>(v) + delta);
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }

    std::string bytes_;
    chartengine::iso8211::Module module_;
    std::vector<std::size_t> points_;  // byte offsets of the coordinate pairs (Y, X)
    bool ok_ = false;
};

}  // namespace benchsupport
