#include "frame/core/TextPlaces.h"

std::string TextWithValues(std::string_view text, const std::vector<std::string_view>& values) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const std::size_t place = next >= '1' && next <= '9' ? static_cast<std::size_t>(next - '1') : values.size();
        if (text[i] == '%' && place < values.size()) {
            out += values[place];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string TextWithValues(std::string_view text, std::initializer_list<std::string_view> values) {
    return TextWithValues(text, std::vector<std::string_view>(values));
}
