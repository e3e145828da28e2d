// The anti-grounding alerts window: the route listings with their prefixes, sections and
// waypoint check bits, failed checks on both routes, the look-ahead listing, the colours,
// the selection of caution and danger rows and the centring on a waypoint.
#include "alarms/TAlarmDlg.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "AlarmWindowTestSupport.h"
#include "alarms/ObjectClassNames.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"

namespace {

using namespace alarmwindowtest;

constexpr std::int32_t kBuoy = 17;  // a caution here: any class the window names
constexpr std::int32_t kWreck = 159;

// Builds the record a check would hand over, with its danger flag left as TDangerObject sets it,
// so it counts as a caution. The texts "4.2" and "Harbour" come back in columns 1 and 2 of the
// listing. Filling the whole key with one byte lets a test recognise the object later by key[0]
// alone.
TDangerObject Found(std::int32_t classCode, int leg, bool onWaypoint, std::uint8_t keyByte = 1) {
    TDangerObject o;
    o.classCode = classCode;
    o.legIndex = leg;
    o.onWaypoint = onWaypoint;
    o.databaseName = "Harbour";
    o.depthText = "4.2";
    o.key.fill(keyByte);
    return o;
}

TDangerObject Danger(std::int32_t classCode, int leg, bool onWaypoint, std::uint8_t keyByte = 1) {
    TDangerObject o = Found(classCode, leg, onWaypoint, keyByte);
    o.danger = true;
    return o;
}

// A marker stands for a check that could not be made, not for a charted object. With the reason
// left empty the row reads "leg too long"; a reason passed here appears in its place.
TDangerObject Failed(int leg, bool onWaypoint = false, std::string reason = {}) {
    return TDangerObject::FailureMarker(45000.0, leg, onWaypoint, std::move(reason));
}

// Overwrites the whole record first, so check bits left by an earlier case go too. Six waypoints
// give legs 0 to 4, which makes leg 5 the first one beyond the route. Each waypoint has its own
// position, so a centring call can be traced to it: wp[4] lies at 5000, 10000.
void SixWaypoints(R_typ& route) {
    static const R_typ empty{};
    route = empty;
    route.id = 5;
    route.count = 6;
    for (int i = 0; i < 6; ++i) {
        route.wp[i].lon = 1000 * (i + 1);
        route.wp[i].lat = 2000 * (i + 1);
        route.wp[i].screenX = 5000;  // drawn off the chart
        route.wp[i].screenY = 5000;
    }
}

// Expected texts use the name lookup itself, so the cases do not depend on how a class is worded.
std::string Name(std::int32_t classCode) { return GetObjectClassName(classCode); }

// Routes, offset flag and overlay colours are globals shared by all the tests, so SetUp puts them
// back to a known state before each one. Tests then choose the mode and the lists, and call
// FormLoad or show to fill the grid.
class TAlarmDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        SixWaypoints(PrimaryRoute);
        SixWaypoints(SecondaryRoute);
        CurrentRoute = &PrimaryRoute;
        RouteWaypointOffsetFlag = 0;
        // Colour 1 is the background of danger rows; colour 30 is the background of caution rows
        // and the text on danger rows. They must differ for the pixel checks to tell the sections
        // apart.
        OverlayColors[1] = RgbToTColor(200, 0, 0);
        OverlayColors[30] = RgbToTColor(250, 250, 0);
    }
    std::uint8_t Bits(const R_typ& route, int waypoint) const { return route.wp[waypoint].checkBits; }

    // Declared before the dialog, so the host is in place when the dialog is constructed and is
    // still there while it is destroyed.
    InstalledHost installed;
    TAlarmDlg dlg;
};

TEST_F(TAlarmDlgTest, RouteListingsPrefixesAndCheckBits) {
    struct Case {
        const char* name;
        int mode;
        std::uint8_t offsetFlag;
        DangerList cautions, dangers;
        // The prefix is built from the leg index. Along a leg it is index + 2 with "=", the
        // waypoint the leg ends at counted from 1: leg 3 gives "5 =". In a turning area it is
        // index + 1 with "+": leg 3 gives "4 +".
        std::string firstCell;  // row 1, column 0
        int rows;               // grid rows, header included
        int waypoint;           // where the bit goes (-1: no bit anywhere)
        // Cautions set 0x10 along a leg and 0x20 in a turning area, dangers 0x01 and 0x02, failed
        // checks 0x04 and 0x08. Along a leg the bit goes to the waypoint with the leg's index, in
        // a turning area to the one before it. The exception is a danger in a turning area with
        // the offset flag set: for leg 3 it marks waypoint 3 instead of 2.
        std::uint8_t bit;
    };
    // A list with nothing to show still has two rows, the header and one empty row, so cases
    // without results expect 2 rows and an empty first cell. Leg 5 is such a case: it is left out
    // for cautions on both routes and for dangers on the primary route.
    const Case cases[] = {
        {"caution along leg 3", 1, 0, {Found(kBuoy, 3, false)}, {}, "5 =  " + Name(kBuoy), 2, 3, 0x10},
        {"caution in the turning area of 3", 1, 0, {Found(kBuoy, 3, true)}, {}, "4 +  " + Name(kBuoy), 2, 2, 0x20},
        {"danger in the turning area of 3, offset flag clear",
         1,
         0,
         {},
         {Danger(kWreck, 3, true)},
         "4 +  " + Name(kWreck),
         2,
         2,
         0x02},
        {"danger in the turning area of 3, offset flag set",
         1,
         1,
         {},
         {Danger(kWreck, 3, true)},
         "4 +  " + Name(kWreck),
         2,
         3,
         0x02},
        {"danger along leg 0", 1, 0, {}, {Danger(kWreck, 0, false)}, "2 =  " + Name(kWreck), 2, 0, 0x01},
        {"failed leg 0", 1, 0, {Failed(0)}, {}, "2 =  ! Invalid check! ( leg too long ) !", 2, 0, 0x04},
        {"failed turning area with its reason",
         1,
         0,
         {Failed(2, true, "no chart")},
         {},
         "3 +  ! Invalid check! ( no chart ) !",
         2,
         1,
         0x08},
        {"failed leg 0 of the secondary route",
         2,
         0,
         {Failed(0)},
         {},
         "2 =  ! Invalid check! ( leg too long ) !",
         2,
         0,
         0x04},
        {"caution beyond the last leg", 1, 0, {Found(kBuoy, 5, false)}, {}, "", 2, -1, 0},
        {"danger beyond the last leg", 1, 0, {}, {Danger(kWreck, 5, false)}, "", 2, -1, 0},
        {"secondary caution beyond the last leg", 2, 0, {Found(kBuoy, 5, false)}, {}, "", 2, -1, 0},
        {"no results", 1, 0, {}, {}, "", 2, -1, 0},
        {"two cautions and a danger",
         1,
         0,
         {Found(kBuoy, 1, false), Found(kBuoy, 2, false)},
         {Danger(kWreck, 4, false)},
         "3 =  " + Name(kBuoy),
         4,
         4,
         0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SixWaypoints(PrimaryRoute);
        SixWaypoints(SecondaryRoute);
        // Marks of an earlier check are cleared first.
        R_typ& route = c.mode == 1 ? PrimaryRoute : SecondaryRoute;
        // No case expects the bit 0x40, so a mark that survives the load fails the exact
        // comparison below.
        for (int i = 0; i < 6; ++i) route.wp[i].checkBits = 0x40;
        RouteWaypointOffsetFlag = c.offsetFlag;
        installed.host->routeCautions = c.cautions;
        installed.host->routeDangers = c.dangers;
        // The mode is set before FormLoad, which picks the route and its listing by it.
        dlg.AlertsWindowMode = c.mode;
        dlg.FormLoad(true);

        EXPECT_EQ(dlg.RowCount(), c.rows);
        // Cell takes the column first and then the row, with the header as row 0. Calls on Grid
        // itself take the row first and do not count the header.
        EXPECT_EQ(dlg.Cell(0, 1).toStdString(), c.firstCell);
        // Listed rows; the dangers begin after the cautions listed.
        EXPECT_EQ(c.mode == 1 ? dlg.Route1ResultRows : dlg.Route2ResultRows, c.firstCell.empty() ? 0 : c.rows - 1);
        // The empty row has no object, hence the null test before the flag is read. With two
        // cautions and one danger the count is 2 and FirstRowCount is 3, the danger's row.
        int cautionsListed = 0;
        for (int r = 1; r < dlg.RowCount(); ++r)
            cautionsListed += dlg.ObjectOfRow(r) != nullptr && !dlg.ObjectOfRow(r)->danger;
        EXPECT_EQ(dlg.FirstRowCount, 1 + cautionsListed);
        for (int i = 0; i < 6; ++i) {
            const std::uint8_t expected = i == c.waypoint ? c.bit : 0;
            // The two-caution case: its caution marks (0x10 on 1 and 2) are left out, the danger's checked.
            const std::uint8_t seen = Bits(route, i) & (c.cautions.size() > 1 ? ~0x10 : 0xFF);
            EXPECT_EQ(seen, expected & (c.cautions.size() > 1 ? ~0x10 : 0xFF)) << "waypoint " << i;
            if (c.bit == 0x10 && i == c.waypoint) {
                EXPECT_TRUE(Bits(route, i) & 0x10);
            }
        }
        // Cautions are listed first, so row 1 shows the first caution if there is one. A failure
        // marker has no depth, and its column 1 stays empty.
        if (!c.firstCell.empty()) {
            EXPECT_EQ(dlg.Cell(1, 1).toStdString(),
                      c.cautions.empty() || !c.cautions[0].IsFailureMarker() ? "4.2" : "");
        }
    }
    // The other route's marks are left alone.
    SixWaypoints(PrimaryRoute);
    SecondaryRoute.wp[0].checkBits = 0x01;
    installed.host->routeCautions = {Found(kBuoy, 1, false)};
    dlg.AlertsWindowMode = 1;
    dlg.FormLoad(true);
    EXPECT_EQ(Bits(SecondaryRoute, 0), 0x01);
}

TEST_F(TAlarmDlgTest, LookAheadListingHasNoPrefixesAndNoMarks) {
    PrimaryRoute.wp[1].checkBits = 0x01;
    // Dangers are the first argument and cautions the second, yet the grid lists the cautions
    // first. Leg -1 ties an object to no leg of a route.
    dlg.SetLookAheadLists({Danger(kWreck, -1, false)}, {Found(kBuoy, -1, false)});
    dlg.AlertsWindowMode = TAlarmDlg::kLookAheadMode;
    dlg.FormLoad(false);
    ASSERT_EQ(dlg.RowCount(), 3);
    EXPECT_EQ(dlg.Cell(0, 1).toStdString(), Name(kBuoy));
    EXPECT_EQ(dlg.Cell(0, 2).toStdString(), Name(kWreck));
    EXPECT_EQ(dlg.Cell(2, 2).toStdString(), "Harbour");
    EXPECT_EQ(dlg.FirstRowCount, 2);
    // A route check would have cleared this mark; the look-ahead listing must not touch the route.
    EXPECT_EQ(Bits(PrimaryRoute, 1), 0x01);
}

// A depth area found by the route check, its range from its chart attributes, listed in
// each shipped language: the range reads in the language in use.
TEST_F(TAlarmDlgTest, ADepthRangeIsWordedInTheLanguageInUse) {
    TDangerObject area;
    const ObjectKey key{};
    // The lambda plays the chart's attribute lookup: it answers the two depth limits and returns
    // nullopt for any other code. A negative result would leave no area to list, so the test stops
    // there.
    ASSERT_GE(area.SetFromGeoObject(
                  key, "Harbour", 42, true,
                  [](std::uint16_t code) -> std::optional<std::string> {
                      if (code == danger::kDRVAL1) return "3.6";
                      if (code == danger::kDRVAL2) return "5.4";
                      return std::nullopt;
                  },
                  45000.0),
              0);
    const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
    struct Case {
        const char* file;
        const char* shown;
    };
    const Case cases[] = {{"norsk.lng", "3.6 til 5.4"}, {"english.lng", "3.6 to 5.4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The area was built once, before the loop. The same record reads "til" and then "to", so
        // the wording must be chosen after the text file is set, which therefore comes before
        // FormLoad.
        SetAlarmTextFile(assets / c.file);
        area.legIndex = -1;
        dlg.SetLookAheadLists({}, {area});
        dlg.AlertsWindowMode = TAlarmDlg::kLookAheadMode;
        dlg.FormLoad(false);
        ASSERT_EQ(dlg.RowCount(), 2);
        EXPECT_EQ(dlg.Cell(1, 1).toStdString(), c.shown);
    }
    // The text file is a setting outside the dialog and would otherwise carry over into later
    // tests.
    SetAlarmTextFile({});
}

TEST_F(TAlarmDlgTest, CautionRowsShowTheInspectorDangerRowsHideIt) {
    FakeHost& host = *installed.host;
    // The key bytes tell the rows apart: 3 is the caution in row 1, 7 the danger in row 2.
    dlg.SetLookAheadLists({Danger(kWreck, -1, false, 7)}, {Found(kBuoy, -1, false, 3)});
    dlg.AlertsWindowMode = TAlarmDlg::kLookAheadMode;
    dlg.FormLoad(false);

    dlg.SelectRow(1);
    EXPECT_TRUE(host.inspectorVisible);
    ASSERT_EQ(host.inspected.size(), 1u);
    EXPECT_TRUE(host.askedLookAheadView) << "look-ahead objects are looked up in the look-ahead's view";
    EXPECT_EQ(host.selected.back()[0], 3);

    // A danger row still selects its object, as key byte 7 shows; only the inspector goes away.
    dlg.SelectRow(2);
    EXPECT_FALSE(host.inspectorVisible);
    EXPECT_EQ(host.selected.back()[0], 7);

    // Brings the inspector back first, since row 2 had already hidden it and the header row would
    // have nothing to hide.
    dlg.SelectRow(1);
    dlg.SelectRow(0);  // the header row
    EXPECT_FALSE(host.inspectorVisible);

    // An empty row selects nothing.
    const std::size_t selections = host.selected.size();
    dlg.SetLookAheadLists({}, {});
    dlg.FormLoad(false);
    dlg.SelectRow(1);
    EXPECT_EQ(host.selected.size(), selections);

    // A failed check is a caution row without an object to inspect.
    installed.host->routeCautions = {Failed(0)};
    dlg.AlertsWindowMode = TAlarmDlg::kPrimaryRouteMode;
    dlg.FormLoad(true);
    dlg.SelectRow(1);
    EXPECT_FALSE(host.inspectorVisible);
    EXPECT_EQ(host.selected.size(), selections);
}

TEST_F(TAlarmDlgTest, CellColoursBySectionAndFailedCheck) {
    // Grid rows from here on: 0 is the failed check, 1 the buoy, 2 the wreck.
    installed.host->routeCautions = {Failed(0), Found(kBuoy, 1, false)};
    installed.host->routeDangers = {Danger(kWreck, 2, false)};
    dlg.AlertsWindowMode = TAlarmDlg::kPrimaryRouteMode;
    dlg.FormLoad(true);
    // Taller, at the width the window takes for its columns.
    dlg.resize(dlg.width(), 300);
    // Qt holds back the resize event of a hidden widget, so the layout step is called directly.
    dlg.FormResize();
    // The highlight of a current row would cover the section colours that are sampled next.
    dlg.Grid->setCurrentCell(-1, -1);
    const QImage picture = dlg.Grid->viewport()->grab().toImage();
    const QPalette palette = QApplication::palette();
    // A failed check has the button colour in its first column and keeps the caution colour in
    // column 2.
    EXPECT_EQ(CellBackground(dlg.Grid, picture, 0, 0).rgb(), palette.color(QPalette::Button).rgb());
    EXPECT_EQ(CellBackground(dlg.Grid, picture, 0, 2).rgb(), OverlayColour(30).rgb());
    EXPECT_EQ(CellBackground(dlg.Grid, picture, 1, 0).rgb(), OverlayColour(30).rgb());
    EXPECT_EQ(CellBackground(dlg.Grid, picture, 2, 0).rgb(), OverlayColour(1).rgb());
    EXPECT_TRUE(CellHasColour(dlg.Grid, picture, 2, 0, OverlayColour(30)));

    dlg.Grid->setCurrentCell(1, 0);
    const QImage selected = dlg.Grid->viewport()->grab().toImage();
    // Column 0 was made current but column 1 is sampled: the highlight reaches beyond the current
    // cell.
    EXPECT_EQ(CellBackground(dlg.Grid, selected, 1, 1).rgb(), palette.color(QPalette::Highlight).rgb());
}

TEST_F(TAlarmDlgTest, ClickOnARouteRowCentresOnItsWaypoint) {
    FakeHost& host = *installed.host;
    installed.host->routeCautions = {Found(kBuoy, 3, false)};                            // "5 =  ": waypoint record 4
    installed.host->routeDangers = {Danger(kWreck, 1, true), Danger(kWreck, 9, false)};  // "2 +  ", and "11 =  "
    dlg.AlertsWindowMode = TAlarmDlg::kSecondaryRouteMode;  // dangers are listed whatever their leg
    CurrentRoute = &SecondaryRoute;
    dlg.FormLoad(true);
    dlg.resize(452, 300);
    dlg.FormResize();
    ASSERT_EQ(dlg.RowCount(), 4);
    ASSERT_EQ(dlg.Cell(0, 3).toStdString(), "11 =  " + Name(kWreck));

    // Grid row 0 is the caution "5 =". The number counts from 1, so the click centres on record 4.
    PressCell(dlg.Grid, 0, 0);
    ASSERT_EQ(host.centred.size(), 1u);
    EXPECT_EQ(host.centred[0], std::make_pair(SecondaryRoute.wp[4].lon, SecondaryRoute.wp[4].lat));

    PressCell(dlg.Grid, 1, 0);
    EXPECT_EQ(host.centred.back(), std::make_pair(SecondaryRoute.wp[1].lon, SecondaryRoute.wp[1].lat));

    // A number that names no waypoint of the route does nothing.
    PressCell(dlg.Grid, 2, 0);
    EXPECT_EQ(host.centred.size(), 2u);

    // Nor while the waypoint is drawn on the chart, or Auto or editing forbids it.
    host.pixelInChart = true;
    PressCell(dlg.Grid, 0, 0);
    // Put back before the next condition is set, so that mayCentre alone has to stop the second
    // click.
    host.pixelInChart = false;
    host.mayCentre = false;
    PressCell(dlg.Grid, 0, 0);
    EXPECT_EQ(host.centred.size(), 2u);
}

TEST_F(TAlarmDlgTest, ShowAndHideByMode) {
    FakeHost& host = *installed.host;
    dlg.AlertsWindowMode = TAlarmDlg::kLookAheadMode;
    // The lists are in place before show, which loads the grid and selects row 1 without a
    // FormLoad call here.
    dlg.SetLookAheadLists({}, {Found(kBuoy, -1, false)});
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Anti-grounding: look-ahead");
    EXPECT_EQ(host.highlight, std::vector<bool>{false}) << "the hatching is off while the list shows";
    EXPECT_TRUE(host.inspectorVisible) << "row 1, a caution, is selected";
    EXPECT_EQ(host.inspectorHeight, 212);
    // Set by hand so that its release on hiding can be seen.
    host.alertDown = true;
    dlg.hide();
    EXPECT_FALSE(host.inspectorVisible);
    EXPECT_FALSE(host.alertDown);
    EXPECT_EQ(host.highlight, (std::vector<bool>{false, true}));
    EXPECT_EQ(host.selectionCleared, 1);
    EXPECT_EQ(host.routeDangerReleased, 1);

    // The same dialog is shown again in another mode: the title follows the mode at the time of
    // showing.
    dlg.AlertsWindowMode = TAlarmDlg::kPrimaryRouteMode;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Anti-grounding: route check");
    dlg.hide();
}

}  // namespace
