#include "sensors/NmeaFields.h"

#include <charconv>
#include <cmath>

FieldReader::FieldReader(const FramedSentence& s) {
    int end = s.checksumPosition > 0 ? s.checksumPosition : s.length;
    if (end > s.length) end = s.length;
    std::string_view line(s.line, std::size_t(end));
    std::size_t start = 0;
    while (count_ < kMaxFields) {
        const std::size_t blank = line.find(' ', start);
        if (blank == std::string_view::npos) {
            fields_[count_++] = line.substr(start);
            break;
        }
        fields_[count_++] = line.substr(start, blank - start);
        start = blank + 1;
    }
}

std::string_view FieldReader::Field(int i) const {
    if (i < 0 || i >= count_) return {};
    return fields_[i];
}

bool ParseFloatField(std::string_view text, float& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    float value = 0.0f;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool ParseIntField(std::string_view text, int& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return false;
    out = value;
    return true;
}

bool FieldReader::Float(int i, float& out) const { return ParseFloatField(Field(i), out); }

bool FieldReader::Int(int i, int& out) const { return ParseIntField(Field(i), out); }

bool FieldReader::Letter(int i, char& out) const {
    const std::string_view f = Field(i);
    if (f.empty()) return false;
    out = f.front();
    return true;
}

namespace {
bool ParseDigits(std::string_view text, int& out) {
    if (text.empty()) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}
}  // namespace

bool FieldReader::Time(int i, int& hour, int& minute, float& seconds) const {
    const std::string_view f = Field(i);
    if (!ParseDigits(f.substr(0, 2), hour)) return false;
    if (f.size() > 2 && !ParseDigits(f.substr(2, 2), minute)) return false;
    if (f.size() > 4 && !ParseFloatField(f.substr(4), seconds)) return false;
    return true;
}

bool FieldReader::Angle(int i, int degreeDigits, int& degrees, float& minutes) const {
    const std::string_view f = Field(i);
    if (!ParseDigits(f.substr(0, std::size_t(degreeDigits)), degrees)) return false;
    if (f.size() > std::size_t(degreeDigits) && !ParseFloatField(f.substr(std::size_t(degreeDigits)), minutes))
        return false;
    return true;
}

bool FieldReader::Date(int i, int& day, int& month, int& year) const {
    const std::string_view f = Field(i);
    if (f.size() != 6) return false;
    return ParseDigits(f.substr(0, 2), day) && ParseDigits(f.substr(2, 2), month) && ParseDigits(f.substr(4, 2), year);
}
