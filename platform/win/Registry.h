#pragma once
// The registry of the original platform, kept as "registry.ini" in the program folder.
// Keys are sections named "HKLM\<key path>" or "HKCU\<key path>"; values are ini keys.
// Matching is case-insensitive. Every write is saved at once (atomically).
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

    std::optional<std::string> ReadString(RegistryRoot root, const std::string& key,
                                          const std::string& name) const;
    std::optional<std::uint32_t> ReadDword(RegistryRoot root, const std::string& key,
                                           const std::string& name) const;
    bool WriteString(RegistryRoot root, const std::string& key, const std::string& name,
                     const std::string& value);
    bool WriteDword(RegistryRoot root, const std::string& key, const std::string& name,
                    std::uint32_t value);
    bool KeyExists(RegistryRoot root, const std::string& key) const;
    // Value names of a key, in stored order.
    std::vector<std::string> ValueNames(RegistryRoot root, const std::string& key) const;
    // Names of the direct sub-keys of a key.
    std::vector<std::string> SubKeys(RegistryRoot root, const std::string& key) const;
    bool DeleteValue(RegistryRoot root, const std::string& key, const std::string& name);
    bool DeleteKey(RegistryRoot root, const std::string& key);

private:
    std::filesystem::path file_;
};

}  // namespace platform
