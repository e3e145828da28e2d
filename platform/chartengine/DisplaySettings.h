#pragma once
// What the engine draws: the numbered drawing properties of a pass, the display
// categories with the object priority index, and the store of named display
// settings (per object class, which geometry kinds are shown).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/chartengine/ChartModel.h"
#include "platform/chartengine/ObjectDates.h"

namespace chartengine {

enum class DisplayCategory : int { Base = 0, Standard = 1, Other = 2 };

// The drawing properties the engine reads, by their property numbers. A view keeps
// its properties as a keyed list and hands each pass a snapshot; the pass sets them
// here with Set(number, value) (numbers the engine does not use are ignored).
struct DrawProperties {
    double shallowContour = 2.0;     // 0: shallow contour (metres)
    double safetyContour = 30.0;     // 1: safety contour (metres)
    double deepContour = 30.0;       // 2: deep contour (metres)
    bool twoShades = false;          // 3: non-zero: depth areas in two shades only
    bool simplifiedSymbols = false;  // 5: non-zero: "Simpsym" symbols, else "Fullsym"
    bool landmarks = true;           // 6: non-zero: landmarks drawn
    double safetyDepth = 30.0;       // 7: safety depth (metres), soundings at or above it are emphasised
    bool soundings = true;           // 9: non-zero: soundings drawn
    DisplayCategory category = DisplayCategory::Other;  // 10: display category 0..2 (3 = named setting: Other)
    bool lightDescriptions = false;                     // 11: non-zero: each light's character beside it
    bool buoysAndBeacons = true;                        // 14: non-zero: buoys, beacons and their marks drawn
    bool wrecks = true;                                 // 17: zero: wrecks drawn; non-zero: only dangerous ones
    bool otherContours = true;                          // 19: zero: every depth contour; non-zero: the safety one
    bool magneticVariation = false;                     // 21: zero: magnetic variation drawn
    bool showText = false;                              // 22: zero: names and light descriptions drawn
    bool contourLabels = false;                         // 43: non-zero: depth values on the contours
    bool dataBoundaries = false;                        // 39: non-zero: each dataset's coverage outlined
    bool chart1Extras = false;                          // 60: non-zero: seabed qualities as on paper charts
    bool dangerOutlines = true;                         // 62: zero: outlines of obstruction and wreck areas
    bool seabed = false;                                // 74: zero: seabed natures drawn
    bool shallowIsolatedDangers = false;                // 75: non-zero: isolated dangers in shallow water too
    bool lightSectors = true;                           // 66: zero: sectored lights with their sector arcs and legs
    double symbolScale = 1.0;                           // 23: symbol size factor, 0.5..3
    int depthUnits = 0;                                 // 34: soundings shown in 0 metres, 1 feet, 2 fathoms
    // Dates as OLE date-times (days since 1899-12-30); 0 or less: not set.
    double displayDate = 0.0;      // 13: the view's display date, local time
    double dateWindowStart = 0.0;  // 51: first day of the date window, local time
    double dateWindowEnd = 0.0;    // 52: last day of the date window, local time

    void Set(int number, double value);
    // The days for which date-dependent objects are shown (PresentDuring): the date
    // window when both its ends are set and its start is not after its end; else the
    // day of the display date; none (every object shown) when neither is set. Object
    // dates are calendar days of the chart's place, so the local dates decide; the UTC
    // display date (property 63) does not.
    std::optional<DaySpan> DateSpan() const;
};

// Geometry masks of priority entries.
constexpr int kMaskNone = 1;
constexpr int kMaskPoint = 2;
constexpr int kMaskLine = 4;
constexpr int kMaskArea = 8;
constexpr int kMask3DPoints = 64;

// The mask an object answers to: soundings (points with a depth) are 3D points.
int GeometryMaskOf(const ChartObject& object);

// One entry of an object priority index (16 bytes as the chart manager hands them).
struct PriorityEntry {
    std::int32_t objectClass = 0;
    std::int32_t geometryMask = 0;
    std::int32_t priority = 0;
    std::int32_t reserved = 0;
};
static_assert(sizeof(PriorityEntry) == 16);

// Which object classes, by geometry kind, a query draws and at which priority
// (higher priorities are drawn later, over lower ones). Immutable once made.
class PriorityIndex {
public:
    explicit PriorityIndex(const std::vector<PriorityEntry>& entries);
    // The priority of the object's class and geometry; none when not in the index.
    std::optional<int> PriorityOf(std::uint16_t classCode, int geometryMask) const;
    std::size_t Size() const { return entries_.size(); }

private:
    std::map<std::uint32_t, int> entries_;  // (class << 8 | mask bit) -> priority
};
using PriorityIndexPtr = std::shared_ptr<const PriorityIndex>;

// The engine's own display category of a class, used when a pass has no priority
// index: Base holds what a navigator must never lose (land, coast, depth areas,
// isolated dangers, traffic separation), Standard adds aids to navigation, restricted
// areas and routeing, Other is everything.
DisplayCategory DefaultCategoryOf(std::uint16_t classCode);

// A named display setting: for each object class its member value (the geometry
// masks shown), a mode value and a text.
struct DisplaySetting {
    std::map<std::int32_t, std::int32_t> members;
    std::int32_t mode = 0;
    std::string text;
    bool isProtected = false;
};

// The store of named display settings, shared by the chart manager and the views.
// Thread-safe: views ask it from their drawing threads.
class DisplaySettingStore {
public:
    // Opens a setting, creating an empty one when missing. Returns true when it was
    // created by this call.
    bool Open(const std::string& name);
    bool Exists(const std::string& name) const;
    bool Delete(const std::string& name);
    std::optional<DisplaySetting> Get(const std::string& name) const;
    // Writes members, mode and text; false (nothing written) for a protected or
    // missing setting.
    bool Put(const std::string& name, const DisplaySetting& setting);
    std::vector<std::string> Names() const;

    // Whether the object is shown under the setting: its class is a member and the
    // member value holds the object's geometry mask. A missing setting shows all.
    bool IsDisplayed(const std::string& name, const ChartObject& object) const;

    // Keeps settings between runs: one line per setting and member in a text file,
    // written atomically. Load replaces the store's content; false when unreadable.
    bool Load(const std::string& path);
    bool Save(const std::string& path) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, DisplaySetting> settings_;
};

}  // namespace chartengine
