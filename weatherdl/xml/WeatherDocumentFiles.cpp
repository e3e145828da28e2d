/*
 * Reads and writes the files behind the weather documents and holds the conversions around them.
 * Reading picks a decoder by the byte-order mark and yields UTF-8; writing encodes UTF-8 as UTF-16
 * and ends in an atomic replacement. Error codes and stored sentences are looked up in constant
 * tables, which supply the key for the language file and the English fallback. A date to be
 * converted is split into a whole day and a time of day, checked against one range and put
 * together again by Compose.
 */
#include "weatherdl/xml/WeatherDocumentFiles.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <system_error>
#include <vector>

#include "frame/core/LanguageTexts.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/ResultCodes.h"
#include "platform/win/TextCodec.h"

namespace fs = std::filesystem;

namespace {

// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::vector<char16_t>& units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t unit = units[i];
        // A high surrogate makes a pair only with a low one right after it; the bound on i + 1 is
        // tested before that unit is read. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            platform::AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            platform::AppendUtf8(out, 0xFFFD);
        } else {
            platform::AppendUtf8(out, unit);
        }
    }
    return out;
}

// Valid UTF-8 to UTF-16LE bytes.
void AppendUtf16Le(std::string& out, std::string_view utf8) {
    const auto put = [&out](std::uint32_t unit) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = byte;
        std::size_t length = 1;
        // Tested from the longest form down, since 0xF0 would pass the lower tests too. The mask
        // keeps the payload bits: E2 82 AC starts with 0x2, then takes in 0x02 and 0x2C to make
        // 0x20AC.
        if (byte >= 0xF0) {
            length = 4;
            cp = byte & 0x07;
        } else if (byte >= 0xE0) {
            length = 3;
            cp = byte & 0x0F;
        } else if (byte >= 0xC0) {
            length = 2;
            cp = byte & 0x1F;
        }
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        // Past 0xFFFF a code point needs two units: 0x1F600 less 0x10000 is 0xF600, whose upper
        // bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
}

// The code is a full result code or a bare system error number; MessageOf tries both readings, so
// a system error needs only its number here.
struct CodeText {
    std::uint32_t code;
    const char* text;
};

// The system's messages for the codes the weather download reports (without the final
// full stop, as the system's message function gives them).
constexpr CodeText kMessages[] = {
    // The download's own size refusal (WDL_E_TOO_LARGE) names its limits, those of
    // platform/weatherdl/WeatherServiceLink.h, rather than a full disk.
    {0x80070070u, "The weather data is over its size limit (1 GB a file, 200 files or 2 GB a request, 16 MB a report)"},
    // Its deadline for the files of one request (WDL_E_DEADLINE), likewise.
    {0x800705B4u,
     "The weather files did not all arrive within the time a request may take (60 times the Connection Timeout)"},
    // The connections the weather download makes (platform/weatherdl/WeatherServiceLink.h),
    // each said as the officer can act on it.
    {0x800704C9u, "The weather service refused the connection: it does not run at that address and port"},
    {0x8007274Cu, "The weather service did not answer within the Connection Timeout"},
    {0x80072AF9u, "The weather service's host name was not found: check the network and its name server"},
    {0x80072746u, "The weather service closed the connection before its answer was complete"},
    {0x80072F8Fu, "The secure connection to the weather service failed: its certificate was not accepted"},
    {0x800704CFu, "The weather service cannot be reached over the network"},
    {0, "The operation completed successfully"},
    {1, "Incorrect function"},
    {2, "The system cannot find the file specified"},
    {3, "The system cannot find the path specified"},
    {5, "Access is denied"},
    {8, "Not enough memory resources are available to process this command"},
    {14, "Not enough memory resources are available to complete this operation"},
    {21, "The device is not ready"},
    {87, "The parameter is incorrect"},
    {112, "There is not enough space on the disk"},
    {170, "The requested resource is in use"},
    {1460, "This operation returned because the timeout period expired"},
    {static_cast<std::uint32_t>(E_FAIL), "Unspecified error"},
    {static_cast<std::uint32_t>(E_ABORT), "Operation aborted"},
    {static_cast<std::uint32_t>(E_POINTER), "Invalid pointer"},
    {static_cast<std::uint32_t>(E_NOINTERFACE), "No such interface supported"},
    {static_cast<std::uint32_t>(E_NOTIMPL), "Not implemented"},
    {0x8000FFFFu, "Catastrophic failure"},
    {static_cast<std::uint32_t>(OLE_E_BLANK), "Uninitialized object"},
};

// The exact code is tried first, so an entry for a full code wins over the system message it
// wraps: 0x80070070 gives the size limit text, not that of 112. 0x80070005 has no entry of its own
// and falls through to 5. Null means no message; any other result points into the constant table.
const CodeText* MessageOf(std::uint32_t code) {
    for (const CodeText& entry : kMessages)
        if (entry.code == code) return &entry;
    // A system error code wrapped as a result code has the system's message.
    if ((code & 0xFFFF0000u) == 0x80070000u) {
        // The number 0 is excluded in the loop, else 0x80070000 would be worded as a success.
        const std::uint32_t system = code & 0xFFFFu;
        for (const CodeText& entry : kMessages)
            if (entry.code == system && system != 0) return &entry;
    }
    return nullptr;
}

// The code as the language files key it: "%#08x".
std::string CodeKey(std::uint32_t code) {
    // The width of 8 counts the 0x, so 5 becomes 0x000005, while 0x80070005 runs to ten
    // characters. Zero gets no 0x from printf and becomes 00000000. Keys in the language files
    // must be spelled the same way, with lower-case digits.
    char key[32];
    std::snprintf(key, sizeof key, "%#08x", code);
    return key;
}

// Ties a sentence the manager stores to its wording on screen. The stored text is compared whole,
// so changing one character on either side ends the match; a different English wording goes into
// the third member.
struct Sentence {
    const char* text;     // as the manager keeps it
    const char* key;      // its entry in section WeatherDLError
    const char* english;  // as it is shown without a language file; null: as the text
};

// The download manager's own sentences.
constexpr Sentence kSentences[] = {
    {"Unspecified error.", "Unspecified", nullptr},
    {"Kovire System ID could not be located!", "NoSystemId", nullptr},
    {"Could not load configuration.xml", "NoConfiguration", nullptr},
    {"Unspecified error in Init.", "InitUnspecified", nullptr},
    {"Exception occurred in Init.", "ExceptionInit", nullptr},
    {"Exception occurred in LoadInfoFiles.", "ExceptionLoadInfoFiles", nullptr},
    {"Exception occurred in SetConfig.", "ExceptionSetConfig", nullptr},
    {"Exception occurred in RequestSubscription.", "ExceptionRequestSubscription", nullptr},
    {"Exception occurred in RequestData.", "ExceptionRequestData", nullptr},
    {"Exception occurred in CancelRequest.", "ExceptionCancelRequest", nullptr},
    {"Exception occurred in ContinueRequest.", "ExceptionContinueRequest", nullptr},
    {"Exception occurred in TimerMethod.", "ExceptionTimerMethod", nullptr},
    {"Exception occurred in CreateInfoFromRequest.", "ExceptionCreateInfoFromRequest", nullptr},
    {"Exception occurred in DeleteWeatherFile.", "ExceptionDeleteWeatherFile", nullptr},
    {"Exception occurred in DeleteOldWeatherFiles.", "ExceptionDeleteOldWeatherFiles", nullptr},
    {"Failed to generate .winfo file xml data for downloaded model.", "WinfoNotGenerated", nullptr},
    {"Failed to create .winfo file for downloaded model.", "WinfoNotCreated", nullptr},
    {"No weather files are present!", "NoWeatherFiles", nullptr},
    {"Failed to erase weather data file!", "DataFileNotErased", nullptr},
    {"Failed to erase weather info file!", "InfoFileNotErased", nullptr},
    {"Failed to delete one or more files.", "FilesNotDeleted", nullptr},
    {"Configuration.xml has not been loaded.", "ConfigurationNotLoaded", nullptr},
    {"Could not generate Configuration XML data.", "ConfigurationNotGenerated", nullptr},
    {"Could not save configuration.xml changes.", "ConfigurationNotSaved", nullptr},
    {"Could not generate subscription request xml data.", "SubscriptionRequestNotGenerated", nullptr},
    {"Could not generate data request xml data.", "DataRequestNotGenerated", nullptr},
    {"Failed to create subscription request string in CancelRequest.", "CancelNotGenerated", nullptr},
    {"Error parsing respone peek.", "ReportNotParsed", "Error parsing response peek."},
    {"Could not parse GetResponse xml data.", "ResponseNotParsed", nullptr},
    {"Exception while getting subscription included with data download.", "IncludedSubscriptionFailed", nullptr},
    {"Error creating .winfo for downloaded weather files.", "WinfoNotWritten", nullptr},
};

// The range of the OLE automation dates: 1 January 100 to 31 December 9999.
constexpr std::int64_t kFirstDay = -657434;
constexpr std::int64_t kLastDay = 2958465;

// Takes the seconds since midnight, 0 to 86399. Six o'clock on day 2 is 2.25, on day -1 it is
// -1.25: the sign belongs to the day alone. Adding the fraction there would give -0.75, which
// reads as 18:00 on day 0.
double Compose(std::int64_t day, std::int64_t seconds) {
    // Before 30 December 1899 the fraction still counts forward from midnight.
    const double fraction = static_cast<double>(seconds) / 86400.0;
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

// Days since 1 January 1970 of a civil date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as months 10 and 11 of the year before, so the leap day falls at
    // the end of a year and needs no case of its own.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves the zero from 1 March of year 0 to 1 January 1970. That date is era 4, year
    // 369, day 306: 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

bool ReadTextFile(const fs::path& path, std::string& text) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return false;
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes) || bytes.empty()) return false;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : 0;
    const bool littleEndian = b0 == 0xFF && b1 == 0xFE;
    const bool bigEndian = b0 == 0xFE && b1 == 0xFF;
    if ((littleEndian || bigEndian) && bytes.size() > 2) {
        // Units are built byte by byte, so the machine's own byte order plays no part: 41 00 after
        // FF FE and 00 41 after FE FF both give 0x0041.
        const std::size_t count = (bytes.size() - 2) / 2;
        std::vector<char16_t> units(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto lo = static_cast<unsigned char>(bytes[2 + 2 * i]);
            const auto hi = static_cast<unsigned char>(bytes[3 + 2 * i]);
            units[i] = littleEndian ? static_cast<char16_t>(lo | (hi << 8)) : static_cast<char16_t>(hi | (lo << 8));
        }
        text = Utf16ToUtf8(units);
        return true;
    }
    text = platform::ExternalToUtf8(bytes);
    return true;
}

bool WriteUnicodeTextFile(const fs::path& path, std::string_view text) {
    std::string bytes = "\xFF\xFE";
    // ExternalToUtf8 comes first because AppendUtf16Le relies on valid UTF-8 and does not check
    // the continuation bytes.
    AppendUtf16Le(bytes, platform::ExternalToUtf8(text));
    return platform::WriteFileAtomically(path, bytes);
}

void DeleteSubscriptionFiles(const fs::path& folder) {
    std::error_code ec;
    fs::path where = folder;
    // A folder given the Windows way, with a trailing backslash.
    std::string name = where.string();
    while (name.size() > 1 && (name.back() == '\\' || name.back() == '/')) name.pop_back();
    where = name;
    if (!fs::is_directory(where, ec)) return;
    // Matches are gathered first and removed afterwards, since it is unspecified whether an open
    // directory iterator notices files removed under it.
    std::vector<fs::path> doomed;
    // The increment sets ec anew, so a failed is_directory on one entry does not end the walk; a
    // failed increment does.
    for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // The ending is compared in lower case, the marker in the next test as it stands:
        // a.products.xml goes, a.products.XML stays.
        if (file.size() < 4 || platform::ToLowerAscii(file.substr(file.size() - 4)) != ".xml") continue;
        if (file.find(".products.xml") == std::string::npos && file.find(".subscription.xml") == std::string::npos)
            continue;
        if (it->is_directory(ec)) continue;
        doomed.push_back(it->path());
    }
    for (const fs::path& file : doomed) fs::remove(file, ec);
}

std::string FormatComError(std::int32_t code) {
    const auto value = static_cast<std::uint32_t>(code);
    char hr[32];
    std::snprintf(hr, sizeof hr, "%#08x", value);
    // The language in use words the code (or the system code it wraps) where its file
    // has a sentence for it; the code itself stays in brackets for the service engineer.
    const CodeText* entry = MessageOf(value);
    std::string text;
    if (entry == nullptr) {
        text = LanguageFileText("ComError", "Unidentified", "Unidentified error");
    } else {
        // The empty fallback shows that the full code has no entry. For 0x80070005 the next key is
        // 0x000005 with the table's English behind it, which without a language file ends as
        // "Access is denied (HR=0x80070005)".
        text = LanguageFileText("ComError", hr, "");
        if (text.empty()) text = LanguageFileText("ComError", CodeKey(entry->code), entry->text);
    }
    return text + " (HR=" + hr + ")";
}

std::string WordedDownloadError(const std::string& errorText) {
    for (const Sentence& s : kSentences)
        if (errorText == s.text) return LanguageFileText("WeatherDLError", s.key, s.english ? s.english : s.text);
    return errorText;
}

std::optional<double> OleDateToDateTime(double oleDate) {
    // Tested before the cast, because converting a NaN, an infinity or a huge value to an integer
    // is undefined. The day of slack on each side lets in the hours of the end days: -657434.5 is
    // noon on the first day.
    if (!std::isfinite(oleDate) || oleDate < static_cast<double>(kFirstDay) - 1.0 ||
        oleDate > static_cast<double>(kLastDay) + 1.0)
        return std::nullopt;
    std::int64_t day = static_cast<std::int64_t>(std::trunc(oleDate));
    std::int64_t seconds = std::llround(std::fabs(oleDate - static_cast<double>(day)) * 86400.0);
    // Rounding can fill the day: 45000.999999 gives 86400 seconds and becomes midnight of day
    // 45001. Before day 0 the carry changes the result: -1.999999 becomes 0, where Compose without
    // it would return -2.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    // Needed again after the slack and the carry: 2958465.999999 rounds up to the day past the end
    // and is refused.
    if (day < kFirstDay || day > kLastDay) return std::nullopt;
    return Compose(day, seconds);
}

std::optional<double> DateTimeToOleDate(double dateTime) {
    if (!std::isfinite(dateTime) || dateTime < static_cast<double>(kFirstDay) - 1.0 ||
        dateTime > static_cast<double>(kLastDay) + 1.0)
        return std::nullopt;
    std::int64_t day = static_cast<std::int64_t>(std::trunc(dateTime));
    // The time of day to the millisecond, then the milliseconds dropped.
    std::int64_t ms = std::llround(std::fabs(dateTime - static_cast<double>(day)) * 86400000.0);
    if (ms >= 86400000) {
        ms -= 86400000;
        ++day;
    }
    if (day < kFirstDay || day > kLastDay) return std::nullopt;
    // The division drops the milliseconds: 1600 ms give 1 second, where OleDateToDateTime would
    // round to 2. Rounding to the millisecond beforehand keeps a time stored a hair under a full
    // second from losing that second.
    return Compose(day, ms / 1000);
}

double CurrentLocalDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0. 25569 is the number of days from 30 December
    // 1899 to 1 January 1970, the step from the zero of DaysFromCivil to that of Compose.
    const std::int64_t day = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                           static_cast<unsigned>(local.tm_mday)) +
                             25569;
    return Compose(day, local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

std::optional<std::string> NewGuidText() {
    unsigned char bytes[16];
    try {
        std::random_device source;
        // Creating the source and drawing from it can both throw, so both stand inside the try.
        // Each draw fills four bytes, so the array size must stay a multiple of four.
        for (std::size_t i = 0; i < sizeof bytes; i += 4) {
            const std::uint32_t value = source();
            for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<unsigned char>(value >> (8 * k));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The masks keep the other bits random: 0xB7 becomes 0x47 and 0xF3 becomes 0xB3. The third
    // group thus starts with 4 and the fourth with 8, 9, A or B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 1
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "{";
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0x0F]);
    }
    text.push_back('}');
    return text;
}
