#pragma once
// The stand-in libraries as the program finds them: copied into the program folder under
// the name its loader looks for, and their memory read through the function each exports
// for the tests.
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FakeKeyboardLibrary.h"
#include "FakeLink3DLibrary.h"
#include "FakeLogBookLibrary.h"
#include "FakePlaceNameLibrary.h"

template <typename LibraryState>
class ProgramFolderLibrary {
public:
    // `built` is the stand-in's build output, `fileName` the name in the program folder,
    // `stateOf` the exported function that answers its memory.
    ProgramFolderLibrary(const std::filesystem::path& folder, const char* built, const char* fileName,
                         const char* stateOf)
        : path_(folder / fileName), stateOf_(stateOf) {
        std::filesystem::copy_file(built, path_, std::filesystem::copy_options::overwrite_existing);
    }
    ~ProgramFolderLibrary() {
        if (handle_ != nullptr) ::dlclose(handle_);
    }
    ProgramFolderLibrary(const ProgramFolderLibrary&) = delete;
    ProgramFolderLibrary& operator=(const ProgramFolderLibrary&) = delete;

    // The loaded library's memory (the program must have loaded it first); held loaded
    // from here on, so that it outlives the program's own handle, which the exit releases.
    LibraryState* State() {
        if (handle_ == nullptr) handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle_ == nullptr) return nullptr;
        auto of = reinterpret_cast<LibraryState* (*)()>(::dlsym(handle_, stateOf_));
        return of != nullptr ? of() : nullptr;
    }

private:
    std::filesystem::path path_;
    const char* stateOf_;
    void* handle_ = nullptr;
};

// The 2D/3D link library D5ODER.DLL.
class FakeLinkLibrary : public ProgramFolderLibrary<FakeLink3DState> {
public:
    explicit FakeLinkLibrary(const std::filesystem::path& folder)
        : ProgramFolderLibrary(folder, FAKE_LINK3D_LIBRARY, "libD5ODER.so", "FakeLink3DStateOf") {}
};

// The control keyboard's library vizo.dll.
class KeyboardLibraryCopy : public ProgramFolderLibrary<FakeKeyboardState> {
public:
    explicit KeyboardLibraryCopy(const std::filesystem::path& folder)
        : ProgramFolderLibrary(folder, FAKE_KEYBOARD_LIBRARY, "libvizo.so", "FakeKeyboardStateOf") {}
};

// The electronic log book's library RuruzaELog.dll.
class LogBookLibraryCopy : public ProgramFolderLibrary<FakeLogBookState> {
public:
    explicit LogBookLibraryCopy(const std::filesystem::path& folder)
        : ProgramFolderLibrary(folder, FAKE_LOG_BOOK_LIBRARY, "libRuruzaELog.so", "FakeLogBookStateOf") {}
};

// The place-name program's library XNAME.DLL.
class PlaceNameLibraryCopy : public ProgramFolderLibrary<FakePlaceNameState> {
public:
    explicit PlaceNameLibraryCopy(const std::filesystem::path& folder)
        : ProgramFolderLibrary(folder, FAKE_PLACE_NAME_LIBRARY, "libXNAME.so", "FakePlaceNameStateOf") {}
};

// The texts the program sent to the control keyboard, in order.
inline std::vector<std::string> SentToKeyboard(const FakeKeyboardState& s) {
    std::vector<std::string> texts;
    for (int i = 0; i < s.sentCount; ++i) texts.emplace_back(s.sent[i]);
    return texts;
}
