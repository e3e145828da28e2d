#pragma once
// Typed access to the fields of a framed sentence. Field 0 is the header ("$GPGGA");
// the fields end at the '*' of the checksum. An empty field reads "0" (the framer put it
// there), except an empty last field, which is absent. Every accessor returns false when
// the field is absent or does not hold its kind of value; the output is then left alone,
// so callers start from cleared values.
#include <array>
#include <string_view>

#include "sensors/NmeaFramer.h"

class FieldReader {
public:
    explicit FieldReader(const FramedSentence& sentence);

    // Fields after the header.
    int Count() const { return count_ - 1; }
    std::string_view Field(int i) const;
    bool Float(int i, float& out) const;
    bool Int(int i, int& out) const;
    // First character of the field.
    bool Letter(int i, char& out) const;
    // hhmmss.ss: hour, minute and seconds (as far as the field holds them).
    bool Time(int i, int& hour, int& minute, float& seconds) const;
    // ddmm.mmm (degreeDigits 2) or dddmm.mmm (3): whole degrees and minutes.
    bool Angle(int i, int degreeDigits, int& degrees, float& minutes) const;
    // ddmmyy: day, month, two-digit year.
    bool Date(int i, int& day, int& month, int& year) const;

private:
    static constexpr int kMaxFields = 48;
    std::array<std::string_view, kMaxFields> fields_{};
    int count_ = 0;
};

// Parses a whole text as a number (a leading '+' allowed); false for anything else.
bool ParseFloatField(std::string_view text, float& out);
bool ParseIntField(std::string_view text, int& out);
