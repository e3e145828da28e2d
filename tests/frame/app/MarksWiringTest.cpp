// Marks and points placed from the running main window end up in the program's store:
// the event-mark button with the man-overboard symbol (twice at one position: both
// kept), the event mark without a sender, and a survey line received as a sentence.
#include <gtest/gtest.h>

#include <QToolButton>

#include <cstring>
#include <memory>
#include <vector>

#include "AppTestSupport.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerRecords.h"
#include "sensors/NmeaParser.h"
#include "sensors/OwnShipState.h"

using namespace std::chrono_literals;

namespace {

class MarksWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStoreWiringState();
        SetChartCoreFactory([this] { return std::make_unique<FakeChartCore>(script); });
    }
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        SetMarinerStore(nullptr);
        SetVoyageRecords(nullptr);
        ResetAppGlobals();
        ResetOwnShipState();
        ResetChartToolState();
    }

    // The offscreen screen is narrower than 1280 pixels, which leaves the EventMark button
    // off the tool bar: the window is started as on a wide screen.
    bool Start() {
        form = std::make_unique<TForm1>();
        CreateAppWindows(form.get());
        form->ExitWait = 0ms;
        FormsReady = true;
        if (!RunStartup(*form)) return false;
        form->SetScreenSize(1920, 1080);
        QToolButton* b = form->ToolButton(QStringLiteral("EventMarkBtn"));
        if (b != nullptr && !form->ToolBarItemShown(b)) {
            form->ShowToolBarItem(b, true);
            ++form->ToolButtonCount;
        }
        form->FitToolBarToScreen();
        return b != nullptr;
    }

    std::vector<MarinerObjectHeader> HeadersOf(std::uint16_t type) {
        std::vector<MarinerObjectHeader> out;
        ctree::KeyedFile& ids = ObjectStore().IdFile();
        MarinerObjectHeader h{};
        for (int rc = ids.FirstAtOrAfter(kIdByTypeIndex, TypeIdKey(type, 0), &h, sizeof h);
             rc == ctree::kOk && h.type == type; rc = ids.Next(kIdByTypeIndex, &h, sizeof h))
            out.push_back(h);
        return out;
    }

    TempProgramFolder folder;
    FakeChartCore::Script script;
    TraceCapture traces;
    BoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

TEST_F(MarksWiringTest, ManOverboardAndEventMarksFromTheMainWindowAreStored) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ObjectStore().IsOpen());
    OwnShipState.position1Lat = 54.5;
    OwnShipState.position1Lon = 10.25;
    OwnShipState.depth = 12.34f;
    OwnShipState.sog1 = 6.0f;  // under way: the Event button is enabled
    // A fix as the sensors leave it; the display tick takes it as the ship's position.
    PublishOwnShipState();
    ++PrimaryPositionWrites;
    NewPositionData = true;
    form->iTimers1Timer1();
    ASSERT_TRUE(OwnPositionKnown);
    ASSERT_TRUE(form->ToolButton(QStringLiteral("EventMarkBtn"))->isEnabled());
    SettingsRecord.SymbolNumber = 123;
    SettingsRecord.SymbolColour = 4;

    // Twice at the same position: the second mark moves one unit east, none is lost.
    ClickControl(form.get(), "EventMarkBtn");
    ClickControl(form.get(), "EventMarkBtn");
    auto symbols = HeadersOf(kObjectSymbol);
    ASSERT_EQ(symbols.size(), 2u);
    for (const MarinerObjectHeader& h : symbols) {
        EXPECT_EQ(+h.count, 10);
        EXPECT_STREQ(h.name, "M.O.B.");
        EXPECT_EQ(+h.colour, 1);
        EXPECT_EQ(+h.length, 123);
    }
    // Under way the mark lies where the ship is drawn: a few metres on along its course.
    EXPECT_NEAR(symbols[0].startLat, StoreUnitsFromDegrees(54.5), 30);
    EXPECT_NEAR(symbols[0].startLon, StoreUnitsFromDegrees(10.25), 1);
    EXPECT_EQ(+symbols[1].startLon, symbols[0].startLon + 1);
    EXPECT_FALSE(QueryDlg != nullptr && QueryDlg->isVisible()) << "a man-overboard mark asks for no name";

    // The event mark from elsewhere (no sender) stores the symbol bar's symbol.
    SettingsRecord.SymbolNumber = 77;
    OwnShipState.position1Lat = 54.6;
    PublishOwnShipState();
    NewPositionData = true;
    form->iTimers1Timer1();
    form->EventMarkExecute(nullptr);
    symbols = HeadersOf(kObjectSymbol);
    ASSERT_EQ(symbols.size(), 3u);
    EXPECT_EQ(+symbols.back().count, 77);
    EXPECT_EQ(+symbols.back().colour, 4);
}

TEST_F(MarksWiringTest, AReceivedSurveyLineIsStoredOnceAsATwoPointLine) {
    ASSERT_TRUE(Start());
    const std::string line = Sentence("PRTNS,L,1,59.5,18.25,59.6,18.30");
    ParseNmeaChannel(0, line.data(), line.size());
    auto lines = HeadersOf(kObjectLine);
    ASSERT_EQ(lines.size(), 1u);
    const auto points = ObjectStore().ReadPoints(lines[0].id);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(+points[0].number, 1);
    EXPECT_EQ(+points[1].number, 2);
    EXPECT_NEAR(points[1].lat, StoreUnitsFromDegrees(59.6), 2);

    // The same line again: its start is taken, so it is not stored a second time.
    ParseNmeaChannel(0, line.data(), line.size());
    EXPECT_EQ(HeadersOf(kObjectLine).size(), 1u);
}

}  // namespace
