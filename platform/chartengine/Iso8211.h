#pragma once
// A small reader of ISO 8211 files (the container of S-57 cells, their updates and the
// exchange-set catalogue), enough to check a file's structure, count its records and
// read single subfields. It never trusts the file: every length and offset is checked
// against the bytes at hand, and a damaged file ends in an error text, never a crash.
// The parsed module keeps views into the caller's bytes, which must outlive it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chartengine::iso8211 {

// One subfield format: 'A' text, 'I' integer text, 'R' real text, 'b' binary integer
// (little-endian), 'B' bit string.
struct SubfieldFormat {
    char kind = 'A';
    int width = 0;          // bytes; 0: ends at the unit terminator
    bool isSigned = false;  // binary integers
};

struct FieldDefinition {
    std::string tag;
    std::vector<std::string> labels;      // subfield labels, in order
    std::vector<SubfieldFormat> formats;  // one per label
};

struct Field {
    std::string tag;
    const FieldDefinition* definition = nullptr;  // null for tags the header does not define
    std::string_view data;                        // without the field terminator
};

struct Record {
    std::vector<Field> fields;
    // The first field with this tag, or null.
    const Field* Find(std::string_view tag) const;
};

// A subfield value: text for 'A', 'I' and 'R'; number for binary integers (and for
// 'I' text that holds one).
struct Value {
    std::string text;
    std::optional<std::int64_t> number;
};

class Module {
public:
    // Parses the whole file. False with a reason for a file that is not ISO 8211 or
    // ends inside a record.
    bool Parse(std::string_view bytes, std::string* error);

    const std::vector<FieldDefinition>& Definitions() const { return definitions_; }
    const std::vector<Record>& Records() const { return records_; }

private:
    std::vector<FieldDefinition> definitions_;
    std::vector<Record> records_;
};

// The first value of a subfield of a field (its first repetition); nullopt when the
// field has no such subfield or its data is too short.
std::optional<Value> Subfield(const Field& field, std::string_view label);

}  // namespace chartengine::iso8211
