// Weather values at a position and along a route.
#include <cmath>
#include <cstdio>

#include <QDateTime>

#include "frame/core/DateTexts.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/TextPlaces.h"
#include "platform/weatherengine/RouteAnalyzer.h"
#include "weather/WeatherManager2.h"

using namespace weatherengine;

namespace {

// A line of a cyclone's details in the language in use: entry `key` of the language
// file's weather section with `value` (a name, a date, a speed with its unit) in its place.
std::string CycloneLine(const char* key, std::string_view english, const std::string& value) {
    return TextWithValues(LanguageFileText("WeatherDlg", key, english), {value});
}

// Quantities asked for each kind, in order.
std::vector<std::int32_t> KindQuantities(std::int32_t kind, bool withCyclone) {
    // Quantities of one kind are returned together, and GetValuesAt relies on that to gather them
    // into one row. A kind without an entry yields an empty list and so is not queried.
    switch (kind) {
        case 1:
            return {5};
        case 3:
        case 11:
        case 13:
            return {11};
        case 4:
        case 5:
            return {14, 15};
        case 6:
            return {18};
        case 7:
            return {21};
        case 8:
        case 10:
            return {24, 25, 28};
        case 12:
            return {32};
        case 14:
            return {35};
        case 17:
            // Quantity 3 has to stay first: GetValuesAt decides whether a cyclone is present by
            // the first answer of kind 17 alone. Route series pass false and get no cyclone
            // quantities.
            if (withCyclone) return {3, 42, 4, 1, 44, 14, 15, 40, 41};
            return {};
        default:
            return {};
    }
}

// The format must hold exactly one conversion for a double. A result longer than 127 characters is
// cut, and the buffer stays terminated.
std::string Format(const char* fmt, double v) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// A knot is 1852 metres an hour, so the factor is about 1.944 and 10 m/s become 19.4 kn.
constexpr double kMsToKnots = 3600.0 / 1852.0;

// A wind speed in Beaufort as the read-out words it: the number, two wide, and the force's
// name (section "WeatherDlg": "wb" orders them, "w0" to "w12" name the forces).
std::string BeaufortText(int n) {
    // The force indexes this table, so n must lie between 0 and 12. In English, 5 gives \" 5 Bft
    // (Fresh Breeze)\", with a leading blank from the two-wide number.
    static constexpr const char* kForces[13] = {
        "Calm",      "Light Air", "Light Breeze", "Gentle Breeze", "Moderate Breeze", "Fresh Breeze", "Strong Breeze",
        "Near Gale", "Gale",      "Strong Gale",  "Storm",         "Violent Storm",   "Hurricane"};
    char number[16];
    std::snprintf(number, sizeof number, "%2d", n);
    return TextWithValues(LanguageFileText("WeatherDlg", "wb", "%1 Bft (%2)"),
                          {number, LanguageFileText("WeatherDlg", "w" + std::to_string(n), kForces[n])});
}

// A parameter kind's name and short name in the language in use (section "WeatherDlg",
// "p<kind>" and "s<kind>"). The short name keeps the English one's trailing blanks, which
// set the values roughly in line.
void ParameterWords(std::int32_t kind, std::string* name, std::string* shortName) {
    // Indexed by kind, so the caller must keep kind within 0 to 14, as FormatValue does before it
    // calls. Kinds 0 and 2 have empty entries that only hold the place.
    static constexpr const char* kShortNames[15] = {"",        "Press   ", "",         "Temp   ",   "Wind    ",
                                                    "Crnt   ", "Precip  ", "Ice     ", "Swell    ", "Wnd Wv  ",
                                                    "Waves ",  "Dew Pt ",  "Clouds  ", "Sea Tmp ",  "Waterlvl"};
    const std::string key = std::to_string(kind);
    const std::string_view english = kShortNames[kind];
    // Length of the name without its trailing blanks: 4 for \"Temp   \", whose three blanks are
    // put back after the translated word. For an empty entry npos + 1 wraps to 0, so both
    // substrings are empty.
    const std::size_t word = english.find_last_not_of(' ') + 1;
    *name = LanguageFileText("WeatherDlg", "p" + key, ParameterEnglishName(kind));
    *shortName = LanguageFileText("WeatherDlg", "s" + key, english.substr(0, word)) + std::string(english.substr(word));
}

double Degrees(std::int32_t units) { return geodesy::UnitsToDegrees(units); }

}  // namespace

std::vector<TWAttribute> WeatherManager2::QueryAttributes(bool withCyclone) const {
    std::vector<TWAttribute> out;
    for (std::int32_t i = 0; i < parameterCount_; ++i) {
        std::int32_t kind = 0;
        // Stops at the first kind that cannot be read and returns what was gathered so far.
        // GetValuesAt checks the kinds beforehand, so that it can report such a failure.
        if (GetParameterKind(i, &kind) != S_OK) break;
        for (std::int32_t q : KindQuantities(kind, withCyclone)) out.push_back({kind, q, ""});
    }
    return out;
}

HRESULT WeatherManager2::ConvertFromBaseUnit(std::int32_t kind, double* value) const {
    if (!HasData()) return E_ABORT;
    if (kind == 0 || !value) return E_INVALIDARG;
    WeatherUnit user = 0;
    GetUnit(kind, &user);
    WeatherUnit base = 0;
    // The base units are those the database values come in, and they match the fallback branches
    // of FormatValue: Pa, K, m/s, mm and m. Kinds not listed keep their value and still return
    // S_OK.
    switch (kind) {
        case 1:
            base = 0x10000;
            break;
        case 3:
        case 11:
        case 13:
            base = 16;
            break;
        case 4:
        case 5:
            base = 128;
            break;
        case 6:
            base = 4096;
            break;
        case 8:
        case 10:
        case 14:
            base = 1024;
            break;
        default:
            return S_OK;
    }
    if (base == user) return S_OK;
    double r = *value;
    // Converted into a separate variable, so that the caller's value stays unchanged when the
    // conversion fails.
    const HRESULT hr = TWAlarmCondition::ConvertUnit(base, *value, user, &r, 0);
    if (FAILED(hr)) return hr;
    *value = r;
    return S_OK;
}

// Adds one quantity to a row that is built up over several calls. The caller sets kind and unit in
// out beforehand and passes the same out for each quantity of that kind, since direction, period
// and text are kept between calls.
HRESULT WeatherManager2::FormatValue(std::int32_t quantity, const WeatherValue& value, TWValue* out) const {
    if (!HasData()) return E_ABORT;
    if (quantity == 0 || !out) return E_INVALIDARG;
    const std::int32_t kind = out->kind;
    const std::int32_t u = out->unit;
    // Other kinds, cyclones among them, are left untouched and are no error.
    if (kind <= 0 || kind > 14 || kind == 2) return S_OK;
    ParameterWords(kind, &out->name, &out->shortName);
    // A value that is not a double still gets its names, but no text or number.
    const double* pv = std::get_if<double>(&value);
    if (!pv) return S_OK;
    const double v = *pv;
    auto temperature = [&] {
        // The literals are split after the degree sign because a hex escape takes in as many hex
        // digits as follow: C and F would become part of \\xB0. Input is in kelvin, so 293.15
        // reads 20.0 °C or 68.0 °F.
        out->valueText = u == 4 ? Format(
                                      "%3.1f \xC2\xB0"
                                      "C",
                                      v - 273.15)
                         : u == 8 ? Format(
                                        "%3.1f \xC2\xB0"
                                        "F",
                                        v * 1.8 - 459.67)
                                  : Format(
                                        "%3.1f \xC2\xB0"
                                        "K",
                                        v);
        // The number is in degrees Celsius whatever unit the text uses.
        out->value = v - 273.15;
        out->detailText = out->valueText;
    };
    switch (kind) {
        case 1:
            // Input is in pascals: 100000 reads 1000.0 hPa or 750.1 mmHg. The number stored next
            // is in hPa for each of the units.
            out->valueText = u == 1   ? Format("%3.1f hPa", v * 0.01)
                             : u == 2 ? Format("%3.1f mmHg", v * 0.00750062)
                                      : Format("%3.1f Pa", v);
            out->value = v * 0.01;
            out->detailText = out->valueText;
            break;
        case 3:
        case 11:
        case 13:
            temperature();
            break;
        case 4:
        case 5:
            // Quantity 14 is the direction and leaves the value text alone; the other one queried
            // for these kinds, 15, is the speed in m/s.
            if (quantity == 14) {
                out->direction = v;
            } else if (kind == 4) {
                if (u == 64)
                    out->valueText = Format("%3.1f mph", v * 2.23694);
                else if (u == 256) {
                    // A negative speed has no Beaufort force and leaves the value text as it was.
                    if (v >= 0) out->valueText = BeaufortText(static_cast<int>(SpeedToBeaufort(v)));
                } else if (u == 32)
                    out->valueText = Format("%3.1f kn", v * kMsToKnots);
                else
                    out->valueText = Format("%3.1f m/s", v);
                // For kind 4 the number stays in m/s whatever unit the text shows, whereas kind 5
                // below stores knots.
                out->value = v;
            } else {
                if (u == 512)
                    out->valueText = Format("%3.1f cm/s", v * 100);
                else if (u == 32)
                    out->valueText = Format("%3.1f kn", v * kMsToKnots);
                else
                    out->valueText = Format("%3.1f m/s", v);
                out->value = v * kMsToKnots;
            }
            {
                char buf[192];
                // Rebuilt on each call from what out holds by then, so the text is complete once
                // both quantities have come, in either order. A speed of 10 m/s and a direction of
                // 270 give \"19.4 kn 270°\" in knots.
                std::snprintf(buf, sizeof buf, "%s %3.0f\xC2\xB0", out->valueText.c_str(), out->direction);
                out->detailText = buf;
            }
            break;
        case 6:
            out->valueText = u == 8192 ? Format("%3.1f in", v / 25.4) : Format("%3.1f mm", v);
            out->value = v;
            out->detailText = out->valueText;
            break;
        case 7:
        case 12:
            out->valueText = Format("%3.1f %%", v);
            out->value = v;
            out->detailText = out->valueText;
            break;
        case 8:
        case 9:
        case 10: {
            // Quantity 24 is the direction and 28 the period in seconds; the remaining one is the
            // height in metres, so 3 reads 9.8 ft.
            if (quantity == 24)
                out->direction = v;
            else if (quantity == 28)
                out->period = v;
            else {
                out->valueText = u == 2048 ? Format("%3.1f ft", v / 0.3048) : Format("%3.1f m", v);
                out->value = v;
            }
            char buf[192];
            // As with wind, each call writes the text anew and the last one leaves it whole, for
            // example \"3.0 m 270° 8.0s\".
            std::snprintf(buf, sizeof buf, "%s %3.0f\xC2\xB0 %3.1fs", out->valueText.c_str(), out->direction,
                          out->period);
            out->detailText = buf;
            break;
        }
        case 14:
            out->valueText = u == 2048 ? Format("%3.1f ft", v / 0.3048) : Format("%3.1f m", v);
            out->value = v;
            out->detailText = out->valueText;
            break;
        default:
            break;
    }
    return S_OK;
}

// Asks for all quantities in one query, then folds the answers into one row per run of equal
// kinds. A cyclone at the position replaces the other rows with a single one.
HRESULT WeatherManager2::GetValuesAt(const geodesy::UnitPoint* position, std::vector<TWValue>* list) {
    if (!HasData()) return E_ABORT;
    if (!position || !list) return E_INVALIDARG;
    list->clear();
    try {
        if (parameterCount_ == 0) return E_ABORT;
        // Here an unreadable kind fails the call, whereas QueryAttributes would silently return a
        // shorter list.
        for (std::int32_t i = 0; i < parameterCount_; ++i) {
            std::int32_t kind = 0;
            const HRESULT hr = GetParameterKind(i, &kind);
            if (FAILED(hr)) return hr;
        }
        const auto attributes = QueryAttributes(true);
        if (attributes.empty()) return E_ABORT;
        std::vector<WeatherValueQuery> queries;
        for (const auto& a : attributes) {
            WeatherValueQuery q;
            q.kind = a.kind;
            q.quantity = a.quantity;
            q.time = currentTime_;
            q.longitude = Degrees(position->lon);
            q.latitude = Degrees(position->lat);
            q.parameter = kCycloneHitRadius;
            queries.push_back(q);
        }
        HRESULT hr = database_->QueryValues(queries);
        if (FAILED(hr)) return hr;

        // 9999 marks a field that was not answered, and its line is then left out of the text or
        // worded without it. The tests below compare with exactly this number.
        struct Cyclone {
            std::int16_t observation = 9999, category = 9999;
            std::string name, wmo;
            double date = 9999.0, course = 9999.0, speed = 9999.0, wind = 9999.0, gust = 9999.0;
        } cyclone;
        bool cyclonePresent = false;
        TWValue pending;
        bool received = false;
        // A row is kept only if at least one of its quantities had a value. Kind 17 is held back
        // because its row is put together after the loop.
        auto flush = [&] {
            if (received && pending.kind != 0 && pending.kind != 17) list->push_back(pending);
        };
        for (const auto& q : queries) {
            // A change of kind closes the row in hand, so the queries must stay grouped by kind.
            // The flush after the loop is needed for the last group, which no change of kind
            // closes.
            if (q.kind != pending.kind) {
                flush();
                pending = TWValue{};
                received = false;
                pending.kind = q.kind;
                if (q.kind == 17) {
                    // Looks only at the first quantity of the group, since this block runs once
                    // per change of kind.
                    if (HasValue(q.value)) cyclonePresent = true;
                } else if (const auto* r = catalogue_.Find(q.kind)) {
                    pending.shown = r->visible != 0;
                    pending.unit = r->unit;
                }
            }
            if (!HasValue(q.value)) continue;
            received = true;
            if (q.kind == 17) {
                // Each field takes one type of value. An answer of another type is passed over and
                // the field keeps its marker.
                switch (q.quantity) {
                    case 1:
                        if (const auto* d = std::get_if<OleDate>(&q.value)) cyclone.date = d->days;
                        break;
                    case 3:
                        if (const auto* s = std::get_if<std::int16_t>(&q.value)) cyclone.observation = *s;
                        break;
                    case 4:
                        if (const auto* s = std::get_if<std::string>(&q.value)) cyclone.name = *s;
                        break;
                    case 14:
                        if (const auto* d = std::get_if<double>(&q.value)) cyclone.course = *d;
                        break;
                    case 15:
                        if (const auto* d = std::get_if<double>(&q.value)) cyclone.speed = *d;
                        break;
                    case 40:
                        if (const auto* d = std::get_if<double>(&q.value)) cyclone.wind = *d;
                        break;
                    case 41:
                        if (const auto* d = std::get_if<double>(&q.value)) cyclone.gust = *d;
                        break;
                    case 42:
                        if (const auto* s = std::get_if<std::int16_t>(&q.value)) cyclone.category = *s;
                        break;
                    case 44:
                        if (const auto* s = std::get_if<std::string>(&q.value)) cyclone.wmo = *s;
                        break;
                    default:
                        break;
                }
                continue;
            }
            hr = FormatValue(q.quantity, q.value, &pending);
            // The rows finished before a failure remain in the list, so the caller has to go by
            // the result and not by the list being empty.
            if (FAILED(hr)) return hr;
        }
        flush();
        if (cyclonePresent) {
            // The rows already gathered are dropped: at a cyclone, the list holds its row and
            // nothing else.
            list->clear();
            TWValue c;
            c.kind = 17;
            c.name = "Cyclone";
            c.shortName = "Cycl";
            if (const auto* r = catalogue_.Find(17)) {
                c.unit = r->unit;
                c.shown = r->visible != 0;
            }
            int lines = 0;
            std::string& d = c.detailText;
            // The category with the storm's name, as each language orders them.
            if (cyclone.category == 9999) {
                d += cyclone.name;
            } else {
                static constexpr std::pair<const char*, const char*> kCategories[] = {{"c1", "Tropical Depression %1"},
                                                                                      {"c2", "Tropical Storm %1"},
                                                                                      {"c3", "Hurricane %1"},
                                                                                      {"c4", "Typhoon %1"},
                                                                                      {"c5", "Tropical Cyclone %1"}};
                // Categories 2 to 5 map to entries 1 to 4, so 3 reads \"Hurricane\". Any other
                // category that was answered falls back to the first entry.
                const int category = cyclone.category >= 2 && cyclone.category <= 5 ? cyclone.category - 1 : 0;
                d += CycloneLine(kCategories[category].first, kCategories[category].second, cyclone.name);
            }
            d += "\n";
            ++lines;
            if (cyclone.date != 9999.0) {
                // The date's and the time's lines of an observed, forecast, interpolated or
                // unqualified position.
                static constexpr std::pair<const char*, const char*> kWhen[][2] = {
                    {{"c12", "Date: %1"}, {"c13", "Time: %1"}},
                    {{"c6", "Observed Date: %1"}, {"c7", "Observed Time: %1"}},
                    {{"c8", "Forecasted Date: %1"}, {"c9", "Forecasted Time: %1"}},
                    {{"c10", "Interpolated Date: %1"}, {"c11", "Interpolated Time: %1"}}};
                // Observation 2 is a forecast position and 4 an interpolated one; an unanswered
                // field gets the plain wording and other numbers read as observed.
                const auto& when = kWhen[cyclone.observation == 9999 ? 0
                                         : cyclone.observation == 2  ? 2
                                         : cyclone.observation == 4  ? 3
                                                                     : 1];
                // An OLE date counts days from 30 December 1899, with the time as the fraction:
                // 2.25 is 1 January 1900, 06:00. Rounding to whole milliseconds keeps a time just
                // under the full second from showing one second less.
                const QDateTime at = QDateTime(QDate(1899, 12, 30), QTime(0, 0))
                                         .addMSecs(static_cast<qint64>(std::llround(cyclone.date * 86400000.0)));
                // In numbers, as the windows show dates: the system's locale would word them.
                d += CycloneLine(when[0].first, when[0].second,
                                 at.date().toString(QString::fromLatin1(kDateFormat)).toStdString()) +
                     "\n";
                d += CycloneLine(when[1].first, when[1].second,
                                 at.time().toString(QString::fromLatin1(kTimeFormat)).toStdString()) +
                     "\n";
                lines += 2;
            }
            if (!cyclone.wmo.empty()) {
                d += CycloneLine("c14", "WMO Header: %1", cyclone.wmo) + "\n";
                ++lines;
            }
            if (cyclone.course != 9999.0) {
                d += CycloneLine("c15", "Course: %1", Format("%3.0f\xC2\xB0", cyclone.course)) + "\n";
                ++lines;
            }
            // Cyclone speeds come in m/s. Units other than 128 and 64, Beaufort included, are
            // shown in knots. A speed without an answer adds neither a line nor to the count.
            auto speed = [&](const char* key, const char* label, double v, bool newline) {
                if (v == 9999.0) return;
                const std::string value = c.unit == 128  ? Format("%3.1f m/s", v)
                                          : c.unit == 64 ? Format("%3.1f mph", v * 2.23694)
                                                         : Format("%3.1f kn", v * kMsToKnots);
                d += CycloneLine(key, label, value);
                if (newline) d += "\n";
                ++lines;
            };
            speed("c16", "Speed: %1", cyclone.speed, true);
            speed("c17", "Max Wind Speed: %1", cyclone.wind, true);
            // The gust is the last line and so gets no line break after it.
            speed("c18", "Max Gust Speed: %1", cyclone.gust, false);
            // For a cyclone the number carries the count of text lines and not a measurement. With
            // all fields answered it is 8: name, date, time, header, course and three speeds.
            c.value = lines;
            list->push_back(std::move(c));
        }
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Fills the rows in place from one query and works out the zone code on the way. The attributes of
// a row must share one kind and neighbouring rows must differ in kind, since answers are matched
// to rows by kind and order.
HRESULT WeatherManager2::GetGraphValues(const geodesy::UnitPoint* position, std::vector<TWGraphParam>* rows) {
    if (!HasData() || parameterCount_ == 0) return E_ABORT;
    if (!position || !rows || rows->empty()) return E_INVALIDARG;
    try {
        std::vector<WeatherValueQuery> queries;
        for (const auto& row : *rows) {
            // Capped at three because a row takes no more than three values, whatever its count
            // says.
            for (std::int32_t k = 0; k < std::min<std::int32_t>(row.count, 3); ++k) {
                WeatherValueQuery q;
                q.kind = row.attributes[static_cast<size_t>(k)].kind;
                q.quantity = row.attributes[static_cast<size_t>(k)].quantity;
                q.time = currentTime_;
                q.longitude = Degrees(position->lon);
                q.latitude = Degrees(position->lat);
                q.parameter = 0;
                queries.push_back(q);
            }
        }
        if (queries.empty()) return E_ABORT;
        HRESULT hr = database_->QueryValues(queries);
        if (FAILED(hr)) return hr;
        // The zone code of the position: the expression at the cell the position is in.
        hr = interpreter_->SetExpression(alarmExpression_);
        if (FAILED(hr)) return hr;
        // Clears what earlier evaluations left behind. The loop then feeds the values one by one,
        // and code holds the outcome of the latest.
        interpreter_->ResetEvaluation();
        std::int32_t code = 0;
        TWGraphParam* zoneRow = nullptr;
        size_t r = 0, s = 0;
        for (const auto& q : queries) {
            // The answers are walked in the order they were asked, so r only moves forward. It
            // stays while the kind is the same and s counts the values within the row; a new kind
            // moves on to its row and starts s at 0.
            while (r < rows->size() && !((*rows)[r].count >= 1 && (*rows)[r].attributes[0].kind == q.kind)) {
                ++r;
                s = 0;
            }
            if (r >= rows->size()) break;
            auto& row = (*rows)[r];
            if (const auto* v = std::get_if<double>(&q.value)) {
                // A failed evaluation resets the code to 0 instead of keeping the outcome of the
                // value before.
                if (FAILED(interpreter_->Evaluate(q.kind, q.quantity, *v, &code))) code = 0;
                if (s == 0) {
                    double x = *v;
                    // Only the first value of a row is turned into the user's unit; the second and
                    // third are stored as the database gave them. If the conversion fails, x still
                    // holds the base value.
                    ConvertFromBaseUnit(row.attributes[0].kind, &x);
                    row.values[0] = x;
                } else if (s == 1 && row.count >= 2) {
                    row.values[1] = *v;
                } else if (s == 2 && row.count == 3) {
                    row.values[2] = *v;
                }
            } else {
                if (s == 0) {
                    // Kind 15 is the zone row, which has no value of its own in the database
                    // answer. It is remembered here and filled after the loop, when all values
                    // have been fed.
                    if (q.kind == 15) {
                        row.values[0] = 0;
                        zoneRow = &row;
                    } else {
                        // DBL_MAX stands for a missing value in each of the three places, so a
                        // reader of the rows must test for it before drawing or calculating.
                        row.values[0] = DBL_MAX;
                    }
                } else if (s == 1 && row.count >= 2) {
                    row.values[1] = DBL_MAX;
                } else if (s == 2 && row.count == 3) {
                    row.values[2] = DBL_MAX;
                }
            }
            ++s;
        }
        if (zoneRow) {
            // Fed values decide it as the chart's zone does where the grid answers.
            const auto snap = database_->Snapshot();
            const std::int32_t zone =
                snap->ZoneCode(*interpreter_, currentTime_, Degrees(position->lat), Degrees(position->lon));
            // The zone of the grid comes first, and the code from the fed values is used only
            // where the grid has no data.
            zoneRow->values[0] = zone != kZoneNoData ? zone : code;
        }
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT WeatherManager2::AnalyzeRouteAlarms(std::vector<TWRoutePoint>* points) {
    if (!HasData()) return E_ABORT;
    if (!points) return E_INVALIDARG;
    // Nothing to analyze counts as success, and the results in the points stay as they were.
    if (points->empty() || !interpreter_) return S_OK;
    try {
        HRESULT hr = interpreter_->SetExpression(alarmExpression_);
        if (FAILED(hr)) return hr;
        WeatherRouteAnalyzer analyzer;
        // The analyzer gets a plain pointer while the manager keeps the interpreter, so the
        // analyzer must not outlive it; here it ends with the function.
        analyzer.SetInterpreter(interpreter_.get());
        analyzer.SetDataSource(database_->Snapshot());
        std::vector<RouteAnalysisPoint> records(points->size());
        for (size_t i = 0; i < points->size(); ++i) {
            const auto& p = (*points)[i];
            records[i].time = p.time;
            records[i].latitude = Degrees(p.lat);
            records[i].longitude = Degrees(p.lon);
            records[i].speed = p.speed;
            records[i].course = p.course;
            records[i].result = 0;
        }
        hr = analyzer.Analyze(records);
        if (FAILED(hr)) return hr;
        // The copy below pairs records and points by index, so it needs as many records as there
        // were points.
        if (records.size() != points->size()) return E_UNEXPECTED;
        // Results are written back only after the whole analysis succeeded; a failure leaves the
        // caller's points unchanged.
        for (size_t i = 0; i < points->size(); ++i) (*points)[i].result = records[i].result;
        return hr;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Gives one series per attribute, in the same order, with one entry per route point, so both
// outputs can be read by the same index. After a failure they may be partly filled.
HRESULT WeatherManager2::GetRouteSeries(const std::vector<TWRoutePoint>* points, std::vector<TWAttribute>* attributes,
                                        std::vector<std::vector<s_TimeSeriesPoint>>* series, bool relative) {
    if (!HasData()) return E_ABORT;
    if (!points || !attributes || !series || points->empty()) return E_INVALIDARG;
    try {
        attributes->clear();
        series->clear();
        if (parameterCount_ == 0) return E_ABORT;
        for (std::int32_t i = 0; i < parameterCount_; ++i) {
            std::int32_t kind = 0;
            const HRESULT hr = GetParameterKind(i, &kind);
            if (FAILED(hr)) return hr;
            // With false, cyclones contribute no quantities; a data set of cyclones alone
            // therefore ends in E_ABORT below.
            for (std::int32_t q : KindQuantities(kind, false)) attributes->push_back({kind, q, ""});
        }
        if (attributes->empty()) return E_ABORT;
        series->resize(attributes->size());
        for (size_t a = 0; a < attributes->size(); ++a) {
            std::vector<WeatherValueQuery> queries;
            for (const auto& p : *points) {
                WeatherValueQuery q;
                q.kind = (*attributes)[a].kind;
                q.quantity = (*attributes)[a].quantity;
                q.time = p.time;
                q.longitude = Degrees(p.lon);
                q.latitude = Degrees(p.lat);
                q.parameter = 0;
                queries.push_back(q);
            }
            // One query per attribute, with its entries in route order. The loop below uses the
            // same index for the answer and for the point whose course it needs.
            const HRESULT hr = database_->QueryValues(queries);
            if (FAILED(hr)) return hr;
            auto& out = (*series)[a];
            for (size_t k = 0; k < queries.size(); ++k) {
                // A point without a value stays missing: never read as calm.
                s_TimeSeriesPoint sp{queries[k].time, kNoValue};
                if (const auto* v = std::get_if<double>(&queries[k].value)) {
                    double x = *v;
                    // Quantities 14 and 24 are directions. Relative to the course, a direction of
                    // 10 on a course of 350 gives -340 and, after the wrap, 20.
                    if (relative && (queries[k].quantity == 14 || queries[k].quantity == 24)) {
                        x -= (*points)[k].course;
                        x = std::fmod(x, 360.0);
                        if (x < 0) x += 360.0;
                        // Adding 360 to a tiny negative remainder can round to exactly 360, which
                        // this brings back to 0 so that the result stays below 360.
                        if (x >= 360.0) x -= 360.0;
                    }
                    sp.value = x;
                }
                out.push_back(sp);
            }
        }
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
