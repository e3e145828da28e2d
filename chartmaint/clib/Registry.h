#pragma once
// Registry keys of the class library: one root and a current key path below it, against
// which string values are read, written and deleted and value names listed, in the
// registry file of the program folder (platform::Registry).
//
// Machine keys (HKEY_LOCAL_MACHINE) are only read here: writes, key creation and
// deletions under them fail. Nothing changes the permissions of a key, and deleting a
// value never creates its key.
#include <filesystem>
#include <memory>

#include "chartmaint/clib/TextArray.h"
#include "platform/win/Registry.h"

namespace clib {

enum class RegistryRootKey { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };
inline constexpr RegistryRootKey HKEY_CURRENT_USER = RegistryRootKey::HKEY_CURRENT_USER;
inline constexpr RegistryRootKey HKEY_LOCAL_MACHINE = RegistryRootKey::HKEY_LOCAL_MACHINE;

class cRegistry {
public:
    // The path starts as "SOFTWARE\Kovire"; a key given is made current with SetKey.
    cRegistry(RegistryRootKey root, const char* key = nullptr);
    // The same over another registry file (tests, tools).
    cRegistry(RegistryRootKey root, const char* key, const std::filesystem::path& file);

    // Makes key (below the root) the current path, creating it when missing; false keeps
    // the previous path.
    bool SetKey(const char* key);
    // Creates path\subkey and makes it current.
    bool CreateKey(const char* subkey);
    // Cuts levels components off the path (-1: to the root).
    bool Up(int levels);
    // The current path, a backslash, and subkey without its outer backslashes.
    cText FullPath(const char* subkey) const;
    const cText& Path() const { return path_; }

    cText GetString(const char* subkey, const char* valueName, const char* defaultValue) const;
    bool SetString(const char* subkey, const char* valueName, const char* text);
    bool DeleteValue(const char* subkey, const char* valueName);
    // Names of the values of subkey in their stored order, without the default value.
    cTextArray ValueNames(const char* subkey) const;

private:
    platform::RegistryRoot Root() const;
    std::shared_ptr<platform::Registry> registry_;
    RegistryRootKey root_;
    cText path_;
};

}  // namespace clib
