// A stand-in for the 2D/3D link library: the record and the status words live in this
// library's memory, as the shared memory of the real one would hold them.
#include "FakeLink3DLibrary.h"

#include <algorithm>
#include <cstring>

#define FAKE_LINK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
FakeLink3DState state{};

int Clamped(int length) { return std::clamp(length, 0, static_cast<int>(sizeof state.record)); }
}  // namespace

FAKE_LINK_EXPORT FakeLink3DState* FakeLink3DStateOf() { return &state; }

FAKE_LINK_EXPORT void _tGetRec(void* record, int length) {
    if (record != nullptr) std::memcpy(record, state.record, static_cast<std::size_t>(Clamped(length)));
}

FAKE_LINK_EXPORT void _tPutRec(void* record, int length) {
    if (record != nullptr) std::memcpy(state.record, record, static_cast<std::size_t>(Clamped(length)));
    ++state.recordWrites;
    state.lastWriteLength = length;
}

FAKE_LINK_EXPORT int _tGetStatA() { return state.statusA; }
FAKE_LINK_EXPORT void _tPutStatA(int word) { state.statusA = word; }
FAKE_LINK_EXPORT int _tGetStatB() { return state.statusB; }
FAKE_LINK_EXPORT void _tPutStatB(int word) { state.statusB = word; }
FAKE_LINK_EXPORT int _tGetStatC() { return state.statusC; }
FAKE_LINK_EXPORT void _tPutStatC(int word) { state.statusC = word; }
