/*
 * Splits a byte buffer into a header record that describes fields and subfields, and the data
 * records that follow it. Parse reads the header first and turns its label and format strings into
 * definitions, then walks the data records by their own lengths and links their fields to those
 * definitions. Both kinds of record go through ReadDirectory, which cuts out the fields as views
 * without copying. Values are not decoded during parsing: Subfield does that on request, walking a
 * field's bytes with the linked definition. Definitions must therefore stay in place for as long
 * as the records are used.
 */
#include "platform/chartengine/Iso8211.h"

#include <charconv>

namespace chartengine::iso8211 {

namespace {

// Ends the field name and the label list in the header, and a subfield without a fixed width in
// the data.
constexpr char kUnitTerminator = 0x1f;
// Ends a record's directory and normally each field's data.
constexpr char kFieldTerminator = 0x1e;
constexpr std::size_t kLeaderSize = 24;

// A decimal number of `size` digits at `at` (spaces around it allowed); nullopt when
// it is out of the bytes or not a number.
std::optional<std::size_t> Digits(std::string_view bytes, std::size_t at, std::size_t size) {
    // The offset is compared first so that the subtraction cannot wrap around below zero.
    if (at > bytes.size() || size > bytes.size() - at || size == 0) return std::nullopt;
    std::string_view text = bytes.substr(at, size);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::size_t value = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // All the trimmed text has to be consumed: " 42" gives 42, while "4 2", "12x", a minus sign,
    // blanks alone or an overflowing number give nullopt.
    if (text.empty() || ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return value;
}

// Expands format controls such as "(A(2),I(10),3A,2(b11,b14))" into one format per
// subfield. False for controls it cannot read.
bool ExpandFormats(std::string_view text, std::vector<SubfieldFormat>& out, int depth = 0) {
    // Each nested group adds one level of recursion, so this bounds the stack used by deeply
    // nested parentheses.
    if (depth > 8) return false;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        // Strip the outer parentheses only when they enclose the whole text.
        int level = 0;
        // In "(A),(I)" the level returns to 0 before the end, so the first and last parentheses
        // are not a pair and must stay.
        bool whole = true;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '(')
                ++level;
            else if (text[i] == ')' && --level == 0 && i + 1 < text.size())
                whole = false;
        }
        if (whole) text = text.substr(1, text.size() - 2);
    }
    std::size_t start = 0;
    int level = 0;
    // Runs one step past the end so that the last item, which has no comma after it, is handled
    // like the others.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '(') ++level;
        if (i < text.size() && text[i] == ')') --level;
        if (level < 0) return false;
        // Commas inside parentheses belong to a nested group and do not split here:
        // "3A,2(b11,b14)" gives the items "3A" and "2(b11,b14)".
        if (i < text.size() && (text[i] != ',' || level > 0)) continue;
        std::string_view item = text.substr(start, i - start);
        start = i + 1;
        if (item.empty()) continue;
        // A leading number repeats what follows: "3A" adds three text formats, and "2(b11,b14)"
        // adds b11, b14, b11, b14.
        std::size_t repeat = 1, digits = 0;
        while (digits < item.size() && item[digits] >= '0' && item[digits] <= '9') ++digits;
        if (digits > 0) {
            auto n = Digits(item, 0, digits);
            if (!n || *n == 0 || *n > 4096) return false;
            repeat = *n;
            item.remove_prefix(digits);
        }
        if (item.empty()) return false;
        std::vector<SubfieldFormat> one;
        // The item keeps its parentheses, and the recursive call strips them. Its result goes into
        // a separate list so that the whole group can be repeated in order.
        if (item.front() == '(') {
            if (!ExpandFormats(item, one, depth + 1)) return false;
        } else {
            SubfieldFormat f;
            f.kind = item.front();
            std::string_view rest = item.substr(1);
            if (f.kind == 'b') {
                // The first digit selects unsigned (1) or signed (2) and the second is the width
                // in bytes, so "b24" is a signed four-byte integer.
                if (rest.size() != 2 || (rest[0] != '1' && rest[0] != '2') || rest[1] < '1' || rest[1] > '8')
                    return false;
                f.isSigned = rest[0] == '2';
                f.width = rest[1] - '0';
            } else if (f.kind == 'A' || f.kind == 'I' || f.kind == 'R' || f.kind == 'S' || f.kind == 'C' ||
                       f.kind == 'B') {
                if (!rest.empty()) {
                    if (rest.size() < 3 || rest.front() != '(' || rest.back() != ')') return false;
                    auto n = Digits(rest, 1, rest.size() - 2);
                    if (!n || *n > 100000) return false;
                    // Bit strings state their width in bits, rounded up here to whole bytes: B(12)
                    // becomes 2. The other kinds count bytes directly.
                    f.width = static_cast<int>(f.kind == 'B' ? (*n + 7) / 8 : *n);
                } else if (f.kind == 'B') {
                    return false;
                }
            } else {
                return false;
            }
            one.push_back(f);
        }
        for (std::size_t r = 0; r < repeat; ++r) out.insert(out.end(), one.begin(), one.end());
        if (out.size() > 100000) return false;
    }
    // An unclosed parenthesis leaves the level above zero and makes the whole text unreadable.
    return level == 0;
}

struct Entry {
    std::string_view tag;
    std::string_view data;
};

// The directory of one record: its fields' tags and data (field terminators included).
bool ReadDirectory(std::string_view record, std::size_t sizeLength, std::size_t sizePosition, std::size_t sizeTag,
                   std::vector<Entry>& entries, std::string* error) {
    // The base address is where the field data starts, counted from the start of the record. The
    // directory lies between the leader and this point.
    auto base = Digits(record, 12, 5);
    const std::size_t entrySize = sizeLength + sizePosition + sizeTag;
    if (!base || *base < kLeaderSize + 1 || *base > record.size() || entrySize == 0) {
        *error = "bad field area address";
        return false;
    }
    if (record[*base - 1] != kFieldTerminator) {
        *error = "the directory is not terminated";
        return false;
    }
    // The extra one is the directory's terminator. With a base of 58 and 11-byte entries, (58 - 24
    // - 1) / 11 gives 3 entries.
    const std::size_t count = (*base - kLeaderSize - 1) / entrySize;
    const std::string_view area = record.substr(*base);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kLeaderSize + i * entrySize;
        auto length = Digits(record, at + sizeTag, sizeLength);
        auto position = Digits(record, at + sizeTag + sizeLength, sizePosition);
        // Positions count from the start of the field area, not of the record. Testing the
        // position first keeps the subtraction from wrapping.
        if (!length || !position || *position > area.size() || *length > area.size() - *position) {
            *error = "a field lies outside its record";
            return false;
        }
        entries.push_back({record.substr(at, sizeTag), area.substr(*position, *length)});
    }
    return true;
}

std::string_view WithoutTerminator(std::string_view data) {
    if (!data.empty() && data.back() == kFieldTerminator) data.remove_suffix(1);
    return data;
}

}  // namespace

const Field* Record::Find(std::string_view tag) const {
    for (const Field& f : fields)
        if (f.tag == tag) return &f;
    return nullptr;
}

bool Module::Parse(std::string_view bytes, std::string* error) {
    std::string ignored;
    // Lets every later failure path write its message without testing for null.
    if (!error) error = &ignored;
    definitions_.clear();
    records_.clear();
    if (bytes.size() < kLeaderSize) {
        *error = bytes.empty() ? "the file is empty" : "the file is too short for an ISO 8211 header";
        return false;
    }
    // The header record (data descriptive record).
    auto ddrLength = Digits(bytes, 0, 5);
    auto controlLength = Digits(bytes, 10, 2);
    auto sizeLength = Digits(bytes, 20, 1), sizePosition = Digits(bytes, 21, 1), sizeTag = Digits(bytes, 23, 1);
    // Reading byte 6 directly relies on the size check above. 'L' marks the header record, as 'D'
    // marks data records below.
    if (!ddrLength || *ddrLength < kLeaderSize || bytes[6] != 'L' || !controlLength || !sizeLength || !sizePosition ||
        !sizeTag || *sizeTag == 0) {
        *error = "not an ISO 8211 file";
        return false;
    }
    if (*ddrLength > bytes.size()) {
        *error = "the file ends inside its header";
        return false;
    }
    std::vector<Entry> entries;
    if (!ReadDirectory(bytes.substr(0, *ddrLength), *sizeLength, *sizePosition, *sizeTag, entries, error)) {
        *error = "bad header: " + *error;
        return false;
    }
    for (const Entry& e : entries) {
        if (e.tag == "0000") continue;  // the file control field lists tag pairs only
        std::string_view d = WithoutTerminator(e.data);
        if (d.size() < *controlLength) {
            *error = "bad header: field " + std::string(e.tag) + " has no controls";
            return false;
        }
        d.remove_prefix(*controlLength);
        FieldDefinition def;
        def.tag = e.tag;
        // After the controls come the name, the labels and the formats, separated by unit
        // terminators. If a separator is missing, the parts after it are left empty.
        const auto nameEnd = d.find(kUnitTerminator);
        const std::string_view afterName =
            nameEnd == std::string_view::npos ? std::string_view() : d.substr(nameEnd + 1);
        const auto labelsEnd = afterName.find(kUnitTerminator);
        std::string_view labels = afterName.substr(0, labelsEnd);
        const std::string_view formats =
            labelsEnd == std::string_view::npos ? std::string_view() : afterName.substr(labelsEnd + 1);
        // A leading asterisk marks a repeating group and is not part of the first label.
        if (!labels.empty() && labels.front() == '*') labels.remove_prefix(1);
        // "AGEN!FIDN" gives two labels. A trailing '!' adds an empty last label, while an empty
        // list adds none.
        for (std::size_t start = 0; !labels.empty() && start <= labels.size();) {
            const auto bang = labels.find('!', start);
            def.labels.emplace_back(
                labels.substr(start, bang == std::string_view::npos ? std::string_view::npos : bang - start));
            if (bang == std::string_view::npos) break;
            start = bang + 1;
        }
        if (!formats.empty() && !ExpandFormats(formats, def.formats)) {
            *error = "bad header: field " + def.tag + " has unreadable formats";
            return false;
        }
        // A format list shorter than its labels repeats; a longer one is cut.
        if (!def.formats.empty() && !def.labels.empty()) {
            const std::size_t n = def.formats.size();
            while (def.formats.size() < def.labels.size()) def.formats.push_back(def.formats[def.formats.size() % n]);
            def.formats.resize(def.labels.size());
        }
        definitions_.push_back(std::move(def));
    }

    // The data records.
    std::size_t at = *ddrLength;
    // Succeeds only when the records fill the buffer exactly, so stray bytes at the end count as a
    // damaged record. On failure, the definitions and the records read so far remain in the
    // module.
    while (at < bytes.size()) {
        const std::string_view rest = bytes.substr(at);
        auto length = Digits(rest, 0, 5);
        // The minimum length also guarantees that the loop moves forward, since a length of zero
        // would read the same record again.
        if (rest.size() < kLeaderSize || !length || *length < kLeaderSize) {
            *error = "record " + std::to_string(records_.size() + 1) + " has a damaged header";
            return false;
        }
        if (*length > rest.size()) {
            *error = "the file ends inside record " + std::to_string(records_.size() + 1);
            return false;
        }
        if (rest[6] != 'D') {
            *error = "record " + std::to_string(records_.size() + 1) + " has an unsupported header";
            return false;
        }
        // Each data record states its own directory entry sizes, which may differ from those in
        // the header.
        auto sl = Digits(rest, 20, 1), sp = Digits(rest, 21, 1), st = Digits(rest, 23, 1);
        entries.clear();
        std::string why;
        if (!sl || !sp || !st || *st == 0 || !ReadDirectory(rest.substr(0, *length), *sl, *sp, *st, entries, &why)) {
            *error = "record " + std::to_string(records_.size() + 1) + " is damaged" + (why.empty() ? "" : ": " + why);
            return false;
        }
        Record record;
        record.fields.reserve(entries.size());
        for (const Entry& e : entries) {
            Field f;
            f.tag = e.tag;
            f.data = WithoutTerminator(e.data);
            for (const FieldDefinition& def : definitions_)
                if (def.tag == f.tag) {
                    // Points into definitions_, which is complete by now. Adding definitions after
                    // this point could move them and leave the pointer dangling. If a tag is
                    // defined twice, the first definition is used.
                    f.definition = &def;
                    break;
                }
            record.fields.push_back(std::move(f));
        }
        records_.push_back(std::move(record));
        at += *length;
    }
    return true;
}

std::optional<Value> Subfield(const Field& field, std::string_view label) {
    if (!field.definition) return std::nullopt;
    const FieldDefinition& def = *field.definition;
    std::string_view d = field.data;
    // Subfields have no stored offsets, so those before the wanted one must be consumed to find
    // it. If AGEN is b12 and FIDN is b14, FIDN starts at byte 2.
    for (std::size_t i = 0; i < def.labels.size() && i < def.formats.size(); ++i) {
        const SubfieldFormat& f = def.formats[i];
        std::string_view raw;
        if (f.width > 0) {
            if (d.size() < static_cast<std::size_t>(f.width)) return std::nullopt;
            raw = d.substr(0, static_cast<std::size_t>(f.width));
            d.remove_prefix(static_cast<std::size_t>(f.width));
        } else {
            // Without a terminator the subfield takes all remaining bytes. Once the data is used
            // up, it yields empty text rather than nullopt.
            const auto end = d.find(kUnitTerminator);
            raw = d.substr(0, end);
            d.remove_prefix(end == std::string_view::npos ? d.size() : end + 1);
        }
        if (def.labels[i] != label) continue;
        Value v;
        if (f.kind == 'b') {
            std::uint64_t u = 0;
            // Starts from the last byte because the lowest comes first: bytes 34 12 (hex) give
            // 0x1234. The unsigned cast keeps bytes above 0x7f from being sign-extended.
            for (std::size_t k = raw.size(); k-- > 0;) u = (u << 8) | static_cast<unsigned char>(raw[k]);
            std::int64_t s = static_cast<std::int64_t>(u);
            // Subtracts 2 to the power of the bit width when the top bit is set: the single byte
            // 0xFE is 254 - 256 = -2. Eight-byte values are left out because the cast already
            // gives the sign and a shift by 64 is undefined.
            if (f.isSigned && raw.size() < 8 && (u >> (raw.size() * 8 - 1)) & 1u)
                s = static_cast<std::int64_t>(u) - (std::int64_t{1} << (raw.size() * 8));
            v.number = s;
            v.text = std::to_string(s);
        } else {
            // The text keeps its padding, and only the number is read from a trimmed view: "  12"
            // keeps its spaces and gives 12. Text that is not an integer is still returned, with
            // the number unset.
            v.text = std::string(raw);
            if (f.kind == 'I') {
                std::string_view t = raw;
                while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
                while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
                std::int64_t n = 0;
                auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
                if (!t.empty() && ec == std::errc() && p == t.data() + t.size()) v.number = n;
            }
        }
        return v;
    }
    return std::nullopt;
}

}  // namespace chartengine::iso8211
