/*
 * Joins a current path with a subkey in FullPath and hands the result, together with the root, to
 * a shared platform::Registry object. SetKey, CreateKey and Up move the current path, while the
 * methods that work on values address a subkey below it and leave it where it is. CreateKey
 * replaces the path only once the key is known to exist, and SetKey relies on it for its own work.
 */
#include "chartmaint/clib/Registry.h"

#include <string>

namespace clib {

// A key that cannot be made current is not reported here; the path then stays at its starting
// value, which Path() shows.
cRegistry::cRegistry(RegistryRootKey root, const char* key)
    : registry_(std::make_shared<platform::Registry>()), root_(root), path_("SOFTWARE\\Kovire") {
    if (key) SetKey(key);
}

cRegistry::cRegistry(RegistryRootKey root, const char* key, const std::filesystem::path& file)
    : registry_(std::make_shared<platform::Registry>(file)), root_(root), path_("SOFTWARE\\Kovire") {
    if (key) SetKey(key);
}

platform::RegistryRoot cRegistry::Root() const {
    return root_ == RegistryRootKey::HKEY_LOCAL_MACHINE ? platform::RegistryRoot::LocalMachine
                                                        : platform::RegistryRoot::CurrentUser;
}

// Emptying the path first makes CreateKey resolve the key from the root instead of below the
// current path, so the old path has to be saved for the failure case.
bool cRegistry::SetKey(const char* key) {
    const cText previous(path_);
    path_.Set("");
    if (!CreateKey(key)) {
        path_ = previous;
        return false;
    }
    return true;
}

bool cRegistry::CreateKey(const char* subkey) {
    if (!subkey || !*subkey) return false;
    const cText full = FullPath(subkey);
    if (full.IsEmpty()) return false;
    if (root_ == RegistryRootKey::HKEY_LOCAL_MACHINE) {
        // Machine keys are not written from here: an existing key may still be made current.
        if (!registry_->KeyExists(Root(), full.c_str())) return false;
    } else if (!registry_->CreateKey(Root(), full.c_str())) {
        return false;
    }
    path_ = full;
    return true;
}

// Changes only the path, not the registry. From "A\B", one level gives "A" and two give the root;
// three return false, but the cuts already made stay.
bool cRegistry::Up(int levels) {
    if (path_.IsEmpty()) return false;
    if (levels == -1) {
        path_.Set("");
        return true;
    }
    for (int i = 0; i < levels; ++i) {
        if (path_.IsEmpty()) return false;
        const int at = path_.FindLast('\\');
        if (at < 0)
            path_.Set("");
        else
            path_.Truncate(at);
    }
    return true;
}

// With the path "A\B", the subkey "\C\" gives "A\B\C", and a null or empty subkey gives "A\B"
// without a trailing backslash.
cText cRegistry::FullPath(const char* subkey) const {
    std::string sub = subkey ? subkey : "";
    while (!sub.empty() && sub.front() == '\\') sub.erase(0, 1);
    while (!sub.empty() && sub.back() == '\\') sub.pop_back();
    cText full(path_);
    if (!full.HasBuffer()) full.Set("");
    if (!path_.IsEmpty() && !sub.empty()) full.Append("\\");
    full.Append(sub.c_str());
    return full;
}

// The default stands in only when nothing could be read; a value stored as empty text comes back
// empty.
cText cRegistry::GetString(const char* subkey, const char* valueName, const char* defaultValue) const {
    const cText full = FullPath(subkey);
    const auto value = registry_->ReadString(Root(), full.c_str(), valueName ? valueName : "");
    if (!value) return cText(defaultValue ? defaultValue : "");
    return cText(value->c_str());
}

bool cRegistry::SetString(const char* subkey, const char* valueName, const char* text) {
    if (root_ == RegistryRootKey::HKEY_LOCAL_MACHINE) return false;
    const cText full = FullPath(subkey);
    return registry_->WriteString(Root(), full.c_str(), valueName ? valueName : "", text ? text : "");
}

bool cRegistry::DeleteValue(const char* subkey, const char* valueName) {
    if (root_ == RegistryRootKey::HKEY_LOCAL_MACHINE) return false;
    const cText full = FullPath(subkey);
    // A missing key has no value to delete; it is not created for the attempt.
    if (!registry_->KeyExists(Root(), full.c_str())) return false;
    return registry_->DeleteValue(Root(), full.c_str(), valueName ? valueName : "");
}

cTextArray cRegistry::ValueNames(const char* subkey) const {
    cTextArray names;
    const cText full = FullPath(subkey);
    for (const std::string& name : registry_->ValueNames(Root(), full.c_str())) names.Add(name.c_str());
    return names;
}

}  // namespace clib
