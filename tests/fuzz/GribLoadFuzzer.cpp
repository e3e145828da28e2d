// Fuzz driver of the GRIB load in this process (what the GRIB reader program runs; the
// workstation loads through that program): the input is a forecast file on disk. The
// load gives a result code and, when it accepts the file, a dataset whose every kind
// answers queries at its times over and around its grid (decoding each step on first use).
// Our handles are each deleted once (after the file's multi-field state is reset, which
// ecCodes allows); ecCodes itself has crashed on damaged messages inside its message and
// handle code (a double free in its handle deletion, reads past its buffers). Like GDAL's
// S-57 reader it therefore runs in a forked child here (S57ChildRun.h), as it does in the
// workstation (the GRIB reader program): a crash of the library is kept as an outside
// finding, a fault of ours ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/weatherengine/GribDataset.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/S57ChildRun.h"

namespace {

void LoadAndQuery(const std::filesystem::path& file) {
    using namespace weatherengine;
    HRESULT hr = E_FAIL;
    const auto ds = GribDataset::LoadInProcess(file, &hr);
    if ((ds != nullptr) != (hr == S_OK)) std::abort();
    if (!ds) return;
    for (const auto& k : ds->Kinds()) {
        const GridGeometry* g =
            ds->GridOf(k.kind, GribDataset::Quantities(k.kind).empty() ? 0 : GribDataset::Quantities(k.kind).front());
        if (!g) continue;
        for (std::int32_t q : GribDataset::Quantities(k.kind)) {
            for (double t : {k.first, (k.first + k.last) / 2, k.last}) {
                ds->Value(k.kind, q, t, g->Lat(0), g->Lon(0));
                ds->Value(k.kind, q, t, g->Lat(g->nj - 1) + 0.5 * g->latStep, g->Lon(g->ni - 1) + 0.5 * g->lonStep);
                ds->Value(k.kind, q, t, -91, 400);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzz::ScratchFolder() / "input.grib";
    fuzz::WriteBytes(file, data, size);
    fuzz::RunInChild(data, size, [&file] { LoadAndQuery(file); });
    return 0;
}
