// The spike check of a full depth tile (256 x 256 soundings): every cell compared with
// the mean of its neighbourhood, up to the whole tile in deep water. Summed one by one
// that would be about 10^9 additions; the budget is 20 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "mariner/DepthSoundingTiles.h"

namespace {

// Every cell sounded: depths around `baseM` metres with a few spikes.
DepthTileCells FullTile(double baseM) {
    DepthTileCells cells{};
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, baseM * 0.02);
    for (int c = 0; c < kDepthTileSide; ++c)
        for (int r = 0; r < kDepthTileSide; ++r) {
            double depth = baseM + noise(random);
            if (random() % 997 == 0) depth *= 3.0;
            DepthTileCell& cell = cells[std::size_t(c) * kDepthTileSide + std::size_t(r)];
            cell.column = static_cast<std::uint8_t>(c);
            cell.row = static_cast<std::uint8_t>(r);
            cell.depth10 = static_cast<std::uint16_t>(std::clamp(depth * 10.0, 1.0, 65535.0));
        }
    return cells;
}

// Argument: the tile's depth in metres (50 m: radius 5; 2000 m: radius 129).
void BM_SpikeCheckFullTile(benchmark::State& state) {
    const DepthTileCells tile = FullTile(static_cast<double>(state.range(0)));
    int cleared = 0;
    for (auto _ : state) {
        DepthTileCells cells = tile;
        cleared = SpikeCheckTile(cells, 0.1);
        benchmark::DoNotOptimize(cells.data());
    }
    state.counters["cleared"] = cleared;
}
BENCHMARK(BM_SpikeCheckFullTile)->Arg(50)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
