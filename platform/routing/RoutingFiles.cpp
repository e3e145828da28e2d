/*
 * Reads the port and passage tables line by line into records. A line is trimmed, split at its
 * separators and checked field by field; one bad field drops the whole line with a trace, and
 * reading goes on with the next. A file that cannot be opened gives an empty list without a trace.
 */
#include "platform/routing/RoutingFiles.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/win/Trace.h"

namespace routing {

namespace {

// getline gives no field after a final separator, so it is added here: "a|b|" yields three fields,
// the last one empty.
std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, sep)) out.push_back(field);
    if (!line.empty() && line.back() == sep) out.emplace_back();
    return out;
}

// The carriage return is trimmed too, so files with CRLF line ends read the same.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The whole text has to be the number: "12.5" reads, "12.5 m" does not. from_chars ignores the
// locale, takes no leading plus sign and accepts "inf" and "nan", hence the test for finite
// values.
bool Number(const std::string& text, double* value) {
    const std::string t = Trim(text);
    const auto r = std::from_chars(t.data(), t.data() + t.size(), *value);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(*value);
}

bool Integer(const std::string& text, int* value) {
    const std::string t = Trim(text);
    const auto r = std::from_chars(t.data(), t.data() + t.size(), *value);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// The data lines of a file, with their line numbers.
std::vector<std::pair<int, std::string>> DataLines(const std::filesystem::path& file) {
    std::vector<std::pair<int, std::string>> out;
    std::ifstream in(file);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        out.push_back({number, t});
    }
    return out;
}

void Skip(const std::filesystem::path& file, int line) {
    platform::Trace("<Routing> " + file.filename().string() + " line " + std::to_string(line) + " skipped");
}

}  // namespace

std::vector<RoutingPort> ReadPortFile(const std::filesystem::path& file) {
    std::vector<RoutingPort> ports;
    for (const auto& [number, line] : DataLines(file)) {
        const auto f = Split(line, '|');
        RoutingPort p;
        // Seven fields are required, web and e-mail are optional; the country may be empty, the
        // name may not.
        if (f.size() < 7 || !Number(f[2], &p.latitude) || !Number(f[3], &p.longitude) || !Number(f[4], &p.maxDepth) ||
            !Integer(f[5], &p.sizeClass) || !Integer(f[6], &p.flags) || std::fabs(p.latitude) > 90.0 ||
            std::fabs(p.longitude) > 180.0 || Trim(f[0]).empty()) {
            Skip(file, number);
            continue;
        }
        p.name = Trim(f[0]);
        p.country = Trim(f[1]);
        if (f.size() > 7) p.web = Trim(f[7]);
        if (f.size() > 8) p.mail = Trim(f[8]);
        ports.push_back(std::move(p));
    }
    return ports;
}

std::vector<RoutingPassage> ReadPassageFile(const std::filesystem::path& file) {
    std::vector<RoutingPassage> passages;
    for (const auto& [number, line] : DataLines(file)) {
        const auto f = Split(line, '|');
        RoutingPassage p;
        int closed = 0;
        bool ok = f.size() == 3 && !Trim(f[0]).empty() && Integer(f[1], &closed);
        if (ok)
            for (const std::string& pair : Split(f[2], ';')) {
                std::istringstream in(pair);
                std::string lat, lon;
                in >> lat >> lon;
                geodesy::LatLon q;
                // A ';' at the end of the outline makes an empty last pair, which fails here and
                // drops the line.
                if (!Number(lat, &q.lat) || !Number(lon, &q.lon) || std::fabs(q.lat) > 90.0 ||
                    std::fabs(q.lon) > 180.0) {
                    ok = false;
                    break;
                }
                p.outline.push_back(q);
            }
        // Fewer than three points enclose no area.
        if (!ok || p.outline.size() < 3) {
            Skip(file, number);
            continue;
        }
        p.name = Trim(f[0]);
        p.closed = closed != 0;
        passages.push_back(std::move(p));
    }
    return passages;
}

}  // namespace routing
