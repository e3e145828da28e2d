#pragma once
// The voyage text reports: the route printout of the current route, and three logs made
// from the replay files: the 20-minute log and the detail log of a day, and the noon
// report from noon of the day before to noon of that day. Each is written in one pass and
// replaces its file only when whole: a report that fails leaves the previous file.
#include <ctime>
#include <filesystem>
#include <string>

#include <QDate>
#include <QLocale>
#include <QString>

struct R_typ;

// The heading of the three logs.
struct LogHeading {
    std::string shipName;
    std::string mmsi;
    QDate day;  // the chosen date
};

// The words of the route printout in the language in use: its date's locale and pattern,
// the column heads (one line over the columns of the legs) and the total's caption. The
// defaults are the English ones.
struct RoutePrintoutWords {
    QLocale locale{QLocale::English, QLocale::UnitedKingdom};
    QString dateFormat = QStringLiteral("dddd, d MMMM yyyy");
    QString heads =
        QStringLiteral("WP    Lat.          Lon.          Dist.   Brg.    Spd.   Lane   Turn  Delay  Leg time");
    QString total = QStringLiteral("Total:");
};

// Each returns false (nothing written) when its source cannot be opened or the report
// cannot be written.
// The route printout (`now`: the time printed at the top); only a stored route of the
// monitored kind is printed.
bool WriteRoutePrintout(const R_typ& route, const std::filesystem::path& report, std::time_t now,
                        const RoutePrintoutWords& words = {});
// One own-ship line per 20-minute slot of the day's replay file.
bool Write20MinLog(const std::filesystem::path& dayFile, const std::filesystem::path& report,
                   const LogHeading& heading);
// One line an hour from noon of the day before to noon of the day, with the distance of
// each four-hour watch and the total. Either file may be missing, not both.
bool WriteNoonReport(const std::filesystem::path& dayBeforeFile, const std::filesystem::path& dayFile,
                     const std::filesystem::path& report, const LogHeading& heading);
// Every own-ship, chart-state and offset record of one hour (0..23) of the day.
bool WriteEcdisLog(const std::filesystem::path& dayFile, const std::filesystem::path& report, const LogHeading& heading,
                   int hour);
