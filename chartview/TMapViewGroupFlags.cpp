#include "chartview/TMapViewGroupFlags.h"

#include <algorithm>

TMapViewOverlayFlags& InitOverlayFlags(TMapViewOverlayFlags& flags) {
    flags = TMapViewOverlayFlags{};
    return flags;
}

int ViewingGroupIndex(std::int32_t code) {
    struct Range {
        std::int32_t from, to, index;
    };
    static constexpr Range kRanges[] = {{1, 160, 0},         {301, 312, 161},     {400, 402, 173},
                                        {500, 504, 176},     {17000, 17018, 181}, {17050, 17065, 200},
                                        {53351, 53355, 216}, {53357, 53358, 221}, {54000, 54000, 223}};
    for (const Range& r : kRanges)
        if (code >= r.from && code <= r.to) return r.index + (code - r.from);
    return -1;
}

void ClearViewingGroups(TMapViewGroupFlags& flags) { flags.flags.fill(0); }

bool HasViewingGroups(const TMapViewGroupFlags& flags) {
    return std::any_of(flags.flags.begin(), flags.flags.end(), [](std::int32_t f) { return f != 0; });
}

std::int32_t GetViewingGroupFlag(const TMapViewGroupFlags& flags, std::int32_t classCode) {
    const int index = ViewingGroupIndex(classCode);
    return index < 0 ? 0 : flags.flags[static_cast<std::size_t>(index)];
}

bool SetViewingGroupFlag(TMapViewGroupFlags& flags, std::int32_t classCode, std::int32_t value) {
    const int index = ViewingGroupIndex(classCode);
    if (index < 0) return false;
    flags.flags[static_cast<std::size_t>(index)] = value;
    return true;
}
