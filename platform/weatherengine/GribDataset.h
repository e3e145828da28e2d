#pragma once
// A gridded forecast read from a GRIB 1 or GRIB 2 file (regular latitude-longitude
// grids only). ecCodes is not safe on crafted files (double frees, aborts, huge
// allocations), so the program reads a file in the GRIB reader, a child process
// (tools/gribreader), which indexes and decodes every step and hands the values back
// through a pipe. A loaded dataset never changes afterwards, so any number of threads
// may query it.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/weatherengine/ParameterMap.h"
#include "platform/weatherengine/WeatherTypes.h"

namespace weatherengine {

// Geometry of a regular latitude-longitude grid, in canonical order: rows run from
// firstLat by latStep (either sign), columns eastward from firstLon by lonStep > 0.
struct GridGeometry {
    int ni = 0;             // columns (longitudes)
    int nj = 0;             // rows (latitudes)
    double firstLat = 0.0;  // degrees
    double firstLon = 0.0;  // degrees, in [0, 360)
    double latStep = 0.0;   // degrees, signed
    double lonStep = 0.0;   // degrees, > 0
    bool global = false;    // the last column joins the first
    bool operator==(const GridGeometry&) const = default;

    double Lat(int j) const { return firstLat + j * latStep; }
    double Lon(int i) const { return firstLon + i * lonStep; }
    // Fractional column and row of a position; nullopt outside the grid.
    std::optional<std::pair<double, double>> Locate(double lat, double lon) const;
    // Column and row of the node nearest to a position; nullopt outside the grid.
    std::optional<std::pair<int, int>> NearestNode(double lat, double lon) const;
};

// How long the GRIB reader may take over one file, and how much memory it may map.
constexpr std::chrono::seconds kGribReadTimeLimit{120};
constexpr std::uint64_t kGribReaderMemoryLimit = std::uint64_t{4} << 30;

// The GRIB reader program by absolute path (beside the running program, else the one of
// this build tree); nullopt when it is not there.
std::optional<std::filesystem::path> GribReaderProgram();

class GribDataset {
public:
    ~GribDataset();
    GribDataset(const GribDataset&) = delete;
    GribDataset& operator=(const GribDataset&) = delete;

    // Reads a file in the GRIB reader. result: S_OK, WE_E_FILE_NOT_FOUND, WE_E_NO_ACCESS
    // or WE_E_WRONG_FORMAT (not GRIB, truncated, a mapped field on another grid, or a
    // file that crashed the reader, made it run out of memory or past kGribReadTimeLimit).
    // Returns null unless the result is S_OK. Blocking; safe on any thread.
    static std::shared_ptr<const GribDataset> Load(const std::filesystem::path& path, HRESULT* result);
    // Load with a given reader program (absolute path) and time limit.
    static std::shared_ptr<const GribDataset> LoadWithReader(const std::filesystem::path& reader,
                                                             const std::filesystem::path& path, HRESULT* result,
                                                             std::chrono::milliseconds timeLimit = kGribReadTimeLimit);

    // Reads and indexes a file in this process, decoding each step on first use (the
    // first decode of a step is serialised). Only for the GRIB reader itself and the
    // fuzz driver: a crafted file that passes our framing check can still crash ecCodes.
    static std::shared_ptr<const GribDataset> LoadInProcess(const std::filesystem::path& path, HRESULT* result);

    // The reader's answer: `result` and, for S_OK, every field with its decoded steps,
    // written to `out` step by step; each step's values are released once written (the
    // dataset is of no further use to the reader). False when writing fails.
    static bool WriteAnswer(std::FILE* out, HRESULT result, const GribDataset* dataset);
    // Reads an answer written by WriteAnswer; null with WE_E_WRONG_FORMAT when it is not
    // a complete, consistent one.
    static std::shared_ptr<const GribDataset> ReadAnswer(std::string_view bytes, HRESULT* result);

    // Kinds present, in kind order, with their UTC time ranges (OLE dates). Kind 2
    // follows pressure; kind 15 is listed whenever any forecast kind is.
    struct KindRange {
        std::int32_t kind = 0;
        double first = 0.0;
        double last = 0.0;
    };
    const std::vector<KindRange>& Kinds() const { return kinds_; }
    bool HasKind(std::int32_t kind) const;

    // The value of one quantity of a kind at a UTC time and position (degrees); nullopt
    // where the data gives none (outside the grid or time range, or a missing node).
    // Directions point where wind, current and waves go (degrees, [0, 360)).
    std::optional<double> Value(std::int32_t kind, std::int32_t quantity, double utc, double lat, double lon) const;

    // Quantities of a forecast kind (what a value query may ask).
    static const std::vector<std::int32_t>& Quantities(std::int32_t kind);

    // One variable's time steps (UTC OLE dates) and geometry, for drawing.
    struct StepView {
        double time = 0.0;
        const GridGeometry* grid = nullptr;
    };
    std::vector<StepView> Steps(Variable v) const;
    // The decoded values of a variable's step (canonical order, NaN where missing);
    // null when the step cannot be decoded.
    const std::vector<double>* StepValues(Variable v, std::size_t step) const;
    bool HasVariable(Variable v) const;
    // The grid (of the first time step) of the field behind a quantity; of any field
    // for kind 0. Null when the data has none.
    const GridGeometry* GridOf(std::int32_t kind, std::int32_t quantity) const;

private:
    GribDataset() = default;
    struct Step;
    struct Field;
    const Field* FindField(Variable v) const;
    std::optional<double> FieldValue(Variable v, double utc, double lat, double lon) const;
    std::optional<std::pair<double, double>> VectorValue(Variable u, Variable v, double utc, double lat,
                                                         double lon) const;
    void BuildKinds();

    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<KindRange> kinds_;
};

}  // namespace weatherengine
