#pragma once
// Text conversions: outside text that is not valid UTF-8 is taken as Windows-1252.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

bool IsValidUtf8(std::string_view text);
// Appends the UTF-8 bytes of one code point (the caller gives a valid one).
void AppendUtf8(std::string& out, char32_t cp);
// Converts Windows-1252 bytes to UTF-8.
std::string Windows1252ToUtf8(std::string_view text);
// UTF-8 as it is when valid, else decoded as Windows-1252.
std::string ExternalToUtf8(std::string_view text);
// Converts UTF-8 to Windows-1252 where the character exists there, '?' otherwise.
std::string Utf8ToWindows1252(std::string_view text);
// Cuts text to at most maxBytes bytes without splitting a UTF-8 character (a malformed
// byte counts as one character).
std::string TruncateUtf8(std::string_view text, std::size_t maxBytes);
// Copies text into a fixed, zero-terminated slot of `size` bytes (at most size-1 text
// bytes, cut at a character boundary, rest zero-filled).
void CopyToSlot(char* slot, std::size_t size, std::string_view text);
// Reads a zero-terminated text from a fixed slot (stops at the first zero or at size).
// Slot text that is not valid UTF-8 (records of older files) is taken as Windows-1252.
std::string ReadSlot(const char* slot, std::size_t size);
// Case-insensitive comparison of ASCII letters (the ini and registry semantics).
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);

}  // namespace platform
