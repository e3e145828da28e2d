#pragma once
// Texts and small helpers shared by the weather panel's Data pages.
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "weatherdl/xml/WeatherRecords.h"

class QLabel;
class QPushButton;
class QWidget;

namespace weatherdata {

// A label that shows its text as it stands (file and model names may hold "<").
QLabel* PlainLabel(QWidget* parent, const char* name, const QString& text);
QPushButton* Button(QWidget* parent, const char* name, const char* caption);
// A date (days since 30 December 1899) as "dd.MM.yyyy", whatever the system's locale.
std::string ShortDate(double days);
// A latitude or longitude in engine units as position text.
std::string CoordinateText(std::int32_t units, bool longitude);
std::string UpperExtension(const std::string& path);
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Start of a forecast: its StartDate, or its SendTime when no start is given.
double StartOf(const WeatherFileInfo& f);
// "<start>  to  <end>   (Resolution: <n> hour(s))" of a forecast.
std::string PeriodLine(const WeatherFileInfo& f);
// What the panel says itself, in the language in use: entry `key` of the language file's
// weather section, `english` where the file lacks it; "|" is a line break and "%1" to
// "%9" take `values` (file names, the service's own reasons) as they stand.
std::string PanelText(const char* key, std::string_view english, std::initializer_list<std::string_view> values = {});
QString PanelQText(const char* key, std::string_view english, std::initializer_list<std::string_view> values = {});
// A subscribed parameter's name as the list shows it: the panel's word for parameter
// kind `id` in the language in use where the service calls it by that word in English,
// else the service's own name.
QString ParameterCaption(std::int32_t id, const std::string& name);
// A model's description in the language in use where the language file words it (the
// stand-in service's models), else the service's own text.
QString ModelDescription(const std::string& description);
// A parameter's description as the service gives it, in the panel's words where it knows it.
QString ParameterDescription(std::int32_t id, const std::string& description);
// A model's name in the language in use where the panel has a word for it (the tropical
// cyclone product the service calls "Cyclones"), else the service's own name.
QString ModelName(const std::string& name);
// An area in square degrees as the size label shows it: whole above 10, with one or two
// decimals below, so that a small area never reads 0.
std::string AreaNumber(double squareDegrees);
// "1 day", "3 days"; "1 hour", "6 hours", in the language in use.
std::string DaysText(int days);
// A forecast or cyclone file's load error in the interface language: the weather engine's
// texts by their words in the language file, any other text as it stands.
std::string LoadErrorText(const std::string& engineText);
std::string HoursText(int hours);
// A side of an area with its latitude or longitude (engine units), "North: 40° 30.000' S"
// and the like, in the language in use.
enum class Bound { North, South, East, West };
std::string BoundText(Bound bound, std::int32_t units);
// Yes or No in a message box of the application (plain text).
bool ConfirmDefault(QWidget* parent, const std::string& text, const std::string& caption);

}  // namespace weatherdata
