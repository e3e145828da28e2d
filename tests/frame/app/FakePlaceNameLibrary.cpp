// A stand-in for the place-name link library: the place-name program's state and mark are
// set by the test, and what the workstation tells the program is kept for it to read.
#include "FakePlaceNameLibrary.h"

#define FAKE_PLACE_NAME_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
FakePlaceNameState state = [] {
    FakePlaceNameState s{};
    s.lastPutActive = -1;
    return s;
}();
}  // namespace

FAKE_PLACE_NAME_EXPORT FakePlaceNameState* FakePlaceNameStateOf() { return &state; }

FAKE_PLACE_NAME_EXPORT int _TGetActive() { return state.active; }

FAKE_PLACE_NAME_EXPORT int _TPutActive(int active) {
    state.lastPutActive = active;
    return 1;
}

FAKE_PLACE_NAME_EXPORT int _TPutLimit(std::int32_t north, std::int32_t south, std::int32_t west, std::int32_t east,
                                      std::int32_t range) {
    ++state.limitCalls;
    state.north = north;
    state.south = south;
    state.west = west;
    state.east = east;
    state.range = range;
    return 1;
}

FAKE_PLACE_NAME_EXPORT int _TPut_Cursor(std::int32_t lon, std::int32_t lat) {
    ++state.cursorCalls;
    state.cursorLon = lon;
    state.cursorLat = lat;
    return 1;
}

FAKE_PLACE_NAME_EXPORT int _TPutWPos(int, int) {
    ++state.wposCalls;
    return 1;
}

FAKE_PLACE_NAME_EXPORT int _TGetMark(std::int32_t* lon, std::int32_t* lat) {
    if (!state.hasMark || lon == nullptr || lat == nullptr) return 0;
    *lon = state.markLon;
    *lat = state.markLat;
    return 1;
}
