/*
 * Reads values one after another from a blank-separated line, moving a single position forward
 * with each conversion. Every conversion starts with SkipBlanks, which also tests the failure
 * flag, so one failure stops all later calls. Float measures its number with NumberPrefix before
 * converting it. Calls must follow the order of the fields, as nothing moves the position back.
 * The object only views the text, which must therefore outlive the scan.
 */
#include "sensors/FieldScan.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

FieldScan::FieldScan(const FramedSentence& s) {
    // A checksum position of 0 or less means the text runs to the full length. A null line leaves
    // the view empty, so the first conversion fails.
    int end = s.checksumPosition > 0 ? s.checksumPosition : s.length;
    if (end > s.length) end = s.length;
    if (s.line != nullptr && end > 0) text_ = std::string_view(s.line, std::size_t(end));
}

FieldScan::FieldScan(std::string_view text) : text_(text) {}

bool FieldScan::SkipBlanks() {
    if (failed_) return false;
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    // Running out of text counts as a failure, so a conversion behind the last field fails instead
    // of giving an empty value.
    if (pos_ >= text_.size()) failed_ = true;
    return !failed_;
}

bool FieldScan::Skip(int width) {
    std::string ignored;
    return Text(ignored, width);
}

bool FieldScan::Text(std::string& out, int width) {
    if (!SkipBlanks()) return false;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_]) && (width <= 0 || pos_ - start < std::size_t(width))) ++pos_;
    out.assign(text_.substr(start, pos_ - start));
    return true;
}

bool FieldScan::Letter(char& out) {
    if (!SkipBlanks()) return false;
    out = text_[pos_++];
    return true;
}

bool FieldScan::Int(int& out, int width) {
    if (!SkipBlanks()) return false;
    const std::size_t limit = width > 0 ? std::min(text_.size(), pos_ + std::size_t(width)) : text_.size();
    std::size_t p = pos_;
    bool negative = false;
    // The sign uses up width: two characters of "-59" give -5 and leave "9" for the next
    // conversion.
    if (p < limit && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
    const std::size_t digits = p;
    long long value = 0;
    constexpr long long kCap = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    while (p < limit && IsDigit(text_[p])) {
        // Adding stops once the value reaches kCap, so long long cannot overflow, but the
        // remaining digits are still consumed: 99999999999 stops at 9999999999 and is then held at
        // 2147483647.
        if (value < kCap) value = value * 10 + (text_[p] - '0');
        ++p;
    }
    if (p == digits) {
        failed_ = true;
        return false;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max()) value = std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) value = std::numeric_limits<int>::min();
    out = static_cast<int>(value);
    pos_ = p;
    return true;
}

bool FieldScan::NumberPrefix(std::size_t& length) const {
    std::size_t p = pos_;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
    std::size_t mantissa = 0;
    while (p < text_.size() && IsDigit(text_[p])) ++p, ++mantissa;
    if (p < text_.size() && text_[p] == '.') {
        ++p;
        while (p < text_.size() && IsDigit(text_[p])) ++p, ++mantissa;
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." alone fails.
    if (mantissa == 0) return false;
    // An exponent counts only when digits follow it.
    if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
        std::size_t q = p + 1;
        if (q < text_.size() && (text_[q] == '+' || text_[q] == '-')) ++q;
        if (q < text_.size() && IsDigit(text_[q])) {
            while (q < text_.size() && IsDigit(text_[q])) ++q;
            p = q;
        }
    }
    length = p - pos_;
    return true;
}

bool FieldScan::Float(float& out) {
    if (!SkipBlanks()) return false;
    std::size_t length = 0;
    if (!NumberPrefix(length)) {
        failed_ = true;
        return false;
    }
    std::string_view number = text_.substr(pos_, length);
    // from_chars accepts no leading plus sign; length still counts it, so the position below moves
    // past it.
    if (number.front() == '+') number.remove_prefix(1);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A value beyond the float range is no reading.
    if (ec != std::errc() || ptr != number.data() + number.size() || !std::isfinite(value) ||
        std::fabs(value) > std::numeric_limits<float>::max()) {
        failed_ = true;
        return false;
    }
    out = static_cast<float>(value);
    pos_ += length;
    return true;
}

bool FieldScan::SkipInt() {
    int ignored = 0;
    return Int(ignored);
}

bool FieldScan::SkipFloat() {
    float ignored = 0.0f;
    return Float(ignored);
}
