/*
 * Loads the S-57 object classes, attributes and names of coded values from GDAL's CSV tables and
 * answers lookups by code or acronym. Instance finds the folder and loads it once, on first use;
 * Load parses the rows, adds the chart system's own classes and attribute, sorts both tables by
 * code and then builds the acronym indexes over them. The lookups depend on that order: those by
 * code search the sorted tables, and those by acronym go through stored positions. When the tables
 * cannot be loaded the shared dictionary stays empty, and lookups find nothing instead of failing.
 */
#include "platform/chartengine/S57Dictionary.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>

#include <cstdlib>

#include "platform/chartengine/ChartModel.h"
#include "platform/win/Trace.h"

namespace chartengine {

namespace fs = std::filesystem;

// Commas inside quotes belong to the field, and a doubled quote there stands for one: the line "a
// ""b"", c",d gives the two fields a "b", c and d. The result has at least one field, so an empty
// line gives one empty field, and a trailing comma adds an empty field at the end.
std::vector<std::string> SplitCsvLine(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back().push_back('"');
                ++i;
            } else if (c == '"')
                quoted = false;
            else
                fields.back().push_back(c);
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            // Opens the next field at once, so that empty fields keep their place and the column
            // numbers used in Load stay right.
            fields.emplace_back();
        } else if (c != '\r' && c != '\n') {
            fields.back().push_back(c);
        }
    }
    return fields;
}

namespace {

// The whole text must be a number: an empty field, "12 " and "12a" give nothing, while "-5" is
// accepted and left to the caller's range check.
std::optional<int> ToInt(std::string_view s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// "Point;Line;Area;" or the short form "P;A" / "P   A   ".
std::uint8_t ParsePrimitives(std::string_view text) {
    // Words that are not known, and the empty ones between repeated separators, add no bit.
    std::uint8_t kinds = 0;
    std::string word;
    auto flush = [&] {
        if (word == "Point" || word == "P")
            kinds |= kGeometryPoint;
        else if (word == "Line" || word == "L")
            kinds |= kGeometryLine;
        else if (word == "Area" || word == "A")
            kinds |= kGeometryArea;
        word.clear();
    };
    for (char c : text) {
        if (c == ';' || c == ' ')
            flush();
        else
            word.push_back(c);
    }
    // The last word may have no separator after it, as the A in "P;A".
    flush();
    return kinds;
}

// False only when the file cannot be opened; a file with nothing but its header line gives true
// and no rows. Rows are split at line ends before the quotes are looked at, so a quoted field
// cannot span lines.
template <typename F>
bool ForEachRow(const fs::path& file, F&& f) {
    std::ifstream in(file);
    if (!in) return false;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (header) {
            header = false;
            continue;
        }
        if (line.empty()) continue;
        f(SplitCsvLine(line));
    }
    return true;
}

// The classes and the attribute of the chart system's own tide data set, which its
// supplementary databases carry beside the S-57 ones: tide and tidal stream stations and
// their time offset (hours that, added to the station's local time, give GMT).
constexpr std::uint16_t kTidalStreamStationClass = 53360;
constexpr std::uint16_t kStationTimeOffsetAttribute = 54017;
// Load adds one of these only when GDAL's table has no class with the same code, so a row from the
// file wins.
struct OwnClass {
    std::uint16_t code;
    const char* acronym;
    const char* name;
};
constexpr OwnClass kOwnClasses[] = {
    {kTidalStreamStationClass, "STRSTN", "Tidal stream station"},
    {kTideStationClass, "TIDSTN", "Tide station"},
};
struct OwnAttribute {
    std::uint16_t code;
    const char* acronym;
    const char* name;
    char valueType;
};
constexpr OwnAttribute kOwnAttributes[] = {
    {kStationTimeOffsetAttribute, "STNOFS", "Station time offset", 'F'},
};

}  // namespace

fs::path S57Dictionary::GdalDataFolder() {
    // Looked up as GDAL itself looks (its GDAL_DATA setting, then the folder it was
    // installed with) but without loading GDAL's library: the programs that only draw
    // charts do not link it, and loading it costs a tenth of a second or more.
    std::error_code ec;
    // Passing `ec` makes a folder that cannot be examined count as not holding the tables instead
    // of throwing. Only the class table is looked for; Load finds out whether the attribute table
    // is there too.
    auto holds = [&ec](const fs::path& folder) {
        return !folder.empty() && fs::is_regular_file(folder / "s57objectclasses.csv", ec);
    };
    // A GDAL_DATA that points to a folder without the table does not end the search; the next
    // places are still tried.
    if (const char* configured = std::getenv("GDAL_DATA"); configured && holds(configured)) return configured;
#ifdef ZAVIVU_GDAL_DATA_DIR
    if (holds(ZAVIVU_GDAL_DATA_DIR)) return ZAVIVU_GDAL_DATA_DIR;
#endif
    for (const char* candidate : {"/usr/share/gdal", "/usr/local/share/gdal"})
        if (holds(candidate)) return candidate;
    return {};
}

const S57Dictionary& S57Dictionary::Instance() {
    // A local static is initialised once, even when several threads arrive together. A failed load
    // is therefore not tried again until the program restarts.
    static const S57Dictionary instance = [] {
        S57Dictionary d;
        const fs::path folder = GdalDataFolder();
        if (folder.empty() || !d.Load(folder))
            platform::Trace("<S57Dictionary> GDAL's S-57 tables not found; install gdal-data");
        return d;
    }();
    return instance;
}

// Fills local tables first and replaces the members only after both required files gave rows, so a
// failed load leaves the dictionary as it was.
bool S57Dictionary::Load(const fs::path& folder) {
    std::vector<ObjectClassInfo> classes;
    std::vector<AttributeInfo> attributes;
    const bool classesOk = ForEachRow(folder / "s57objectclasses.csv", [&](const std::vector<std::string>& f) {
        if (f.size() < 8) return;
        auto code = ToInt(f[0]);
        // The code must fit 16 bits before it is narrowed below; 65537 would otherwise become
        // class 1. Rows without an acronym are skipped as well.
        if (!code || *code <= 0 || *code > 0xFFFF || f[2].empty()) return;
        ObjectClassInfo c;
        c.code = static_cast<std::uint16_t>(*code);
        c.name = f[1];
        c.acronym = f[2];
        c.classType = f[6].empty() ? 'G' : f[6][0];
        c.geometryKinds = ParsePrimitives(f[7]);
        // ParsePrimitives has no word for 3D points, so soundings get that kind here.
        if (c.acronym == "SOUNDG") c.geometryKinds |= kGeometry3DPoints;
        classes.push_back(std::move(c));
    });
    const bool attributesOk = ForEachRow(folder / "s57attributes.csv", [&](const std::vector<std::string>& f) {
        if (f.size() < 5) return;
        auto code = ToInt(f[0]);
        if (!code || *code <= 0 || *code > 0xFFFF || f[2].empty()) return;
        AttributeInfo a;
        a.code = static_cast<std::uint16_t>(*code);
        a.name = f[1];
        a.acronym = f[2];
        a.valueType = f[3].empty() ? 'A' : f[3][0];
        a.attributeClass = f[4].empty() ? 'F' : f[4][0];
        attributes.push_back(std::move(a));
    });
    if (!classesOk || !attributesOk || classes.empty() || attributes.empty()) return false;
    for (const OwnClass& own : kOwnClasses) {
        if (std::any_of(classes.begin(), classes.end(), [&own](const auto& c) { return c.code == own.code; })) continue;
        ObjectClassInfo c;
        c.code = own.code;
        c.acronym = own.acronym;
        c.name = own.name;
        // The classes added here are both stations, so they are points only.
        c.geometryKinds = kGeometryPoint;
        classes.push_back(std::move(c));
    }
    for (const OwnAttribute& own : kOwnAttributes) {
        if (std::any_of(attributes.begin(), attributes.end(), [&own](const auto& a) { return a.code == own.code; }))
            continue;
        AttributeInfo a;
        a.code = own.code;
        a.acronym = own.acronym;
        a.name = own.name;
        a.valueType = own.valueType;
        attributes.push_back(std::move(a));
    }
    auto byCode = [](const auto& a, const auto& b) { return a.code < b.code; };
    // FindClass and FindAttribute by code use a binary search and would miss entries in an
    // unsorted table.
    std::sort(classes.begin(), classes.end(), byCode);
    std::sort(attributes.begin(), attributes.end(), byCode);
    classes_ = std::move(classes);
    attributes_ = std::move(attributes);
    classByAcronym_.clear();
    attributeByAcronym_.clear();
    // Built after the sort, because the maps hold positions in the tables. When two codes share an
    // acronym, emplace keeps the first, which is the lower code.
    for (std::size_t i = 0; i < classes_.size(); ++i) classByAcronym_.emplace(classes_[i].acronym, i);
    for (std::size_t i = 0; i < attributes_.size(); ++i) attributeByAcronym_.emplace(attributes_[i].acronym, i);
    valueNames_.clear();
    // The result is ignored on purpose: without this file the dictionary still loads, and only the
    // value names are empty.
    ForEachRow(folder / "s57expectedinput.csv", [&](const std::vector<std::string>& f) {
        if (f.size() < 3) return;
        auto code = ToInt(f[0]);
        auto value = ToInt(f[1]);
        if (!code || !value || *code <= 0 || *code > 0xFFFF || *value < 0 || *value > 0xFFFF) return;
        // Attribute code in the upper 16 bits, value in the lower: code 2 with value 3 gives
        // 0x00020003. A repeated pair keeps the name of its last row.
        valueNames_[(static_cast<std::uint32_t>(*code) << 16) | static_cast<std::uint32_t>(*value)] = f[2];
    });
    return true;
}

std::vector<std::uint16_t> S57Dictionary::ClassCodes() const {
    std::vector<std::uint16_t> codes;
    codes.reserve(classes_.size());
    for (const auto& c : classes_) codes.push_back(c.code);
    return codes;
}

// Null for an unknown code. The pointer leads into the dictionary's own table, so it holds only as
// long as the dictionary is neither destroyed nor loaded again.
const ObjectClassInfo* S57Dictionary::FindClass(std::uint16_t code) const {
    // lower_bound gives the first class whose code is not below the one sought, which may be a
    // higher one, hence the comparison that follows.
    auto it = std::lower_bound(classes_.begin(), classes_.end(), code,
                               [](const ObjectClassInfo& c, std::uint16_t v) { return c.code < v; });
    return it != classes_.end() && it->code == code ? &*it : nullptr;
}

const ObjectClassInfo* S57Dictionary::FindClass(std::string_view acronym) const {
    auto it = classByAcronym_.find(std::string(acronym));
    return it == classByAcronym_.end() ? nullptr : &classes_[it->second];
}

const AttributeInfo* S57Dictionary::FindAttribute(std::uint16_t code) const {
    auto it = std::lower_bound(attributes_.begin(), attributes_.end(), code,
                               [](const AttributeInfo& a, std::uint16_t v) { return a.code < v; });
    return it != attributes_.end() && it->code == code ? &*it : nullptr;
}

const AttributeInfo* S57Dictionary::FindAttribute(std::string_view acronym) const {
    auto it = attributeByAcronym_.find(std::string(acronym));
    return it == attributeByAcronym_.end() ? nullptr : &attributes_[it->second];
}

// '?' marks a code that is not in the table.
char S57Dictionary::ValueType(std::uint16_t code) const {
    const AttributeInfo* a = FindAttribute(code);
    return a ? a->valueType : '?';
}

std::string S57Dictionary::ValueName(std::uint16_t attributeCode, int value) const {
    // Keeps the value out of the key's upper half: code 2 with value 65539 would otherwise look up
    // code 3, value 3.
    if (value < 0 || value > 0xFFFF) return {};
    auto it = valueNames_.find((static_cast<std::uint32_t>(attributeCode) << 16) | static_cast<std::uint32_t>(value));
    return it == valueNames_.end() ? std::string() : it->second;
}

// Goes through the names of all attributes, so its cost grows with the whole table; ValueName is
// the direct way to a single name.
std::vector<std::pair<int, std::string>> S57Dictionary::ValueNames(std::uint16_t attributeCode) const {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& [key, name] : valueNames_)
        if ((key >> 16) == attributeCode) out.emplace_back(static_cast<int>(key & 0xFFFF), name);
    // Pairs compare by their first member, so the list comes out in ascending order of value.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace chartengine
