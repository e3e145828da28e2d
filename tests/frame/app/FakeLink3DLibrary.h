#pragma once
// What the stand-in for the 2D/3D link library keeps: the shared record, the three status
// words and the record writes it got. The tests reach it through FakeLink3DStateOf.
#include <cstdint>

struct FakeLink3DState {
    std::uint8_t record[124];
    int statusA;
    int statusB;
    int statusC;
    int recordWrites;     // _tPutRec calls
    int lastWriteLength;  // length of the last _tPutRec
};

extern "C" FakeLink3DState* FakeLink3DStateOf();
