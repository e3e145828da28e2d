#include "platform/chartengine/DisplaySettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include <QSaveFile>

namespace chartengine {

void DrawProperties::Set(int number, double value) {
    if (!std::isfinite(value)) return;
    switch (number) {
        case 0:
            shallowContour = value;
            break;
        case 1:
            safetyContour = value;
            break;
        case 2:
            deepContour = value;
            break;
        case 3:
            twoShades = value != 0.0;
            break;
        case 5:
            simplifiedSymbols = value != 0.0;
            break;
        case 6:
            landmarks = value != 0.0;
            break;
        case 9:
            soundings = value != 0.0;
            break;
        case 11:
            lightDescriptions = value != 0.0;
            break;
        case 14:
            buoysAndBeacons = value != 0.0;
            break;
        case 17:
            wrecks = value == 0.0;
            break;
        case 19:
            otherContours = value == 0.0;
            break;
        case 21:
            magneticVariation = value == 0.0;
            break;
        case 22:
            showText = value == 0.0;
            break;
        case 39:
            dataBoundaries = value != 0.0;
            break;
        case 43:
            contourLabels = value != 0.0;
            break;
        case 60:
            chart1Extras = value != 0.0;
            break;
        case 62:
            dangerOutlines = value == 0.0;
            break;
        case 66:
            lightSectors = value == 0.0;
            break;
        case 74:
            seabed = value == 0.0;
            break;
        case 75:
            shallowIsolatedDangers = value != 0.0;
            break;
        case 7:
            safetyDepth = value;
            break;
        case 10: {
            const int c = static_cast<int>(value);
            category = c <= 0 ? DisplayCategory::Base : c == 1 ? DisplayCategory::Standard : DisplayCategory::Other;
            break;
        }
        case 23:
            symbolScale = value > 0.0 ? std::clamp(value, 0.5, 3.0) : 1.0;
            break;
        case 34:
            depthUnits = std::clamp(static_cast<int>(value), 0, 2);
            break;
        case 13:
            displayDate = value;
            break;
        case 51:
            dateWindowStart = value;
            break;
        case 52:
            dateWindowEnd = value;
            break;
        default:
            break;
    }
}

std::optional<DaySpan> DrawProperties::DateSpan() const {
    auto day = [](double date) { return date > 0.0 ? DayOfOleDate(date) : std::nullopt; };
    const auto start = day(dateWindowStart), end = day(dateWindowEnd);
    if (start && end && *start <= *end) return DaySpan{*start, *end};
    if (const auto today = day(displayDate)) return DaySpan{*today, *today};
    return std::nullopt;
}

int GeometryMaskOf(const ChartObject& object) {
    switch (object.primitive) {
        case Primitive::Point:
            return std::isnan(object.depth) ? kMaskPoint : kMask3DPoints;
        case Primitive::Line:
            return kMaskLine;
        case Primitive::Area:
            return kMaskArea;
        default:
            return kMaskNone;
    }
}

namespace {
std::uint32_t IndexKey(std::uint16_t classCode, int mask) {
    int bit = 0;
    while (bit < 8 && !(mask & (1 << bit))) ++bit;
    return (static_cast<std::uint32_t>(classCode) << 8) | static_cast<std::uint32_t>(bit);
}
}  // namespace

PriorityIndex::PriorityIndex(const std::vector<PriorityEntry>& entries) {
    for (const PriorityEntry& e : entries) {
        if (e.objectClass < 0 || e.objectClass > 0xFFFF) continue;
        for (int bit = 0; bit < 8; ++bit) {
            if (!(e.geometryMask & (1 << bit))) continue;
            // A later entry for the same class and kind replaces an earlier one.
            entries_[IndexKey(static_cast<std::uint16_t>(e.objectClass), 1 << bit)] = e.priority;
        }
    }
}

std::optional<int> PriorityIndex::PriorityOf(std::uint16_t classCode, int geometryMask) const {
    auto it = entries_.find(IndexKey(classCode, geometryMask));
    if (it == entries_.end() && geometryMask == kMask3DPoints)  // soundings entered as points
        it = entries_.find(IndexKey(classCode, kMaskPoint));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

DisplayCategory DefaultCategoryOf(std::uint16_t classCode) {
    switch (classCode) {
        // Base: the skin of the earth, coast, isolated dangers, traffic separation, no data.
        case 42:   // DEPARE
        case 46:   // DRGARE
        case 71:   // LNDARE
        case 30:   // COALNE
        case 122:  // SLCONS
        case 154:  // UNSARE
        case 153:  // UWTROC
        case 159:  // WRECKS
        case 86:   // OBSTRN
        case 148:  // TSSLPT
        case 150:  // TSEZNE
        case 145:  // TSELNE
        case 146:  // TSSBND
        case 147:  // TSSCRS
        case 149:  // TSSRON
        case 11:   // BRIDGE
        case 302:  // M_COVR
            return DisplayCategory::Base;
        // Standard: aids to navigation, depth contours, restricted and caution areas, routeing.
        case 17:
        case 14:
        case 16:
        case 18:
        case 19:
        case 15:  // buoys
        case 7:
        case 5:
        case 6:
        case 8:
        case 9:    // beacons
        case 75:   // LIGHTS
        case 39:   // DAYMAR
        case 144:  // TOPMAR
        case 58:   // FOGSIG
        case 43:   // DEPCNT
        case 112:  // RESARE
        case 27:   // CTNARE
        case 4:    // ACHARE
        case 3:    // ACHBRT
        case 51:   // FAIRWY
        case 85:   // NAVLNE
        case 109:  // RECTRC
        case 41:   // DWRTPT
        case 96:   // PRCARE
        case 68:   // ISTZNE
        case 83:   // MIPARE
        case 74:   // LNDMRK
        case 84:   // MORFAC
        case 95:   // PONTON
        case 65:   // HULKES
        case 26:   // CAUSWY
        case 13:   // BUAARE
        case 12:   // BUISGL
        case 61:   // GATCON
        case 103:  // RTPBCN
        case 88:   // OFSPLF
            return DisplayCategory::Standard;
        default:
            return DisplayCategory::Other;
    }
}

bool DisplaySettingStore::Open(const std::string& name) {
    std::lock_guard lock(mutex_);
    return settings_.try_emplace(name).second;
}

bool DisplaySettingStore::Exists(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return settings_.count(name) != 0;
}

bool DisplaySettingStore::Delete(const std::string& name) {
    std::lock_guard lock(mutex_);
    return settings_.erase(name) != 0;
}

std::optional<DisplaySetting> DisplaySettingStore::Get(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = settings_.find(name);
    if (it == settings_.end()) return std::nullopt;
    return it->second;
}

bool DisplaySettingStore::Put(const std::string& name, const DisplaySetting& setting) {
    std::lock_guard lock(mutex_);
    auto it = settings_.find(name);
    if (it == settings_.end() || it->second.isProtected) return false;
    it->second.members = setting.members;
    it->second.mode = setting.mode;
    it->second.text = setting.text;
    return true;
}

std::vector<std::string> DisplaySettingStore::Names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& [name, _] : settings_) names.push_back(name);
    return names;
}

bool DisplaySettingStore::IsDisplayed(const std::string& name, const ChartObject& object) const {
    std::lock_guard lock(mutex_);
    auto it = settings_.find(name);
    if (it == settings_.end()) return true;
    auto m = it->second.members.find(object.classCode);
    if (m == it->second.members.end()) return false;
    int mask = GeometryMaskOf(object);
    if (mask == kMask3DPoints && !(m->second & kMask3DPoints)) mask = kMaskPoint;
    return (m->second & mask) != 0;
}

// File format, one record a line, fields separated by tabs:
//   S <name> <mode> <protected 0/1> <text>
//   M <class> <member value>        (members of the setting above)
// Names and texts are kept free of tabs and line breaks when saved.
namespace {
std::string Clean(std::string s) {
    std::replace_if(
        s.begin(), s.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return s;
}

// A number of the file: leading blanks skipped, an optional sign, decimal digits, and
// whatever follows them ignored. None without digits or when the value does not fit.
std::optional<int> LeadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '+') {
        ++i;
        if (i < text.size() && text[i] == '-') return std::nullopt;  // one sign only
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (ec != std::errc()) return std::nullopt;
    return value;
}
}  // namespace

bool DisplaySettingStore::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::map<std::string, DisplaySetting> loaded;
    DisplaySetting* current = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string part;
        while (std::getline(ss, part, '\t')) f.push_back(part);
        // A damaged number skips the rest of its line; the rest of the store still loads.
        if (f.size() >= 4 && f[0] == "S") {
            current = &loaded[f[1]];
            const std::optional<int> mode = LeadingInteger(f[2]);
            if (!mode) continue;
            current->mode = *mode;
            current->isProtected = f[3] == "1";
            current->text = f.size() >= 5 ? f[4] : std::string();
        } else if (f.size() == 3 && f[0] == "M" && current) {
            const std::optional<int> cls = LeadingInteger(f[1]), value = LeadingInteger(f[2]);
            if (cls && value) current->members[*cls] = *value;
        }
    }
    std::lock_guard lock(mutex_);
    settings_ = std::move(loaded);
    return true;
}

bool DisplaySettingStore::Save(const std::string& path) const {
    std::ostringstream out;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [name, s] : settings_) {
            out << "S\t" << Clean(name) << '\t' << s.mode << '\t' << (s.isProtected ? 1 : 0) << '\t' << Clean(s.text)
                << '\n';
            for (const auto& [cls, value] : s.members) out << "M\t" << cls << '\t' << value << '\n';
        }
    }
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const std::string text = out.str();
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace chartengine
