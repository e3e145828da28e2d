// The Chart page on recording views: which layer items the navigator may change, the
// display settings, viewing groups and overlay switches the views get from the items,
// the date window of time-limited objects and routes, the presentation and symbol size,
// the start values and the hazard automation.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

#include "FakeDisplayViews.h"
#include "alarms/AlarmCode.h"
#include "alarms/AlarmManager.h"
#include "alarms/LocalDateTime.h"
#include "alarms/TAlarmList.h"
#include "frame/app/AppPalette.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartLayers.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TUpDown.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/IniFile.h"
#include "routes/RouteCalculation.h"

namespace {

// What each view got through the chart core's display-settings calls.
struct SentToView {
    // Each call is appended, so the size counts the calls and back() is the newest one. A test can
    // therefore check both what was sent and how often.
    std::vector<TMapViewDisplaySettings> settings;
    std::vector<TMapViewGroupFlags> groups;
    std::vector<TMapViewOverlayFlags> overlays;
    std::vector<bool> s52;
    std::vector<int> resolutions;

    // Looks at the newest settings only. The result is empty when nothing was sent or the number
    // belongs to no field, and an empty optional never equals a number, so a comparison with an
    // expected value fails then.
    std::optional<double> Last(int property) const {
        if (settings.empty()) return std::nullopt;
        return DisplayProperty(settings.back(), property);
    }
    void Clear() { *this = SentToView{}; }
};

// Files the display-settings calls by view instead of passing them on to the base class. It holds
// a reference to the fixture's map, which therefore has to outlive the core.
class DisplaySettingsCore : public RecordingViewsCore {
public:
    DisplaySettingsCore(RecordingView& main, RecordingView& mini, std::map<ChartViewId, SentToView>& sent)
        : RecordingViewsCore(main, mini), sent_(sent) {}
    void SetDisplaySettings(ChartViewId id, const TMapViewDisplaySettings& s) override {
        sent_[id].settings.push_back(s);
    }
    void SetViewingGroups(ChartViewId id, const TMapViewGroupFlags& f) override { sent_[id].groups.push_back(f); }
    void SetOverlayFlags(ChartViewId id, const TMapViewOverlayFlags& f) override { sent_[id].overlays.push_back(f); }
    void SetPresentationLibrary(ChartViewId id, bool s52) override { sent_[id].s52.push_back(s52); }
    // Only the first of the two values is kept; the tests say nothing about the second.
    void SetPresentationResolution(ChartViewId id, int a, int) override { sent_[id].resolutions.push_back(a); }

private:
    std::map<ChartViewId, SentToView>& sent_;
};

// Reads the flags as raw bytes, so `number` is the byte's offset in the struct, counted from 0. It
// is not checked against the size and has to stay below it.
std::uint8_t OverlaySwitch(const TMapViewOverlayFlags& flags, int number) {
    return reinterpret_cast<const std::uint8_t*>(&flags)[number];
}

// Resets only the count, the mode and the id; the waypoints stay in the array. SetRoute replaces
// the whole struct, so no old waypoint gets into a new route.
void ClearRoute(R_typ& route) {
    route.count = 0;
    route.mode = 0;
    route.id = 0;
}

// A ready route of two waypoints `hours` apart at 10 kn, as the route calculation times
// it: the second lies that many miles east of the first on the rhumb line.
void SetRoute(R_typ& route, double hours) {
    route = R_typ{};
    route.count = 2;
    route.mode = 1;
    route.id = 7;
    route.defaultSpeed = 100;
    const geodesy::LatLon from{10.0, 20.0};
    // Speeds are stored in tenths of a knot, so 100 is 10 kn and the distance in miles is 10 times
    // the hours: 2 hours give 20 miles, 24 hours give 240. On course 90 the rhumb line follows the
    // parallel, so the latitude stays at 10 degrees.
    const geodesy::LatLon ends[] = {from, geodesy::RhumbDirect(from, 90.0, 10.0 * hours)};
    for (int i = 0; i < 2; ++i) {
        const geodesy::UnitPoint at = geodesy::ToUnits(ends[i]);
        route.wp[i].lon = at.lon;
        route.wp[i].lat = at.lat;
        route.wp[i].speed = 100;
    }
}

// Dates are counted in days here, so a tolerance in seconds is divided by this: 60 seconds are
// about 0.0007 days.
constexpr double kSecondsPerDay = 86400.0;

// Each test gets a fresh main window, started from settings files in a temporary folder. A test
// then clicks controls, lets the supervision's seconds run and reads in `sent` what each view was
// given.
class ChartPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        Start([](SettingsRecordData&) {});
    }
    // The form goes first, while the globals and the views it works with are still there; the
    // factory and the globals are reset after it.
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        ResetAppGlobals();
        ClearRoute(PrimaryRoute);
        ClearRoute(SecondaryRoute);
        // Paper-chart symbols recolour the application: the next test starts from the
        // system colours.
        RestoreAppPalette();
    }

    // Starts the main window over recording views with empty layer sets, user set 1 in
    // S-52 presentation, after `adjust` changed the stored settings.
    template <typename F>
    void Start(F adjust) {
        // SetUp has already started one form when a test calls Start again with other settings, so
        // the old one is taken down before the globals under it are reset.
        form.reset();
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        // The factory captures the fixture and hands out cores that write to its members, which is
        // why TearDown removes it again.
        SetChartCoreFactory([this] { return std::make_unique<DisplaySettingsCore>(main, mini, sent); });
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.mmsi = 0;
        SettingsRecord.chartset[0] = 1;
        // The low bits hold the category, 0 to 2, and the bit of value 4 the paper-chart symbols.
        // 1 is thus user set 1 in S-52, and 2 | 4 is user set 2 with paper-chart symbols.
        SettingsRecord.PresentationBits = 1;
        SettingsRecord.SymbolSizeFactor = 10;
        SettingsRecord.ResFact = 100;
        // After the defaults and before the files are written, so a test can override any of them
        // and the startup reads the result.
        adjust(SettingsRecord);
        ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
        // The layer sets are read from the settings file, whose keys win over the record.
        platform::IniFile ini(folder.Path() / SettingsFileName);
        WriteSettingsFile(ini);
        ASSERT_TRUE(ini.Save());
        form = std::make_unique<TForm1>();
        CreateAppWindows(form.get());
        form->ExitWait = std::chrono::milliseconds(0);
        FormsReady = true;
        ASSERT_TRUE(RunStartup(*form));
        list = form->cklChart;
        ASSERT_NE(list, nullptr);
        // The tests address the items by number, and QListWidget::item() returns null past the
        // end, so the count is settled here.
        ASSERT_EQ(list->count(), kChartLayerItemCount);
        // Drops what the startup itself sent, so that a test sees only the calls it causes.
        sent.clear();
    }

    template <typename T>
    T* Control(const char* name) {
        // findChild() searches the whole tree below the form by object name. A missing control is
        // reported by name here, before the caller uses the pointer.
        T* found = form->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    bool Ticked(int item) const { return list->item(item)->checkState() == Qt::Checked; }
    // Whether the item is available; a greyed one says why where the pointer rests on it.
    bool Enabled(int item) const {
        // Every call also checks the tool tip: an item that can be changed must have none, and a
        // greyed one must have one.
        const bool enabled = (list->item(item)->flags() & Qt::ItemIsEnabled) != 0;
        EXPECT_EQ(list->item(item)->toolTip().isEmpty(), enabled) << "item " << item << "'s reason";
        return enabled;
    }
    // The navigator ticks or unticks an item.
    void Tick(int item, bool on) { list->item(item)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
    // The supervision's seconds after a list click.
    void RunSeconds(int n) {
        // Calls the one-second handler directly, so no real time has to pass for the delayed
        // settings to be sent.
        for (int i = 0; i < n; ++i) form->iTimers1Timer3();
    }

    TempProgramFolder folder;
    TraceCapture traces;
    BoxRecorder boxes;
    // Members are destroyed in the reverse order of their declaration, so the form, declared
    // further down, goes before the views and the map that its core refers to.
    RecordingView main, mini;
    std::map<ChartViewId, SentToView> sent;
    std::unique_ptr<TForm1> form;
    QListWidget* list = nullptr;
};

TEST(ChartLayersTest, DisabledItemsByPresentationAndCategory) {
    struct Case {
        const char* name;
        bool int1;
        int category;
        std::vector<int> disabled;
    };
    const Case cases[] = {
        {"S-52 base", false, 0, {2, 3, 4, 7, 8, 14, 15, 16, 18}},
        {"S-52 standard", false, 1, {3, 4, 7, 8, 14, 16, 18}},
        {"S-52 other", false, 2, {18}},
        {"INT 1 base", true, 0, {2, 3, 4, 7, 8, 14, 15, 16, 17, 18}},
        {"INT 1 standard", true, 1, {3, 4, 7, 8, 14, 15, 16, 17}},
        {"INT 1 other", true, 2, {15, 16, 17}},
    };
    for (const Case& c : cases) {
        // No ticks are passed in, so presentation and category alone decide. The rule that 2 and 4
        // lock item 3 needs ticks and is tested in DangerItemsTickAndLockTheOutlines.
        const ChartLayerStates disabled = DisabledChartLayerItems(c.int1, c.category, ChartLayerStates{});
        // Goes through all items and not just the listed ones, so an item disabled by mistake
        // fails as surely as one left enabled.
        for (int k = 0; k < kChartLayerItemCount; ++k) {
            const bool expected = std::find(c.disabled.begin(), c.disabled.end(), k) != c.disabled.end();
            EXPECT_EQ(disabled[static_cast<std::size_t>(k)], expected) << c.name << " item " << k;
        }
    }
}

TEST(ChartLayersTest, PropertiesReachTheirFieldsByNumber) {
    TMapViewDisplaySettings s{};
    // One property of each field group, and numbers no field carries.
    EXPECT_TRUE(SetDisplayProperty(s, 1, 12.5));
    EXPECT_TRUE(SetDisplayProperty(s, 62, 1.0));
    // This property is a date in days and is kept among the doubles. At this size a float moves in
    // steps of 1/32 day, 45 minutes, which is too coarse for a time of day.
    EXPECT_TRUE(SetDisplayProperty(s, 52, 401769.25));
    EXPECT_TRUE(SetDisplayProperty(s, 100, 3.0));
    EXPECT_FALSE(SetDisplayProperty(s, 13, 1.0));
    EXPECT_FALSE(SetDisplayProperty(s, -1, 1.0));
    // The number is valid and only the value is refused. Property 62 still reads 1.0 below, so a
    // refused value leaves the field as it was.
    EXPECT_FALSE(SetDisplayProperty(s, 62, std::nan("")));
    EXPECT_EQ(DisplayProperty(s, 1), 12.5);
    // The braces copy the field into a temporary of exactly that type, so gtest does not get a
    // reference into the struct. Property 1 has the same index in r4, while property 52 sits at
    // index 1 of r8.
    EXPECT_EQ(float{s.r4[1]}, 12.5f);
    EXPECT_EQ(DisplayProperty(s, 62), 1.0);
    EXPECT_EQ(DisplayProperty(s, 52), 401769.25);
    EXPECT_EQ(double{s.r8[1]}, 401769.25);
    EXPECT_EQ(DisplayProperty(s, 100), 3.0);
    EXPECT_FALSE(DisplayProperty(s, 13).has_value());
}

TEST_F(ChartPageTest, LayerItemsFollowCategoryAndPresentation) {
    // S-52 base: 17 stays available while 15 and 16 are not.
    Control<QRadioButton>("rbBase")->click();
    EXPECT_EQ(form->DisplayCategory, 0);
    EXPECT_TRUE(Enabled(17));
    EXPECT_FALSE(Enabled(15));
    EXPECT_FALSE(Enabled(16));
    // Paper-chart symbols: 17 is disabled in every category.
    Control<QToolButton>("btnInt1")->click();
    EXPECT_EQ(+SettingsRecord.Int1Symbols, 1);
    // The plus binds tighter than the &, so this is the promoted value masked with 4.
    EXPECT_EQ(+SettingsRecord.PresentationBits & 4, 4);
    EXPECT_FALSE(Enabled(17)) << "INT 1 base";
    Control<QRadioButton>("rbFull2")->click();
    EXPECT_EQ(form->DisplayCategory, 2);
    // The new category replaces the low bits and leaves the symbol bit alone: 4 becomes 2 | 4, and
    // going back to S-52 further down leaves 2.
    EXPECT_EQ(+SettingsRecord.PresentationBits, 2 | 4);
    EXPECT_FALSE(Enabled(17)) << "INT 1 other";
    // Item 18 is free here though S-52 keeps it disabled in the same category, so a change of
    // presentation can free one item while it locks another.
    EXPECT_TRUE(Enabled(18));
    // Disabling never changes a tick.
    Tick(17, true);
    Control<QToolButton>("btnS52")->click();
    EXPECT_TRUE(Enabled(17));
    // The tick was set by code while the item was greyed; a disabled item refuses only the user's
    // clicks. It has to be there still once the item is available again.
    EXPECT_TRUE(Ticked(17));
    EXPECT_EQ(+SettingsRecord.PresentationBits, 2);
}

TEST_F(ChartPageTest, DangerItemsTickAndLockTheOutlines) {
    for (int item : {2, 4}) {
        SCOPED_TRACE(item);
        Tick(item, true);
        EXPECT_TRUE(Ticked(3));
        EXPECT_FALSE(Enabled(3)) << "in the other category 3 follows 2 and 4";
        EXPECT_EQ(+SettingsRecord.LayerSets[1].flags[3], 1) << "the click writes the user set";
        // The delay counts seconds: the first RunSeconds(1) after a click sends nothing, the
        // second one sends the settings.
        EXPECT_EQ(DisplaySettingsDelay, 2);
        Tick(item, false);
        EXPECT_TRUE(Enabled(3));
        EXPECT_TRUE(Ticked(3)) << "unticking 2 or 4 leaves 3 as it is";
        // Item 3 stays ticked by itself, so without this the round for item 4 would find it ticked
        // already and prove nothing.
        Tick(3, false);
    }
}

TEST_F(ChartPageTest, ItemsSendTheirPropertiesAfterTwoSeconds) {
    struct Case {
        int item;
        int property;
        // The value sent for a ticked item; an unticked one sends 1 minus it. Some properties run
        // the other way round: item 0 ticked sends 0 for property 22 and 1 when it is unticked.
        // Item 5 drives two properties in opposite senses.
        double whenTicked;
    };
    const Case cases[] = {
        {0, 22, 0.0}, {3, 62, 0.0}, {4, 17, 0.0},  {5, 19, 0.0}, {5, 43, 1.0},  {8, 74, 0.0},  {16, 21, 0.0},
        {1, 9, 1.0},  {6, 14, 1.0}, {10, 11, 1.0}, {17, 6, 1.0}, {19, 40, 1.0}, {13, 66, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("item " + std::to_string(c.item) + " property " + std::to_string(c.property));
        for (bool on : {true, false}) {
            Tick(c.item, on);
            // Emptied after the tick and before the first second, so nothing left from the round
            // before can pass for the new settings.
            sent.clear();
            RunSeconds(1);
            EXPECT_TRUE(sent[ChartViewId::Main].settings.empty()) << "several clicks cost one redraw";
            RunSeconds(1);
            ASSERT_FALSE(sent[ChartViewId::Main].settings.empty());
            EXPECT_EQ(sent[ChartViewId::Main].Last(c.property), on ? c.whenTicked : 1.0 - c.whenTicked);
            if (c.item == 4) Tick(3, false);  // item 4 ticked 3 along with it
        }
    }
    // The depths and the switches of the category.
    SettingsRecord.shallow_cont = 3;
    SettingsRecord.safety = 11;
    SettingsRecord.deep_cont = 30;
    SettingsRecord.conn_height = 14;
    // Called directly, so the two-second delay of a list click plays no part here.
    form->ApplyChartDisplaySettings();
    const SentToView& m = sent[ChartViewId::Main];
    EXPECT_EQ(m.Last(0), 3.0);
    // The safety depth is not sent as entered: 11 m is not an entry of the box, so the next one,
    // 12, is used. Properties 1 and 7 both get it, and the mini map gets the same value for
    // property 1.
    EXPECT_EQ(m.Last(1), 12.0) << "the safety box's entry at or above 11 m";
    EXPECT_EQ(m.Last(7), 12.0);
    EXPECT_EQ(m.Last(2), 30.0);
    EXPECT_EQ(m.Last(31), 14.0);
    EXPECT_EQ(m.Last(10), 2.0);
    EXPECT_EQ(m.Last(18), 0.0);
    EXPECT_EQ(m.Last(8), 1.0);
    // A reference into a std::map stays valid when another key is added, so taking this one does
    // not disturb `m`.
    const SentToView& n = sent[ChartViewId::Mini];
    EXPECT_EQ(n.Last(10), 0.0);
    EXPECT_EQ(n.Last(1), 12.0);
    EXPECT_EQ(n.Last(31), DisplayProperty(TMapViewDisplaySettings{form->Chart()->DefaultDisplaySettings()}, 31))
        << "the mini map keeps the default height of eye";
}

TEST_F(ChartPageTest, TimeLimitedObjectsShowAllDatesAndTheIndication) {
    ASSERT_NE(TheAlarmManager, nullptr);
    const AlarmCode code = alarmcode::kTimeLimitedShown;
    ASSERT_EQ(code, 1025);
    // Code, key and the active state must all match; an entry that is still in the list but no
    // longer active does not count.
    const auto listed = [code] {
        for (const TAlarm& a : TheAlarmManager->List()) {
            if (a.code == code && a.key == 2025 && a.active) return true;
        }
        return false;
    };
    Tick(chartlayer::kTimeLimited, true);
    RunSeconds(2);
    for (ChartViewId id : {ChartViewId::Main, ChartViewId::Mini}) {
        // Property 51 is the start of the date window and 52 its end, both in days. Ticked, the
        // window spans some 1100 years, so no object drops out because of its dates.
        EXPECT_EQ(sent[id].Last(51), 2.0);
        EXPECT_EQ(sent[id].Last(52), 401769.0);
    }
    EXPECT_TRUE(listed());
    // The two-line banner is one line in the alarm list, its words apart.
    ASSERT_NE(AlarmList, nullptr);
    AlarmList->RefreshGrid();
    std::string row = "(not listed)";
    // AlarmOfRow() counts the heading as row 0, while the grid's own items start at 0 below it,
    // hence r - 1. The starting text of `row` makes a missing alarm readable in the failure.
    for (int r = 1; r < AlarmList->RowCount(); ++r)
        if (const TAlarm* a = AlarmList->AlarmOfRow(r); a != nullptr && a->code == code)
            row = AlarmList->Grid->item(r - 1, 1)->text().toStdString();
    EXPECT_EQ(row, "All time limited chart objects shown");
    bool kindNamed = false;
    // && binds tighter than |=, so a single matching entry is enough and later ones cannot undo
    // it.
    for (const TAlarmBoxMsg& kind : AlarmKindTable())
        kindNamed |= kind.code == code && kind.shortName == "TimeLtd Shown";
    EXPECT_TRUE(kindNamed);

    // Unticked without routes: the window narrows to the present moment.
    Tick(chartlayer::kTimeLimited, false);
    sent.clear();
    // The clock moves on during the test, so the moment sent is checked to lie between the two
    // readings taken around the call instead of being compared with one.
    const double before = LocalDateTimeNow();
    RunSeconds(2);
    const double after = LocalDateTimeNow();
    EXPECT_FALSE(listed());
    for (ChartViewId id : {ChartViewId::Main, ChartViewId::Mini}) {
        const double start = sent[id].Last(51).value_or(0.0);
        // Start and end must be the same instant. If nothing had been sent, value_or(0.0) would
        // give 0, which the check against `before` rejects.
        EXPECT_EQ(sent[id].Last(52), start);
        EXPECT_GE(start, before);
        EXPECT_LE(start, after);
    }
}

// With the time-limited objects unticked the date window is the routes' time span as the
// route calculation gives it: from the departures the weather panel's timeline sets, or
// from now without them.
TEST_F(ChartPageTest, RoutesSetTheDateWindow) {
    struct Case {
        const char* name;
        bool primary, secondary, secondaryHasId, departures;
        double startDays, endDays;  // from now
    };
    // Primary: two hours, departing tomorrow; secondary: a day, departing in two days.
    const Case cases[] = {
        {"both routes", true, true, true, true, 1.0, 3.0},
        {"primary only", true, false, true, true, 1.0, 1.0 + 2.0 / 24.0},
        {"a route without id is not computed", true, true, false, true, 1.0, 1.0 + 2.0 / 24.0},
        {"secondary only", false, true, true, true, 2.0, 3.0},
        {"without departures the routes start now", true, true, true, false, 0.0, 1.0},
    };
    // A reference to the calculation the application uses, not a copy, so the departures set below
    // are the ones ApplyChartDisplaySettings() works with.
    RouteCalculation& calc = RouteTableCalculation();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRoute(PrimaryRoute);
        ClearRoute(SecondaryRoute);
        if (c.primary) SetRoute(PrimaryRoute, 2.0);
        if (c.secondary) SetRoute(SecondaryRoute, 24.0);
        // Id 0 takes the route out of the calculation although it is complete. The window then
        // ends with the primary route, at 1 + 2/24 days, and not at 3.
        if (!c.secondaryHasId) SecondaryRoute.id = 0;
        // Read once per case, so the departures and the expected window start from the same
        // moment.
        const double now = LocalDateTimeNow();
        calc.departureTimesUsed = c.departures;
        // The primary route leaves after 1 day and the secondary after 2. With both, the window
        // runs from the earlier departure, 1, to the later arrival, 2 + 24 hours = 3. Without
        // departures both start now, and the longer route ends it after 1 day.
        calc.departureTime = {now + 1.0, now + 2.0};
        sent.clear();
        form->ApplyChartDisplaySettings();
        // The calculation is shared, so the switch goes back before the checks, where it can no
        // longer affect another case or test.
        calc.departureTimesUsed = false;
        for (ChartViewId id : {ChartViewId::Main, ChartViewId::Mini}) {
            // One minute of tolerance covers the time between reading the clock and the
            // calculation's own reading.
            EXPECT_NEAR(sent[id].Last(51).value_or(0.0), now + c.startDays, 60.0 / kSecondsPerDay);
            EXPECT_NEAR(sent[id].Last(52).value_or(0.0), now + c.endDays, 60.0 / kSecondsPerDay);
        }
    }
}

TEST_F(ChartPageTest, TheTwoDimensionalViewLeavesDepthAreasOutOfTheMainChartOnly) {
    auto* show2D = Control<QToolButton>("Show2DBtn");
    ASSERT_NE(show2D, nullptr);
    show2D->setCheckable(true);  // a latching button, as the 2D/3D link makes it
    for (bool down : {false, true}) {
        SCOPED_TRACE(down ? "Show2DBtn down" : "Show2DBtn up");
        show2D->setChecked(down);
        sent.clear();
        Control<QRadioButton>("rbFull1")->click();  // a category click sends the viewing groups
        const SentToView& m = sent[ChartViewId::Main];
        ASSERT_EQ(m.groups.size(), 1u);
        // A flag of 0 leaves the group shown and -1 takes it out. Groups 42 and 154 follow the
        // button together with the overlay switches 2 and 6.
        EXPECT_EQ(GetViewingGroupFlag(m.groups[0], 42), down ? -1 : 0);
        EXPECT_EQ(GetViewingGroupFlag(m.groups[0], 154), down ? -1 : 0);
        ASSERT_FALSE(m.overlays.empty());
        EXPECT_EQ(OverlaySwitch(m.overlays.back(), 2), down ? 0 : 1);
        EXPECT_EQ(OverlaySwitch(m.overlays.back(), 6), down ? 0 : 1);
        // Switch 3 stays on in both rounds: the button must touch nothing but the depth areas.
        EXPECT_EQ(OverlaySwitch(m.overlays.back(), 3), 1);
        EXPECT_EQ(OverlaySwitch(m.overlays.back(), 1), 1) << "S-52 shows the north arrow";
        const SentToView& n = sent[ChartViewId::Mini];
        // The mini map gets overlay switches but no viewing groups, and its switch 2 stays on in
        // both rounds, so the button has no effect there.
        EXPECT_TRUE(n.groups.empty());
        ASSERT_FALSE(n.overlays.empty());
        EXPECT_EQ(OverlaySwitch(n.overlays.back(), 2), 1);
        EXPECT_EQ(OverlaySwitch(n.overlays.back(), 6), 0);
        for (int sw : {1, 3, 4}) EXPECT_EQ(OverlaySwitch(n.overlays.back(), sw), 0) << sw;
    }
    show2D->setChecked(false);
}

TEST_F(ChartPageTest, CablesAndHarbourItemsSwitchTheirViewingGroups) {
    Tick(chartlayer::kCables, true);
    EXPECT_TRUE(DisplaySettingsChanged) << "a changed viewing group is applied at the next second";
    sent.clear();
    // One second is enough: a changed group sets DisplaySettingsChanged, which does not wait for
    // the two-second delay that the other items go through.
    RunSeconds(1);
    ASSERT_EQ(sent[ChartViewId::Main].groups.size(), 1u);
    const TMapViewGroupFlags& g = sent[ChartViewId::Main].groups[0];
    for (int c : {20, 22, 92, 94}) EXPECT_EQ(GetViewingGroupFlag(g, c), 0) << c;
    // These groups stay out although cables were ticked, so ticking one item does not bring in the
    // groups of the others.
    for (int c : {64, 128}) EXPECT_EQ(GetViewingGroupFlag(g, c), -1) << c;
    // A click on another item sends no viewing groups.
    Tick(1, true);
    sent.clear();
    RunSeconds(2);
    EXPECT_FALSE(sent[ChartViewId::Main].settings.empty());
    EXPECT_TRUE(sent[ChartViewId::Main].groups.empty());
}

TEST_F(ChartPageTest, ZoomingAcrossStepTwelveInPaperChartSymbolsAppliesTheSettings) {
    Control<QToolButton>("btnInt1")->click();
    form->Scale.scaleStep = 12;
    form->ApplyChartDisplaySettings();
    // Property 88 tells the two ranges of steps apart: 0 at step 12 and 1 from step 11 down.
    EXPECT_EQ(sent[ChartViewId::Main].Last(88), 0.0);
    EXPECT_EQ(sent[ChartViewId::Main].Last(77), 1.0);
    sent.clear();
    // The step from 12 to 11 crosses the border, and the settings go out with the zoom itself; no
    // second has to pass.
    form->ZoomInBtnMouseDown(Qt::LeftButton);
    ASSERT_EQ(form->Scale.scaleStep, 11);
    EXPECT_EQ(sent[ChartViewId::Main].Last(88), 1.0);
    // Within the fine steps nothing is applied again.
    sent.clear();
    form->ZoomInBtnMouseDown(Qt::LeftButton);
    EXPECT_TRUE(sent[ChartViewId::Main].settings.empty());
}

TEST_F(ChartPageTest, PresentationSendsTheLibraryAndRemembersItsSymbolSize) {
    auto* up = Control<TUpDown>("udXfact");
    auto* text = Control<QLineEdit>("edXfact");
    EXPECT_EQ(text->text(), QStringLiteral("x1.0"));
    // The position counts tenths, so one step from 10 gives 11 and the text x1.1.
    up->Step(1);
    EXPECT_EQ(up->Position(), 11);
    EXPECT_EQ(text->text(), QStringLiteral("x1.1"));
    EXPECT_EQ(+SettingsRecord.SymbolSizeFactor, 11);
    sent.clear();
    RunSeconds(2);
    ASSERT_EQ(sent[ChartViewId::Main].resolutions.size(), 1u);
    // Worked out: 11 x 1.05 = 11.55, times 300 = 3465, plus 1900 = 5365.
    EXPECT_EQ(sent[ChartViewId::Main].resolutions[0], 5365) << "11 x 1.05 x 300 + 1900";
    EXPECT_FLOAT_EQ(float{SettingsRecord.OverlaySizeFactor}, 1.05f);
    // Each presentation remembers its own size. The control shows Int1SizeFactor after the change
    // to paper-chart symbols and comes back to 11 with S-52.
    EXPECT_EQ(form->S52SizeFactor, 11);

    Control<QToolButton>("btnInt1")->click();
    ASSERT_FALSE(sent[ChartViewId::Main].s52.empty());
    EXPECT_FALSE(sent[ChartViewId::Main].s52.back());
    EXPECT_FALSE(sent[ChartViewId::Mini].s52.back());
    EXPECT_EQ(up->Position(), form->Int1SizeFactor);
    Control<QToolButton>("btnS52")->click();
    EXPECT_TRUE(sent[ChartViewId::Main].s52.back());
    EXPECT_EQ(up->Position(), 11);

    // The factor stays within 0.5 .. 1.5.
    for (int i = 0; i < 10; ++i) up->Step(1);
    // Ten steps up from 11 would give 21; the control stops at 15.
    EXPECT_EQ(up->Position(), 15);
    EXPECT_EQ(text->text(), QStringLiteral("x1.5"));
}

TEST_F(ChartPageTest, StoredPresentationCategoryAndLayersAreShownAtStart) {
    // Starts the window a second time, since SetUp has already started it with the default
    // settings.
    Start([](SettingsRecordData& s) {
        s.PresentationBits = 2 | 4;  // user set 2, paper-chart symbols
        s.SymbolSizeFactor = 16;     // outside 5..15
        for (int k : {1, 7, 18}) s.LayerSets[2].flags[k] = 1;
    });
    EXPECT_TRUE(Control<QRadioButton>("rbFull2")->isChecked());
    EXPECT_TRUE(Control<QToolButton>("btnInt1")->isChecked());
    EXPECT_FALSE(Control<QToolButton>("btnS52")->isChecked());
    EXPECT_EQ(+SettingsRecord.Int1Symbols, 1);
    EXPECT_EQ(form->DisplayCategory, 2);
    EXPECT_EQ(Control<QLineEdit>("edXfact")->text(), QStringLiteral("x1.0"));
    // A stored size outside the range falls back to 10, not to the nearest limit, 15, and the
    // corrected value is written back to the record.
    EXPECT_EQ(+SettingsRecord.SymbolSizeFactor, 10);
    // Checks all items, so the ticks must match set 2 exactly; an item from another set would show
    // up as well.
    for (int k = 0; k < kChartLayerItemCount; ++k) EXPECT_EQ(Ticked(k), k == 1 || k == 7 || k == 18) << k;

    // Base takes only its own items from its set.
    for (int k = 0; k < kChartLayerItemCount; ++k) SettingsRecord.LayerSets[0].flags[k] = 1;
    Control<QRadioButton>("rbBase")->click();
    for (int k = 0; k < kChartLayerItemCount; ++k) EXPECT_EQ(Ticked(k), BaseCategoryTakesItem(k)) << k;
    // Category 0 adds nothing to the bits, so only the 4 of the paper-chart symbols is left.
    EXPECT_EQ(+SettingsRecord.PresentationBits, 4);
}

TEST_F(ChartPageTest, SafeHazardsTickTheDangerItemsWhileADangerLasts) {
    ASSERT_NE(TheAlarmManager, nullptr);
    struct Case {
        int mode;
        bool tickedWhileDanger;
        bool tickedAfter;
    };
    // Mode 0 leaves the items alone, mode 1 ticks them and keeps them ticked after the danger, and
    // mode 2 ticks them only while the danger lasts.
    const Case cases[] = {{0, false, false}, {1, true, true}, {2, true, false}};
    const AlarmCode danger = alarmcode::kAntigrounding;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SettingsRecord.auto_safe_haz = static_cast<std::uint8_t>(c.mode);
        // Mode 1 leaves both items ticked, so the row for mode 2 would otherwise start with them
        // on. They are unticked one after the other, as unticking 2 leaves 3 as it is.
        Tick(2, false);
        Tick(3, false);
        // The clicks' own redraw done first.
        RunSeconds(3);
        // With the earlier clicks worked off and this flag down, settings sent after the alarm
        // come from the automation and not from the clicks.
        DisplaySettingsChanged = false;
        sent.clear();
        TheAlarmManager->RaiseAlarm(alarmkey::Single(danger), danger, "");
        QCoreApplication::processEvents();
        // Called by hand after the events, so the test does not wait for a timer to bring the
        // banner and the ticks up to date.
        form->UpdateAlarmBanner();
        EXPECT_EQ(Ticked(2), c.tickedWhileDanger);
        EXPECT_EQ(Ticked(3), c.tickedWhileDanger);
        // The danger's settings reach the chart at the next second's tick, which on a busy
        // machine may already have come during the events above.
        RunSeconds(1);
        EXPECT_FALSE(sent[ChartViewId::Main].settings.empty()) << "the chart was not given the danger's settings";
        EXPECT_EQ(+SettingsRecord.LayerSets[1].flags[2], 0) << "the automation does not change the user set";
        // The danger is both cleared and acknowledged before the ticks are read again, so no open
        // alarm is left to keep the items ticked or to reach into the next row.
        TheAlarmManager->ClearAlarm(alarmkey::Single(danger), danger);
        TheAlarmManager->AcknowledgeAlarm(alarmkey::Single(danger), danger);
        QCoreApplication::processEvents();
        form->UpdateAlarmBanner();
        EXPECT_EQ(Ticked(2), c.tickedAfter);
        EXPECT_EQ(Ticked(3), c.tickedAfter);
    }
}

TEST_F(ChartPageTest, LayersAndLegendButtonsShowAndHideTheirWindows) {
    struct Case {
        const char* button;
        QWidget* window;
    };
    // The window pointers are read here, inside the test, because the windows exist only after the
    // fixture's start has created them.
    const Case cases[] = {{"btnSupData", SupplementaryDlg}, {"btnLegend", Legend}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto* b = Control<QToolButton>(c.button);
        ASSERT_NE(c.window, nullptr);
        b->show();
        b->click();
        EXPECT_TRUE(c.window->isVisible());
        EXPECT_TRUE(b->isChecked());
        // The second click on the same button has to close the window and release the button, so
        // the two states stay in step.
        b->click();
        EXPECT_FALSE(c.window->isVisible());
        EXPECT_FALSE(b->isChecked());
    }
}

}  // namespace
