#include "platform/chartengine/ScaleBands.h"

#include <algorithm>
#include <limits>

namespace chartengine {

const std::array<BuiltInLevel, 8>& BuiltInScaleLevels() {
    static constexpr std::array<BuiltInLevel, 8> kLevels = {{
        {7, 5000000, 10000000, 5000001},
        {8, 1500000, 3000000, 1500001},
        {1, 500000, 1000000, 500001},
        {2, 150000, 300000, 150001},
        {3, 50000, 100000, 50001},
        {4, 15000, 30000, 15001},
        {5, 5000, 10000, 5001},
        {6, 0, 3000, 0},
    }};
    return kLevels;
}

std::vector<LevelDescription> BuiltInLevelDescriptions() {
    std::vector<LevelDescription> out;
    for (const BuiltInLevel& l : BuiltInScaleLevels()) out.push_back({l.bandCode, l.from, l.to});
    return out;
}

std::uint32_t ScaleBandCode(std::uint32_t n) {
    for (const BuiltInLevel& l : BuiltInScaleLevels())
        if (l.chosenFrom <= n) return l.bandCode;
    return BuiltInScaleLevels().back().bandCode;
}

std::uint32_t ScaleBandLimit(const std::vector<LevelDescription>& bands, int level, std::uint32_t n,
                             std::uint32_t currentScale) {
    const auto& table = BuiltInScaleLevels();
    if (!bands.empty()) {
        if (level < 0 || level > 7) return n;
        const std::uint32_t code = table[level].bandCode;
        for (const LevelDescription& b : bands) {
            if (b.bandCode != code) continue;
            const std::uint32_t lo = std::min(b.largestScale, b.smallestScale);
            const std::uint32_t hi = std::max(b.largestScale, b.smallestScale);
            return std::clamp(n, lo, hi);
        }
        return n;
    }
    if (level < 0 || level > 7) return currentScale;
    return std::clamp(n, table[level].from, table[level].to);
}

std::uint32_t ZoomOutLimit(int navigationalPurpose) {
    // Generous limits: a chart stays in view well past its own band, since showing
    // a detailed chart at a small scale is better than showing no chart at all.
    switch (navigationalPurpose) {
        case 2:
            return 4000000;
        case 3:
            return 1500000;
        case 4:
            return 700000;
        case 5:
            return 200000;
        case 6:
            return 60000;
        default:
            return std::numeric_limits<std::uint32_t>::max();
    }
}

std::uint32_t ImpliedMinimumScale(int navigationalPurpose) {
    // The display ranges' far ends are those by which a cell without a purpose is given
    // one from its compilation scale (ScaleBandOf).
    switch (navigationalPurpose) {
        case 3:
            return 1500000;
        case 4:
            return 350000;
        case 5:
            return 90000;
        case 6:
            return 22000;
        default:
            return 0;
    }
}

}  // namespace chartengine
