#pragma once
// The rules of the AIS text messages and met/hydro reports, apart from any window: the
// cleaning of text for the transponder, the header texts of stored messages, the payload
// symbols of a message and its split into ABM or BBM sentences, and the rows and age of
// a met/hydro report. The target window (sensors/TArpaDlg_Messages.cpp) uses them.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sensors/AisInput.h"

// Longest message text and destination the transponder takes (characters).
constexpr std::size_t kAisMessageTextLimit = 150;
constexpr std::size_t kAisDestinationLimit = 20;

// Text made fit for a field of a sentence to the transponder: upper-cased, every
// character outside six-bit ASCII (32..95) and every character with a meaning in a
// sentence ('$', '!', '*', ',', '\', '^', '~', line ends) replaced by a blank, then cut
// to `limit` characters. Without it a ',' or '*' in a typed or pasted text would break
// the sentence, and a lower-case letter would be sent as a different six-bit character.
std::string CleanTransponderText(std::string_view text, std::size_t limit);

// Headers of the stored messages

// The MMSI of a header is read as a number from this character on ("yyyy-MM-dd  hh:mm"
// is 17 characters).
constexpr std::size_t kHeaderMmsiColumn = 17;

// "yyyy-MM-dd  hh:mm" of `when` in local time, whatever the locale: the MMSI that follows
// must stay at kHeaderMmsiColumn.
std::string AisHeaderDate(std::time_t when);
// A received safety message: date, "  %09d  " with the sender, "Ad.Safe" (type 12) or
// "Bd.Safe" (type 14).
std::string ReceivedMessageHeader(std::time_t when, std::int32_t sender, int type);
// A sent message: date, then "  Broadcast   " or "  " + the MMSI text + "  ", then
// "Tx Safe" or "Tx"; "Not sent" in their place when no transponder took it.
std::string SentMessageHeader(std::time_t when, bool broadcast, std::string_view mmsiText, bool safety,
                              bool sent = true);
// The MMSI in a header (0 when none, as for a sent broadcast).
std::int32_t HeaderMmsi(std::string_view header);
// The MMSI as the target window writes it ("%09d").
std::string MmsiText(std::int32_t mmsi);

struct AisOutgoingMessage {
    std::string text;  // cleaned (CleanTransponderText), 1..150 characters
    bool safety = true;
    bool broadcast = true;
    std::int32_t destinationMmsi = 0;  // addressed messages
    int channel = 0;                   // 1 A, 2 B, 3 A and B, 0 none chosen
    int sequenceId = 0;                // 0..3
    std::int32_t ownMmsi = 0;          // the own ship's AIS MMSI (slot 2000)
};

// The six-bit symbols of the payload. A safety message is its text; a normal one is a
// binary message with text: 26, the first three digits of the own MMSI (M) as
// (M / 16) & 63 and M & 63, 0, then 1010 and the text's six-bit characters packed from
// there on, so that the symbols are the text length + 5 and the last two bits are fill.
// An addressed normal message has the same 1010 as a broadcast one, so that a receiver
// reads its text the same way.
std::vector<int> AisMessageSymbols(const AisOutgoingMessage& message);
// The armoured payload character of a six-bit value.
char ArmourSymbol(int value);
// The fill bits of the last sentence: 2 for a normal message, 0 for a safety text.
int AisMessageFillBits(bool safety);
// The sentences, without checksum: one for up to 48 symbols, two (48 and the rest) up to
// 108, else three (42, 54 and the rest); "!AIBBM" for a broadcast, "!AIABM" for an
// addressed message.
std::vector<std::string> AisMessageSentences(const AisOutgoingMessage& message);

struct MetHydroRow {
    std::string label;
    std::string value;
};
// The words of the met rows in the language in use: `word(key, english)` gives the text
// of `key`, `english` where there is none. Each row's name has the key "w" and its place
// in the full list (1 "Date and time UTC" .. 32 "Ice"); the words of the values are "wk"
// (knots), "ws" (seconds) and "wt0".."wt2" (steady, decreasing, increasing).
using MetHydroWords = std::function<std::string(const std::string& key, const char* english)>;
// The rows the met page shows for a report, in order, each only when its value is
// available; the first ("Date and time UTC") always. Without `word`, in English.
std::vector<MetHydroRow> MetHydroRows(const AisMetHydroData& report, const MetHydroWords& word = {});
// The three temperatures in degrees Celsius (raw steps of 0.1 degree from their zero
// offsets: air -60, dew point -20, water -10).
double AirTemperatureC(int raw);
double DewPointC(int raw);
double WaterTemperatureC(int raw);

// Hours between the report's day and hour (UTC) and `nowUtc`, the report's day taken as
// the most recent such day of month not after today. A report whose day is no day of any
// month (0, above 31) counts as old (1000).
int MetReportAgeHours(int day, int hour, const std::tm& nowUtc);
// A report more than 6 hours old: its date is shown in the warning colour.
bool MetReportIsOld(int day, int hour, const std::tm& nowUtc);
