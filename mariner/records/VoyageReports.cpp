/*
 * Turns a stored route, or the replay records of one or two days, into fixed-column text and saves
 * it as a report. The route printout walks the waypoints itself, while the three logs pull records
 * one by one from a ReplayReader and choose them by kind and minute of the day. The logs count on
 * the records standing in time order, as they stop or skip by comparing minutes. The text is
 * gathered whole in memory and reaches the disk at the end through WriteReport, so a source that
 * cannot be opened leaves the old report alone.
 */
#include "mariner/records/VoyageReports.h"

#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>

#include "chartdisplay/IMarinerStore.h"
#include "chartdisplay/ScaleSteps.h"
#include "frame/core/R_typ.h"
#include "frame/core/TextFormat.h"
#include "mariner/records/RecordTexts.h"
#include "mariner/records/ReplayFile.h"
#include "platform/geodesy/Geodesy.h"

namespace fs = std::filesystem;

namespace {

// Replaces the report whole, or not at all.
bool WriteReport(const fs::path& report, const std::string& text) {
    // A folder that cannot be made is not reported here: ec is dropped and the open below fails
    // instead. QSaveFile writes to a temporary file, and commit() puts it in the place of the old
    // report.
    std::error_code ec;
    fs::create_directories(report.parent_path(), ec);
    QSaveFile out(QString::fromStdString(report.string()));
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

// Rounded: a position recorded in engine units prints as the degrees it was taken from.
std::int32_t StoreUnits(std::int32_t engineUnits) { return StoreUnitsFromEngine(engineUnits); }

std::string Lat(std::int32_t engineUnits) { return LogPositionText(StoreUnits(engineUnits), false); }
std::string Lon(std::int32_t engineUnits) { return LogPositionText(StoreUnits(engineUnits), true); }

std::string Heading(const char* title, const LogHeading& h, const std::string& dateSuffix = {}) {
    return std::string(title) + h.shipName + "  mmsi:" + h.mmsi + "  " + LongDateText(h.day) + dateSuffix +
           "\n\ntime    Lat.          Lon.           Crs.     Hdg.     Spd.\n";
}

std::string OwnShipLine(const ReplayRecord& r) {
    return Printf("%02d:%02d  ", r.minute / 60, r.minute % 60) + Lat(r.lat) + "   " + Lon(r.lon) +
           Printf("   %05.1f\u00B0   %05.1f\u00B0   %4.1f kt\n", r.course * 0.1, r.heading * 0.1, r.speed * 0.1);
}

std::string NoBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

// The leading blanks shrink as the scale number grows, which keeps the marks behind it in their
// columns. Steps below 0 are taken as 0 and steps above 15 get the last text, so the table is read
// at 0 to 13 only.
std::string ScaleText(int step) {
    if (step < 0) step = 0;
    if (step <= 13) {
        const std::uint32_t d = ScaleSteps[static_cast<std::size_t>(step)];
        if (step <= 3) return Printf("   1:%u ", d);
        if (step <= 9) return Printf("  1:%u ", d);
        return Printf(" 1:%u ", d);
    }
    if (step == 14) return "     1:1M ";
    if (step == 15) return "     1:3M ";
    return "    1:20M ";
}

geodesy::LatLon Position(const ReplayRecord& r) {
    return geodesy::LatLon{geodesy::UnitsToDegrees(r.lat), geodesy::UnitsToDegrees(r.lon)};
}

}  // namespace

bool WriteRoutePrintout(const R_typ& route, const fs::path& report, std::time_t now, const RoutePrintoutWords& words) {
    if (route.id == 0 || route.count < 1) return false;
    std::tm local{};
    localtime_r(&now, &local);
    const QDate today(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    std::string text = words.locale.toString(today, words.dateFormat).toStdString() +
                       Printf("  %02d:%02d", local.tm_hour, local.tm_min);
    const std::string name(route.name, strnlen(route.name, sizeof route.name));
    const std::string second(route.secondName, strnlen(route.secondName, sizeof route.secondName));
    if (!name.empty() || !second.empty()) {
        text += "\n\n" + name;
        if (!second.empty()) text += " /--/ " + second;
    }
    text += "\n\n" + words.heads.toStdString() + "\n";
    // An inserted start point is left out of the listing, yet the numbering still begins at 001
    // with the waypoint after it.
    const int first = route.startPointInserted ? 1 : 0;
    const int last = std::min<int>(route.count, 500) - 1;
    double total = 0.0, hours = 0.0;
    int number = 0;
    for (int i = first; i <= last; ++i) {
        const WP_typ& w = route.wp[i];
        if (!w.text.Empty()) text += w.text.Str().substr(0, 86) + "\n";
        text += Printf("%03d: ", ++number) + Lat(w.lat) + "  " + Lon(w.lon);
        // A waypoint holds the data of the leg that leaves it, so the last one prints its position
        // alone.
        if (i == last) break;
        // A zero at the waypoint means the route's default. Speeds are kept in tenths, lanes and
        // turn radii in hundredths: 125 gives 12.5 and 50 gives 0.50.
        const double speed = (w.speed != 0 ? w.speed : route.defaultSpeed) * 0.1;
        const double lane = (w.lane != 0 ? w.lane : route.defaultLane) * 0.01;
        const double turn = (w.turnRadius != 0 ? w.turnRadius : route.defaultTurnRadius) * 0.01;
        text += Printf("%8.1f   %05.1f\u00B0", w.legDistance, w.legCourse);
        text += Printf("%6.1f %6.2f %6.2f%6d", speed, lane, turn, w.stopTime);
        text += "   " + NoBlanks(FormatDuration(w.legDistance, static_cast<float>(speed))) + "\n";
        total += w.legDistance;
        // A leg without speed adds its distance but no sailing time, which avoids a division by
        // zero. Stops are in minutes: 24 NM at 12 kn with a 30-minute stop adds 2.5 hours.
        if (speed > 0.0) hours += w.legDistance / speed;
        hours += w.stopTime / 60.0;
    }
    // The total time in the legs' own form: a distance of `hours` at 1 kn. The total
    // distance ends in the legs' distance column, whatever the caption's length.
    const int width = std::max(1, 39 - static_cast<int>(words.total.size()));
    // The default caption has 6 characters, so the number gets a width of 33 and ends at column
    // 39.
    text +=
        "\n\n" + words.total.toStdString() +
        Printf("%*.1f Nm%35s%s\n", width, total, "", NoBlanks(FormatDuration(static_cast<float>(hours), 1.0f)).c_str());
    return WriteReport(report, text);
}

bool Write20MinLog(const fs::path& dayFile, const fs::path& report, const LogHeading& heading) {
    ReplayReader in(dayFile);
    if (!in.IsOpen()) return false;
    std::string text = Heading("20 min. log ", heading);
    int next = 0;
    ReplayRecord r{};
    while (in.Next(r)) {
        // The first own-ship record of a 20-minute slot is the one printed. A record at minute 45
        // sets next to 60, so those at 46 to 59 are passed over; a slot without records leaves no
        // line.
        if (r.kind != kReplayOwnShip || r.minute < next) continue;
        text += OwnShipLine(r);
        next = r.minute / 20 * 20 + 20;
    }
    return WriteReport(report, text);
}

bool WriteNoonReport(const fs::path& dayBeforeFile, const fs::path& dayFile, const fs::path& report,
                     const LogHeading& heading) {
    ReplayReader before(dayBeforeFile);
    ReplayReader day(dayFile);
    if (!before.IsOpen() && !day.IsOpen()) return false;
    // The sign is turned round: a local time ahead of UTC gives a negative figure. An offset of
    // 7200 seconds prints as (-2h), and a part hour is cut off, so 19800 seconds gives -5.
    const long zoneHours = -[] {
        tzset();
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local.tm_gmtoff;
    }() / 3600;
    std::string text = Heading("Noon report ", heading, Printf("  (%ldh)", zoneHours));
    int mark = 720;
    bool secondDay = false;
    bool ended = false;
    double watch = 0.0, total = 0.0;
    std::optional<geodesy::LatLon> previous;
    bool started = false;
    // Both days run through the same running values, so the step across midnight counts like the
    // others. Records between the hourly lines still add to the distance, which therefore follows
    // the recorded track and not the straight way from hour to hour.
    const auto take = [&](const ReplayRecord& r) {
        if (r.kind != kReplayOwnShip) return;
        const geodesy::LatLon p = Position(r);
        // Only the way from the report's first noon on counts: the morning of the day
        // before is not part of the day's run.
        if (started && previous) {
            const double d = geodesy::GreatCircleInverse(*previous, p).distanceNm;
            watch += d;
            total += d;
        }
        previous = p;
        // After the 23:00 line mark is 0, and the rest of that evening would pass a plain minute
        // test. The second condition holds 23:01 to 23:59 back until the records of the new day
        // begin.
        if (r.minute < mark || (mark == 0 && r.minute > 720)) return;
        // The mark moves to the next full hour: 725 gives 780, and 1380 gives 1440, which wraps to
        // 0 for the second day. There the record at 720 gives 780 and ends the report, its
        // distance already added but without a line of its own.
        mark = r.minute / 60 * 60 + 60;
        if (mark >= 1440) {
            mark = 0;
            secondDay = true;
        } else if (secondDay && mark > 720) {
            ended = true;
            return;
        }
        started = true;
        text += OwnShipLine(r);
        const int hour = r.minute / 60;
        // The step that led to this record still belongs to the watch closed here. The watch that
        // ends at noon is closed by the text after the loops.
        if (hour == 16 || hour == 20 || hour == 0 || hour == 4 || hour == 8) {
            text += Printf("Distance watch: %.1f NM\n\n", watch);
            watch = 0.0;
        }
    };
    ReplayRecord r{};
    while (!ended && before.IsOpen() && before.Next(r)) take(r);
    // Without the day before, the chosen day is read as the report's second half.
    if (!before.IsOpen()) {
        mark = 720;
        secondDay = false;
    }
    while (!ended && day.IsOpen() && day.Next(r)) take(r);
    text += Printf("Distance watch: %.1f NM\n\n", watch);
    text += Printf("\nDistance total: %.1f NM\n", total);
    return WriteReport(report, text);
}

bool WriteEcdisLog(const fs::path& dayFile, const fs::path& report, const LogHeading& heading, int hour) {
    ReplayReader in(dayFile);
    if (!in.IsOpen()) return false;
    std::string text = Heading("Ecdis log ", heading);
    text += "center  Lat.          Lon.         Scale   Auto ENC S52 Pri GPS\n\n";
    const int from = hour * 60, to = from + 60;
    ReplayRecord r{};
    while (in.Next(r)) {
        if (r.minute < from) continue;
        // With the records in time order, the first one past the hour ends the reading. Hour 23
        // covers minutes 1380 to 1439.
        if (r.minute >= to) break;
        if (r.kind == kReplayOwnShip) {
            text += OwnShipLine(r);
        } else if (r.kind == kReplayChartState) {
            // A chart-state record carries its flags in the course field and its scale step in the
            // speed field. The marks below follow the order of the column heads, not that of the
            // flag bits.
            const std::uint16_t f = r.course;
            text += "chart  " + Lat(r.lat) + "   " + Lon(r.lon) + ScaleText(r.speed);
            text += (f & kReplayAutoFollow) ? " X " : " - ";
            text += (f & kReplayCovered) ? "  X " : "  - ";
            text += (f & kReplayS52) ? "  X " : "  - ";
            text += (f & kReplayPrimarySensor) ? "  X " : "  - ";
            text += (f & kReplayPositionFix) ? "  X\n" : "  -\n";
        } else if (r.kind == kReplayOffset) {
            text += "offset " + Lat(r.lat) + "   " + Lon(r.lon) + "\n";
        }
    }
    return WriteReport(report, text);
}
