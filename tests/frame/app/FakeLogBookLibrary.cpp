// A stand-in for the electronic log book's library: it keeps what it is given.
#include "FakeLogBookLibrary.h"

#include <cstring>

#define FAKE_LOG_BOOK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
FakeLogBookState state{};
}  // namespace

FAKE_LOG_BOOK_EXPORT FakeLogBookState* FakeLogBookStateOf() { return &state; }

FAKE_LOG_BOOK_EXPORT void _tePutMessage(const char* text) {
    if (text != nullptr) {
        std::strncpy(state.lastText, text, sizeof state.lastText - 1);
        state.lastText[sizeof state.lastText - 1] = '\0';
    }
    ++state.messages;
}
