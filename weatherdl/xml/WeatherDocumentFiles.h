#pragma once
// The files of the weather documents and the helpers every weather document operation
// shares: reading a document file, replacing one with UTF-16LE text, removing the
// engine's subscription files, error texts of result codes, date conversion, GUIDs.
// No state, no locks; the GUI thread calls them. None throws.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Reads a whole document file into UTF-8 text. UTF-16 with a byte-order mark (FF FE or
// FE FF) and at least one byte after it is converted (a last odd byte is ignored); any
// other file is taken as UTF-8 when it is valid UTF-8, else as Windows-1252. False for a
// missing, unreadable or empty file; `text` is written only on success.
bool ReadTextFile(const std::filesystem::path& path, std::string& text);

// Replaces the file with the UTF-8 text as UTF-16LE after the bytes FF FE, no terminating
// zero. The replacement is atomic: on failure the old file stays as it was.
bool WriteUnicodeTextFile(const std::filesystem::path& path, std::string_view text);

// Deletes the files "*.xml" of the folder whose names hold ".products.xml" or
// ".subscription.xml" (letter case counts). A missing folder or a failed deletion is
// passed over silently.
void DeleteSubscriptionFiles(const std::filesystem::path& folder);

// "<message> (HR=<code as %#08x>)" with the message of the code, or "Unidentified error",
// in the language in use (section ComError of its file).
std::string FormatComError(std::int32_t code);

// The download manager's error text as the officer reads it: its own sentences in the
// language in use (section WeatherDLError of its file); any other text as it is.
std::string WordedDownloadError(const std::string& errorText);

// Date-times (days since 30 December 1899, local time)

// An OLE automation date as a date-time, to the nearest second; none outside
// 1 January 100 to 31 December 9999 or for a value that is no number.
std::optional<double> OleDateToDateTime(double oleDate);
// A date-time as an OLE automation date in whole seconds (the milliseconds dropped);
// none outside the same range.
std::optional<double> DateTimeToOleDate(double dateTime);
// The current local date-time.
double CurrentLocalDateTime();

// A new GUID in its registry form, upper case in braces (38 characters); none when no
// random source is to be had.
std::optional<std::string> NewGuidText();
