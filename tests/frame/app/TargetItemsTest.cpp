/*
 * Checks how targets are judged, alarmed and drawn on each chart frame. A test fills a slot of a
 * target table and runs the frame item over it. The item writes CPA, TCPA and a danger state back
 * into the slot, raises or ends the alarm in the alarm manager and paints into an image whose red
 * pixels are counted. State and hold count live on in the slot between frames, so the number and
 * order of frames matter. The last test reaches the same item through the main window, with the
 * global target table and alarm manager.
 */
#include "frame/app/TargetFrameItem.h"

#include <cstring>
#include <fstream>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "alarms/AlarmManager.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/OverlayPainter.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "tests/support/TempProgramFolder.h"

namespace {

// Engine units of one nautical mile of latitude (2^30 units = 90 degrees).
constexpr std::int32_t kUnitsPerNm = 198841;

// A flat projection that puts the own ship at 0, 0 on pixel (400, 300), the middle of the image.
// One mile is 198841 / 2000, about 99 pixels, close to the 100 set as PixelsPerMile, and north is
// up because latitude is subtracted.
class LinearView : public ProjectionOnlyView {
public:
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        pixel = {400 + p.lon / 2000, 300 - p.lat / 2000};
        return true;
    }
    float GetScale() const override { return 50000.0f; }
    // Accepts a new scale but keeps 50000, so the picture's geometry stays fixed.
    bool SetScale(std::uint32_t, std::uint32_t) override { return true; }
};

// Shared by the tests of this file, so SetUp empties it before each one.
Arpa_typ Table[2000];

class TargetItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetDisplayGlobals();
        SetInitialOverlayColours();
        // Colour 3 is the track colour Meeting gives its target and 29 the danger colour. Keeping
        // them blue and red lets Frame count danger drawing alone.
        OverlayColors[3] = RgbToTColor(0, 0, 200);
        OverlayColors[29] = RgbToTColor(255, 0, 0);
        ScreenWidth = 800;
        ScreenHeight = 600;
        PixelsPerMile = 100.0f;
        // Far outside the image, so no target lies under the cursor.
        CursorPixel = {-5000, -5000};
        std::memset(static_cast<void*>(Table), 0, sizeof Table);
        // A free slot is marked by key -1; zeroed memory alone would leave key 0.
        for (Arpa_typ& t : Table) t.key = -1;
        in.draw.view = &view;
        in.draw.ownPosition = {0, 0};
        in.draw.ownCog = 0.0f;
        in.draw.ownSog = 10.0f;
        in.cpaDistanceLimitNm = 1.0f;
        in.cpaTimeLimitMinutes = 10.0f;
        in.cpaAlarm = true;
        image = QImage(800, 600, QImage::Format_ARGB32_Premultiplied);
    }

    // An AIS vessel 2 NM ahead on the opposite course at 10 kn: CPA 0 in 6 minutes.
    Arpa_typ& Meeting(int slot) {
        Arpa_typ& t = Table[slot];
        t.key = 244000000 + slot;
        t.kind = 4;
        t.status = 'T';
        t.pos = {0, 2 * kUnitsPerNm};
        t.pixel = {400, 100};
        t.trackColour = 3;
        t.cog = 180.0f;
        t.sog = 10.0f;
        t.distance = 2.0f;
        t.ais.heading = 511;
        t.ais.cogRaw = 1800;
        t.ais.rot = -128;
        std::strcpy(t.name, "NORDSTERN");
        return t;
    }

    // One frame; the number of danger-coloured pixels drawn.
    int Frame(bool newData = true) {
        image.fill(Qt::white);
        QPainter painter(&image);
        OverlayContext oc;
        oc.view = &view;
        OverlayPainter op(painter, oc);
        item.Run(op, in, Table, &alarms, newData);
        // The painter is ended before the pixels are read, so the drawing is complete in the
        // image.
        painter.end();
        int red = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) red += row[x] == qRgb(255, 0, 0);
        }
        return red;
    }

    // Finds an alarm whether or not it is still active, since an ended alarm can stay in the list;
    // callers check the active flag themselves. The pointer leads into the manager's list, so
    // fetch it again after each frame.
    const TAlarm* Listed(std::int32_t key, AlarmCode code) const {
        for (const TAlarm& a : alarms.List()) {
            if (a.key == key && a.code == code) return &a;
        }
        return nullptr;
    }

    LinearView view;
    TargetItemInputs in;
    TargetFrameItem item;
    AlarmManager alarms;
    QImage image;
};

// The option decides between state 1 with a listed alarm and state 5 without one. CPA, hold count,
// alarm text and drawing are the same in both.
TEST_F(TargetItemsTest, DangerRaisesTheCpaAlarmByOptionAndDrawsTheTargetWithItsLayerUp) {
    struct Case {
        const char* name;
        bool cpaAlarm;
        std::int8_t state;
        bool alarmListed;
    };
    const Case cases[] = {{"CPA alarm on", true, 1, true}, {"CPA alarm off", false, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alarms.Reset();
        // The first case leaves state 1 in the slot, and Meeting does not reset it.
        Meeting(17).state = 0;
        in.cpaAlarm = c.cpaAlarm;
        in.aisShown = false;  // the target layer is off
        EXPECT_GT(Frame(), 0) << "a dangerous target is drawn whatever its layer";
        EXPECT_EQ(Table[17].state, c.state);
        EXPECT_EQ(Table[17].cpaHold, TargetFrameItem::kCpaHoldFrames);
        EXPECT_NEAR(Table[17].tcpa, 6.0f, 0.05f);
        EXPECT_NEAR(Table[17].cpa, 0.0f, 0.01f);
        EXPECT_EQ(item.CpaAlarmText(), "Danger CPA: NORDSTERN");
        const TAlarm* a = Listed(3017, alarmcode::kTargetCpa);
        EXPECT_EQ(a != nullptr, c.alarmListed);
        if (a != nullptr) {
            EXPECT_TRUE(a->active);
        }
    }
}

TEST_F(TargetItemsTest, AnAisVesselWithoutItsNameYetIsAlarmedByItsMmsi) {
    Arpa_typ& t = Meeting(17);
    // With an empty name the text falls back to the MMSI, in the item's own text and in the listed
    // alarm alike.
    std::memset(t.name, 0, sizeof t.name);  // its static data has not come yet
    in.cpaAlarm = true;
    Frame();
    EXPECT_EQ(item.CpaAlarmText(), "Danger CPA: MMSI 244000017");
    const TAlarm* a = Listed(3017, alarmcode::kTargetCpa);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text, "Danger CPA: MMSI 244000017");
}

TEST_F(TargetItemsTest, TheAlarmTextFollowsTheNameAndTheLanguageWhileTheDangerLasts) {
    testsupport::TempProgramFolder folder("target-alarm-text");
    const std::filesystem::path norsk = folder.Path() / "norsk.lng";
    // The file replaces the wording of entry 6, and %1 is where the target's name goes.
    std::ofstream(norsk) << "[AlarmText]\n6=Fare CPA: %1\n";
    Arpa_typ& t = Meeting(17);
    std::memset(t.name, 0, sizeof t.name);
    in.cpaAlarm = true;
    Frame();
    EXPECT_EQ(item.CpaAlarmText(), "Danger CPA: MMSI 244000017");
    std::strcpy(t.name, "NORDSTERN");  // the static data came
    Frame();
    EXPECT_EQ(item.CpaAlarmText(), "Danger CPA: NORDSTERN");
    SetAlarmTextFile(norsk);
    Frame();
    EXPECT_EQ(item.CpaAlarmText(), "Fare CPA: NORDSTERN");
    // Returns to the built-in English wording, which also keeps the choice of file from reaching
    // later tests.
    SetAlarmTextFile({});
    Frame();
    EXPECT_EQ(item.CpaAlarmText(), "Danger CPA: NORDSTERN");
}

// A target that misses one condition stays in state 0, raises nothing and, with its layer off, is
// not drawn. In the 10 NM case only the distance field changes while the position stays 2 NM
// ahead, so that field has to rule the danger out.
TEST_F(TargetItemsTest, NoDangerWhenPassedFarOrOwnShipAlmostStopped) {
    struct Case {
        const char* name;
        float targetCog;
        float targetSog;
        float distance;
        float ownSog;
    };
    const Case cases[] = {
        {"CPA in the past", 0.0f, 20.0f, 2.0f, 10.0f},  // ahead and drawing away
        {"10 NM away", 180.0f, 10.0f, 10.0f, 10.0f},
        {"own ship at 1 kn", 180.0f, 10.0f, 2.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alarms.Reset();
        Arpa_typ& t = Meeting(3);
        t.cog = c.targetCog;
        t.sog = c.targetSog;
        t.distance = c.distance;
        in.draw.ownSog = c.ownSog;
        in.aisShown = false;
        EXPECT_EQ(Frame(), 0);
        EXPECT_EQ(Table[3].state, 0);
        EXPECT_EQ(Listed(3003, alarmcode::kTargetCpa), nullptr);
    }
}

TEST_F(TargetItemsTest, EachFrameTakesTheTargetsAndOwnShipsNewValues) {
    // The same item over frames: a change of either ship is not hidden by the frame before.
    Arpa_typ& t = Meeting(5);
    Frame();
    EXPECT_NEAR(t.cpa, 0.0f, 0.01f);
    // The target now moves east at 10 kn while the own ship goes north at 10 kn. They are nearest
    // after 0.1 hour, 1 NM apart on both axes, which gives about 1.41 NM.
    t.cog = 90.0f;  // the target turns away east
    Frame();
    EXPECT_GT(+t.cpa, 1.0f);
    t.cog = 180.0f;
    // The courses are opposite and parallel again, so the sideways offset of 3 NM is itself the
    // CPA.
    in.draw.ownPosition = {3 * kUnitsPerNm, 0};  // the own ship is 3 NM further east
    Frame();
    EXPECT_NEAR(t.cpa, 3.0f, 0.05f);
    in.draw.ownPosition = {0, 0};
    in.draw.ownCog = 90.0f;  // and now it steers east
    Frame();
    EXPECT_GT(+t.cpa, 1.0f);
}

// The alarm outlasts the danger for a while, so a target at the edge of the limits does not switch
// it on and off. It ends on the 30th frame without danger: 1 + 28 + 1.
TEST_F(TargetItemsTest, SlowingToOneKnotClearsTheAlarms29FramesAfterTheFirstSlowFrame) {
    Meeting(40);
    Frame();
    ASSERT_NE(Listed(3040, alarmcode::kTargetCpa), nullptr);
    // The closing speed falls from 20 to 11 kn, so the 2 NM take about 10.9 minutes, beyond the
    // limit of 10.
    in.draw.ownSog = 1.0f;
    Frame();  // the first frame without danger
    for (int frame = 1; frame <= 28; ++frame) Frame();
    EXPECT_TRUE(Listed(3040, alarmcode::kTargetCpa)->active) << "still held after 28 more frames";
    Frame();  // the 29th frame after the first slow one
    // The entry is still in the list and has only become inactive.
    EXPECT_FALSE(Listed(3040, alarmcode::kTargetCpa)->active);
    EXPECT_EQ(Table[40].state, 1) << "the navigator's acknowledgement ends state 1, not the frame";
    EXPECT_EQ(Table[40].cpaHold, 0);
}

// Without the alarm no acknowledgement is needed: state 5 drops to 4 on the first frame without
// danger, returns to 5 if the danger does, and falls to 0 when the hold has run out.
TEST_F(TargetItemsTest, DangerWithoutAlarmPassesThroughStateFourBackToNormal) {
    in.cpaAlarm = false;
    Meeting(41);
    Frame();
    ASSERT_EQ(Table[41].state, 5);
    in.draw.ownSog = 0.5f;
    Frame();
    EXPECT_EQ(Table[41].state, 4);
    in.draw.ownSog = 10.0f;
    Frame();
    EXPECT_EQ(Table[41].state, 5) << "the danger returned";
    in.draw.ownSog = 0.5f;
    for (int frame = 0; frame < 30; ++frame) Frame();
    EXPECT_EQ(Table[41].state, 0);
}

// Redrawing old data must not change the phase, or the blinking would follow the number of
// repaints.
TEST_F(TargetItemsTest, BlinkPhaseTurnsOnlyWithNewData) {
    Meeting(5);
    const bool start = item.BlinkPhase();
    Frame(false);
    EXPECT_EQ(item.BlinkPhase(), start);
    Frame(true);
    EXPECT_NE(item.BlinkPhase(), start);
}

// Both radars share kind 0 and are told apart by key, 1012 against 3012. AIS follows its own
// switch, and the survey kind is drawn with all three off.
TEST_F(TargetItemsTest, ShownLayersDecideWhichQuietTargetsAreDrawn) {
    struct Case {
        const char* name;
        int kind;
        int key;
        bool arpa1, arpa2, ais;
        bool drawn;
    };
    const Case cases[] = {
        {"radar 1 with Arpa1", 0, 1012, true, false, false, true},
        {"radar 1 with Arpa2 only", 0, 1012, false, true, false, false},
        {"radar 2 with Arpa2", 0, 3012, false, true, false, true},
        {"AIS with Ais", 4, 244000001, false, false, true, true},
        {"AIS without Ais", 4, 244000001, true, true, false, false},
        {"survey target always", 8, 9001, false, false, false, true},
    };
    OverlayColors[3] = RgbToTColor(255, 0, 0);  // the quiet targets' colour, counted below
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(static_cast<void*>(Table), 0, sizeof Table);
        for (Arpa_typ& t : Table) t.key = -1;
        Arpa_typ& t = Meeting(9);
        // Same course and speed as the own ship, so the distance stays at 2 NM, outside the 1 NM
        // limit.
        t.cog = 0.0f;  // no danger
        t.kind = static_cast<std::int8_t>(c.kind);
        t.key = c.key;
        // The survey target is drawn in colour 5 and not in its track colour, so that entry has to
        // be red for Frame to count it.
        if (c.kind == 8) OverlayColors[5] = RgbToTColor(255, 0, 0);
        in.arpa1Shown = c.arpa1;
        in.arpa2Shown = c.arpa2;
        in.aisShown = c.ais;
        EXPECT_EQ(Frame() > 0, c.drawn);
    }
}

// The targets item as the main window runs it: installed on the chart frame by the
// window and reached by every composed frame.
class MainWindowTargetsTest : public ::testing::Test {
protected:
    // The chart core factory and the alarm manager are in place before the form is constructed.
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        SettingsRecord = SettingsRecordData{};
        SetChartCoreFactory([this] { return std::make_unique<FakeChartCore>(script); });
        TheAlarmManager = new AlarmManager();
        form = std::make_unique<TForm1>();
        for (int slot = 0; slot < OwnAisSlot; ++slot) TargetTable[slot].key = -1;
    }
    void TearDown() override {
        // The form goes first, while the alarm manager still exists; the fixture owns that manager
        // and deletes it itself.
        form.reset();
        delete TheAlarmManager;
        TheAlarmManager = nullptr;
        SetChartCoreFactory({});
        ResetAppGlobals();
        std::memset(static_cast<void*>(&TargetTable[30]), 0, sizeof(Arpa_typ));
        // Runs after the memset, which leaves key 0 in slot 30; this marks the slot free again in
        // the table that other tests share.
        for (int slot = 0; slot < OwnAisSlot; ++slot) TargetTable[slot].key = -1;
        SettingsRecord = SettingsRecordData{};
    }

    TempProgramFolder folder;
    FakeChartCore::Script script;
    TraceCapture traces;
    std::unique_ptr<TForm1> form;
};

// The same head-on meeting as above, but the inputs take the program's way: the option from the
// settings record, the limits from the form and the own ship from the chart frame.
TEST_F(MainWindowTargetsTest, ComposedFrameRaisesTheCpaAlarmOfADangerousTarget) {
    Arpa_typ& t = TargetTable[30];
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    t.key = 244000030;
    t.kind = 4;
    t.status = 'T';
    t.pos = {0, 2 * kUnitsPerNm};
    t.pixel = {400, 100};
    t.cog = 180.0f;
    t.sog = 10.0f;
    t.distance = 2.0f;
    t.ais.heading = 511;
    t.ais.rot = -128;
    SettingsRecord.ais_alarm_cpa = 1;
    form->CpaDistanceLimitNm = 1.0f;
    form->CpaTimeLimitMinutes = 10.0f;

    // Set by hand because this test does not run the start-up itself.
    StartupComplete = true;
    ChartFrame& frame = form->Frame();
    frame.Resize(QSize(800, 600));
    frame.scaleDenominator = 50000.0f;
    frame.items.ownPositionKnown = true;
    frame.ownShip.position1 = {0, 0};
    frame.ownShip.sog1 = 10.0f;
    // One composed frame with new data is enough to raise alarm 3000 + 30 and put the target in
    // state 1.
    frame.ComposeChartFrame(true);

    bool raised = false;
    for (const TAlarm& a : TheAlarmManager->List())
        raised = raised || (a.key == 3030 && a.code == alarmcode::kTargetCpa && a.active);
    EXPECT_TRUE(raised);
    EXPECT_EQ(TargetTable[30].state, 1);
}

}  // namespace
