#include "platform/win/Registry.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <mutex>

#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace platform {

namespace {

// One lock for every registry file of the process: a write reads, changes and saves the
// whole file, and two threads doing so at once would lose one of the writes.
std::mutex gRegistryMutex;

constexpr std::string_view kDwordPrefix = "dword:";
constexpr std::string_view kStringPrefix = "sz:";
constexpr std::string_view kDefaultValueName = "@";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// "\SOFTWARE\\Vendor\" -> "SOFTWARE\Vendor". Empty for the root itself.
std::string NormalizeKey(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    if (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

bool IsValidKey(std::string_view key) { return key.find(']') == std::string_view::npos && !HasLineBreak(key); }

bool IsValidValueName(std::string_view name) {
    return name.find('=') == std::string_view::npos && !HasLineBreak(name) && !name.starts_with('[') &&
           !name.starts_with(';') && name.find_first_not_of(" \t") == 0 &&
           name.find_last_not_of(" \t") == name.size() - 1;
}

std::string SectionName(RegistryRoot root, const std::string& normalizedKey) {
    std::string name = root == RegistryRoot::LocalMachine ? "HKLM" : "HKCU";
    if (!normalizedKey.empty()) name += "\\" + normalizedKey;
    return name;
}

std::string StoredName(const std::string& name) { return name.empty() ? std::string(kDefaultValueName) : name; }

}  // namespace

Registry::Registry() {
    const std::filesystem::path folder = ProgramFolder();
    file_ = FindCaseInsensitive(folder, "registry.ini").value_or(folder / "registry.ini");
}

Registry::Registry(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<std::string> Registry::ReadString(RegistryRoot root, const std::string& key,
                                                const std::string& name) const {
    std::lock_guard lock(gRegistryMutex);
    const IniFile ini(file_);
    const std::string section = SectionName(root, NormalizeKey(key));
    const std::string stored = StoredName(name);
    if (!ini.ValueExists(section, stored)) return std::nullopt;
    std::string value = ini.ReadString(section, stored, {});
    if (StartsWithNoCase(value, kDwordPrefix)) return std::nullopt;  // a DWORD, not a string
    if (StartsWithNoCase(value, kStringPrefix)) value.erase(0, kStringPrefix.size());
    return value;
}

std::optional<std::uint32_t> Registry::ReadDword(RegistryRoot root, const std::string& key,
                                                 const std::string& name) const {
    std::lock_guard lock(gRegistryMutex);
    const IniFile ini(file_);
    const std::string value = ini.ReadString(SectionName(root, NormalizeKey(key)), StoredName(name), {});
    if (!StartsWithNoCase(value, kDwordPrefix)) return std::nullopt;
    const std::string_view digits = std::string_view(value).substr(kDwordPrefix.size());
    std::uint32_t result = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result, 16);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return result;
}

namespace {

// Reads the file, applies change and saves. change returns false to leave the file alone.
template <typename Change>
bool ModifyRegistry(const std::filesystem::path& file, Change change) {
    std::lock_guard lock(gRegistryMutex);
    IniFile ini(file);
    if (!change(ini)) return false;
    if (!ini.Save()) {
        Trace("<Registry> Cannot save " + file.string());
        return false;
    }
    return true;
}

}  // namespace

bool Registry::WriteString(RegistryRoot root, const std::string& key, const std::string& name,
                           const std::string& value) {
    const std::string normalized = NormalizeKey(key);
    if (!IsValidKey(normalized) || !IsValidValueName(StoredName(name)) || HasLineBreak(value)) return false;
    const bool needsMark = StartsWithNoCase(value, kDwordPrefix) || StartsWithNoCase(value, kStringPrefix);
    const std::string stored = needsMark ? std::string(kStringPrefix) + value : value;
    return ModifyRegistry(file_, [&](IniFile& ini) {
        ini.WriteString(SectionName(root, normalized), StoredName(name), stored);
        return true;
    });
}

bool Registry::WriteDword(RegistryRoot root, const std::string& key, const std::string& name, std::uint32_t value) {
    const std::string normalized = NormalizeKey(key);
    if (!IsValidKey(normalized) || !IsValidValueName(StoredName(name))) return false;
    char text[32];
    std::snprintf(text, sizeof text, "dword:%08x", static_cast<unsigned>(value));
    return ModifyRegistry(file_, [&](IniFile& ini) {
        ini.WriteString(SectionName(root, normalized), StoredName(name), text);
        return true;
    });
}

bool Registry::CreateKey(RegistryRoot root, const std::string& key) {
    const std::string normalized = NormalizeKey(key);
    if (normalized.empty()) return true;
    if (!IsValidKey(normalized)) return false;
    std::lock_guard lock(gRegistryMutex);
    IniFile ini(file_);
    const std::string section = SectionName(root, normalized);
    if (ini.SectionExists(section)) return true;
    // A key implied only by its sub-keys gets a section of its own, so that it stays
    // when they go.
    ini.CreateSection(section);
    if (!ini.Save()) {
        Trace("<Registry> Cannot save " + file_.string());
        return false;
    }
    return true;
}

bool Registry::KeyExists(RegistryRoot root, const std::string& key) const {
    const std::string normalized = NormalizeKey(key);
    if (normalized.empty()) return true;
    std::lock_guard lock(gRegistryMutex);
    const IniFile ini(file_);
    const std::string section = SectionName(root, normalized);
    if (ini.SectionExists(section)) return true;
    const std::string prefix = section + "\\";
    const auto sections = ini.Sections();
    return std::any_of(sections.begin(), sections.end(),
                       [&](const std::string& s) { return StartsWithNoCase(s, prefix); });
}

std::vector<std::string> Registry::ValueNames(RegistryRoot root, const std::string& key) const {
    std::lock_guard lock(gRegistryMutex);
    const IniFile ini(file_);
    std::vector<std::string> names = ini.Keys(SectionName(root, NormalizeKey(key)));
    std::erase(names, std::string(kDefaultValueName));
    return names;
}

std::vector<std::string> Registry::SubKeys(RegistryRoot root, const std::string& key) const {
    std::lock_guard lock(gRegistryMutex);
    const IniFile ini(file_);
    const std::string prefix = SectionName(root, NormalizeKey(key)) + "\\";
    std::vector<std::string> names;
    for (const std::string& section : ini.Sections()) {
        if (!StartsWithNoCase(section, prefix)) continue;
        const std::string_view rest = std::string_view(section).substr(prefix.size());
        const std::string child(rest.substr(0, rest.find('\\')));
        if (child.empty()) continue;
        const bool seen =
            std::any_of(names.begin(), names.end(), [&](const std::string& n) { return EqualsNoCase(n, child); });
        if (!seen) names.push_back(child);
    }
    return names;
}

bool Registry::DeleteValue(RegistryRoot root, const std::string& key, const std::string& name) {
    const std::string section = SectionName(root, NormalizeKey(key));
    return ModifyRegistry(file_, [&](IniFile& ini) {
        if (!ini.ValueExists(section, StoredName(name))) return false;
        ini.DeleteKey(section, StoredName(name));
        return true;
    });
}

bool Registry::DeleteKey(RegistryRoot root, const std::string& key) {
    const std::string normalized = NormalizeKey(key);
    if (normalized.empty()) return false;
    const std::string section = SectionName(root, normalized);
    const std::string prefix = section + "\\";
    return ModifyRegistry(file_, [&](IniFile& ini) {
        bool found = false;
        for (const std::string& s : ini.Sections()) {
            if (EqualsNoCase(s, section) || StartsWithNoCase(s, prefix)) {
                ini.EraseSection(s);
                found = true;
            }
        }
        return found;
    });
}

}  // namespace platform
