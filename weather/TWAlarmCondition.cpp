/*
 * Keeps alarm conditions as sets of terms and turns them into ini text, readable text and an
 * expression string, in which "&" joins the terms of a set and "|" joins the sets. Terms and sets
 * reach the catalogue and the present attributes through their owner pointer, which must be set
 * before terms can be parsed. Validation stores its outcome in the sets and terms, and the text
 * builders read it from there, so it has to run again when the present attributes change. Values
 * stay in the user's unit until the expression is built, where they are converted to base units.
 */
#include "weather/TWAlarmCondition.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace {

constexpr const char* kSection = "Alarm Conditions";
// Pa in one mmHg, m/s in one mile per hour.
constexpr double kPascalPerMmHg = 133.32231202220615;
// The reciprocal of the 2.23694 that ConvertUnit uses from m/s to mph, so a value converted there
// and back returns unchanged apart from rounding.
constexpr double kMetresPerSecondPerMph = 0.4470392589877243;

// Tokens between delimiters; runs of delimiters count as one, so no token is empty.
std::vector<std::string_view> Tokens(std::string_view text, char delimiter) {
    // The views point into the caller's text, which must outlive them.
    std::vector<std::string_view> out;
    size_t p = 0;
    while (p < text.size()) {
        while (p < text.size() && text[p] == delimiter) ++p;
        // Reached after trailing delimiters. Without it the closing ";" that TWAlarmSet::ToIniText
        // writes would add an empty token.
        if (p >= text.size()) break;
        const size_t end = text.find(delimiter, p);
        out.push_back(text.substr(p, end == std::string_view::npos ? std::string_view::npos : end - p));
        p = end == std::string_view::npos ? text.size() : end;
    }
    return out;
}

// The whole token must be a number, so "5x" and "+5" are refused. A refused token can still have
// changed v: "5x" leaves 5 in it, so callers must not use v after a false result.
bool ParseInt(std::string_view s, std::int32_t& v) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A decimal number with a point, read the same whatever the locale.
bool ParseDouble(std::string_view s, double& v) {
    // from_chars takes no plus sign, so one is removed first. The fixed format knows no exponent:
    // "1e3" stops at the "e" and is refused, and the isfinite test below turns away "inf" and
    // "nan".
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// "%f": six decimals with a point, never the locale's mark.
std::string Fixed6(double v) {
    // Large enough for the largest double: a sign, 309 digits, the point and six decimals.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) return "0.000000";
    return std::string(buf, r.ptr);
}

// "0.###": at most three decimals, trailing zeros dropped.
std::string Short3(double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    if (r.ec != std::errc()) return "0";
    std::string s(buf, r.ptr);
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The loop above stops at the point, so zeros in front of it survive: 100 is written
    // "100.000", cut to "100." and then to "100".
    if (!s.empty() && s.back() == '.') s.pop_back();
    // A small negative value rounds to this: -0.0004 becomes "-0.000", then "-0".
    if (s == "-0") s = "0";
    return s;
}

const char* OperatorText(std::int32_t op) {
    switch (op) {
        case 1:
            return "above";
        case 2:
            return "below";
        case 3:
            return "above/equal to";
        case 4:
            return "below/equal to";
        case 5:
            return "equal to";
        case 6:
            return "not equal to";
        default:
            return "";
    }
}

// Uses the same codes as OperatorText; the number itself is what goes into the ini file, so the
// codes must keep their meaning. Other codes give an empty string.
const char* OperatorSymbol(std::int32_t op) {
    switch (op) {
        case 1:
            return ">";
        case 2:
            return "<";
        case 3:
            return ">=";
        case 4:
            return "<=";
        case 5:
            return "=";
        case 6:
            return "!=";
        default:
            return "";
    }
}

struct BeaufortClass {
    double lower, upper;
};
// Limits in m/s, lower included and upper excluded. Each upper limit is the next class's lower
// one, so no speed falls between two classes. Class 12 has no top, so both its limits are 32.65.
constexpr BeaufortClass kBeaufort[13] = {{0, 0.25},      {0.25, 1.55},   {1.55, 3.35},   {3.35, 5.45},   {5.45, 7.95},
                                         {7.95, 10.75},  {10.75, 13.85}, {13.85, 17.15}, {17.15, 20.75}, {20.75, 24.45},
                                         {24.45, 28.45}, {28.45, 32.65}, {32.65, 32.65}};

}  // namespace

double BeaufortToSpeed(std::int32_t n, bool upper) {
    // A number outside the table gives the start of class 12 for either edge.
    if (n < 0 || n > 12) return 32.65;
    return upper ? kBeaufort[n].upper : kBeaufort[n].lower;
}

double SpeedToBeaufort(double speed) {
    // Written as a negated test so that NaN ends here too, along with negative speeds.
    if (!(speed >= 0.0)) return 0.0;
    // Stops before class 12, whose equal limits could never match. 10 m/s lies in 7.95 to 10.75
    // and gives 5; 32.65 and above falls through to 12.
    for (int n = 0; n < 12; ++n) {
        if (speed >= kBeaufort[n].lower && speed < kBeaufort[n].upper) return n;
    }
    return 12;
}

// Reads the present flag as CheckPresent last left it. A term for 12.5 knots of wind reads "Wind
// Speed above 12.5 kn", with "(MISSING)" after the name when the attribute is not there.
std::string TWAlarmTerm::Describe() const {
    if (!owner) return {};
    const std::string unitText = TWAlarmCondition::UnitName(unit, true);
    if (present) return name + " " + OperatorText(op) + " " + Short3(value) + " " + unitText;
    return name + " (MISSING) " + OperatorText(op) + " " + Short3(value) + " " + unitText;
}

std::string TWAlarmTerm::BuildExpression() const {
    if (!owner) return {};
    double base = value;
    // Target 0 is no unit bit, so ConvertUnit falls to the last choice of its branches: hPa become
    // Pa, Celsius becomes Kelvin, knots become m/s. Wind above 10 knots gives "4,15,>,5.144444".
    // The operator goes along because Beaufort limits depend on it.
    TWAlarmCondition::ConvertUnit(unit, value, 0, &base, op);
    return std::to_string(kind) + "," + std::to_string(quantity) + "," + OperatorSymbol(op) + "," + Fixed6(base);
}

// The value is stored in the user's own unit with the unit bit behind it, not in base units:
// "4,15,1,12.500000,32" is wind above 12.5 knots. ParseIniText relies on this field order.
std::string TWAlarmTerm::ToIniText() const {
    return std::to_string(kind) + "," + std::to_string(quantity) + "," + std::to_string(op) + "," + Fixed6(value) +
           "," + std::to_string(unit);
}

// Fields are stored one by one as they are read, so a refusal halfway leaves the term partly
// changed and the caller has to drop it. -1 is refused in each integer field.
bool TWAlarmTerm::ParseIniText(const std::string& text) {
    if (!owner) return false;
    if (text.size() > kMaxIniText) return false;
    const auto fields = Tokens(text, ',');
    // Tokens drops empty fields, so "4,,1,12.5,32" counts as four and is refused here. Fields
    // after the fifth are ignored.
    if (fields.size() < 5) {
        // Fill what is there, as a reader going field by field would, then refuse.
        std::int32_t v = 0;
        if (!fields.empty() && ParseInt(fields[0], v)) kind = v;
        return false;
    }
    std::int32_t k = 0, q = 0, o = 0, u = 0;
    double val = 0;
    if (!ParseInt(fields[0], k) || k == -1) return false;
    kind = k;
    if (!ParseInt(fields[1], q) || q == -1) return false;
    quantity = q;
    if (!ParseInt(fields[2], o) || o == -1) return false;
    op = o;
    if (!ParseDouble(fields[3], val)) return false;
    value = val;
    if (!ParseInt(fields[4], u) || u == -1) return false;
    unit = u;
    // The name is not in the ini text; it comes from the catalogue. A kind and quantity pair that
    // is not listed there makes the whole term unreadable.
    for (const auto& a : owner->catalogue) {
        if (a.kind == kind && a.quantity == quantity) {
            name = a.name;
            return true;
        }
    }
    return false;
}

bool TWAlarmTerm::CheckPresent() {
    if (!owner) return false;
    present = false;
    for (const auto& a : owner->presentAttributes) {
        if (a.kind == kind && a.quantity == quantity) {
            present = true;
            break;
        }
    }
    return present;
}

std::string TWAlarmSet::Describe() const {
    if (!owner || terms.empty()) return {};
    std::string s;
    for (const auto& t : terms) s += t.Describe() + "  AND  ";
    // Removes the separator after the last term: two blanks, AND, two blanks, 7 characters. The
    // test for empty terms above guarantees that it is there.
    s.resize(s.size() - 7);
    return s;
}

std::string TWAlarmSet::BuildExpression() const {
    if (!owner || terms.empty()) return {};
    std::string s;
    for (const auto& t : terms) s += t.BuildExpression() + "&";
    s.pop_back();
    return s;
}

std::string TWAlarmSet::ToIniText() const {
    if (!owner) return {};
    // A set without terms keeps its flag, so it reads back and the numbering stays whole.
    std::string s = enabled ? "1;" : "0;";
    // Each term ends with ";", the last one too, as in "1;4,15,1,12.500000,32;". Tokens skips the
    // closing one when the text is read back.
    for (const auto& t : terms) s += t.ToIniText() + ";";
    return s;
}

// The old terms go first, so after a refusal the set holds only the terms read before the bad one.
bool TWAlarmSet::ParseIniText(const std::string& text) {
    terms.clear();
    if (text.size() > kMaxIniText) return false;
    const auto fields = Tokens(text, ';');
    std::int32_t flag = 0;
    if (fields.empty() || !ParseInt(fields[0], flag) || flag == -1) return false;
    // 1 switches the set on; any other number that got past the test above reads as off.
    enabled = flag == 1;
    for (size_t k = 1; k < fields.size(); ++k) {
        TWAlarmTerm t;
        t.owner = owner;
        if (!t.ParseIniText(std::string(fields[k]))) return false;
        terms.push_back(std::move(t));
    }
    return true;
}

// A set is valid when each of its terms has its attribute present; one without terms counts as
// valid. The loop does not stop at the first miss, because CheckPresent also refreshes the flag
// that Describe shows for each term.
bool TWAlarmSet::Validate() {
    if (!owner) return false;
    if (terms.empty()) {
        valid = true;
        return valid;
    }
    valid = true;
    for (auto& t : terms) {
        if (!t.CheckPresent()) valid = false;
    }
    // With no present attributes at all nothing is switched off, so sets keep their state until
    // some are known. A set switched off here is not switched on again when its attribute returns;
    // only valid recovers.
    if (!owner->presentAttributes.empty() && !valid && enabled) {
        enabled = false;
        owner->setsSwitchedOff = true;
    }
    return valid;
}

TWAlarmCondition::TWAlarmCondition(std::filesystem::path iniPath) : iniPath_(std::move(iniPath)) {
    // The kind and quantity pairs a stored term may use, with the names shown for them. Taking one
    // out makes ini sets that use it unreadable, and Load stops at the first such set.
    catalogue = {
        {1, 5, "Pressure"},
        {3, 11, "Temperature"},
        {4, 15, "Wind Speed"},
        {4, 14, "Wind Direction"},
        {5, 15, "Current Speed"},
        {5, 14, "Current Direction"},
        {6, 18, "Precipitation"},
        {7, 21, "Ice Consentration"},
        {8, 25, "Swell Waves Height"},
        {8, 24, "Swell Waves Direction"},
        {8, 28, "Swell Waves Period"},
        {10, 25, "Total Waves Height"},
        {10, 24, "Total Waves Direction"},
        {10, 28, "Total Waves Period"},
        {11, 11, "Dew Point"},
        {12, 32, "Cloud Cover"},
        {13, 11, "Sea Surface Temp."},
        {14, 35, "Sea Level Deviation"},
    };
    if (iniPath_.empty()) iniPath_ = platform::ProgramFolder() / "Weather.ini";
}

HRESULT TWAlarmCondition::Load() {
    platform::IniFile ini;
    try {
        ini = platform::IniFile(iniPath_);
    } catch (...) {
        return E_UNEXPECTED;
    }
    const std::string numText = ini.ReadString(kSection, "NumSets", "-1");
    std::int32_t num = -1;
    // A failed parse may have changed num, so it is set back.
    if (!ParseInt(numText, num)) num = -1;
    // Without a positive count the sets already in memory stay as they are; they are cleared only
    // below.
    if (num <= 0) return S_OK;
    sets.clear();
    for (std::int32_t i = 0; i < num; ++i) {
        const std::string text = ini.ReadString(kSection, "Set" + std::to_string(i), "");
        // Reading ends at the first missing or unreadable set. The ones before it are kept and the
        // result is still S_OK.
        if (text.empty()) break;
        TWAlarmSet set;
        // The set and its terms keep this pointer, so the condition must stay at the same address
        // while they are in use.
        set.owner = this;
        if (!set.ParseIniText(text)) break;
        set.Validate();
        sets.push_back(std::move(set));
    }
    return S_OK;
}

HRESULT TWAlarmCondition::Save() {
    try {
        platform::IniFile ini(iniPath_);
        // The section is written whole: no key of an earlier, longer list survives.
        ini.EraseSection(kSection);
        // The count and the keys Set0, Set1 and so on must match what Load reads. The enabled flag
        // is saved, also when Validate cleared it; valid is not, since Load works it out again.
        ini.WriteInteger(kSection, "NumSets", static_cast<std::int64_t>(sets.size()));
        for (size_t i = 0; i < sets.size(); ++i)
            ini.WriteString(kSection, "Set" + std::to_string(i), sets[i].ToIniText());
        if (!ini.Save()) {
            platform::Trace("<TWAlarmCondition::Save> Cannot write Weather.ini");
            return E_UNEXPECTED;
        }
    } catch (...) {
        return E_UNEXPECTED;
    }
    return S_OK;
}

// Two sets may give "4,15,>,5.144444&1,5,<,98000.000000|3,11,<,273.150000": wind above 10 knots
// with pressure below 980 hPa, or temperature below 0 Celsius.
std::string TWAlarmCondition::BuildExpression() const {
    std::string s;
    for (const auto& set : sets) {
        if (set.enabled && set.valid) s += set.BuildExpression() + "|";
    }
    if (!s.empty()) s.pop_back();
    return s;
}

// Goes through all sets even after a failure, since Validate also updates their flags. True when
// there are no sets.
bool TWAlarmCondition::ValidateSets() {
    bool all = true;
    for (auto& set : sets) {
        if (!set.Validate()) all = false;
    }
    return all;
}

// Reading the flag clears it: false is returned once after sets were switched off, then true until
// it happens again.
bool TWAlarmCondition::TakeSetsUnchangedFlag() {
    const bool unchanged = !setsSwitchedOff;
    setsSwitchedOff = false;
    return unchanged;
}

// Appends to both vectors without clearing them, a name and its unit bit at the same position. A
// kind without units adds nothing and still returns S_OK.
HRESULT TWAlarmCondition::GetAllowedUnits(const TWAttribute* attribute, std::vector<std::string>* names,
                                          std::vector<std::int32_t>* bits) const {
    if (!attribute || !names || !bits) return E_INVALIDARG;
    std::vector<std::int32_t> units;
    const std::int32_t k = attribute->kind, q = attribute->quantity;
    switch (k) {
        case 1:
            units = {1, 2};
            break;
        case 3:
        case 11:
        case 13:
            units = {4, 8, 16};
            break;
        case 4:
            // Speed units differ by kind: Beaufort is offered for wind only, cm/s for current
            // only.
            if (q == 15)
                units = {128, 32, 64, 256};
            else if (q == 14)
                units = {0x20000};
            break;
        case 5:
            if (q == 15)
                units = {32, 128, 64, 512};
            else if (q == 14)
                units = {0x20000};
            break;
        case 6:
            units = {4096, 8192};
            break;
        case 7:
        case 12:
            units = {0x4000};
            break;
        case 8:
        case 9:
        case 10:
            if (q == 25)
                units = {1024, 2048};
            else if (q == 24)
                units = {0x20000};
            else if (q == 28)
                units = {0x8000};
            break;
        case 14:
            units = {1024, 2048};
            break;
        default:
            break;
    }
    for (std::int32_t u : units) {
        names->push_back(UnitName(u, false));
        bits->push_back(u);
    }
    return S_OK;
}

std::string TWAlarmCondition::UnitName(std::int32_t bit, bool shortForm) {
    switch (bit) {
        case 1:
            return shortForm ? "hPa" : "HectoPascal";
        case 2:
            return "mmHg";
        case 4:
            // The literal is split because C is a hex digit: written together, "\xB0C" would be
            // read as a single escape. The same holds for F below.
            return shortForm ? "\xC2\xB0"
                               "C"
                             : "Celsius";
        case 8:
            return shortForm ? "\xC2\xB0"
                               "F"
                             : "Fahrenheit";
        case 16:
            return shortForm ? "\xC2\xB0"
                               "K"
                             : "Kelvin";
        case 32:
            return shortForm ? "kn" : "Knots";
        case 64:
            return shortForm ? "mph" : "Miles/Hour";
        case 128:
            return shortForm ? "m/s" : "Meters/Second";
        case 256:
            return shortForm ? "bft" : "Beaufort";
        case 512:
            return shortForm ? "cm/s" : "CM/Second";
        case 1024:
            return shortForm ? "m" : "Meters";
        case 2048:
            return shortForm ? "ft" : "Feet";
        case 4096:
            return shortForm ? "mm" : "Millimeters";
        case 8192:
            return shortForm ? "in" : "Inches";
        case 0x4000:
            return shortForm ? "%" : "percent";
        case 0x8000:
            return shortForm ? "s" : "seconds";
        case 0x10000:
            return shortForm ? "Pa" : "Pascal";
        case 0x20000:
            return shortForm ? "\xC2\xB0" : "degrees";
        default:
            return {};
    }
}

// A target that a branch does not name gives its last choice, which is how BuildExpression gets
// base units with 0. An unknown source unit returns the value unchanged with S_OK. Only the
// Beaufort source looks at op.
HRESULT TWAlarmCondition::ConvertUnit(std::int32_t from, double value, std::int32_t to, double* result,
                                      std::int32_t op) {
    if (!result) return E_INVALIDARG;
    if (from == to) {
        *result = value;
        return S_OK;
    }
    // One knot constant both ways (1852 m per hour).
    constexpr double K = kMetresPerSecondPerKnot;
    constexpr double M = kMetresPerSecondPerMph;
    constexpr double P = kPascalPerMmHg;
    double r = value;
    switch (from) {
        case 1:
            r = to == 2 ? value * 100 * 0.00750062 : value * 100;
            break;
        case 2:
            // P is the reciprocal of the 0.00750062 used the other way. 760 mmHg give about 101325
            // Pa, or 1013.25 hPa.
            r = to == 1 ? value * P * 0.01 : value * P;
            break;
        case 0x10000:
            r = to == 2 ? value * 0.00750062 : value * 0.01;
            break;
        case 4:
            r = to == 8 ? value * 1.8 + 32 : value + 273.15;
            break;
        case 8:
            // 50 Fahrenheit gives 10 Celsius, or 283.15 Kelvin by way of 509.67.
            r = to == 4 ? (value - 32) * 5.0 / 9.0 : (value + 459.67) * 5.0 / 9.0;
            break;
        case 16:
            r = to == 8 ? value * 1.8 - 459.67 : to == 4 ? value - 273.15 : value;
            break;
        case 32:
            // Goes through m/s: 10 knots are about 5.144 m/s, which is Beaufort 3.
            r = to == 64    ? value * K * 2.23694
                : to == 512 ? value * K * 100
                : to == 256 ? SpeedToBeaufort(value * K)
                            : value * K;
            break;
        case 64:
            r = to == 32    ? value * M / K
                : to == 512 ? value * M * 100
                : to == 256 ? SpeedToBeaufort(value * M)
                            : value * M;
            break;
        case 128:
            r = to == 64    ? value * 2.23694
                : to == 32  ? value / K
                : to == 512 ? value * 100
                : to == 256 ? SpeedToBeaufort(value)
                            : value;
            break;
        case 512:
            r = to == 64    ? value * 0.01 * 2.23694
                : to == 32  ? value * 0.01 / K
                : to == 256 ? SpeedToBeaufort(value * 0.01)
                            : value * 0.01;
            break;
        case 256: {
            const double whole = std::floor(value);
            // Converting a double beyond the int32 range is undefined, so huge values are first
            // replaced by 13 or -1, which BeaufortToSpeed treats as outside its table.
            const std::int32_t n = whole > 1e6 ? 13 : whole < -1e6 ? -1 : static_cast<std::int32_t>(whole);
            // A class covers a range of speeds, so the operator picks the edge: "below 5" compares
            // with 7.95 m/s, the start of class 5, and "above 5" with 10.75, its end.
            const double s = BeaufortToSpeed(n, op != 2);
            r = to == 64 ? s * 2.23694 : to == 512 ? s * 100 : to == 32 ? s / K : s;
            break;
        }
        case 1024:
            r = to == 2048 ? value * 3.280839895013123 : value;
            break;
        case 2048:
            r = value * 0.3048;
            break;
        case 4096:
            r = to == 8192 ? value * 0.03937007874015748 : value;
            break;
        case 8192:
            r = value * 25.4;
            break;
        default:
            r = value;
            break;
    }
    *result = r;
    return S_OK;
}
