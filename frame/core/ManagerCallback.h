#pragma once
// The notification function through which the managers and chart views report to
// the main window. The main window installs one after constructing a manager and
// never changes it; a manager whose callback is null sends nothing.
#include <cstdint>
#include <string>

// code: event code (the low byte is used); value1..3: event values; text: UTF-8 text,
// the handler works on its own copy. Every handler of the main window returns 0.
using ManagerCallback = std::int32_t (*)(int code, std::int32_t value1, std::int32_t value2, std::int32_t value3,
                                         std::string text);

// Event codes of a chart view and of the anti-grounding workers that run on it.
namespace viewevent {
// The view must be repainted (foreground drawing: the next paint draws).
inline constexpr int kRepaint = 0;
// Background drawing finished a pass: value1 1 a new picture, else only a repaint.
inline constexpr int kPicture = 1;
// The visible area changed: value1 the scale, value2 and value3 the centre
// longitude and latitude (engine units).
inline constexpr int kViewChanged = 2;
// A log text (text), already traced by the view; value1 its level.
inline constexpr int kTrace = 3;
// The look-ahead published a result: value1 dangers, value2 cautions.
inline constexpr int kLookAheadResult = 4;
// The route check finished: value1 dangers, value2 cautions.
inline constexpr int kRouteCheckDone = 5;
// The view's chart databases changed.
inline constexpr int kDatabasesChanged = 6;
}  // namespace viewevent

// Event codes of the chart manager.
namespace managerevent {
// A trace text (text), already written to the trace.
inline constexpr int kTrace = 0;
// A progress text for the start-up splash (text).
inline constexpr int kProgress = 1;
}  // namespace managerevent

// Event codes of the alarm manager.
namespace alarmevent {
// The alarm list changed: the banner is redrawn.
inline constexpr int kAlarmsChanged = 0;
}  // namespace alarmevent
