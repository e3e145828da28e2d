#pragma once
// The Windows registry, kept as "registry.ini" in the program folder.
// Keys are sections named "HKLM\<key path>" or "HKCU\<key path>"; values are ini keys.
// Matching is case-insensitive. Every write is saved at once (atomically).
//
// In the file a key's default (unnamed) value, name "", is written "@". A DWORD value is
// written "dword:0000001f"; a string that itself starts with "dword:" or "sz:" is written
// with "sz:" in front, so the two types never mix: reading a string as a DWORD or a DWORD
// as a string gives no value. Key paths are taken without leading, trailing or doubled
// backslashes. Strings lose surrounding spaces (ini semantics); names and values with a
// line break, value names with '=' or starting with '[' or ';', and key paths with ']'
// are refused (false). Thread-safe; each call reads the file afresh, so two Registry
// objects on one file see each other's writes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class RegistryRoot { LocalMachine, CurrentUser };

class Registry {
public:
    // Opens <program folder>/registry.ini.
    Registry();
    // Opens the given file (tests).
    explicit Registry(std::filesystem::path file);

    std::optional<std::string> ReadString(RegistryRoot root, const std::string& key, const std::string& name) const;
    std::optional<std::uint32_t> ReadDword(RegistryRoot root, const std::string& key, const std::string& name) const;
    bool WriteString(RegistryRoot root, const std::string& key, const std::string& name, const std::string& value);
    bool WriteDword(RegistryRoot root, const std::string& key, const std::string& name, std::uint32_t value);
    // Creates the key (empty) when it is missing; true when it exists afterwards.
    bool CreateKey(RegistryRoot root, const std::string& key);
    // A key exists when it was created or written, or has a sub-key; the root ("") always.
    bool KeyExists(RegistryRoot root, const std::string& key) const;
    // Value names of a key, in stored order, without the default (unnamed) value.
    std::vector<std::string> ValueNames(RegistryRoot root, const std::string& key) const;
    // Names of the direct sub-keys of a key.
    std::vector<std::string> SubKeys(RegistryRoot root, const std::string& key) const;
    // False when the value did not exist or the file could not be saved.
    bool DeleteValue(RegistryRoot root, const std::string& key, const std::string& name);
    // Deletes the key with all its sub-keys. False when it did not exist, for the root,
    // or when the file could not be saved.
    bool DeleteKey(RegistryRoot root, const std::string& key);

    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace platform
