#pragma once
// Reading a sentence's field line with a scan pattern, conversion by conversion, in the
// manner of the C library's formatted input: every conversion skips the blanks before
// it, a conversion may stop inside a field (so "%2d%f" reads "5920.5" as 59 and 20.5, and
// two "%1s" read the two letters of "EA"), and the first conversion that fails ends the
// scan: it and every later one return false and leave their output alone. Unlike the C
// library it never depends on the process locale and never writes past its outputs.
// The checksum ("*hh") is not part of the scanned text.
#include <cstddef>
#include <string>
#include <string_view>

#include "sensors/NmeaFramer.h"

class FieldScan {
public:
    explicit FieldScan(const FramedSentence& sentence);
    explicit FieldScan(std::string_view text);

    // %*s or %*Ns: skips the non-blank characters (at most `width` when above 0).
    bool Skip(int width = 0);
    // %s or %Ns.
    bool Text(std::string& out, int width = 0);
    // %1s: one non-blank character.
    bool Letter(char& out);
    // %d, %ld, %Nd: an optional sign and at least one digit, at most `width` characters
    // when above 0. A value beyond the int range is held at its end.
    bool Int(int& out, int width = 0);
    // %f: the longest prefix that is a decimal number; not-a-number and infinities fail.
    bool Float(float& out);
    // %*d and %*f.
    bool SkipInt();
    bool SkipFloat();

    // False once a conversion has failed.
    bool Ok() const { return !failed_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    bool failed_ = false;

    bool SkipBlanks();
    bool NumberPrefix(std::size_t& length) const;
};
