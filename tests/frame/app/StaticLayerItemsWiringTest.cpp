// The main window's static layer draws the fixed bearing lines and the north arrow in INT 1
// presentation (the chart notices: ChartNoticesTest). It asks the
// mariner store for its objects in the layer's order, measures and checks the routes,
// and draws other data folders without leaving the working folder.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "../../support/TypedKeys.h"
#include "../../support/VisibleClick.h"
#include "FakeDisplayViews.h"
#include "FakeMarinerStore.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/IMarinerStore.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/SarPattern.h"
#include "chartdisplay/StaticLayerSources.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/Navtex.h"
#include "frame/core/R_typ.h"
#include "frame/core/StaticLayerGlobals.h"
#include "platform/win/TextCodec.h"
#include "routes/TPositionDlg.h"

namespace {

// A north-up view of 1000 engine units per pixel centred on (0, 0) at pixel (400, 300).
class LinearView : public RecordingView {
public:
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        pixel.x = 400 + p.lon / 1000;
        pixel.y = 300 - p.lat / 1000;
        return true;
    }
    bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& p) const override {
        p.lon = (pixel.x - 400) * 1000;
        p.lat = (300 - pixel.y) * 1000;
        return true;
    }
};

class StaticLayerItemsWiringTest : public RecordingViewsFixtureOf<LinearView> {
protected:
    void SetUp() override {
        ResetStaticLayerGlobals();
        SarQuadrants = {};
        RecordingViewsFixtureOf<LinearView>::SetUp();
        if (HasFatalFailure()) return;
        form->Frame().clientRect = QRect(0, 0, 800, 600);
        form->Frame().chartRotation = 0.0f;
        OverlayColors[1] = RgbToTColor(250, 0, 0);
        OverlayColors[2] = RgbToTColor(0, 200, 0);
        image = QImage(800, 600, QImage::Format_ARGB32);
        image.fill(QColor(100, 100, 100));
    }
    void TearDown() override {
        RecordingViewsFixtureOf<LinearView>::TearDown();
        ResetStaticLayerGlobals();
        SarQuadrants = {};
    }
    void DrawLayer() {
        QPainter painter(&image);
        form->Frame().DrawChartOverlays(painter);
    }

    QImage image;
};

TEST_F(StaticLayerItemsWiringTest, BearingLinesAndNorthArrowAreDrawn) {
    BearingLines[0] = BearingLine{{-100000, -200000}, {100000, -200000}};  // y 500, x 300..500
    SettingsRecord.Int1Symbols = 0;
    DrawLayer();
    EXPECT_EQ(image.pixelColor(400, 500), QColor(250, 0, 0));
    EXPECT_EQ(image.pixelColor(50, 40), QColor(100, 100, 100));  // no arrow in S-52

    SettingsRecord.Int1Symbols = 1;
    image.fill(QColor(100, 100, 100));
    DrawLayer();
    EXPECT_EQ(image.pixelColor(52, 40), QColor(250, 0, 0));  // northern half, above the centre
    EXPECT_EQ(image.pixelColor(52, 60), QColor(0, 200, 0));  // southern half
}

class StoreDrawingTest : public StaticLayerItemsWiringTest {
protected:
    void SetUp() override {
        StaticLayerItemsWiringTest::SetUp();
        if (HasFatalFailure()) return;
        store = InstallFakeMarinerStore();
        ClearRoutes();
    }
    void TearDown() override {
        SetMarinerStore(nullptr);
        ClearRoutes();
        StaticLayerItemsWiringTest::TearDown();
    }
    static void ClearRoutes() {
        for (R_typ* route : {&PrimaryRoute, &SecondaryRoute}) {
            route->id = 0;
            route->count = 0;
            route->mode = kRouteEmpty;
            route->checkPending = 0;
            route->checkTimer = 0;
        }
        CurrentRoute = &PrimaryRoute;
        ObjectSelectMode = kSelectNone;
        EditedLineId = 0;
    }
    // The store calls of one pass, without the reads.
    std::vector<std::string> DrawCalls() const {
        std::vector<std::string> out;
        std::copy_if(store->calls.begin(), store->calls.end(), std::back_inserter(out),
                     [](const std::string& c) { return c.rfind("Draw", 0) == 0; });
        return out;
    }

    FakeMarinerStore* store = nullptr;
};

TEST_F(StoreDrawingTest, ObjectsAndRoutesInTheLayersOrder) {
    PrimaryRoute.id = 7;
    PrimaryRoute.count = 3;
    for (int i = 0; i < 3; ++i) {
        PrimaryRoute.wp[i].lon = (i * 100 - 100) * 1000;  // x 300, 400, 500
        PrimaryRoute.wp[i].lat = 0;
        PrimaryRoute.wp[i].legDistance = 2.0f;
    }
    PrimaryRoute.checkPending = 1;
    RouteLength = 99.0f;
    DrawLayer();

    const std::vector<std::string> expected = {
        "DrawObjectsOfType 106", "DrawObjectsOfType 107", "DrawObjectsOfType 108", "DrawObjectsOfType 103",
        "DrawObject 2 7",        "DrawObjectsOfType 101", "DrawObjectsOfType 105",
    };
    EXPECT_EQ(DrawCalls(), expected);
    EXPECT_FLOAT_EQ(RouteLength, 4.0f);
    EXPECT_EQ(+PrimaryRoute.wp[2].screenX, 500);
    // The pending check was started on the primary route (its countdown runs), which is
    // current no more.
    EXPECT_EQ(+PrimaryRoute.checkTimer, 60);
    EXPECT_EQ(+SecondaryRoute.checkTimer, 0);
    EXPECT_EQ(PrimaryRoute.checkPending, 0);
    EXPECT_EQ(CurrentRoute, &PrimaryRoute);

    // A route with store id 0 is neither drawn nor measured; the secondary route is drawn
    // without touching the primary route's length; the edited route shows all routes.
    PrimaryRoute.id = 0;
    SecondaryRoute.id = 9;
    SecondaryRoute.count = 2;
    SecondaryRoute.wp[0].legDistance = 50.0f;
    CurrentRoute = &SecondaryRoute;
    SecondaryRoute.mode = kRouteEditing;
    ObjectSelectMode = kSelectLine;
    store->calls.clear();
    DrawLayer();
    const std::vector<std::string> edited = {
        "DrawObjectsOfType 106", "DrawObjectsOfType 107", "DrawObjectsOfType 108", "DrawObjectsOfType 3",
        "DrawObjectsOfType 2",   "DrawObject 2 9",        "DrawObjectsOfType 101", "DrawObjectsOfType 105",
    };
    EXPECT_EQ(DrawCalls(), edited);
    EXPECT_FLOAT_EQ(RouteLength, 4.0f);
    EXPECT_EQ(CurrentRoute, &SecondaryRoute);
}

TEST_F(StoreDrawingTest, OtherFoldersAreDrawnWithoutLeavingTheWorkingFolder) {
    const std::filesystem::path working = StoreFiles.base;
    form->ckDbx[1]->setChecked(true);  // folder B
    form->ckDbx[4]->setChecked(true);  // folder E
    EditedLineId = 12;
    DrawLayer();
    const std::vector<std::string> calls = DrawCalls();
    for (const char* call :
         {"DrawFolderObjectsOfType 2 101", "DrawFolderObjectsOfType 2 103", "DrawFolderObjectsOfType 2 106",
          "DrawFolderObjectsOfType 2 107", "DrawFolderObjectsOfType 2 105", "DrawFolderObjectsOfType 5 105"}) {
        EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
    }
    // The edited line is drawn after its own pass again on top of the folders.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrawObject 3 12"), 2);
    EXPECT_EQ(calls.back(), "DrawObject 3 12");
    EXPECT_EQ(StoreFiles.base, working);
    form->ckDbx[1]->setChecked(false);
    form->ckDbx[4]->setChecked(false);
}

TEST_F(StoreDrawingTest, TrackWindowShowsTheDrawnTracks) {
    ASSERT_NE(TrackDlg, nullptr);
    auto* total = new QLabel(TrackDlg);
    total->setObjectName(QStringLiteral("pnTotal"));
    TrackDlg->show();
    store->shownTracks = 3;
    store->shownTrackLength = 12.7f;
    DrawLayer();
    EXPECT_EQ(total->text(), QStringLiteral("3 tracks 12.7 NM"));
    TrackDlg->hide();
    delete total;
}

// From the start, the NAVTEX window's listed messages are placed on the chart while the
// window is shown, and not while it is hidden.
TEST_F(StaticLayerItemsWiringTest, NavtexMessagesArePlacedWhileTheirWindowShows) {
    ASSERT_NE(NavtexDlg, nullptr);
    navtexmsgtyp& m = NavtexMessages[0];
    const navtexmsgtyp kept = m;
    m = navtexmsgtyp{};
    platform::CopyToSlot(m.id, sizeof m.id, "NA01");
    m.coordinate1 = -300000;  // pixel (100, 100)
    m.coordinate2 = 200000;
    m.inCurrentList = 1;
    m.receptionMarks = {-100, -100};
    form->Frame().scaleStep = 10;

    DrawLayer();
    EXPECT_EQ(m.receptionMarks[0], -100) << "the window is hidden";
    NavtexDlg->show();
    m.inCurrentList = 1;  // as the window's list holds it (showing rebuilt the list)
    DrawLayer();
    EXPECT_EQ(m.receptionMarks[0], 100);
    EXPECT_EQ(m.receptionMarks[1], 100);
    NavtexDlg->hide();
    m = kept;
}

TEST_F(StaticLayerItemsWiringTest, FailingRouteDraftsLeaveTheRestOfTheLayer) {
    struct ThrowingSources : IStaticLayerSources {
        std::optional<RouteDraftOverlay> RouteDrafts() const override { throw std::runtime_error("no manager"); }
    };
    SetStaticLayerSources(std::make_unique<ThrowingSources>());
    BearingLines[0] = BearingLine{{-100000, -200000}, {100000, -200000}};
    DrawLayer();
    SetStaticLayerSources(nullptr);
    EXPECT_EQ(image.pixelColor(400, 500), QColor(250, 0, 0));  // the bearing line after the drafts
}

// The cross marks the position typed in the position window while it is open, not the
// meteogram's point, which lies elsewhere.
TEST_F(StaticLayerItemsWiringTest, TheOpenPositionWindowsTypedPositionIsMarked) {
    // A cross of +-20 px in overlay colour 1 with a ring of radius 10: an arm's pixels.
    auto crossAt = [this](int x, int y) {
        int hits = 0;
        for (int d = 12; d <= 19; ++d)
            for (const QPoint p : {QPoint(x + d, y), QPoint(x - d, y), QPoint(x, y + d), QPoint(x, y - d)})
                hits += image.valid(p) && image.pixelColor(p) == QColor(250, 0, 0) ? 1 : 0;
        return hits;
    };
    WeatherPoint = EnginePosition{-200000, 100000};  // pixel (200, 200)
    ASSERT_NE(PositionDlg, nullptr);
    form->btnPositionClick();
    ASSERT_TRUE(PositionDlg->isVisible());
    // 0 deg 01.000' N, 0 deg 01.000' E: 198 841 engine units, pixel (598, 102).
    for (const auto& [name, typed] :
         {std::pair{"edLatDeg", "00"}, std::pair{"edLatMin", "01"}, std::pair{"edLatDes", "000"},
          std::pair{"edLonDeg", "000"}, std::pair{"edLonMin", "01"}, std::pair{"edLonDes", "000"}}) {
        auto* field = PositionDlg->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(field, nullptr) << name;
        ASSERT_TRUE(testsupport::ClickVisible(field)) << name;
        field->selectAll();
        testsupport::TypeKeys(field, QString::fromLatin1(typed));
    }
    ASSERT_TRUE(testsupport::ClickVisible(PositionDlg->findChild<QPushButton*>(QStringLiteral("OKBtn"))));
    ASSERT_NEAR(EnteredPosition.lat, 198841, 2);
    ASSERT_NEAR(EnteredPosition.lon, 198841, 2);
    DrawLayer();
    EXPECT_EQ(crossAt(598, 102), 32) << "no cross at the typed position";
    EXPECT_EQ(crossAt(200, 200), 0) << "the cross is at the meteogram's point";

    // Closed, nothing is marked (the meteogram's graph is not shown either).
    PositionDlg->hide();
    image.fill(QColor(100, 100, 100));
    DrawLayer();
    EXPECT_EQ(crossAt(598, 102), 0);
    EXPECT_EQ(crossAt(200, 200), 0);
}

}  // namespace
