#include "sensors/NmeaReplay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "sensors/NmeaParser.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorAlarms.h"
#include "sensors/SensorConfig.h"
#include "sensors/SensorSupervision.h"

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

// Records the changes of the sensor alarms as lines of the replay's output; raising an
// alarm already raised, or clearing one not raised, is no change.
class AlarmRecorder : public ISensorAlarms {
public:
    explicit AlarmRecorder(std::string* out) : out_(out) {}
    void RaiseAlarm(int, int code, const std::string&) override {
        if (active_.insert(code).second) Line(code, "raised");
    }
    void ClearAlarm(int, int code) override {
        if (active_.erase(code) > 0) Line(code, "cleared");
    }

private:
    std::string* out_;
    std::set<int> active_;
    void Line(int code, const char* what) {
        if (out_ != nullptr) *out_ += "ALARM " + std::to_string(code) + " " + what + "\n";
    }
};

constexpr std::string_view kDirective = "#!";

// The argument of "#! <name> <argument>" when `line` is that directive.
bool Directive(std::string_view line, std::string_view name, std::string_view& argument) {
    if (line.substr(0, kDirective.size()) != kDirective) return false;
    line.remove_prefix(kDirective.size());
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (line.substr(0, name.size()) != name) return false;
    line.remove_prefix(name.size());
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    argument = line;
    return true;
}

// The Position 2 sentence code that a "#! position2" line of the log names, -1 for none.
int Position2Code(std::string_view text) {
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view argument;
        if (Directive(text.substr(start, end - start), "position2", argument)) {
            if (argument == "GGA") return kFixGGA;
            if (argument == "GLL") return kFixGLL;
            if (argument == "GNS") return kFixGNS;
            if (argument == "RMC") return kFixRMC;
        }
        start = end + 1;
    }
    return -1;
}

// Seconds of the day of a sentence's "hhmmss" time field, -1 when it has none.
int SentenceSeconds(std::string_view sentence) {
    if (sentence.size() < 7 || sentence.front() != '$') return -1;
    const std::string_view formatter = sentence.substr(3, 3);
    int field = 0;
    if (formatter == "RMC" || formatter == "GGA" || formatter == "GNS" || formatter == "ZDA")
        field = 1;
    else if (formatter == "GLL")
        field = 5;
    else
        return -1;
    std::size_t pos = 0;
    for (int i = 0; i < field; ++i) {
        pos = sentence.find(',', pos);
        if (pos == std::string_view::npos) return -1;
        ++pos;
    }
    const std::string_view t = sentence.substr(pos, 6);
    if (t.size() < 6) return -1;
    for (char c : t)
        if (c < '0' || c > '9') return -1;
    const int h = (t[0] - '0') * 10 + (t[1] - '0');
    const int m = (t[2] - '0') * 10 + (t[3] - '0');
    const int s = (t[4] - '0') * 10 + (t[5] - '0');
    if (h > 23 || m > 59 || s > 60) return -1;
    return h * 3600 + m * 60 + s;
}

// How many supervision seconds the "#! tick" lines of a log may run in all: the time its
// sentences span, so that a log cannot make the replay run for ever, plus enough for
// every alive counter to run out after the last sentence.
long TickBudget(std::string_view text) {
    constexpr long kAfterLastSentence = 60;
    int first = -1;
    int last = -1;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const int seconds = SentenceSeconds(text.substr(start, end - start));
        if (seconds >= 0) {
            if (first < 0) first = seconds;
            last = seconds;
        }
        start = end + 1;
    }
    // A log that runs over midnight ends on a smaller time of day.
    const long span = first < 0 ? 0 : (last - first + 86400L) % 86400L;
    return span + kAfterLastSentence;
}

// Replays the log; the formatted output (fix lines and alarm changes) goes to `out` when set.
std::vector<ReplayFix> Replay(std::string_view text, const ReplayOptions& options, std::string* out) {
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
    SetSlot(kSlotPosition2, Position2Code(text));

    AlarmRecorder recorder(out);
    ISensorAlarms* const previousSink = SensorAlarmSink;
    SensorAlarmSink = &recorder;

    long tickBudget = TickBudget(text);
    std::vector<ReplayFix> fixes;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool lastLine = end == std::string_view::npos;
        if (lastLine) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        std::string_view argument;
        if (Directive(raw, "tick", argument)) {
            long seconds = 0;
            const auto [ptr, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), seconds);
            if (ec != std::errc{} || ptr != argument.data() + argument.size() || seconds < 0) seconds = 0;
            seconds = std::min(seconds, tickBudget);
            tickBudget -= seconds;
            for (long i = 0; i < seconds; ++i) TickSensorSupervision();
            continue;
        }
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
        fix.courseKnown = SensorTimeouts[kCounterCourse1] >= 0;
        fix.sog = OwnShipState.sog1;
        fix.cog = OwnShipState.cog1;
        fix.headingKnown = OwnShipState.headingFresh != 0;
        fix.heading = OwnShipState.heading1;
        if (out != nullptr) *out += FormatReplayFix(fix) + "\n";
        fixes.push_back(std::move(fix));
    }
    SensorAlarmSink = previousSink;
    return fixes;
}

}  // namespace

std::vector<ReplayFix> ReplayNmeaLog(std::string_view text, const ReplayOptions& options) {
    return Replay(text, options, nullptr);
}

std::string ReplayNmeaLogText(std::string_view text, const ReplayOptions& options) {
    std::string out;
    Replay(text, options, &out);
    return out;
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
