#pragma once
// The S-57 object catalogue: object classes and attributes with their codes, acronyms,
// names, geometry kinds, value types and the names of enumerated values, read from
// GDAL's S-57 tables (gdal-data: s57objectclasses.csv, s57attributes.csv,
// s57expectedinput.csv). Loaded once per process; read-only afterwards, so safe to
// use from every thread.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace chartengine {

// Geometry kinds of a class as the dictionary answers them (low four bits).
enum GeometryKind : std::uint8_t {
    kGeometryPoint = 1,
    kGeometryLine = 2,
    kGeometryArea = 4,
    kGeometry3DPoints = 8,  // soundings
};

struct ObjectClassInfo {
    std::uint16_t code = 0;
    std::string acronym;             // e.g. "DEPARE"
    std::string name;                // e.g. "Depth area"
    std::uint8_t geometryKinds = 0;  // GeometryKind bits
    char classType = 'G';            // 'G' geo, 'M' meta, 'C' collection, '$' cartographic
};

struct AttributeInfo {
    std::uint16_t code = 0;
    std::string acronym;  // e.g. "DRVAL1"
    std::string name;
    char valueType = 'A';       // 'E' enumerated, 'L' list, 'F' float, 'I' integer, 'A' code text, 'S' free text
    char attributeClass = 'F';  // 'F' feature, 'N' national, 'S' spatial, '$' cartographic
};

class S57Dictionary {
public:
    // The process-wide dictionary from the installed gdal-data folder.
    static const S57Dictionary& Instance();

    S57Dictionary() = default;
    // Reads the three tables from folder; false when the class or attribute table is
    // missing or unreadable (the value names are optional).
    bool Load(const std::filesystem::path& folder);
    bool IsLoaded() const { return !classes_.empty(); }

    std::size_t ClassCount() const { return classes_.size(); }
    // Class codes in ascending order.
    std::vector<std::uint16_t> ClassCodes() const;
    const ObjectClassInfo* FindClass(std::uint16_t code) const;
    const ObjectClassInfo* FindClass(std::string_view acronym) const;

    std::size_t AttributeCount() const { return attributes_.size(); }
    const AttributeInfo* FindAttribute(std::uint16_t code) const;
    const AttributeInfo* FindAttribute(std::string_view acronym) const;
    // Value type letter of an attribute code, '?' when unknown.
    char ValueType(std::uint16_t code) const;

    // Name of an enumerated value ("" when none is known), and all of an attribute's.
    std::string ValueName(std::uint16_t attributeCode, int value) const;
    std::vector<std::pair<int, std::string>> ValueNames(std::uint16_t attributeCode) const;

    // The folder of GDAL's S-57 tables, empty when not installed.
    static std::filesystem::path GdalDataFolder();

private:
    std::vector<ObjectClassInfo> classes_;   // by ascending code
    std::vector<AttributeInfo> attributes_;  // by ascending code
    std::unordered_map<std::string, std::size_t> classByAcronym_, attributeByAcronym_;
    std::unordered_map<std::uint32_t, std::string> valueNames_;  // (attribute << 16 | value)
};

// Splits one CSV line of GDAL's tables: commas separate, double quotes enclose fields
// that contain commas, "" inside quotes is a quote.
std::vector<std::string> SplitCsvLine(std::string_view line);

}  // namespace chartengine
