/*
 * Turns typed text into sentences for the AIS transponder, composes and reads back the header
 * lines of stored messages, and words met/hydro reports for display. An outgoing message passes
 * through the functions in a fixed order: the text is cleaned, packed into six-bit symbols, split
 * over one to three sentences and armoured character by character. The packing relies on the
 * cleaning having been done first. Headers are written with a date of fixed width, because the
 * MMSI is later found again by its column alone. Nothing is kept between calls, so the results
 * depend on the arguments and, for header dates, on the local time zone.
 */
#include "sensors/AisMessages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// An age in hours far above the limit of 6 in MetReportIsOld, so a report without a usable day or
// hour comes out as old.
constexpr int kNotDatedAge = 1000;

// Characters that mean something in a sentence: never inside a field.
bool IsSentenceCharacter(char c) {
    return c == '$' || c == '!' || c == '*' || c == ',' || c == '\\' || c == '^' || c == '~';
}

// The pattern must take exactly one double. Results beyond 63 characters are cut.
std::string Printf(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string Number(int value, const char* unit = "") { return std::to_string(value) + unit; }

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long DaysFromCivil(long y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps the month formula regular. 1970-01-01 becomes year 1969, era 4, year of era 369, day
    // 306 of a year starting in March, and the sum comes out as 0.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// The month must be 1..12, as it indexes the table directly.
int DaysInMonth(long year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return kDays[month - 1];
}

}  // namespace

std::string CleanTransponderText(std::string_view text, std::size_t limit) {
    std::string out;
    out.reserve(std::min(text.size(), limit));
    for (char raw : text) {
        // The limit counts characters written, not bytes read, so the skipped UTF-8 bytes do not
        // use it up.
        if (out.size() >= limit) break;
        // One blank for a character of several UTF-8 bytes, not one per byte.
        if ((static_cast<unsigned char>(raw) & 0xC0) == 0x80) continue;
        char c = raw;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        const unsigned char u = static_cast<unsigned char>(c);
        // The lead byte of a UTF-8 character is above 95 and ends here as its one blank: "ä" (C3
        // A4) gives a blank for C3, and A4 was skipped above.
        if (u < 32 || u > 95 || IsSentenceCharacter(c)) c = ' ';
        out += c;
    }
    return out;
}

std::string AisHeaderDate(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    // Zero-padded fields give 4+1+2+1+2+2+2+1+2 = 17 characters for a four-digit year, which is
    // the column HeaderMmsi reads from.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d  %02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min);
    return text;
}

std::string MmsiText(std::int32_t mmsi) {
    char text[16];
    std::snprintf(text, sizeof text, "%09d", static_cast<int>(mmsi));
    return text;
}

// Any type other than 12 is labelled as a broadcast.
std::string ReceivedMessageHeader(std::time_t when, std::int32_t sender, int type) {
    return AisHeaderDate(when) + "  " + MmsiText(sender) + "  " + (type == 12 ? "Ad.Safe" : "Bd.Safe");
}

std::string SentMessageHeader(std::time_t when, bool broadcast, std::string_view mmsiText, bool safety, bool sent) {
    std::string header = AisHeaderDate(when);
    if (broadcast)
        header += "  Broadcast   ";
    else
        header += "  " + std::string(mmsiText) + "  ";
    if (!sent) return header + "Not sent";
    return header + (safety ? "Tx Safe" : "Tx");
}

// A header that ends with its date has no number and gives 0. Otherwise strtol skips the two
// blanks and stops at the first character that is no digit, so "Broadcast" also gives 0. Base 10
// is stated because a padded number such as 002111234 must not be read as octal.
std::int32_t HeaderMmsi(std::string_view header) {
    if (header.size() <= kHeaderMmsiColumn) return 0;
    const std::string tail(header.substr(kHeaderMmsiColumn));
    return static_cast<std::int32_t>(std::strtol(tail.c_str(), nullptr, 10));
}

std::vector<int> AisMessageSymbols(const AisOutgoingMessage& message) {
    const std::string& text = message.text;
    std::vector<int> symbols;
    // Folds 64..95 onto 0..31 and leaves 32..63 as they are. This holds for cleaned text only: 'a'
    // (97) would give 33, which is '!'.
    auto sixBit = [](char c) { return static_cast<unsigned char>(c) & 63; };
    if (message.safety) {
        for (char c : text) symbols.push_back(sixBit(c));
        return symbols;
    }
    const std::string own = MmsiText(message.ownMmsi);
    const int m = std::atoi(own.substr(0, 3).c_str());
    // For an own MMSI starting with 211 this gives 26, 13, 19, 0.
    symbols = {26, (m / 16) & 63, m & 63, 0};
    const int first = text.empty() ? 0 : sixBit(text[0]);
    // 40 is 101000: the marker 1010 fills the upper four bits, leaving room for the top two bits
    // of the first character. From here on each character straddles two symbols.
    symbols.push_back(40 + ((first >> 4) & 3));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int next = i + 1 < text.size() ? sixBit(text[i + 1]) : 0;
        // The low four bits of this character and the top two of the next. The last character has
        // no successor, so its two zeros are the fill bits. "T" (20, 010100) gives 41 and then 16.
        symbols.push_back((sixBit(text[i]) & 15) * 4 + ((next >> 4) & 3));
    }
    return symbols;
}

// Expects 0..63, which is what AisMessageSymbols produces. The codes run from '0' to 'W' for
// 0..39, then jump to '`' for 40 and end at 'w' for 63.
char ArmourSymbol(int value) {
    if (value < 40) return static_cast<char>(value + 48);
    if (value < 64) return static_cast<char>(value + 56);
    return static_cast<char>(value - 16);
}

int AisMessageFillBits(bool safety) { return safety ? 0 : 2; }

// The longest normal text, 150 characters, makes 155 symbols and is split 42, 54 and 59. An empty
// safety text still gives one sentence, with an empty payload.
std::vector<std::string> AisMessageSentences(const AisOutgoingMessage& m) {
    const std::vector<int> symbols = AisMessageSymbols(m);
    const int n = static_cast<int>(symbols.size());
    std::vector<int> sizes;
    if (n <= 48)
        sizes = {n};
    else if (n <= 108)
        sizes = {48, n - 48};
    else
        sizes = {42, 54, n - 96};
    const int count = static_cast<int>(sizes.size());
    // AIS message numbers: 14 and 12 are safety texts, 8 and 6 binary messages, broadcast and
    // addressed in that order.
    const int messageId = m.broadcast ? (m.safety ? 14 : 8) : (m.safety ? 12 : 6);
    std::vector<std::string> sentences;
    std::size_t at = 0;
    for (int part = 1; part <= count; ++part) {
        std::string payload;
        // The position runs on across the parts, so the sizes must add up to the symbol count.
        for (int k = 0; k < sizes[static_cast<std::size_t>(part - 1)]; ++k) payload += ArmourSymbol(symbols[at++]);
        // Earlier parts end on a whole symbol, so only the last one can have fill bits.
        const int fill = part == count ? AisMessageFillBits(m.safety) : 0;
        char head[96];
        if (m.broadcast) {
            // Destination, channel and message number go into the first sentence only; later ones
            // leave those fields empty but keep the commas, so the payload stays in its field.
            if (part == 1)
                std::snprintf(head, sizeof head, "!AIBBM,%d,1,%d,%d,%d,", count, m.sequenceId, m.channel, messageId);
            else
                std::snprintf(head, sizeof head, "!AIBBM,%d,%d,%d,,,", count, part, m.sequenceId);
        } else {
            if (part == 1)
                std::snprintf(head, sizeof head, "!AIABM,%d,1,%d,%d,%d,%d,", count, m.sequenceId,
                              static_cast<int>(m.destinationMmsi), m.channel, messageId);
            else
                std::snprintf(head, sizeof head, "!AIABM,%d,%d,%d,,,,", count, part, m.sequenceId);
        }
        sentences.push_back(std::string(head) + payload + "," + std::to_string(fill));
    }
    return sentences;
}

double AirTemperatureC(int raw) { return raw * 0.1 - 60.0; }
double DewPointC(int raw) { return raw * 0.1 - 20.0; }
double WaterTemperatureC(int raw) { return raw * 0.1 - 10.0; }

std::vector<MetHydroRow> MetHydroRows(const AisMetHydroData& r, const MetHydroWords& word) {
    std::vector<MetHydroRow> rows;
    const auto text = [&word](const std::string& key, const char* english) {
        return word ? word(key, english) : std::string(english);
    };
    // The row names in order, each worded by its place: "w1" the first.
    int place = 0;
    // The place is counted up before the key is made. With no wind speed (127) the gust is still
    // "w3".
    auto add = [&](const char* label, std::string value) {
        rows.push_back({text("w" + std::to_string(++place), label), std::move(value)});
    };
    // A row that is not shown still takes its place: the keys stay those of the full list.
    auto skip = [&place] { ++place; };
    const std::string knots = text("wk", "knots");
    const std::string trend[] = {text("wt0", "steday"), text("wt1", "decreasing"), text("wt2", "increasing")};
    char date[32];
    std::snprintf(date, sizeof date, "%d. %02d:%02d", r.day, r.hour, r.minute);
    add("Date and time UTC", date);
    r.windSpeed < 127 ? add("Avg. wind speed", Number(r.windSpeed) + " " + knots) : skip();
    r.windGust < 127 ? add("Wind gust", Number(r.windGust) + " " + knots) : skip();
    r.windDirection < 511 ? add("Wind direction", Number(r.windDirection, " °")) : skip();
    r.gustDirection < 511 ? add("Gust direction", Number(r.gustDirection, " °")) : skip();
    r.airTemperature < 2047 ? add("Air temperature", Printf("%.1f °C", AirTemperatureC(r.airTemperature))) : skip();
    r.humidity < 127 ? add("Rel. humidity", Number(r.humidity, " %")) : skip();
    r.dewPoint < 1023 ? add("Dewpoint", Printf("%.1f °C", DewPointC(r.dewPoint))) : skip();
    // The raw value counts from 800 hPa: 213 is shown as 1013 hPa.
    r.airPressure < 511 ? add("Air pressure", Number(r.airPressure + 800, " hPa")) : skip();
    // The limit also keeps the index inside the three trend words.
    r.pressureTendency < 3 ? add("Pressure trend", " " + trend[r.pressureTendency]) : skip();
    r.visibility != 255 ? add("Visibility", Printf("%.1f NM", r.visibility * 0.1)) : skip();
    // Raw 100 is the zero level, in steps of 0.1 m: 85 gives -1.5 m.
    r.waterLevel < 511 ? add("Water level", Printf("%.1f m", (r.waterLevel - 100) * 0.1)) : skip();
    r.waterLevelTrend < 3 ? add("Tide trend", trend[r.waterLevelTrend]) : skip();
    r.surfaceCurrentSpeed != 255 ? add("Current", Printf("%.1f ", r.surfaceCurrentSpeed * 0.1) + knots) : skip();
    r.surfaceCurrentDirection < 511 ? add("Current dir.", Number(r.surfaceCurrentDirection, " °")) : skip();
    r.current2Speed != 255 ? add("Current 2", Printf("%.1f ", r.current2Speed * 0.1) + knots) : skip();
    r.current2Direction < 511 ? add("Current 2 dir.", Number(r.current2Direction, " °")) : skip();
    r.current2Depth < 31 ? add("Cur.2 level", Number(r.current2Depth)) : skip();
    r.current3Speed != 255 ? add("Current 3", Printf("%.1f ", r.current3Speed * 0.1) + knots) : skip();
    r.current3Direction < 511 ? add("Cur.3 dir.", Number(r.current3Direction, " °")) : skip();
    r.current3Depth < 31 ? add("Cur.3 level", Number(r.current3Depth)) : skip();
    r.waveHeight != 255 ? add("Wave height", Printf("%.1f m", r.waveHeight * 0.1)) : skip();
    r.wavePeriod < 63 ? add("Wave periode", Number(r.wavePeriod) + " " + text("ws", "sec.")) : skip();
    r.waveDirection < 511 ? add("Wave direction", Number(r.waveDirection, " °")) : skip();
    r.swellHeight != 255 ? add("Swell height", Printf("%.1f m", r.swellHeight * 0.1)) : skip();
    r.swellPeriod < 63 ? add("Swell periode", Number(r.swellPeriod)) : skip();
    r.swellDirection < 511 ? add("Swell dir.", Number(r.swellDirection)) : skip();
    r.seaState < 15 ? add("Sea state", Number(r.seaState)) : skip();
    r.waterTemperature < 1023 ? add("Water temp.", Printf("%.1f °C", WaterTemperatureC(r.waterTemperature))) : skip();
    r.precipitation < 7 ? add("Precipitation", Number(r.precipitation)) : skip();
    r.salinity < 511 ? add("Salinity", Printf("%.1f °/oo", r.salinity * 0.1)) : skip();
    r.ice < 3 ? add("Ice", Number(r.ice)) : skip();
    return rows;
}

int MetReportAgeHours(int day, int hour, const std::tm& nowUtc) {
    if (day < 1 || day > 31 || hour < 0 || hour > 23) return kNotDatedAge;
    long year = nowUtc.tm_year + 1900L;
    int month = nowUtc.tm_mon + 1;
    const long today = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(nowUtc.tm_mday));
    // The report's day of month lies in this month when it is not after today, else in
    // the latest earlier month that has such a day: a report days old is never taken
    // for one of today.
    if (day > nowUtc.tm_mday) {
        // On 1 March a report of day 31 skips February and lands on 31 January. The loop ends
        // because no day above 31 gets this far.
        do {
            if (--month == 0) {
                month = 12;
                --year;
            }
        } while (day > DaysInMonth(year, month));
    }
    const long reportDay = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // Whole hours only, minutes play no part. Day 30, hour 22, seen on 1 May at 05 gives 24 + 5 -
    // 22 = 7. An hour later than now on the same day gives a negative age, which does not count as
    // old.
    return static_cast<int>((today - reportDay) * 24 + nowUtc.tm_hour - hour);
}

bool MetReportIsOld(int day, int hour, const std::tm& nowUtc) { return MetReportAgeHours(day, hour, nowUtc) > 6; }
