#include "sensors/NmeaReplay.h"

#include <cmath>
#include <cstdio>

#include "sensors/NmeaParser.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"

namespace {

bool Holds(std::string_view text, const char* formatter) {
    // A sentence header is "$", two talker letters, then the formatter.
    for (std::size_t pos = text.find('$'); pos != std::string_view::npos; pos = text.find('$', pos + 1))
        // A "$" within six characters of the end cannot start a header; substr would throw.
        if (text.size() - pos >= 6 && text.substr(pos + 3, 3) == formatter) return true;
    return false;
}

int Pick(std::string_view text, std::initializer_list<std::pair<const char*, int>> choices) {
    for (const auto& [formatter, code] : choices)
        if (Holds(text, formatter)) return code;
    return -1;
}

void SetSlot(int slot, int code) {
    SensorSlot[std::size_t(slot)] = SensorSlotEntry{};
    if (code < 0) return;
    SensorSlot[std::size_t(slot)].port = 1;
    SensorSlot[std::size_t(slot)].code = std::uint8_t(code);
}

}  // namespace

std::vector<ReplayFix> ReplayNmeaLog(std::string_view text, const ReplayOptions& options) {
    ResetSensorInput();
    SensorSlot.fill(SensorSlotEntry{});
    SetSlot(kSlotPosition1, options.positionCode >= 0
                                ? options.positionCode
                                : Pick(text, {{"RMC", kFixRMC}, {"GGA", kFixGGA}, {"GNS", kFixGNS}, {"GLL", kFixGLL}}));
    SetSlot(kSlotCourse1, options.courseCode >= 0 ? options.courseCode
                                                  : Pick(text, {{"RMC", kCodeCourseRMC}, {"VTG", kCodeCourseVTG}}));
    SetSlot(kSlotHeading1,
            options.headingCode >= 0
                ? options.headingCode
                : Pick(text, {{"HDT", kCodeHeadingHDT}, {"THS", kCodeHeadingTHS}, {"VHW", kCodeHeadingVHW}}));
    SetSlot(kSlotDepth, Pick(text, {{"DPT", kCodeDepthDPT}, {"DBT", kCodeDepthDBT}}));
    SensorSlot[kSlotWind].port = 1;

    std::vector<ReplayFix> fixes;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool lastLine = end == std::string_view::npos;
        if (lastLine) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        if (!raw.empty() && raw.front() == '#') continue;
        line.assign(raw);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string sentence = line;
        if (!lastLine) line += "\r\n";

        const std::uint64_t writes = PrimaryPositionWrites;
        ParseNmeaChannel(0, line.data(), line.size());
        if (PrimaryPositionWrites == writes) continue;
        ReplayFix fix;
        fix.sentence = sentence;
        fix.fixTime = OwnShipState.fixTime;
        fix.lat = OwnShipState.position1Lat;
        fix.lon = OwnShipState.position1Lon;
        fix.courseKnown = SensorTimeouts[2] >= 0;
        fix.sog = OwnShipState.sog1;
        fix.cog = OwnShipState.cog1;
        fix.headingKnown = OwnShipState.headingFresh != 0;
        fix.heading = OwnShipState.heading1;
        fixes.push_back(std::move(fix));
    }
    return fixes;
}

std::string FormatReplayFix(const ReplayFix& fix) {
    long millis = std::lround(fix.fixTime * 86400000.0);
    const int ms = int(millis % 1000);
    long seconds = millis / 1000;
    char out[160];
    int n = std::snprintf(out, sizeof out, "%02ld:%02ld:%02ld.%03d,%.7f,%.7f,", seconds / 3600, (seconds / 60) % 60,
                          seconds % 60, ms, fix.lat, fix.lon);
    if (fix.courseKnown)
        n += std::snprintf(out + n, sizeof out - std::size_t(n), "%.2f,%.2f,", double(fix.sog), double(fix.cog));
    else
        n += std::snprintf(out + n, sizeof out - std::size_t(n), ",,");
    if (fix.headingKnown) std::snprintf(out + n, sizeof out - std::size_t(n), "%.1f", double(fix.heading));
    return out;
}
