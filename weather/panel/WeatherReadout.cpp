#include "weather/panel/WeatherReadout.h"

std::string WeatherReadoutText(const std::vector<TWValue>& values, int mode, bool hasData) {
    if (mode <= 0 || values.empty()) return {};
    if (values.size() == 1 && values[0].kind == 17) return values[0].detailText;
    if (mode == 1 || !hasData) return {};
    std::string text;
    for (const TWValue& v : values) {
        if (!v.shown && mode < 3) continue;
        // The detailed mode names the parameter in full with its description; the others
        // give the short name and the value text.
        std::string line = mode == 4 || v.shortName.empty() ? v.name : v.shortName;
        if (v.detailText.empty()) {
            line += ":";
        } else {
            line += ": " + (mode == 4 ? v.detailText : v.valueText);
        }
        if (!text.empty()) text += "\n";
        text += line;
    }
    return text;
}
