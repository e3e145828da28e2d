#include "frame/core/TextFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

char ShortTextBuffer[kShortTextBufferSize] = {};

namespace {

// Fixed-point text of a double with the "C" decimal point, whatever the locale
// (printf's %f follows LC_NUMERIC, which the GUI sets from the environment).
std::string Fixed(double value, int decimals) {
    char text[400];
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return "0";
    return std::string(text, result.ptr);
}

void CopyOut(const std::string& text, char* out, std::size_t outSize) {
    if (out == nullptr || outSize == 0) return;
    const std::size_t n = std::min(text.size(), outSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// Day 0 of the date-time (30 December 1899) counted from 1970-01-01. Constant, so that
// DateValueFromDate is right even when called while other files' globals are set up.
constexpr std::int64_t kDateTimeEpoch = DaysFromCivil(1899, 12, 30);

struct SocketError {
    int code;
    const char* text;
};

// The texts are shown as they stand, spellings and trailing blanks included.
constexpr SocketError kSocketErrors[] = {
    {10004, "Interrupted function call."},
    {10013, "Permissin denied"},
    {10014, "Bad address."},
    {10022, "Invalid argument."},
    {10024, "Too many open files."},
    {10035, "Resource temporarily unavailable."},
    {10036, "Operation now in progress."},
    {10037, "Operation already in progress."},
    {10038, "Socket operation on non-socket."},
    {10039, "Destination address required."},
    {10040, "Message too long."},
    {10041, "Protocol wrong type for socket."},
    {10042, "Bad protocol option."},
    {10043, "Protocol not supported."},
    {10044, "Socket type not supported."},
    {10045, "Operation not supported."},
    {10046, "Protocol family not supported."},
    {10047, "Address family not supported by protocol family."},
    {10048, "Address already in use."},
    {10049, "Cannot assign requested address."},
    {10050, "Network is down."},
    {10051, "Network is unreachable. "},
    {10052, "Network dropped connection on reset."},
    {10053, "Host software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space available."},
    {10056, "Socket is already connected."},
    {10057, "Socket is not connected."},
    {10058, "Cannot send after socket shutdown."},
    {10060, "Connection timed out. "},
    {10061, "Connection refused."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {10067, "Too many processes."},
    {10091, "Network subsystem is unavailable."},
    {10092, "WINSOCK.DLL version out of range."},
    {10093, "Successful WSAStartup not yet performed."},
    {10094, "Graceful shutdown in progress. "},
    {11001, "Host not found."},
    {11002, "Non-authoritative host not found."},
    {11003, "This is a non-recoverable error."},
    {11004, "Valid name, no data record of requested type."},
};

}  // namespace

int FormatLatLon(std::int32_t value, char* out, std::size_t outSize, bool longitude) {
    // 64-bit so that the most negative value can be negated.
    std::int64_t v = value;
    char letter = longitude ? 'E' : 'N';
    if (v < 0) {
        v = -v;
        letter = longitude ? 'W' : 'S';
    }
    const int degrees = static_cast<int>(v / 600000);
    const int minutes = static_cast<int>((v % 600000) / 10000);
    const int thousandths = static_cast<int>(((v % 600000) % 10000) / 10);
    const char* format = longitude ? "%03d\u00B0 %02d.%03d' %c" : " %02d\u00B0 %02d.%03d' %c";
    char scratch[1];
    if (out == nullptr || outSize == 0) {
        out = scratch;
        outSize = sizeof(scratch);
    }
    return std::snprintf(out, outSize, format, degrees, minutes, thousandths, letter);
}

std::string FormatLatLon(std::int32_t value, bool longitude) {
    char text[64];
    FormatLatLon(value, text, sizeof(text), longitude);
    return text;
}

void FormatDuration(float distanceNm, float speedKn, char* out, std::size_t outSize) {
    CopyOut(FormatDuration(distanceNm, speedKn), out, outSize);
}

std::string FormatDuration(float distanceNm, float speedKn) {
    const std::string noTime = ".............. ";
    if (!(speedKn > 0.0f)) return noTime;
    const float h = distanceNm / speedKn;
    // Beyond this the hour, minute and second counts no longer fit an int.
    if (!std::isfinite(h) || std::fabs(h) > 500000.0f) return noTime;

    int n = static_cast<int>(h);
    const int m = static_cast<int>(h * 60.0f) - n * 60;
    int days = 0;
    if (n > 24) {
        // 24 hours stay 24 hours; 25 hours become 1 day 1 hour.
        days = (n - 1) / 24;
        n -= days * 24;
    }
    char text[96];
    if (h >= 1.0f) {
        if (days > 0)
            std::snprintf(text, sizeof(text), "%d d %d hr %02d mi", days, n, m);
        else
            std::snprintf(text, sizeof(text), "%d hr %02d min", n, m);
    } else {
        const int seconds =
            static_cast<int>(h * 3600.0f - static_cast<float>(n) * 3600.0f - static_cast<float>(m) * 60.0f);
        std::snprintf(text, sizeof(text), "%d min %02d s", m, seconds);
    }
    return text;
}

bool FormatDistance(bool metric, bool& kilometres, double distanceNm) {
    std::string text;
    bool isMetric = false;
    if (!metric && distanceNm >= 0.1) {
        if (distanceNm > 100.0)
            text = Fixed(distanceNm, 0);
        else if (distanceNm > 10.0)
            text = Fixed(distanceNm, 1);
        else
            text = Fixed(distanceNm, 2);
    } else {
        const double metres = distanceNm * static_cast<double>(1851.8518f);
        if (metres > 10000.0) {
            text = Fixed(metres * 0.001, 0);
            kilometres = true;
        } else {
            text = Fixed(metres, 0);
            kilometres = false;
        }
        isMetric = true;
    }
    CopyOut(text, ShortTextBuffer, sizeof(ShortTextBuffer));
    return isMetric;
}

double DateValueFromDate(int year, int month, int day) {
    return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                               kDateTimeEpoch);
}

std::time_t DateToUnixTime(double* dateTime) {
    if (dateTime == nullptr) return -1;
    if (!(*dateTime >= 0.0) || *dateTime > 100000.0) *dateTime = 0.0;
    const auto days = static_cast<std::int64_t>(std::floor(*dateTime));
    int year = 0, month = 0, day = 0;
    CivilFromDays(days + kDateTimeEpoch, year, month, day);
    std::tm parts{};
    parts.tm_sec = 1;
    parts.tm_min = 0;
    parts.tm_hour = 0;
    parts.tm_mday = day;
    parts.tm_mon = month - 1;
    parts.tm_year = year - 1900;
    // Local time as the clock shows it that day, summer time included.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

std::string CutBeforeBracket(std::string_view text) {
    const std::size_t bracket = text.find('[');
    // 0-based index 2 is the third character.
    if (bracket != std::string_view::npos && bracket >= 2) return std::string(text.substr(0, bracket - 1));
    return std::string(text);
}

const char* SocketErrorText(int code) {
    for (const SocketError& e : kSocketErrors) {
        if (e.code == code) {
            std::snprintf(ShortTextBuffer, sizeof(ShortTextBuffer), "#%d %s", code, e.text);
            return ShortTextBuffer;
        }
    }
    std::snprintf(ShortTextBuffer, sizeof(ShortTextBuffer), "Error #: %d", code);
    return ShortTextBuffer;
}
