/*
 * Moves fixed-size binary records between memory and disk and judges loaded bytes against field
 * rules. ReadCheckedRecordFile joins the steps: ReadRecordFile lays the bytes over the caller's
 * record, the caller's fault function judges them, and on a fault SetFileAside renames the file so
 * that its contents survive a later save under the normal name. FirstBrokenRule returns the same
 * kind of answer as a fault function, so one can be built on it with a rule table. File failures
 * come back as return values.
 */
#include "frame/core/RecordFile.h"

#include "platform/win/AtomicFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

std::filesystem::path RecordFilePath(std::string_view name) {
    const std::filesystem::path folder = platform::ProgramFolder();
    if (auto found = platform::FindCaseInsensitive(folder, name)) return *found;
    // The given spelling is used only when no existing name matches, so a later save can create
    // the file under it.
    return folder / std::string(name);
}

bool ReadRecordFile(const std::filesystem::path& file, void* record, std::size_t size, std::string_view traceTag,
                    std::size_t* bytesRead) {
    if (bytesRead != nullptr) *bytesRead = 0;
    std::error_code ec;
    // A file that does not exist is an ordinary outcome and leaves no trace; a folder of that name
    // ends here too.
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        platform::Trace(std::string(traceTag) + " FAILURE: cannot open " + file.string());
        return false;
    }
    // Read into a buffer first, so that a read error leaves the record untouched;
    // only the record's own size is ever read, whatever the file's length.
    std::vector<char> bytes(size);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // Reaching the end of a short file sets the fail and end bits but not the bad bit, so it
    // passes here and gcount tells how much arrived.
    if (in.bad()) {
        platform::Trace(std::string(traceTag) + " FAILURE: cannot read " + file.string());
        return false;
    }
    const auto got = static_cast<std::size_t>(in.gcount());
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(got), static_cast<char*>(record));
    if (got < size) {
        platform::Trace(std::string(traceTag) + " " + file.filename().string() + " holds " + std::to_string(got) +
                        " of " + std::to_string(size) + " bytes");
    }
    if (bytesRead != nullptr) *bytesRead = got;
    return true;
}

bool WriteRecordFile(const std::filesystem::path& file, const void* record, std::size_t size,
                     std::string_view traceTag) {
    if (platform::WriteFileAtomically(file, record, size)) return true;
    platform::Trace(std::string(traceTag) + " FAILURE: cannot write " + file.string());
    return false;
}

namespace {

// Values are copied out of the record's bytes: packed fields are never bound to a reference.
std::int64_t IntegerAt(const unsigned char* p, std::size_t size, bool isSigned) {
    std::uint64_t v = 0;
    // Byte i is shifted by 8 * i bits, so the result does not depend on the host's byte order: 34
    // 12 (hex) reads as 1234 hex.
    for (std::size_t i = 0; i < size; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    // Sign extension: the bytes FE FF with size 2 give FFFE hex, bit 15 is set, the upper bits are
    // filled and the result is -2. The size test keeps the shift below 64, where it would be
    // undefined.
    if (isSigned && size < 8 && ((v >> (8 * size - 1)) & 1u)) v |= ~std::uint64_t{0} << (8 * size);
    return static_cast<std::int64_t>(v);
}

// FirstBrokenRule lets only sizes 4 and 8 through for real fields, so whatever is not a float is
// read as a double.
double RealAt(const unsigned char* p, std::size_t size) {
    if (size == sizeof(float)) {
        float f = 0.0f;
        std::memcpy(&f, p, sizeof f);
        return f;
    }
    double d = 0.0;
    std::memcpy(&d, p, sizeof d);
    return d;
}

bool Allowed(std::span<const std::int64_t> values, std::int64_t v) {
    return std::find(values.begin(), values.end(), v) != values.end();
}

std::string Describe(const RecordFieldRule& rule, std::size_t element, const std::string& value) {
    std::string text = rule.name;
    if (rule.count > 1) text += "[" + std::to_string(element) + "]";
    return text + " = " + value;
}

}  // namespace

std::optional<std::string> FirstBrokenRule(const void* record, std::size_t size,
                                           std::span<const RecordFieldRule> rules) {
    const auto* bytes = static_cast<const unsigned char*>(record);
    using Kind = RecordFieldRule::Kind;
    for (const RecordFieldRule& rule : rules) {
        const bool integer = rule.kind != Kind::Real && rule.kind != Kind::Text;
        const bool sizeValid = rule.kind == Kind::Text   ? rule.size > 0
                               : rule.kind == Kind::Real ? (rule.size == 4 || rule.size == 8)
                                                         : (rule.size >= 1 && rule.size <= 4);
        const std::size_t stride = rule.stride == 0 ? rule.size : rule.stride;
        // The order of the tests matters: a valid size makes the stride non-zero before the
        // division, and offset <= size keeps the subtractions from wrapping. Dividing avoids an
        // overflowing count * stride. In a record of 100 bytes, offset 90, size 2 and stride 4
        // allow a count of 3, as (100 - 90 - 2) / 4 = 2; the last element fills bytes 98 and 99.
        const bool inside = sizeValid && stride >= rule.size && rule.count > 0 && rule.offset <= size &&
                            rule.size <= size - rule.offset &&
                            (rule.count - 1) <= (size - rule.offset - rule.size) / stride;
        // A truncated file is caught here when `size` is the number of bytes read, since fields
        // behind its end no longer fit.
        if (!inside) return std::string(rule.name) + " lies outside the record";
        for (std::size_t i = 0; i < rule.count; ++i) {
            const unsigned char* p = bytes + rule.offset + i * stride;
            if (integer) {
                const std::int64_t v = IntegerAt(p, rule.size, rule.isSigned);
                bool ok = false;
                switch (rule.kind) {
                    case Kind::Flag:
                        ok = v == 0 || v == 1;
                        break;
                    case Kind::Range:
                        // Integers of at most 4 bytes convert to double exactly, so the limits
                        // compare without rounding. The extra list admits single values outside
                        // the range, such as a -1 beside 0..10.
                        ok = (static_cast<double>(v) >= rule.low && static_cast<double>(v) <= rule.high) ||
                             Allowed(rule.alsoAllowed, v);
                        break;
                    // Only OneOf gets here, because Real and Text are kept out of this switch by
                    // `integer`.
                    default:
                        ok = Allowed(rule.alsoAllowed, v);
                        break;
                }
                if (!ok) return Describe(rule, i, std::to_string(v));
            } else if (rule.kind == Kind::Real) {
                const double v = RealAt(p, rule.size);
                // NaN fails both comparisons.
                if (!(std::isfinite(v) && v >= rule.low && v <= rule.high)) {
                    char text[32];
                    // The shortest form of a double needs at most 24 characters, so the buffer
                    // suffices. to_chars writes no terminating zero, hence the explicit end.
                    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
                    return Describe(rule, i, std::string(text, end));
                }
            } else if (std::memchr(p, 0, rule.size) == nullptr) {
                return Describe(rule, i, "text without its end");
            }
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> SetFileAside(const std::filesystem::path& file) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file.filename().string() + ".corrupt-" + stamp;
    std::error_code ec;
    // rename() replaces an existing target: a second file set aside in the same second
    // would otherwise destroy the first.
    std::filesystem::path target = file.parent_path() / base;
    // Counting starts at 2 because the plain name stands for the first file: the next one in the
    // same second gets "-2", then "-3".
    for (int n = 2; std::filesystem::exists(target, ec) && n < 1000; ++n) {
        target = file.parent_path() / (base + "-" + std::to_string(n));
    }
    // The target is in the same folder, so this is a plain rename and no data is copied. The call
    // sets `ec` anew, so the test below sees its result and not that of the search.
    std::filesystem::rename(file, target, ec);
    if (ec) {
        platform::Trace("<SetFileAside> FAILURE: cannot set aside " + file.string() + ": " + ec.message());
        return std::nullopt;
    }
    return target;
}

RecordLoad ReadCheckedRecordFile(const std::filesystem::path& file, void* record, std::size_t size,
                                 std::string_view traceTag,
                                 std::optional<std::string> (*fault)(const void* bytes, std::size_t size)) {
    std::size_t got = 0;
    // A file that exists but cannot be read also counts as Missing; it is left in place and the
    // record is untouched.
    if (!ReadRecordFile(file, record, size, traceTag, &got)) return RecordLoad::Missing;
    // Only the record's own size is read: `got` is the file's length up to that size.
    const auto problem = fault(record, got);
    if (!problem) return RecordLoad::Loaded;
    // The result is SetAside even when the rename fails, because the caller must take its defaults
    // either way. The damaged file then still has its normal name, and only the trace tells the
    // two cases apart.
    const auto aside = SetFileAside(file);
    platform::Trace(std::string(traceTag) + " " + file.filename().string() + " is damaged (" + *problem + "): " +
                    (aside ? "set aside as " + aside->filename().string() : "not set aside") + ", defaults used");
    return RecordLoad::SetAside;
}
