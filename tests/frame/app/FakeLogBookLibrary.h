#pragma once
// What the stand-in for the electronic log book's library keeps: the texts the program
// gave it. The tests reach it through FakeLogBookStateOf.
struct FakeLogBookState {
    char lastText[128];  // the last text given to _tePutMessage (cut to 127 characters)
    int messages;        // _tePutMessage calls
};

extern "C" FakeLogBookState* FakeLogBookStateOf();
