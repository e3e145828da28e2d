#include "frame/core/LanguageTexts.h"

#include "frame/core/GlobalTables.h"

std::string LanguageTextOr(int entry, std::string_view fallback) {
    if (entry < 0 || entry >= LanguageTextCount) return std::string(fallback);
    std::string text = LanguageTexts[entry];
    if (text.empty() || text == "!") return std::string(fallback);
    for (char& c : text) {
        if (c == '|') c = '\n';
    }
    return text;
}
