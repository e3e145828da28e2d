#pragma once
// Named entries of the language texts (LanguageTexts, filled by the language switch from
// the language file's "AuxText" section) and their reading with an English fallback.
#include <string>
#include <string_view>

namespace langtext {
constexpr int kOffTrackCaption = 18;        // caption of the off-track question
constexpr int kOffTrackQuestion = 19;       // the off-track question
constexpr int kAreaQuestion = 27;           // start of the area selection of a data copy
constexpr int kAlertsLookAhead = 34;        // alerts window title: look-ahead results
constexpr int kAlertsRouteCheck = 35;       // alerts window title: route check results
constexpr int kDropMonitoredRoute = 37;     // question before the monitored route is dropped
constexpr int kRouteEnd = 42;               // ETA button while the last waypoint is the target
constexpr int kRouteCaption = 45;           // caption of the route questions
constexpr int kActivateRouteQuestion = 48;  // question before a route is monitored
constexpr int kReceivedRouteQuestion = 49;  // question before a received route is monitored
}  // namespace langtext

// The language text of an entry; `fallback` while the entry is empty or the language file
// lacks it ("!"). A '|' in the file's text is a line break.
std::string LanguageTextOr(int entry, std::string_view fallback);
