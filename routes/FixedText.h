#pragma once
// printf's "%0<width>.<decimals>f" with the "C" decimal point in any locale (the GUI
// sets LC_NUMERIC from the environment, and printf follows it).
#include <charconv>
#include <cmath>
#include <string>

namespace routes {

// Fixed-point text of `value`, zero-padded after the sign to at least `width`
// characters. Not finite gives "---".
inline std::string FixedText(double value, int decimals, std::size_t width = 0) {
    if (!std::isfinite(value)) return "---";
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return "---";
    std::string s(text, result.ptr);
    if (s.size() < width) s.insert(s[0] == '-' ? 1 : 0, width - s.size(), '0');
    return s;
}

}  // namespace routes
