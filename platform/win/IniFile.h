#pragma once
// Ini files with the Windows profile semantics the system relies on: sections and keys
// are matched case-insensitively, reads take a default, the order of sections and
// keys is kept when the file is written back, values are stored without escaping
// (everything after the first '=' up to the end of the line, surrounding spaces cut).
// Comment lines (';'), blank lines and other lines that are no key are kept in place.
// Where a section or key appears twice, the first one counts.
// Files are read as UTF-8 (Windows-1252 where not valid UTF-8) and written as UTF-8,
// atomically, with the line ends the file had. Not thread-safe: one owner at a time.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

class IniFile {
public:
    IniFile() = default;
    // Loads the file if it exists; a missing file gives an empty ini.
    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& Path() const { return path_; }
    // (Re)reads the file from disk. Returns false if it exists but cannot be read.
    bool Reload();
    // Parses text as if it were the file's content (tests, embedded defaults).
    void LoadFromText(const std::string& text);
    std::string ToText() const;

    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    // Integer read: decimal, or hex with 0x; on a missing or malformed value the default.
    std::int64_t ReadInteger(const std::string& section, const std::string& key, std::int64_t defaultValue) const;
    // Float read in the "C" locale; a comma is accepted as the decimal separator.
    double ReadFloat(const std::string& section, const std::string& key, double defaultValue) const;
    // "1"/"0", "true"/"false", "yes"/"no" (any case); otherwise the default.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // Names that would read back differently are refused with a trace: an empty section or
    // one holding ']' or a line break; an empty key, one holding '=' or a line break, or
    // starting with '[' or ';'. Line breaks in a value become spaces; surrounding spaces
    // are cut as a read would cut them.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, std::int64_t value);
    // Written with std::to_chars (shortest round-trip form), never the user's locale.
    void WriteFloat(const std::string& section, const std::string& key, double value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    // Adds an empty section at the end unless it exists (same name rules as WriteString).
    void CreateSection(const std::string& section);
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(const std::string& section) const;
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

    // Writes the file back atomically. Returns false (and keeps the old file) on failure.
    bool Save() const;
    bool SaveAs(const std::filesystem::path& path) const;

private:
    struct Entry {
        std::string key;  // the whole line when !isKey
        std::string value;
        bool isKey = true;  // false: comment, blank or other line kept as it stands
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;

    // Writes refuse names that would change the file's structure when read back.
    static bool IsWritableName(const std::string& section, const std::string& key);
    Section& SectionForWrite(const std::string& name);

    std::filesystem::path path_;
    std::vector<std::string> preamble_;  // lines before the first section
    std::vector<Section> sections_;
    bool crlf_ = false;
    // The file exists but could not be read: Save() refuses, so that a few written keys
    // never replace a whole file we did not see.
    bool unreadable_ = false;
};

}  // namespace platform
