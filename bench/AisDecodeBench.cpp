// AIS decoding: framing, fragment assembly and decoding of the single-fragment sentences
// of the real-traffic sample repeated to a million (goal: at least ten times the rate of
// gpsd's gpsdecode on the same input, about 0.35 million a second here), and updating a
// known target while 2000 slots are in use (goal: median under 1 microsecond).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/AisDecoder.h"
#include "sensors/NmeaParser.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"
#include "sensors/TargetUpdate.h"

namespace {

constexpr int kAisChannel = 12;
constexpr int kSentences = 1000000;

std::string SampleFile() {
    const char* shared = std::getenv("ZAVIVU_SHARED_DATA");
    return std::string(shared != nullptr ? shared : ZAVIVU_SHARED_DATA_DEFAULT) + "/ais/sample.aivdm";
}

// The single-fragment sentences of the sample, repeated to `count`, with CR LF.
std::string RepeatedSample(int count) {
    std::ifstream in(SampleFile());
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("!AIVDM,1,1,", 0) != 0) continue;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        lines.push_back(line + "\r\n");
    }
    std::string text;
    if (lines.empty()) return text;
    for (int i = 0; i < count; ++i) text += lines[static_cast<std::size_t>(i) % lines.size()];
    return text;
}

void Prepare(int rangeNm) {
    ResetSensorInput();
    ClearTargetTable();
    SensorSlot[kSlotAis].port = kAisChannel + 1;
    SettingsRecord.mmsi = 211000000;
    SettingsRecord.AisRangeLimit = static_cast<std::int16_t>(rangeNm);
    OwnShipState.position1Lat = 48.0;
    OwnShipState.position1Lon = -123.0;
    TargetLinks = TargetTableLinks{};
    TargetLinks.ownPositionKnown = [] { return true; };
    TargetLinks.positionToPixel = [](const EnginePosition& p) { return PixelPoint{p.lon >> 16, p.lat >> 16}; };
}

void FrameAssembleDecode(benchmark::State& state) {
    static const std::string text = RepeatedSample(kSentences);
    if (text.empty()) {
        state.SkipWithError("sample.aivdm not found");
        return;
    }
    Prepare(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Fed in the chunks a serial poll reads.
        for (std::size_t at = 0; at < text.size(); at += 1023) {
            const std::size_t n = std::min<std::size_t>(1023, text.size() - at);
            benchmark::DoNotOptimize(ParseNmeaChannel(kAisChannel, text.data() + at, n));
        }
    }
    state.SetItemsProcessed(state.iterations() * kSentences);
}
// Range 9999: nothing dropped for distance (as aisdump); 12 NM: every position is measured.
BENCHMARK(FrameAssembleDecode)->Arg(9999)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(3);

void UpdateKnownTarget(benchmark::State& state) {
    Prepare(9999);
    for (int n = 0; n < kTargetSlotCount; ++n) {
        AisTargetData& a = AisInput.target;
        a.mmsi = 300000000 + n;
        a.aisPos = EnginePosition{geodesy::LonToUnits(-123.0 + n * 1e-4), geodesy::LatToUnits(48.0 + n * 1e-4)};
        a.sogRaw = 100;
        a.cogRaw = 900;
        TargetInput.key = a.mmsi;
        TargetInput.status = 'T';
        UpdateTargetTable(kTargetAisVessel);
    }
    const std::int32_t mmsi = 300000000 + 1500;
    int step = 0;
    for (auto _ : state) {
        AisTargetData& a = AisInput.target;
        a.mmsi = mmsi;
        a.aisPos = EnginePosition{geodesy::LonToUnits(-122.85 + (step & 63) * 1e-5), geodesy::LatToUnits(48.15)};
        ++step;
        TargetInput.key = mmsi;
        TargetInput.status = 'T';
        benchmark::DoNotOptimize(UpdateTargetTable(kTargetAisVessel));
    }
    if (TargetTable[1500].ais.mmsi != mmsi) state.SkipWithError("the target is not in slot 1500");
}
BENCHMARK(UpdateKnownTarget)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
