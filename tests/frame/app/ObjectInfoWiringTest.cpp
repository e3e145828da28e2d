// The object information window in the running main window: a warned critical point of
// the monitored route opens it on that point, a new object from the route operations
// opens it and its name reaches the program's store, a saved track opens it after the
// frame that saved it, the language switch keeps its keyboard mode, and the File button
// shows the object's picture.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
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
#include "tests/support/TypedKeys.h"
#include "tests/support/VisibleClick.h"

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

// The officer names the object's picture in its information and presses File: the
// picture window shows it, sized from its proportions, captioned with the name given.
TEST_F(ObjectInfoWiringTest, FileButtonShowsTheNamedPicture) {
    ASSERT_TRUE(Start());
    std::filesystem::create_directories(folder.Path() / "Info");
    std::filesystem::create_directories(folder.Path() / "Photos");
    QImage picture(800, 400, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString((folder.Path() / "Info" / "pier.png").string())));
    QImage tall(300, 600, QImage::Format_RGB32);
    tall.fill(Qt::darkGreen);
    const QString tallFile = QString::fromStdString((folder.Path() / "Photos" / "light.png").string());
    ASSERT_TRUE(tall.save(tallFile));
    struct Case {
        const char* name;
        QString typed;
        QSize picture;
        int width;  // picture width / height x 500 + 12
    } cases[] = {
        {"a picture of the Info folder by its name", QStringLiteral("pier.png"), {800, 400}, 1012},
        {"a picture given with its folder", tallFile, {300, 600}, 262},
    };
    std::uint32_t id = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MarinerObjectHeader symbol = AddHeader(kObjectSymbol, ++id, "Pier");
        RouteOperations().ShowObjectInfo(symbol);
        ASSERT_TRUE(QueryDlg->isVisible());
        QueryDlg->raise();
        QueryDlg->ObjInfo->setFocus();
        testsupport::TypeKeys(QueryDlg->ObjInfo, QStringLiteral("<") + c.typed + QStringLiteral(">"));
        ASSERT_TRUE(testsupport::ClickVisible(QueryDlg->FileBtn));
        ASSERT_TRUE(WaitFor([] { return ObjPic->isVisible(); }));
        EXPECT_EQ(ObjPic->Picture().size(), c.picture);
        EXPECT_EQ(ObjPic->windowTitle(), c.typed);
        EXPECT_EQ(ObjPic->frameGeometry().size(), QSize(c.width, 537));
        ObjPic->hide();
        QueryDlg->OKBtn->click();
    }
}

}  // namespace
