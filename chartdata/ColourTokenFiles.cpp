// Colour tokens and the colour files of the Color folder: the monitor description, the
// presentation library colour files, the colour tables and the calibration report.
#include "chartdata/ColourTokenFiles.h"

#include <locale.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <fstream>

#include "chartdata/ColorCalibrator.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;

// Position is not the array index: BKAJ1 shares 61 with RES04 and BKAJ2 shares 62 with RES05, so
// the 66 entries cover positions 0 to 63. LAND2, for example, is the last entry at index 65 but
// has position 63. Look a token up by name through S52ColourTokenPosition, not by subscript.
const std::array<S52ColourTokenEntry, 66> S52ColourTokens = {{
    {"NODTA", 0},  {"CURSR", 1},  {"CHBLK", 2},  {"CHGRD", 3},  {"CHGRF", 4},  {"CHRED", 5},  {"CHGRN", 6},
    {"CHYLW", 7},  {"CHMGD", 8},  {"CHMGF", 9},  {"CHBRN", 10}, {"CHWHT", 11}, {"SCLBR", 12}, {"CHCOR", 13},
    {"LITRD", 14}, {"LITGN", 15}, {"LITYW", 16}, {"ISDNG", 17}, {"DNGHL", 18}, {"TRFCD", 19}, {"TRFCF", 20},
    {"LANDA", 21}, {"LANDF", 22}, {"CSTLN", 23}, {"SNDG1", 24}, {"SNDG2", 25}, {"DEPSC", 26}, {"DEPCN", 27},
    {"DEPDW", 28}, {"DEPMD", 29}, {"DEPMS", 30}, {"DEPVS", 31}, {"DEPIT", 32}, {"RADHI", 33}, {"RADLO", 34},
    {"ARPAT", 35}, {"NINFO", 36}, {"RESBL", 37}, {"ADINF", 38}, {"RESGR", 39}, {"SHIPS", 40}, {"PSTRK", 41},
    {"SYTRK", 42}, {"PLRTE", 43}, {"APLRT", 44}, {"UINFD", 45}, {"UINFF", 46}, {"UIBCK", 47}, {"UIAFD", 48},
    {"UINFR", 49}, {"UINFG", 50}, {"UINFO", 51}, {"UINFB", 52}, {"UINFM", 53}, {"UIBDR", 54}, {"UIAFF", 55},
    {"OUTLW", 56}, {"OUTLL", 57}, {"RES01", 58}, {"RES02", 59}, {"RES03", 60}, {"RES04", 61}, {"BKAJ1", 61},
    {"RES05", 62}, {"BKAJ2", 62}, {"LAND2", 63},
}};

// Both table readers reset this before they open their file, so even a failed read changes it. A
// calibration has to finish with the value before another table is read. When a colour file ends
// inside its table, the largest L seen so far stays here although no table is returned.
double ReferenceWhiteLuminance = 0.0;

// The first eight fields are in the order in which ReadPalFile takes them (token, name, x, y, L,
// R, G, B), so a report in this format can be read back as a colour table. The difference and the
// marker follow and are ignored by that reader. The conversions must also agree with
// kArgumentKinds.
const char* const kDefaultReportFormat = "%s;%s;%.6f;%.6f;%.4f;%d;%d;%d;%.4f;%s";

// Scans the table for an exact, case-sensitive match. Tokens are unique there, so the order of the
// entries does not affect the result; an unknown or empty token gives -1.
int S52ColourTokenPosition(std::string_view token) {
    for (const S52ColourTokenEntry& entry : S52ColourTokens)
        if (entry.token == token) return entry.position;
    return -1;
}

fs::path ColourFolder() { return platform::MapPath("\\Color"); }

// Without a match the name is joined to the folder as given, so the caller still gets a path that
// it can create or fail to open. A returned path is therefore no proof that the file exists.
fs::path ColourFilePath(const fs::path& folder, std::string_view fileName) {
    if (auto found = platform::FindCaseInsensitive(folder, fileName)) return *found;
    return folder / std::string(fileName);
}

bool ColourFileExists(const fs::path& folder, std::string_view fileName) {
    // The error code overload keeps an unreadable entry from throwing; it then counts as not
    // existing, as does a folder of that name.
    std::error_code ec;
    const auto found = platform::FindCaseInsensitive(folder, fileName);
    return found && fs::is_regular_file(*found, ec);
}

namespace {

// Numbers of the colour files are decimal text; what does not start with a number
// reads as 0, and text after the number is ignored.
std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // std::from_chars accepts a minus sign but no plus sign, so "+0.31" would otherwise read as 0.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return text;
}

// std::from_chars takes a point as the decimal separator in any program locale. "0.31abc" gives
// 0.31, "0,31" gives 0, and a number outside the range of double also gives 0.
double ParseDouble(std::string_view text) {
    text = SkipBlanks(text);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)ptr;
    return ec == std::errc() ? value : 0.0;
}

// Reading stops at the first character that is not a digit, so "12.7" gives 12. A value that
// overflows 32 bits gives 0, not the nearest limit.
std::int32_t ParseInt(std::string_view text) {
    text = SkipBlanks(text);
    std::int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)ptr;
    return ec == std::errc() ? value : 0;
}

// The files are opened in binary mode, so a line from a CR LF file still ends in a carriage return
// after std::getline.
void StripLineEnd(std::string& line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

// Width counts a terminating zero as a C buffer would: width 6 keeps at most 5 bytes. Width 0 is
// handled apart because 0 - 1 would wrap to the largest size and cut nothing.
std::string Cut(std::string_view text, std::size_t width) {
    return platform::TruncateUtf8(text, width == 0 ? 0 : width - 1);
}

// Field widths of the two table formats.
constexpr std::size_t kNumberWidth = 128;
constexpr std::size_t kColTokenWidth = 6;  // five characters
constexpr std::size_t kNameWidth = 33;     // 32 characters
// Wider than the five characters of the other format, so a longer token in a colour table is kept
// whole up to 32 bytes.
constexpr std::size_t kPalTokenWidth = 33;
constexpr char kUnitSeparator = 31;

// One conversion of a report line format.
struct Conversion {
    std::string directive;  // "%-8.3f": flags, width, precision and conversion, no length modifier
    char kind = 0;          // 's' text, 'f' double, 'd' integer
};
// A format becomes a run of these pieces, each printed as its literal and then its conversion.
// Only the last piece can lack a conversion, when text follows the final one.
struct FormatPiece {
    std::string literal;  // text before the conversion ("%%" already made '%')
    std::optional<Conversion> conversion;
};

// The kinds of the report's arguments, in order.
constexpr char kArgumentKinds[] = {'s', 's', 'f', 'f', 'f', 'd', 'd', 'd', 'f', 's'};
// The array has no terminating zero, so its size in bytes is the number of arguments, 10. The
// switch in FormatReportLine must pass its arguments in this same order and with these types.
constexpr std::size_t kArgumentCount = sizeof kArgumentKinds;

// Splits a report format into literal text and conversions; none when a conversion
// does not fit its argument or there are more conversions than arguments.
std::optional<std::vector<FormatPiece>> ParseReportFormat(std::string_view format) {
    std::vector<FormatPiece> pieces;
    FormatPiece current;
    std::size_t argument = 0;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '\0') return std::nullopt;
        if (c != '%') {
            current.literal += c;
            ++i;
            continue;
        }
        ++i;
        // Tested before any flags are read, so only "%%" gives a percent sign; "%5%" is refused
        // further on as an unknown conversion.
        if (i < format.size() && format[i] == '%') {
            current.literal += '%';
            ++i;
            continue;
        }
        std::string directive = "%";
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            directive += format[i++];
        // Appends a run of digits, which may be empty, and fails at the fourth. This caps width
        // and precision at 999, the limit that AppendFormatted counts on. A '*' is no digit and
        // fails as a conversion, so snprintf never looks for an extra argument.
        auto digits = [&](void) -> bool {
            std::size_t n = 0;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                directive += format[i++];
                if (++n > 3) return false;
            }
            return true;
        };
        if (!digits()) return std::nullopt;
        if (i < format.size() && format[i] == '.') {
            directive += format[i++];
            if (!digits()) return std::nullopt;
        }
        bool longModifier = false;
        if (i < format.size() && format[i] == 'l') {
            longModifier = true;
            ++i;
        }
        // Refuses a format that breaks off inside a conversion and one that asks for an eleventh
        // argument.
        if (i >= format.size() || argument >= kArgumentCount) return std::nullopt;
        const char conversion = format[i++];
        // Stays 0 for a character in none of the three groups. That shuts out "%n", which would
        // write through a pointer, and length modifiers such as 'h'.
        char kind = 0;
        if (conversion == 's')
            kind = 's';
        else if (std::string_view("fFeEgGaA").find(conversion) != std::string_view::npos)
            kind = 'f';
        else if (std::string_view("diuoxXc").find(conversion) != std::string_view::npos)
            kind = 'd';
        // 'l' is harmless only with a double; with an integer it would read a long.
        if (kind == 0 || kind != kArgumentKinds[argument] || (longModifier && kind != 'f')) return std::nullopt;
        // The 'l' is left out of the directive, since "%lf" and "%f" print a double alike.
        directive += conversion;
        current.conversion = Conversion{std::move(directive), kind};
        pieces.push_back(std::move(current));
        // A moved-from piece has no dependable content, so a fresh one is started; otherwise old
        // literal text could turn up again before the next conversion.
        current = FormatPiece{};
        ++argument;
    }
    // Fewer conversions than arguments are accepted, and the arguments left over are not printed.
    // An empty format gives an empty list, not a failure, which is why WriteCalibrationReport
    // tests for it separately.
    if (!current.literal.empty()) pieces.push_back(std::move(current));
    return pieces;
}

// Formats in the "C" locale for this thread only, whatever locale the program runs in.
class CNumericLocale {
public:
    // When the locale cannot be created, the pointer stays null and formatting goes on in the
    // thread's current locale.
    CNumericLocale() : locale_(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (locale_) previous_ = uselocale(locale_);
    }
    ~CNumericLocale() {
        if (locale_) {
            // The previous locale must be back in place before this one is freed, because freeing
            // a locale that is still in use is undefined.
            uselocale(previous_);
            freelocale(locale_);
        }
    }
    // A copy would restore and free the same locale a second time.
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t locale_ = nullptr;
    locale_t previous_ = nullptr;
};

// T must be the type that the directive expects, as snprintf cannot check it. ParseReportFormat
// has matched the kinds beforehand.
template <typename T>
void AppendFormatted(std::string& out, const std::string& directive, T value) {
    char buffer[1200];  // width and precision are at most 999
    const int n = std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
    // snprintf returns the length that the full result would have, which can exceed the buffer.
    // The minimum keeps the append within the bytes written, so longer text is cut to 1199 bytes;
    // a negative result appends nothing.
    if (n > 0) out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

}  // namespace

bool IsValidReportFormat(std::string_view format) { return ParseReportFormat(format).has_value(); }

// Prints one colour without a line end; an invalid format gives an empty string. With the default
// format, black at x 0.28, y 0.31 and no marker gives
// "CHBLK;black;0.280000;0.310000;0.0000;0;0;0;0.0000;".
std::string FormatReportLine(std::string_view format, const tagCOLOURTABLE& colour, std::string_view marker) {
    const auto pieces = ParseReportFormat(format);
    if (!pieces) return {};
    // Must live through the whole loop: under a locale with a decimal comma the numbers would be
    // printed in a form that ParseDouble cannot read back.
    const CNumericLocale cLocale;
    // A string view need not end in a zero, but "%s" needs one.
    const std::string markerText(marker);
    std::string line;
    std::size_t argument = 0;
    for (const FormatPiece& piece : *pieces) {
        line += piece.literal;
        if (!piece.conversion) continue;
        const std::string& directive = piece.conversion->directive;
        // Counts conversions, not pieces, so a closing piece of plain text uses up no argument.
        switch (argument++) {
            case 0:
                AppendFormatted(line, directive, colour.token.c_str());
                break;
            case 1:
                AppendFormatted(line, directive, colour.name.c_str());
                break;
            case 2:
                AppendFormatted(line, directive, colour.x);
                break;
            case 3:
                AppendFormatted(line, directive, colour.y);
                break;
            case 4:
                AppendFormatted(line, directive, colour.L);
                break;
            case 5:
                AppendFormatted(line, directive, colour.R);
                break;
            case 6:
                AppendFormatted(line, directive, colour.G);
                break;
            case 7:
                AppendFormatted(line, directive, colour.B);
                break;
            case 8:
                AppendFormatted(line, directive, colour.difference);
                break;
            default:
                AppendFormatted(line, directive, markerText.c_str());
                break;
        }
    }
    return line;
}

bool ColorCalibrator::ReadConfigValue(const std::string& section, const std::string& key, std::string* value,
                                      std::size_t width, const fs::path& path) {
    // Cleared before the file is opened, so no failure leaves an old value behind. Value may be
    // null when only the presence of the key matters.
    if (value) value->clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string header = "[" + section + "]";
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (!inSection) {
            // A prefix test, because the line can still carry a carriage return or other text
            // after the bracket.
            inSection = line.starts_with(header);
            continue;
        }
        // Only the first section of that name is searched.
        if (line.starts_with("[")) return false;
        const std::size_t equals = line.find('=');
        // The first '=' divides the line, so "a=b=c" gives key "a" and value "b=c". Blanks count
        // as part of the key: "threshold =3" is not found as "threshold".
        if (equals == std::string::npos || std::string_view(line).substr(0, equals) != key) continue;
        std::string text = line.substr(equals + 1);
        StripLineEnd(text);
        if (value) *value = Cut(text, width);
        return true;
    }
    return false;
}

std::size_t ColorCalibrator::ReadField(std::string_view line, std::size_t pos, std::string* field, std::size_t width,
                                       char separator) {
    // Lets callers chain reads without checking the line length. On "CHBLK;black" the first call
    // returns 6, the second 11, the end of the line, and further calls give empty fields that read
    // as 0.
    if (pos > line.size()) pos = line.size();
    std::size_t end = line.find(separator, pos);
    const bool hasSeparator = end != std::string_view::npos;
    if (!hasSeparator) end = line.size();
    // The cut affects only the copy; the returned position comes from the separator found in the
    // full line.
    if (field) *field = Cut(line.substr(pos, end - pos), width);
    return hasSeparator ? end + 1 : end;
}

std::optional<ColourTableList> ColorCalibrator::read_color_table(const fs::path& path, std::string_view tableName) {
    ReferenceWhiteLuminance = 0.0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        platform::Trace("<ColorCalibrator read_color_table> failed to open file");
        return std::nullopt;
    }
    std::string line;
    bool found = false;
    while (std::getline(in, line)) {
        StripLineEnd(line);
        // The name is compared as a prefix from offset 19, so "DAY" would also match a longer name
        // that starts with it, and the first match in the file wins. The length test comes first
        // because substr throws when the offset lies beyond the end.
        if (line.starts_with("COLS") && line.size() > 19 && std::string_view(line).substr(19).starts_with(tableName)) {
            found = true;
            break;
        }
    }
    if (!found) {
        platform::Trace("<ColorCalibrator read_color_table> can't find table");
        return std::nullopt;
    }
    ColourTableList table;
    while (std::getline(in, line)) {
        StripLineEnd(line);
        // This is the only successful way out, so a table cut off by the end of the file is never
        // returned in part.
        if (line.starts_with("****")) return table;
        tagCOLOURTABLE colour;
        std::string field;
        // The first nine characters of a record are not part of the token. The fields then run
        // token, x, y, L, name; in a colour table the name comes second instead.
        std::size_t pos =
            ReadField(line, std::min<std::size_t>(9, line.size()), &colour.token, kColTokenWidth, kUnitSeparator);
        pos = ReadField(line, pos, &field, kNumberWidth, kUnitSeparator);
        colour.x = ParseDouble(field);
        pos = ReadField(line, pos, &field, kNumberWidth, kUnitSeparator);
        colour.y = ParseDouble(field);
        pos = ReadField(line, pos, &field, kNumberWidth, kUnitSeparator);
        colour.L = ParseDouble(field);
        ReadField(line, pos, &field, kNameWidth, kUnitSeparator);
        colour.name = platform::ExternalToUtf8(field);
        // A line without a token (a blank line) holds no colour.
        if (colour.token.empty()) continue;
        // Placed after the token test so that a line without a token cannot raise the maximum.
        ReferenceWhiteLuminance = std::max(ReferenceWhiteLuminance, colour.L);
        table.push_back(std::move(colour));
    }
    platform::Trace("<ColorCalibrator read_color_table> premature end of file.");
    return std::nullopt;
}

std::optional<ColourTableList> ColorCalibrator::ReadPalFile(const fs::path& path, std::string_view tableName) {
    ReferenceWhiteLuminance = 0.0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        platform::Trace("<ColorCalibrator ReadPalFile> failed to open file");
        return std::nullopt;
    }
    std::string line;
    bool found = false;
    while (std::getline(in, line)) {
        StripLineEnd(line);
        // Offset 7 skips "Table:" and the one character after it, as in the "Table: DAY" header of
        // a report. This too is a prefix match, and the first one wins.
        if (line.starts_with("Table:") && line.size() > 7 && std::string_view(line).substr(7).starts_with(tableName)) {
            found = true;
            break;
        }
    }
    // The line after the header is skipped (it is empty in a report).
    if (!found || !std::getline(in, line)) {
        platform::Trace("<ColorCalibrator ReadPalFile> can't find table");
        return std::nullopt;
    }
    ColourTableList table;
    while (std::getline(in, line)) {
        StripLineEnd(line);
        tagCOLOURTABLE colour;
        std::string field;
        std::size_t pos = ReadField(line, 0, &colour.token, kPalTokenWidth, ';');
        pos = ReadField(line, pos, &field, kNameWidth, ';');
        colour.name = platform::ExternalToUtf8(field);
        pos = ReadField(line, pos, &field, kNumberWidth, ';');
        colour.x = ParseDouble(field);
        pos = ReadField(line, pos, &field, kNumberWidth, ';');
        colour.y = ParseDouble(field);
        pos = ReadField(line, pos, &field, kNumberWidth, ';');
        colour.L = ParseDouble(field);
        pos = ReadField(line, pos, &field, kNumberWidth, ';');
        // R, G and B are taken as they stand, without a range check; MapColourTokens later keeps
        // only their low 8 bits.
        colour.R = ParseInt(field);
        pos = ReadField(line, pos, &field, kNumberWidth, ';');
        colour.G = ParseInt(field);
        ReadField(line, pos, &field, kNumberWidth, ';');
        colour.B = ParseInt(field);
        // Both tokens have position 62 and either one closes the table. The closing colour is
        // still added before the return, and lines after it are not read.
        const bool last = line.starts_with("RES05") || line.starts_with("BKAJ2");
        if (!colour.token.empty()) table.push_back(std::move(colour));
        if (last) return table;
    }
    platform::Trace("<ColorCalibrator ReadPalFile> premature end of file.");
    return std::nullopt;
}

int ColorCalibrator::WriteCalibrationReport(const fs::path& path, const ColourTableList& colours,
                                            std::string_view tableName, const fs::path& monitorDescription) {
    std::error_code ec;
    // A report is written once: a second calibration never replaces the first one's.
    if (fs::exists(fs::symlink_status(path, ec))) return 0;

    std::string thresholdText, marker, format;
    ReadConfigValue("general", "threshold", &thresholdText, 256, monitorDescription);
    ReadConfigValue("general", "error_marker", &marker, 256, monitorDescription);
    ReadConfigValue("general", "output_format", &format, 256, monitorDescription);
    // A missing threshold reads as 0, so any colour with a difference above 0 then gets the
    // marker.
    const double threshold = ParseDouble(thresholdText);
    // The format comes from outside: it is never handed to printf as it stands.
    if (!IsValidReportFormat(format) || format.empty()) {
        if (!format.empty())
            platform::Trace(
                "<ColorCalibrator WriteCalibrationReport> output_format does not fit the report, "
                "using the default format");
        format = kDefaultReportFormat;
    }

    // The header and the empty line after it are the form that ReadPalFile looks for, since it
    // skips one line below the header.
    std::string text = "\n\n\nTable: " + std::string(tableName) + "\n\n";
    for (const tagCOLOURTABLE& colour : colours) {
        // An empty token ends the list here, as it does in MapColourTokens, whereas the two
        // readers merely skip such lines.
        if (colour.token.empty()) break;
        // The difference must exceed the threshold: with 3, a difference of 3.0 stays unmarked and
        // 3.1 is marked.
        text += FormatReportLine(format, colour, colour.difference > threshold ? marker : std::string_view());
        text += '\n';
    }
    text += "\n\n\n";
    if (!platform::WriteFileAtomically(path, text)) {
        platform::Trace("<ColorCalibrator WriteCalibrationReport> cannot create " + path.string());
        return -1;
    }
    return 0;
}

void ColorCalibrator::MapColourTokens(const ColourTableList& colours, std::vector<tagCALCOLOR>* out) {
    if (!out) return;
    out->clear();
    for (const tagCOLOURTABLE& colour : colours) {
        if (colour.token.empty()) break;
        tagCALCOLOR entry;
        // An unknown token keeps its entry with position -1, so entries stay in step with the
        // colours. Shared positions are not merged: RES04 and BKAJ1 both give 61.
        entry.tokenIndex = S52ColourTokenPosition(colour.token);
        // Red goes into the lowest byte, the layout of a Windows colour value: R 255, G 128, B 0
        // gives 0x000080FF. The mask keeps a channel from spilling into its neighbour, so 256
        // becomes 0 and -1 becomes 255.
        entry.colour = (static_cast<std::uint32_t>(colour.R) & 0xFFu) |
                       ((static_cast<std::uint32_t>(colour.G) & 0xFFu) << 8) |
                       ((static_cast<std::uint32_t>(colour.B) & 0xFFu) << 16);
        out->push_back(entry);
    }
}
