#include "frame/app/SetupPageValues.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>

std::string TimeZoneText(int timeZone) {
    const int hours = timeZone / 6;  // towards zero
    const int tens = std::abs(timeZone % 6);
    char text[16];
    if (timeZone >= 0) {
        std::snprintf(text, sizeof text, "+%02d:%d0", hours, tens);
    } else if (timeZone >= -5) {
        // Under an hour: the hour 0 has no sign of its own, the minus stands before it.
        std::snprintf(text, sizeof text, " -%02d:%d0", 0, tens);
    } else {
        std::snprintf(text, sizeof text, " %03d:%d0", hours, tens);
    }
    return text;
}

int ProcessTimeZoneBias() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return 0;
    return static_cast<int>(-local.tm_gmtoff / 60);
}

bool SetProcessTimeZone(int biasMinutes) {
    // A fixed zone in the POSIX form: the offset is UTC minus local time, as the bias.
    const int magnitude = std::abs(biasMinutes);
    char zone[32];
    std::snprintf(zone, sizeof zone, "LOC%c%02d:%02d", biasMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    if (setenv("TZ", zone, 1) != 0) return false;
    tzset();
    return ProcessTimeZoneBias() == biasMinutes;
}

std::optional<PositionOffsetEntry> ParsePositionOffset(std::string_view text, bool northBox) {
    constexpr std::size_t kMinutesLength = 5;
    constexpr std::size_t kDirectionAt = 7;
    if (text.size() <= kDirectionAt) return std::nullopt;
    std::string_view minutesText = text.substr(0, kMinutesLength);
    while (!minutesText.empty() && minutesText.front() == ' ') minutesText.remove_prefix(1);
    while (!minutesText.empty() && minutesText.back() == ' ') minutesText.remove_suffix(1);
    double minutes = 0.0;
    const auto [end, ec] = std::from_chars(minutesText.data(), minutesText.data() + minutesText.size(), minutes);
    if (minutesText.empty() || ec != std::errc{} || end != minutesText.data() + minutesText.size()) {
        return std::nullopt;
    }
    PositionOffsetEntry entry;
    entry.degrees = minutes / 60.0;
    const int letter = std::toupper(static_cast<unsigned char>(text[kDirectionAt]));
    const bool ownLetter = northBox ? (letter == 'N' || letter == 'S') : (letter == 'E' || letter == 'W');
    if (!ownLetter) return std::nullopt;
    switch (letter) {
        case 'N':
            break;
        case 'S':
            entry.degrees = -entry.degrees;
            break;
        case 'E':
            entry.north = false;
            break;
        case 'W':
            entry.north = false;
            entry.degrees = -entry.degrees;
            break;
        default:
            return std::nullopt;
    }
    return entry;
}
