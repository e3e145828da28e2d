#pragma once
// The stand-in control-keyboard library copied into a program folder under the name the
// start-up loads, and the memory the loaded library keeps.
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FakeKeyboardLibrary.h"

class KeyboardLibraryCopy {
public:
    explicit KeyboardLibraryCopy(const std::filesystem::path& folder) : path_(folder / "libvizo.so") {
        std::filesystem::copy_file(FAKE_KEYBOARD_LIBRARY, path_, std::filesystem::copy_options::overwrite_existing);
    }
    ~KeyboardLibraryCopy() {
        if (handle_ != nullptr) ::dlclose(handle_);
    }
    KeyboardLibraryCopy(const KeyboardLibraryCopy&) = delete;
    KeyboardLibraryCopy& operator=(const KeyboardLibraryCopy&) = delete;
    // The loaded library's state; held loaded from here on, so that it outlives the
    // program's own handle, which the exit releases.
    FakeKeyboardState* State() {
        if (handle_ == nullptr) handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle_ == nullptr) return nullptr;
        auto of = reinterpret_cast<FakeKeyboardState* (*)()>(::dlsym(handle_, "FakeKeyboardStateOf"));
        return of != nullptr ? of() : nullptr;
    }

private:
    std::filesystem::path path_;
    void* handle_ = nullptr;
};

// The texts the program sent to the keyboard, in order.
inline std::vector<std::string> SentToKeyboard(const FakeKeyboardState& s) {
    std::vector<std::string> texts;
    for (int i = 0; i < s.sentCount; ++i) texts.emplace_back(s.sent[i]);
    return texts;
}
