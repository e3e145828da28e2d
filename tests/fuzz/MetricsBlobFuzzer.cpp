// Fuzz driver of the metrics blob reader: the input is a blob as the manual-update store
// and the geo object entries hand it over. Whatever it decodes to must pack again to a
// blob that decodes to the same metrics, and the entries made from it must pack to the
// same bytes; the input is also read as a bare attribute list.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "chartmaint/GeoObjectEntries.h"
#include "platform/chartengine/MetricsBlob.h"

namespace {
void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "metrics blob: %s\n", what);
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    chartengine::MetricsBlob blob;
    std::size_t consumed = 0;
    if (chartengine::DecodeMetrics(data, size, &blob, &consumed)) {
        Require(consumed <= size, "consumed more than given");
        const std::vector<std::uint8_t> again = chartengine::EncodeMetrics(blob);
        chartengine::MetricsBlob back;
        Require(chartengine::DecodeMetrics(again.data(), again.size(), &back), "its own blob refused");
        Require(chartengine::EncodeMetrics(back) == again, "a second pass differs");

        IntGeoObject::CMetricsEntry entry;
        Require(entry.Unpack(data, size) == consumed, "entries read another length");
        Require(entry.PackToVector() == again, "entries pack differently");
    }
    chartengine::BlobReader reader(data, size);
    chartengine::BlobAttributes attributes;
    if (chartengine::ReadAttributes(reader, &attributes)) Require(reader.Consumed() <= size, "attributes overran");
    return 0;
}
