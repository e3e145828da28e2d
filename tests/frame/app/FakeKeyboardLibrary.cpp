// A stand-in for the control-keyboard library: a connected keyboard whose key commands
// the test queues and whose received texts it reads back.
#include "FakeKeyboardLibrary.h"

#include <cstring>

#define FAKE_KEYBOARD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
FakeKeyboardState state = [] {
    FakeKeyboardState s{};
    s.status = 2;
    return s;
}();
}  // namespace

FAKE_KEYBOARD_EXPORT FakeKeyboardState* FakeKeyboardStateOf() { return &state; }

FAKE_KEYBOARD_EXPORT int _VIZOGetStat() { return state.status; }

FAKE_KEYBOARD_EXPORT unsigned int _VIZOGetCmd() {
    if (state.commandsTaken >= state.commandCount) return 0;
    return state.commands[state.commandsTaken++];
}

FAKE_KEYBOARD_EXPORT int _VIZOPutString(const char* text) {
    if (text == nullptr || state.sentCount >= static_cast<int>(sizeof state.sent / sizeof state.sent[0])) return 0;
    std::strncpy(state.sent[state.sentCount], text, sizeof state.sent[0] - 1);
    state.sent[state.sentCount][sizeof state.sent[0] - 1] = '\0';
    ++state.sentCount;
    return 1;
}
