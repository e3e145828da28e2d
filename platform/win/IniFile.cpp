#include "platform/win/IniFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/win/AtomicFile.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Cuts blanks, tabs and stray CRs: a name or value ending in a CR would be written back
// as a CR LF line end.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

IniFile::IniFile(fs::path path) : path_(std::move(path)) { Reload(); }

bool IniFile::Reload() {
    if (path_.empty()) {
        LoadFromText({});
        return true;
    }
    std::error_code ec;
    const bool exists = fs::exists(path_, ec);
    if (!ec && !exists) {
        LoadFromText({});
        return true;
    }
    std::string bytes;
    if (ec || !ReadWholeFile(path_, bytes)) {
        Trace("<IniFile::Reload> Cannot read " + path_.string());
        unreadable_ = true;
        return false;
    }
    LoadFromText(bytes);
    return true;
}

void IniFile::LoadFromText(const std::string& raw) {
    preamble_.clear();
    sections_.clear();
    unreadable_ = false;

    // Every leading byte order mark goes: a second one would be kept as text and written
    // back at the start, where the next read takes it for the mark.
    const std::string_view bom = "\xEF\xBB\xBF";
    std::string_view body = raw;
    while (body.starts_with(bom)) body.remove_prefix(bom.size());
    const std::string text = ExternalToUtf8(body);
    crlf_ = text.find("\r\n") != std::string::npos;

    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        // Every CR before the line end goes: a stray one kept in a value would be written
        // back as a CR LF line end and change how the whole file reads.
        while (line.ends_with('\r')) line.remove_suffix(1);

        const std::string_view trimmed = Trim(line);
        if (trimmed.starts_with('[')) {
            // "[name]": anything after the ']' is ignored; a missing ']' takes the rest.
            std::string_view name = trimmed.substr(1);
            name = name.substr(0, name.find(']'));
            sections_.push_back(Section{std::string(Trim(name)), {}});
            current = &sections_.back();
            continue;
        }
        const auto equals = trimmed.find('=');
        const bool isKey = current != nullptr && !trimmed.starts_with(';') && equals != std::string_view::npos &&
                           !Trim(trimmed.substr(0, equals)).empty();
        if (current == nullptr) {
            preamble_.emplace_back(line);
        } else if (isKey) {
            current->entries.push_back(Entry{std::string(Trim(trimmed.substr(0, equals))),
                                             std::string(Trim(trimmed.substr(equals + 1))), true});
        } else {
            current->entries.push_back(Entry{std::string(line), {}, false});
        }
    }
}

std::string IniFile::ToText() const {
    const char* eol = crlf_ ? "\r\n" : "\n";
    std::string out;
    for (const auto& line : preamble_) {
        out += line;
        out += eol;
    }
    for (const auto& section : sections_) {
        out += '[';
        out += section.name;
        out += ']';
        out += eol;
        for (const auto& entry : section.entries) {
            out += entry.key;
            if (entry.isKey) {
                out += '=';
                out += entry.value;
            }
            out += eol;
        }
    }
    return out;
}

IniFile::Section* IniFile::FindSection(const std::string& name) {
    for (auto& section : sections_) {
        if (EqualsNoCase(section.name, name)) return &section;
    }
    return nullptr;
}

const IniFile::Section* IniFile::FindSection(const std::string& name) const {
    for (const auto& section : sections_) {
        if (EqualsNoCase(section.name, name)) return &section;
    }
    return nullptr;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    if (const Section* s = FindSection(std::string(Trim(section)))) {
        const std::string_view wanted = Trim(key);
        for (const auto& entry : s->entries) {
            if (entry.isKey && EqualsNoCase(entry.key, wanted)) return entry.value;
        }
    }
    return defaultValue;
}

std::int64_t IniFile::ReadInteger(const std::string& section, const std::string& key, std::int64_t defaultValue) const {
    const std::string value = ReadString(section, key, {});
    std::string_view text = value;
    bool negative = false;
    if (text.starts_with('-') || text.starts_with('+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.front() == '-' || text.front() == '+') return defaultValue;

    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) return defaultValue;
    if (base == 16) {
        // Hex gives the bit pattern, so 0xFFFFFFFFFFFFFFFF reads as -1.
        const auto bits = static_cast<std::int64_t>(magnitude);
        return negative ? static_cast<std::int64_t>(0 - magnitude) : bits;
    }
    constexpr std::uint64_t kMaxPositive = 0x7FFFFFFFFFFFFFFFull;
    if (negative) {
        if (magnitude > kMaxPositive + 1) return defaultValue;
        return static_cast<std::int64_t>(0 - magnitude);
    }
    if (magnitude > kMaxPositive) return defaultValue;
    return static_cast<std::int64_t>(magnitude);
}

double IniFile::ReadFloat(const std::string& section, const std::string& key, double defaultValue) const {
    std::string value = ReadString(section, key, {});
    if (value.find('.') == std::string::npos && std::count(value.begin(), value.end(), ',') == 1) {
        std::replace(value.begin(), value.end(), ',', '.');
    }
    std::string_view text = value;
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return defaultValue;
    double result = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    // Non-finite values are refused: a "nan" in a file must not flow into navigation sums.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(result)) {
        return defaultValue;
    }
    return result;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
    const std::string value = ReadString(section, key, {});
    for (const char* yes : {"1", "true", "yes"}) {
        if (EqualsNoCase(value, yes)) return true;
    }
    for (const char* no : {"0", "false", "no"}) {
        if (EqualsNoCase(value, no)) return false;
    }
    return defaultValue;
}

bool IniFile::IsWritableName(const std::string& section, const std::string& key) {
    const std::string_view s = Trim(section);
    const std::string_view k = Trim(key);
    const bool ok = !s.empty() && s.find(']') == std::string_view::npos && !HasLineBreak(s) && !k.empty() &&
                    k.find('=') == std::string_view::npos && !HasLineBreak(k) && !k.starts_with('[') &&
                    !k.starts_with(';');
    if (!ok) Trace("<IniFile::WriteString> Refused name [" + section + "] " + key);
    return ok;
}

IniFile::Section& IniFile::SectionForWrite(const std::string& name) {
    if (Section* existing = FindSection(name)) return *existing;
    // Keep a blank line between the last section and the new one, as a person would.
    if (!sections_.empty()) {
        auto& last = sections_.back().entries;
        if (last.empty() || last.back().isKey || !Trim(last.back().key).empty()) {
            last.push_back(Entry{{}, {}, false});
        }
    }
    sections_.push_back(Section{name, {}});
    return sections_.back();
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    if (!IsWritableName(section, key)) return;
    std::string clean = value;
    std::replace_if(
        clean.begin(), clean.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    clean = std::string(Trim(clean));

    Section& s = SectionForWrite(std::string(Trim(section)));
    const std::string_view k = Trim(key);
    for (auto& entry : s.entries) {
        if (entry.isKey && EqualsNoCase(entry.key, k)) {
            entry.value = std::move(clean);
            return;
        }
    }
    // A new key goes after the last key, before the blank and comment lines that close
    // the section.
    auto insertAt = s.entries.end();
    while (insertAt != s.entries.begin() && !(insertAt - 1)->isKey) --insertAt;
    if (insertAt == s.entries.begin()) {
        // No key yet: keep leading comments of the section in front.
        insertAt = s.entries.begin();
        while (insertAt != s.entries.end() && !Trim(insertAt->key).empty()) ++insertAt;
    }
    s.entries.insert(insertAt, Entry{std::string(k), std::move(clean), true});
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, std::int64_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    WriteString(section, key, error == std::errc() ? std::string(buffer, end) : std::string("0"));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::CreateSection(const std::string& section) {
    if (IsWritableName(section, "key")) SectionForWrite(std::string(Trim(section)));
}

bool IniFile::SectionExists(const std::string& section) const {
    return FindSection(std::string(Trim(section))) != nullptr;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    if (const Section* s = FindSection(std::string(Trim(section)))) {
        const std::string_view wanted = Trim(key);
        return std::any_of(s->entries.begin(), s->entries.end(),
                           [&](const Entry& e) { return e.isKey && EqualsNoCase(e.key, wanted); });
    }
    return false;
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    for (const auto& section : sections_) {
        const bool seen = std::any_of(names.begin(), names.end(),
                                      [&](const std::string& n) { return EqualsNoCase(n, section.name); });
        if (!seen) names.push_back(section.name);
    }
    return names;
}

std::vector<std::string> IniFile::Keys(const std::string& section) const {
    std::vector<std::string> keys;
    if (const Section* s = FindSection(std::string(Trim(section)))) {
        for (const auto& entry : s->entries) {
            if (!entry.isKey) continue;
            const bool seen =
                std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return EqualsNoCase(k, entry.key); });
            if (!seen) keys.push_back(entry.key);
        }
    }
    return keys;
}

void IniFile::EraseSection(const std::string& section) {
    // Every copy goes: otherwise a second "[name]" further down would take its place.
    const std::string_view name = Trim(section);
    std::erase_if(sections_, [&](const Section& s) { return EqualsNoCase(s.name, name); });
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) {
    if (Section* s = FindSection(std::string(Trim(section)))) {
        const std::string_view wanted = Trim(key);
        std::erase_if(s->entries, [&](const Entry& e) { return e.isKey && EqualsNoCase(e.key, wanted); });
    }
}

bool IniFile::Save() const {
    if (path_.empty()) return false;
    if (unreadable_) {
        Trace("<IniFile::Save> Not saved: the file could not be read " + path_.string());
        return false;
    }
    return SaveAs(path_);
}

bool IniFile::SaveAs(const fs::path& path) const { return WriteFileAtomically(path, ToText()); }

}  // namespace platform
