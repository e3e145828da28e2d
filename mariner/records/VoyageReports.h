#pragma once
// The voyage text reports: the route printout of the current route, and three logs made
// from the replay files: the 20-minute log and the detail log of a day, and the noon
// report from noon of the day before to noon of that day. Each is written in one pass and
// replaces its file only when whole: a report that fails leaves the previous file.
#include <ctime>
#include <filesystem>
#include <string>

#include <QDate>

struct R_typ;

// The heading of the three logs.
struct LogHeading {
    std::string shipName;
    std::string mmsi;
    QDate day;  // the chosen date
};

// Each returns false (nothing written) when its source cannot be opened or the report
// cannot be written.
// The route printout (`now`: the time printed at the top); only a stored route of the
// monitored kind is printed.
bool WriteRoutePrintout(const R_typ& route, const std::filesystem::path& report, std::time_t now);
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
