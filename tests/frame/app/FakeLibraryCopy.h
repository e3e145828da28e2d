#pragma once
// A stand-in library copied into a program folder under the name the loader looks for,
// and its memory once the program has loaded it. The copy is held loaded from the first
// look on, so that its memory outlives the program's own handle, which the exit releases.
#include <dlfcn.h>

#include <filesystem>

template <typename State>
class FakeLibraryCopy {
public:
    // `stateOf`: the stand-in's exported function that gives its memory.
    FakeLibraryCopy(const std::filesystem::path& built, const std::filesystem::path& copy, const char* stateOf)
        : path_(copy), stateOf_(stateOf) {
        std::filesystem::copy_file(built, path_, std::filesystem::copy_options::overwrite_existing);
    }
    ~FakeLibraryCopy() {
        if (handle_ != nullptr) ::dlclose(handle_);
    }
    FakeLibraryCopy(const FakeLibraryCopy&) = delete;
    FakeLibraryCopy& operator=(const FakeLibraryCopy&) = delete;

    // The loaded library's memory; null while the program has not loaded it.
    State* Memory() {
        if (handle_ == nullptr) handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle_ == nullptr) return nullptr;
        auto of = reinterpret_cast<State* (*)()>(::dlsym(handle_, stateOf_));
        return of != nullptr ? of() : nullptr;
    }

private:
    std::filesystem::path path_;
    const char* stateOf_;
    void* handle_ = nullptr;
};
