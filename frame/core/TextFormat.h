#pragma once
// Short texts of navigation values for read-outs, lists, logs and message boxes.
// All texts are UTF-8; numbers are written in the "C" convention (decimal point)
// whatever the user's locale. GUI thread only where ShortTextBuffer is written.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// Process-wide buffer for the short texts of FormatDistance and SocketErrorText (and
// of FormatLatLon when a caller passes it). Valid until the next call that writes it;
// copy it at once. GUI thread only.
constexpr std::size_t kShortTextBufferSize = 128;
extern char ShortTextBuffer[kShortTextBufferSize];

// Position text of `value` (1/600000 degree, i.e. 0.0001 minute of arc; negative is
// west or south). Longitude: "DDD° MM.mmm' E"; latitude: " DD° MM.mmm' N" (the
// leading blank keeps both the same width). The 0.0001 minute digit is truncated.
// Writes at most outSize bytes including the terminator; returns the length of the
// whole text (as snprintf does).
int FormatLatLon(std::int32_t value, char* out, std::size_t outSize, bool longitude);
std::string FormatLatLon(std::int32_t value, bool longitude);

// Time-to-go text for `distanceNm` (nautical miles) at `speedKn` (knots):
// "1 hr 00 min", "2 d 12 hr 00 mi", "30 min 00 s", or ".............. " when the speed
// is 0 or below (or the time is not representable).
void FormatDuration(float distanceNm, float speedKn, char* out, std::size_t outSize);
std::string FormatDuration(float distanceNm, float speedKn);

// Range text for `distanceNm` (nautical miles) into ShortTextBuffer. Nautical miles
// (no unit) unless `metric` is set or the distance is below 0.1 NM; then metres, or
// kilometres above 10000 m (kilometres is set then, cleared for metres, untouched for
// NM). Returns true when the text is metric.
bool FormatDistance(bool metric, bool& kilometres, double distanceNm);

// C time value of 00:00:01 local standard time of the date of `dateTime` (days since
// 30 December 1899). A value below 0, above 100000 or not a number is first reset to 0
// in the caller's variable. Returns -1 when the C library cannot represent the date.
std::time_t DateToUnixTime(double* dateTime);

// Undoes the display form "%s [%d]" of a repeated chart database name: the text up to
// the blank before its first "[", when that "[" is the third character or later.
std::string CutBeforeBracket(std::string_view text);

// "#<code> <text>" of a socket error code into ShortTextBuffer, or "Error #: <code>"
// for a code without text. Returns ShortTextBuffer.
const char* SocketErrorText(int code);

// The date-time (days since 30 December 1899) of a civil date; used by callers and tests.
double DateValueFromDate(int year, int month, int day);
