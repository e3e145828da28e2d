/*
 * Formats dead-reckoning log entries, computes their check values and appends them to the day's
 * file. DrLogEntryText lays out the entry and ends it with DrLogCheckValue, which builds its own
 * string from the same helpers, so a change in a helper alters both the printed text and the check
 * value. DrLogPath names the file and AppendDrLogEntry writes the finished text to it.
 */
#include "routes/DrLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frame/core/Crc32.h"
#include "frame/core/TextFormat.h"
#include "routes/CursorReadouts.h"

namespace {

const char* EventText(DrLogEvent e) {
    switch (e) {
        case DrLogEvent::ManualEp:
            return "Manual positioned EP symbol";
        case DrLogEvent::EpDrStart:
            return "EP symbol selected DR start";
        case DrLogEvent::AutoDrStart:
            return "Auto DR start from LOP's";
        default:
            return "DR cancelled";
    }
}

// FormatLatLon is given 1/600000 degree, so engine units are converted first; the flag selects
// longitude.
std::string Lat(const geodesy::UnitPoint& p) { return FormatLatLon(PositionTextUnits(p.lat), false); }
std::string Lon(const geodesy::UnitPoint& p) { return FormatLatLon(PositionTextUnits(p.lon), true); }

std::string Printf(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The line feed belongs to the returned text and therefore to the checked bytes.
std::string FirstLine(const DrLogEntry& e) {
    char text[128];
    std::snprintf(text, sizeof text, "%s %02d.%02d.%02d  %02d:%02d\n", EventText(e.event), e.local.tm_mday,
                  e.local.tm_mon + 1, (e.local.tm_year + 1900) % 100, e.local.tm_hour, e.local.tm_min);
    return text;
}

// Used by both the entry text and the check value, so that the two agree on which events list
// lines.
bool ListsLines(DrLogEvent e) { return e == DrLogEvent::ManualEp || e == DrLogEvent::AutoDrStart; }

}  // namespace

// The pieces are joined without labels or separators, and their order is part of the value:
// reordering them would make earlier entries fail verification. Course is taken without the
// entry's zero padding, so 7.5 is checked as "7.5" although the entry shows "007.5".
std::uint32_t DrLogCheckValue(const DrLogEntry& e) {
    std::string checked =
        FirstLine(e) + Lat(e.position) + Lon(e.position) + Printf("%.1f", e.cog) + Printf("%.1f", e.sog);
    if (ListsLines(e.event))
        for (const DrLogLine& l : e.lines) checked += Lat(l.firstPoint) + Lon(l.firstPoint);
    if (e.event == DrLogEvent::DrCancelled) checked += Lat(e.sensorPosition) + Lon(e.sensorPosition);
    std::uint32_t crc = kCheckValueStart;
    // The cast keeps bytes above 127 in 128..255 where char is signed.
    for (const char c : checked) crc = Crc32Update(static_cast<std::uint8_t>(c), crc);
    return crc;
}

std::string DrLogEntryText(const DrLogEntry& e) {
    std::string text = FirstLine(e);
    char line[256];
    std::snprintf(line, sizeof line, "%s      %s   %s   COG:%05.1f\u00b0   SOG:%.1fkn\n",
                  e.event == DrLogEvent::DrCancelled ? "DR" : "EP", Lat(e.position).c_str(), Lon(e.position).c_str(),
                  e.cog, e.sog);
    text += line;
    if (ListsLines(e.event)) {
        for (const DrLogLine& l : e.lines) {
            std::snprintf(line, sizeof line, "%s   %s   %s   %s   age: %s min.\n", l.name.c_str(),
                          Lat(l.firstPoint).c_str(), Lon(l.firstPoint).c_str(), l.value.c_str(), l.age.c_str());
            text += line;
        }
    }
    if (e.event == DrLogEvent::DrCancelled) {
        std::snprintf(line, sizeof line, "GPS     %s   %s\n", Lat(e.sensorPosition).c_str(),
                      Lon(e.sensorPosition).c_str());
        text += line;
    }
    // "%X" drops leading zeros, so 0x0000ABCD is written as ABCD.
    std::snprintf(line, sizeof line, "%X\n\n", DrLogCheckValue(e));
    text += line;
    return text;
}

std::filesystem::path DrLogPath(const std::filesystem::path& workingFolder, const std::tm& local) {
    char name[32];
    // tm_year counts from 1900 and tm_mon from 0: 5 March 2024 gives DR240305.txt.
    std::snprintf(name, sizeof name, "DR%02d%02d%02d.txt", (local.tm_year + 1900) % 100, local.tm_mon + 1,
                  local.tm_mday);
    return workingFolder / "Log" / name;
}

bool AppendDrLogEntry(const std::filesystem::path& file, const std::string& text, std::string* error) {
    std::error_code ec;
    // An error here is not reported by itself; if the folder is missing, the open below fails and
    // supplies the reason.
    std::filesystem::create_directories(file.parent_path(), ec);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    // One write of the whole entry: O_APPEND places it after whatever is there.
    const ssize_t written = ::write(fd, text.data(), text.size());
    // Saved at once, since close may overwrite errno.
    const int writeErrno = errno;
    // A failed close counts as a failed append, because some file systems report write errors only
    // then.
    const bool closed = ::close(fd) == 0;
    if (written != static_cast<ssize_t>(text.size()) || !closed) {
        if (error) *error = written < 0 ? std::strerror(writeErrno) : "short write";
        return false;
    }
    return true;
}
