#pragma once
// What the stand-in for the place-name link library keeps: the state and the mark it
// answers, and what the program told it (the chart's bounds and range, the positions of
// clicks, the states). Positions in 1/600000 degree. The tests reach it through
// FakePlaceNameStateOf.
#include <cstdint>

struct FakePlaceNameState {
    int active;  // _TGetActive's answer: 2 while the place-name program waits for a position
    bool hasMark;
    std::int32_t markLon, markLat;  // _TGetMark's answer while hasMark
    int limitCalls;                 // _TPutLimit calls, the last one's values below
    std::int32_t north, south, west, east, range;
    int cursorCalls;  // _TPut_Cursor calls, the last one's position below
    std::int32_t cursorLon, cursorLat;
    int lastPutActive;  // the last state given to _TPutActive, -1 none
    int wposCalls;
};

extern "C" FakePlaceNameState* FakePlaceNameStateOf();
