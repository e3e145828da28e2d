// The object information window in the running main window: a warned critical point of
// the monitored route opens it on that point, a new object from the route operations
// opens it and its name reaches the program's store, a saved track opens it after the
// frame that saved it, and the language switch keeps its keyboard mode.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstring>
#include <memory>

#include "AppTestSupport.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/AppRouteOperations.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/RouteOperations.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/GlobalTables.h"
#include "mariner/MarinerRecords.h"
#include "routes/RouteMonitor.h"
#include "sensors/OwnShipState.h"

using namespace std::chrono_literals;

namespace {

class ObjectInfoWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStoreWiringState();
        SetChartCoreFactory([this] { return std::make_unique<FakeChartCore>(script); });
        PrimaryRoute = R_typ{};
        CurrentRoute = &PrimaryRoute;
    }
    void TearDown() override {
        form.reset();
        PrimaryRoute = R_typ{};
        SetChartCoreFactory({});
        SetMarinerStore(nullptr);
        SetVoyageRecords(nullptr);
        ResetAppGlobals();
        ResetOwnShipState();
        ResetChartToolState();
    }

    bool Start() {
        OpenMainWindow(form);
        if (!RunStartup(*form)) return false;
        StopLoopTimers(*form);
        return ObjectStore().IsOpen() && QueryDlg != nullptr;
    }

    MarinerObjectHeader AddHeader(std::uint16_t type, std::uint32_t id, const char* name) {
        MarinerObjectHeader h{};
        h.type = type;
        h.id = id;
        h.startLat = StoreUnitsFromDegrees(54.0) + static_cast<std::int32_t>(id);
        h.startLon = StoreUnitsFromDegrees(10.0);
        h.colour = 3;
        h.count = 12;
        std::strncpy(h.name, name, sizeof h.name - 1);
        EXPECT_EQ(ObjectStore().AddHeader(h), IMarinerStore::AddResult::Added);
        return h;
    }

    TempProgramFolder folder;
    FakeChartCore::Script script;
    TraceCapture traces;
    BoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

TEST_F(ObjectInfoWiringTest, AWarnedCriticalPointOpensTheWindowOnThatPoint) {
    ASSERT_TRUE(Start());
    AddHeader(kObjectRoute, 40, "Sound");
    MarinerObjectPoint cp{};
    cp.id = 40;
    cp.number = 501;
    ASSERT_TRUE(ObjectStore().WritePoint(cp));
    ASSERT_EQ(ObjectStore().WriteText(40, 501, "narrow passage"), ctree::kOk);
    // The monitored route with its critical point, the ship on it.
    PrimaryRoute.id = 40;
    PrimaryRoute.count = 2;
    PrimaryRoute.extraCount = 1;
    WP_typ& w = PrimaryRoute.wp[FirstCriticalPointSlot];
    w.lat = geodesy::LatToUnits(54.0);
    w.lon = geodesy::LonToUnits(10.0);
    w.cpUnit = 2;
    w.cpValue = 5;
    w.storeId = 40;
    w.pointNumber = 1;
    w.turnRadius = 501;
    OwnShipState.position1Lat = 54.0;
    OwnShipState.position1Lon = 10.01;

    CheckCriticalPoint(AppRouteHost(), FirstCriticalPointSlot, false);
    ASSERT_TRUE(QueryDlg->isVisible());
    EXPECT_NE(QueryDlg->windowTitle().indexOf(QStringLiteral("ROUTE Critical Point")), -1)
        << QueryDlg->windowTitle().toStdString();
    EXPECT_EQ(QueryDlg->ObjInfo->toPlainText(), QStringLiteral("narrow passage"));
    EXPECT_TRUE(QueryDlg->ckWarning->isChecked());
    QueryDlg->OKBtn->click();
    EXPECT_FALSE(QueryDlg->isVisible());
}

TEST_F(ObjectInfoWiringTest, NewObjectsAndSavedTracksAreNamedInTheWindow) {
    ASSERT_TRUE(Start());
    const MarinerObjectHeader symbol = AddHeader(kObjectSymbol, 41, "");
    RouteOperations().ShowObjectInfo(symbol);
    ASSERT_TRUE(QueryDlg->isVisible());
    EXPECT_NE(QueryDlg->windowTitle().indexOf(QStringLiteral("Mariner object: SYMBOL")), -1);
    // Shown, the window takes the control keyboard's text mode; hidden, it gives it back.
    EXPECT_EQ(form->Keypad.KeypadMode, 2);
    // The language switch shows it again with the keys of the language.
    form->cmbLanguageChange(nullptr);
    EXPECT_TRUE(QueryDlg->isVisible());
    QueryDlg->Text->setText(QStringLiteral("Anchorage"));
    QueryDlg->OKBtn->click();
    EXPECT_EQ(form->Keypad.KeypadMode, 0);
    MarinerObjectHeader stored{};
    ASSERT_TRUE(ObjectStore().ReadHeader(41, stored));
    EXPECT_STREQ(stored.name, "Anchorage");

    // A saved track: the window opens once the frame that saved it is done.
    PickedHeader = AddHeader(kObjectTrack, 42, "");
    ASSERT_TRUE(ObjectStore().showObjectInformation);
    ObjectStore().showObjectInformation();
    EXPECT_FALSE(QueryDlg->isVisible());
    ASSERT_TRUE(WaitFor([] { return QueryDlg->isVisible(); }));
    EXPECT_EQ(QueryDlg->windowTitle().left(10), QStringLiteral("PAST TRACK"));
    QueryDlg->OKBtn->click();
}

}  // namespace
