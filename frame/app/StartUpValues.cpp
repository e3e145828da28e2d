#include "frame/app/StartUpValues.h"

#include <algorithm>
#include <array>

#include "frame/app/SettingsGroups.h"

WindowPlacement PlaceViewerOnSecondMonitor(int w, int h, int x, int y, int vw, int vh) {
    // Sizes derived by the 1.336 aspect factor are truncated toward zero.
    auto byAspectDown = [](int width) { return static_cast<int>(width / 1.336); };
    auto byAspectUp = [](int height) { return static_cast<int>(height * 1.336); };
    WindowPlacement p;
    if (x < 0) {  // second monitor on the left
        p.left = x + 1;
        p.top = 0;
        p.width = -x - 7;
        p.height = vw >= 2 * w ? vh - 7 : byAspectDown(p.width);
    } else if (y < 0) {  // above
        p.left = 1;
        p.top = y + 1;
        p.height = -y - 7;
        p.width = vh >= 2 * h ? vw - 7 : byAspectUp(p.height);
    } else if (vw > 1.5 * w) {  // on the right
        p.left = w;
        p.top = 0;
        p.width = vw - w - 7;
        p.height = vw >= 2 * w ? vh - 7 : byAspectDown(p.width);
    } else {  // below
        p.left = 0;
        p.top = h;
        p.height = vh - h - 7;
        p.width = vh >= 2 * h ? vw - 7 : byAspectUp(p.height);
    }
    return p;
}

int SafetyContourEntry(int safetyMetres) { return SafetyContourAt(SafetyContourIndex(safetyMetres)); }

int LookAheadSecondsFor(int index) {
    constexpr std::array<int, 13> kSeconds = {10, 20, 30, 60, 120, 180, 240, 300, 360, 600, 900, 1200, 1800};
    return kSeconds[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(kSeconds.size()) - 1))];
}

int LookAheadHalfAngleFor(int index) {
    constexpr std::array<int, 11> kDegrees = {1, 2, 5, 10, 15, 20, 25, 30, 35, 40, 45};
    return kDegrees[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(kDegrees.size()) - 1))];
}

RateOfTurnScales RateOfTurnScalesFor(int r) {
    RateOfTurnScales s;
    s.sliderMaximum = r < 11 ? 10 * r : 100;
    const int f = s.sliderMaximum;
    s.sliderMajorTicks = (f == 20 || f == 70 || f == 100) ? 3 : (f == 40 || f == 80) ? 5 : f == 50 ? 6 : 4;
    s.sliderMinorTicks = (f == 70 || f == 90) ? 2 : f == 100 ? 4 : 1;
    const int g = r < 16 ? 20 * r : 360;
    s.gaugeRange = g;
    s.gaugeMajorTicks = g < 100 ? g / 5 + 1 : g < 200 ? g / 10 + 1 : g < 300 ? g / 20 + 1 : g / 30 + 1;
    return s;
}

WaypointWarningTimes WaypointWarningTimesFor(int warningClass) {
    switch (warningClass) {
        case 1:
            return {120, 30};
        case 2:
            return {180, 40};
        case 3:
            return {240, 50};
        case 4:
            return {300, 60};
        default:
            return {60, 30};
    }
}

double ClampStoredDate(double days) {
    // NaN fails both comparisons: taken as out of range too.
    if (!(days >= 29221.0 && days <= 52000.0)) return 29221.0;
    return days;
}

int DataSetListRows(int listed, int alarmType) {
    if (listed <= 1) return 0;
    const int limit = alarmType == 0 ? 3 : 5;
    return listed < limit ? listed : limit;
}
