#pragma once
// The optional libraries loaded by name (2D/3D link, place-name link, log book, control
// keyboard). A library is taken from the program folder by absolute path only, never
// from the system's search path: "D5ODER.DLL" is <program folder>/libD5ODER.so or
// <program folder>/D5ODER.so (names compared without letter case). When one is absent its
// feature is off.
#include <memory>
#include <string>
#include <string_view>

class RuntimeLibrary {
public:
    ~RuntimeLibrary();
    RuntimeLibrary(const RuntimeLibrary&) = delete;
    RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

    // Loads the library of a Windows library name from the program folder; null when
    // it is not there or cannot be loaded.
    static std::unique_ptr<RuntimeLibrary> Load(std::string_view windowsName);

    // The address of an exported function, null when missing.
    void* Function(const char* name) const;

private:
    explicit RuntimeLibrary(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};
