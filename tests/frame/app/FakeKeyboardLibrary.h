#pragma once
// What the stand-in for the control-keyboard library keeps: the status it answers, the
// commands queued for the program to take and the texts the program sent to the keyboard.
// The tests reach it through FakeKeyboardStateOf.
#include <cstdint>

struct FakeKeyboardState {
    int status;                  // _VIZOGetStat's answer: 2 while the keyboard is connected
    std::uint32_t commands[16];  // taken in order by _VIZOGetCmd, 0 when none is left
    int commandCount;
    int commandsTaken;
    char sent[64][24];  // texts given to _VIZOPutString, in order (cut to 23 characters)
    int sentCount;
};

extern "C" FakeKeyboardState* FakeKeyboardStateOf();
