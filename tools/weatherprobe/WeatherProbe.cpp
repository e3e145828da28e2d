// weatherprobe list FILE
// weatherprobe at FILE LAT LON [TIME]
// weatherprobe render FILE --lat D --lon D --scale N --width N --height N [--time T]
//                         [--expr EXPR] [--density PX_PER_M] -o PNG
// weatherprobe expr [--ini FILE]
// TIME is UTC, "YYYY-MM-DD hh:mm" (or with a 'T'). Values are in base units, written
// in the shortest form that reads back to the same double.
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "platform/chartengine/Projection.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/weatherengine/ChartWeatherView.h"
#include "platform/weatherengine/WeatherDatabase.h"
#include "platform/weatherengine/WeatherLayerPainter.h"
#include "platform/win/Trace.h"
#ifdef WEATHERPROBE_HAS_ALARMS
#include "weather/TWAlarmCondition.h"
#endif

using namespace weatherengine;

namespace {

// The return value becomes the exit code, so callers can simply return this call: 2 marks a bad
// command line, while a file that does not load or an image that cannot be written ends with 1.
int Usage() {
    std::cerr << "usage: weatherprobe list FILE\n"
                 "       weatherprobe at FILE LAT LON [TIME]\n"
                 "       weatherprobe render FILE --lat D --lon D --scale N --width N --height N [--time T]\n"
                 "                           [--expr EXPR] [--density PX_PER_M] -o PNG\n"
                 "       weatherprobe expr [--ini FILE]\n";
    return 2;
}

// Without a precision argument to_chars ignores the locale and needs at most 24 characters for a
// double, so the 64-byte buffer cannot run out and r.ec needs no test.
std::string Shortest(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The whole string has to be used up: "12.5" passes, while "12.5x", an empty string and a leading
// space or plus sign are refused. The decimal mark is a point in every locale.
bool ParseNumber(const std::string& s, double& v) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseTime(const std::string& s, double& ole) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    char sep = 0;
    // All six conversions must succeed, so a string that stops after the day is refused. %c takes
    // exactly one character and skips no blanks, which is why the separator can be tested
    // afterwards.
    if (std::sscanf(s.c_str(), "%d-%d-%d%c%d:%d", &y, &mo, &d, &sep, &h, &mi) != 6 || (sep != ' ' && sep != 'T'))
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59) return false;
    // Written only once the checks have passed, so the caller's default survives a refused string.
    ole = OleDateFromCalendar(y, mo, d, h, mi, 0);
    return true;
}

// Only the two spellings tested here count: "track.Xml" is taken for a forecast file. The size
// test keeps size() - 4 from wrapping round on a shorter path.
bool IsCycloneFile(const std::string& path) {
    return path.size() >= 4 &&
           (path.compare(path.size() - 4, 4, ".xml") == 0 || path.compare(path.size() - 4, 4, ".XML") == 0);
}

// Loads FILE into a database; prints the load error and returns false on failure.
bool Open(const std::string& path, WeatherDatabase& db) {
    const HRESULT hr = db.SetProperty(IsCycloneFile(path) ? kPropCycloneFile : kPropForecastFile, path);
    // Only negative codes are failures. WE_S_NO_CYCLONES gets past this test, so a file without
    // cyclones gives a note on stderr and still counts as opened.
    if (hr < 0) {
        std::fprintf(stderr, "weatherprobe: %s: 0x%08X %s\n", path.c_str(), static_cast<unsigned>(hr),
                     LoadResultText(hr));
        return false;
    }
    if (hr == WE_S_NO_CYCLONES) std::fprintf(stderr, "weatherprobe: %s: no cyclones\n", path.c_str());
    return true;
}

int List(const std::string& path) {
    WeatherDatabase db;
    if (!Open(path, db)) return 1;
    for (const auto& p : db.Snapshot()->Parameters())
        std::cout << p.kind << ' ' << FormatOleDate(p.first) << ' ' << FormatOleDate(p.last) << '\n';
    return 0;
}

// Builds the queries for all parameters first, has them answered by one QueryValues call, then
// prints them in the same order, one line per kind and quantity.
int At(const std::vector<std::string>& args) {
    if (args.size() < 3 || args.size() > 4) return Usage();
    double lat = 0, lon = 0;
    if (!ParseNumber(args[1], lat) || !ParseNumber(args[2], lon)) return Usage();
    WeatherDatabase db;
    if (!Open(args[0], db)) return 1;
    const auto snap = db.Snapshot();
    // The front() call below needs at least one parameter. A file with none prints nothing and
    // still succeeds.
    if (snap->Parameters().empty()) return 0;
    // Without TIME the start of the first parameter is used for every query, even for a parameter
    // that covers another period.
    double time = snap->Parameters().front().first;
    if (args.size() == 4 && !ParseTime(args[3], time)) return Usage();
    std::vector<WeatherValueQuery> queries;
    for (const auto& p : snap->Parameters()) {
        std::vector<std::int32_t> quantities = GribDataset::Quantities(p.kind);
        if (p.kind == kKindCyclone)
            quantities = {kQtyObservation, kQtyCategory, kQtyName,    kQtyDateTime, kQtyWmoHeader,
                          kQtyDirection,   kQtySpeed,    kQtyMaxWind, kQtyMaxGust};
        for (std::int32_t q : quantities) {
            WeatherValueQuery r;
            r.kind = p.kind;
            r.quantity = q;
            r.time = time;
            r.latitude = lat;
            r.longitude = lon;
            r.parameter = kCycloneHitRadius;
            queries.push_back(r);
        }
    }
    db.QueryValues(queries);
    for (const auto& q : queries) {
        std::cout << q.kind << ' ' << q.quantity << ' ';
        std::visit(
            [](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // A query without an answer keeps its line, so the output has one line per query.
                // The chain must stay if constexpr: the last branch reads v.days, which would not
                // compile for the double, integer and string alternatives.
                if constexpr (std::is_same_v<T, std::monostate>)
                    std::cout << "none";
                else if constexpr (std::is_same_v<T, double>)
                    std::cout << Shortest(v);
                else if constexpr (std::is_same_v<T, std::int16_t>)
                    std::cout << v;
                else if constexpr (std::is_same_v<T, std::string>)
                    std::cout << v;
                else
                    std::cout << FormatOleDate(v.days);
            },
            q.value);
        std::cout << '\n';
    }
    return 0;
}

int Render(char* argv0, const std::vector<std::string>& args) {
    if (args.empty()) return Usage();
    // 3779.5 pixels per metre times 0.0254 is about 96 per inch; the integer cast further down
    // makes it 3779. The zeros for scale, width and height fail the range test after the loop,
    // which makes those options mandatory, while lat and lon may be left out and stay 0.
    double lat = 0, lon = 0, scale = 0, width = 0, height = 0, density = 3779.5, time = -1;
    bool haveTime = false;
    std::string output, expression;
    for (size_t k = 1; k < args.size(); ++k) {
        const std::string& a = args[k];
        // Options come in pairs, so a name without a value is refused. The value is taken as it
        // stands, which lets "--lat -33.5" through although it begins with a dash.
        if (k + 1 >= args.size()) return Usage();
        const std::string& v = args[++k];
        bool ok = true;
        if (a == "--lat")
            ok = ParseNumber(v, lat);
        else if (a == "--lon")
            ok = ParseNumber(v, lon);
        else if (a == "--scale")
            ok = ParseNumber(v, scale);
        else if (a == "--width")
            ok = ParseNumber(v, width);
        else if (a == "--height")
            ok = ParseNumber(v, height);
        else if (a == "--density")
            ok = ParseNumber(v, density);
        else if (a == "--time")
            ok = haveTime = ParseTime(v, time);
        else if (a == "--expr")
            expression = v;
        else if (a == "-o")
            output = v;
        else
            ok = false;
        if (!ok) return Usage();
    }
    // Tested before Qt starts and before the file is opened. The upper limit also keeps the later
    // casts of width and height to int in range.
    if (output.empty() || scale < 1 || width < 1 || height < 1 || width > 20000 || height > 20000 || density < 1)
        return Usage();
    // Has to come before the QGuiApplication, which picks its platform plugin when it is built.
    // The offscreen plugin needs no display; a value already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QGuiApplication goes on referring to these two, so they must live as long as app. Passing
    // only the program name keeps Qt from reading the probe's own options.
    int qtArgc = 1;
    char* qtArgv[] = {argv0, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    WeatherDatabase db;
    if (!Open(args[0], db)) return 1;
    const auto snap = db.Snapshot();
    WeatherDrawSettings settings;
    settings.time = haveTime ? time : (snap->Parameters().empty() ? 0.0 : snap->Parameters().front().first);
    settings.expression = expression;
    settings.properties[kUnitWind] = 0;  // knots: barbs
    // Layers are added in the order of the snapshot's parameters, at most one for each; kinds not
    // listed add none. The alarm zone needs an expression to have anything to fill.
    for (const auto& p : snap->Parameters()) {
        switch (p.kind) {
            case kKindPressure:
                settings.layers.push_back({kDrawLines, p.kind});
                break;
            case kKindPressureHL:
                settings.layers.push_back({kDrawSymbols, p.kind});
                break;
            case kKindTemperature:
                settings.layers.push_back({kDrawFill, p.kind});
                break;
            case kKindWind:
            case kKindCurrent:
            case kKindTotalWaves:
            case kKindSwell:
                settings.layers.push_back({kDrawSymbols, p.kind});
                break;
            case kKindCycloneTrack:
                settings.layers.push_back({kDrawLines, p.kind});
                break;
            case kKindCyclone:
                settings.layers.push_back({kDrawSymbols, p.kind});
                break;
            case kKindAlarmZone:
                if (!expression.empty()) settings.layers.push_back({kDrawFill, p.kind});
                break;
            default:
                break;
        }
    }
    chartengine::TGeoProjectionInit init;
    init.scale = static_cast<std::uint32_t>(scale);
    init.centreLat = geodesy::LatToUnits(lat);
    init.centreLon = geodesy::LonToUnits(lon);
    init.densityX = init.densityY = static_cast<std::int32_t>(density);
    const chartengine::ViewTransform transform(init, 0.0, static_cast<int>(width), static_cast<int>(height));
    ChartWeatherView view(transform);
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the background must be filled before anything is drawn
    // over it.
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawWeatherLayer(painter, view, *snap, settings);
    // The painter has to let go of the image before it is saved.
    painter.end();
    // The format is named here, so the file is a PNG whatever extension the output name has.
    if (!image.save(QString::fromStdString(output), "PNG")) {
        std::cerr << "weatherprobe: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}

int Expr(const std::vector<std::string>& args) {
#ifdef WEATHERPROBE_HAS_ALARMS
    std::string ini;
    if (args.size() == 2 && args[0] == "--ini")
        ini = args[1];
    else if (!args.empty())
        return Usage();
    // An empty path makes the constructor fall back to its default ini file.
    TWAlarmCondition condition(ini.empty() ? std::filesystem::path{} : std::filesystem::path(ini));
    condition.Load();
    // Every attribute counts as present here: the expression as it would be with a
    // forecast holding all of them.
    condition.AssumeAllPresent();
    // Load has validated the sets already, but against the attributes known at that moment. The
    // valid flags must be worked out again now, because BuildExpression leaves out sets that are
    // not valid.
    condition.ValidateSets();
    std::cout << condition.BuildExpression() << '\n';
    return 0;
#else
    (void)args;
    std::cerr << "weatherprobe: built without the alarm conditions\n";
    return 1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    // The user's locale, as the workstation runs with it: numbers must not follow it.
    std::setlocale(LC_ALL, "");
    platform::SetTraceToStderr(false);
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    // Starts after the command word, so args[0] is FILE for list, at and render.
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "list") return args.size() == 1 ? List(args[0]) : Usage();
    if (command == "at") return At(args);
    if (command == "render") return Render(argv[0], args);
    if (command == "expr") return Expr(args);
    return Usage();
}
