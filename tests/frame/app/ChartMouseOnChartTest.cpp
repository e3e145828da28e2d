// The chart mouse of the running workstation on the shipped chart: a query click lists
// the chart objects there in the object inspector, a click zooms the clicked place to
// the middle of the chart the side panel leaves visible, and the edge zones pan only
// where the click itself is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QTest>
#include <QToolButton>

#include "AppTestSupport.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "chartdisplay/ChartPointer.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartview/MapView.h"
#include "frame/app/AppPalette.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/geodesy/Geodesy.h"
#include "tests/support/BundledChartFolder.h"

namespace {

// Off Annapolis, inside the bundled cell.
constexpr double kLat = 38.9500;
constexpr double kLon = -76.4000;

class ChartMouseOnChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        std::string error;
        ASSERT_TRUE(testsupport::InstallBundledChart(folder.Path(), &error)) << error;
        SetChartCoreFactory([] { return std::make_unique<ChartCoreAdapter>(); });
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.mmsi = 211000000;
        SettingsRecord.chartset[0] = 1;
        SettingsRecord.chartset[1] = 1;
        BeforeStart();
        ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
        ASSERT_TRUE(OpenAndStartMainWindow(form));
    }
    // What a test puts in the program folder and the settings before the workstation starts.
    virtual void BeforeStart() {}
    void TearDown() override {
        form.reset();
        RestoreAppPalette();
        SetChartCoreFactory({});
        chartengine::ChartStore::PurgeCache();
        ResetAppGlobals();
    }

    // The chart at a harbour scale (1:30 000) centred off Annapolis; the centre's pixel
    // once the chart view has drawn the objects there (false when not within the bound).
    bool CentreOffAnnapolis(IntPoint& pixel) {
        form->Scale.scaleStep = 7;
        form->ApplyChartScale(false);
        const geodesy::UnitPoint at = geodesy::ToUnits({kLat, kLon});
        MapView* view = ChartWindowHost().MainView();
        IChartViewForDisplay* display = form->Chart()->DisplayView(ChartViewId::Main);
        if (view == nullptr || display == nullptr) return false;
        display->BeginUpdate();
        display->CenterOnPosition(at);
        display->EndUpdate(false);
        // Pixels convert with the picture on the screen: a picture of the start-up view may
        // be taken first, so the ticks go on until the one centred off Annapolis is shown.
        return WaitFor(
            [&] {
                form->iTimers1Timer1();
                std::vector<std::uint8_t> picked;
                const QPoint middle = form->MapBox->rect().center();
                return display->PictureIsCurrent() && display->PositionToPixel(at, pixel) &&
                       std::abs(pixel.x - middle.x()) <= 2 && std::abs(pixel.y - middle.y()) <= 2 &&
                       view->PickObjects(at, 10, &picked);
            },
            30000);
    }
    void Click(IntPoint at) {
        form->MapBoxMouseMove(form->MapBox, Qt::NoModifier, at.x, at.y);
        form->UpdateChartCursor();
        form->MapBoxMouseDown(form->MapBox, Qt::LeftButton, Qt::NoModifier, at.x, at.y);
    }

    TempProgramFolder folder;
    TraceCapture traces;
    BoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

TEST_F(ChartMouseOnChartTest, QueryClickFillsTheInspectorAndTheRightButtonEndsIt) {
    IntPoint at;
    ASSERT_TRUE(CentreOffAnnapolis(at));

    // Query: the chart objects around the click, titled with the click's position.
    QToolButton* query = form->ToolButton(QStringLiteral("QueryBtn"));
    ASSERT_NE(query, nullptr);
    query->setCheckable(true);
    query->setChecked(true);
    const int step = form->Scale.scaleStep;
    Click(at);
    ASSERT_TRUE(KV93Inspector->isVisible());
    EXPECT_TRUE(KV93Inspector->windowTitle().startsWith(QStringLiteral("Chart Object Inspector at ")))
        << KV93Inspector->windowTitle().toStdString();
    EXPECT_TRUE(KV93Inspector->windowTitle().contains(QStringLiteral("38")))
        << KV93Inspector->windowTitle().toStdString();
    EXPECT_FALSE(KV93Inspector->XObjectInspector1->Objects().empty());
    EXPECT_EQ(form->Scale.scaleStep, step) << "a query click does not zoom";

    // The right button ends the query and hides the inspector.
    form->MapBoxMouseDown(form->MapBox, Qt::RightButton, Qt::NoModifier, at.x, at.y);
    EXPECT_FALSE(query->isChecked());
    EXPECT_FALSE(KV93Inspector->isVisible());
    EXPECT_EQ(form->Scale.scaleStep, step);
}

// The workstation started in Norwegian: the shipped language files in the program folder
// and the second of them chosen.
class ChartMouseInNorskTest : public ChartMouseOnChartTest {
protected:
    void BeforeStart() override {
        const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
        for (const char* file : {"english.lng", "norsk.lng"})
            std::filesystem::copy_file(assets / file, folder.Path() / file,
                                       std::filesystem::copy_options::overwrite_existing);
        SettingsRecord.language = 1;
    }
};

// The inspector that a query click opens is titled in the language in use, as the
// language switch titles it, with the click's position after the words.
TEST_F(ChartMouseInNorskTest, TheQueryClicksInspectorIsTitledInTheLanguageInUse) {
    ASSERT_EQ(form->cmbLanguage->currentText(), QStringLiteral("norsk"));
    IntPoint at;
    ASSERT_TRUE(CentreOffAnnapolis(at));
    QToolButton* query = form->ToolButton(QStringLiteral("QueryBtn"));
    ASSERT_NE(query, nullptr);
    query->setCheckable(true);
    query->setChecked(true);
    Click(at);
    ASSERT_TRUE(KV93Inspector->isVisible());
    const QString title = KV93Inspector->windowTitle();
    EXPECT_TRUE(title.startsWith(QStringLiteral("Kartobjekter ved "))) << title.toStdString();
    EXPECT_TRUE(title.contains(QStringLiteral("38"))) << title.toStdString();
    EXPECT_FALSE(title.contains(QStringLiteral("Inspector"))) << title.toStdString();
}

TEST_F(ChartMouseOnChartTest, AClickInTheVisibleChartZoomsThatPlaceToTheMiddleOfWhatIsSeen) {
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    // The officer clicks on the picture on the screen, which may still be one of the scale
    // before a change that is being drawn.
    const struct {
        const char* picture;
        int stepsAskedSince;
    } cases[] = {
        {"the view's own scale", 0},
        {"a scale asked for since and not yet drawn", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        IntPoint centre;
        ASSERT_TRUE(CentreOffAnnapolis(centre));
        ASSERT_TRUE(form->MainPanel->isVisible());
        const int visibleWidth = form->MainPanel->x() - form->MapPanel->x();
        ASSERT_LT(visibleWidth, form->MapBox->width()) << "the side panel lies over the chart box";
        const IntPoint visibleCentre{visibleWidth / 2, form->MapBox->height() / 2};

        IChartViewForDisplay* display = form->Chart()->DisplayView(ChartViewId::Main);
        const QPoint click(visibleWidth / 3, form->MapBox->height() / 3);
        geodesy::UnitPoint place;
        ASSERT_TRUE(display->PixelToPosition({click.x(), click.y()}, place));
        if (c.stepsAskedSince != 0) {
            form->Scale.scaleStep += c.stepsAskedSince;
            form->ApplyChartScale(false);
        }
        const int step = form->Scale.scaleStep;
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier, form->MapBox->mapTo(form.get(), click));
        ASSERT_TRUE(WaitFor([&] {
            form->iTimers1Timer1();
            return form->Scale.scaleStep == step - 1;
        }));
        // The zoomed picture drawn and taken by the display: a picture asked for before the
        // click may still be drawn first, so the ticks go on until the one of the clicked
        // place is the view's picture.
        IntPoint now;
        const auto centred = [&] {
            return display->PositionToPixel(place, now) && std::abs(now.x - visibleCentre.x) <= 2 &&
                   std::abs(now.y - visibleCentre.y) <= 2;
        };
        WaitFor([&] {
            form->iTimers1Timer1();
            return display->PictureIsCurrent() && centred();
        });
        EXPECT_TRUE(centred()) << "the clicked place is shown at (" << now.x << ", " << now.y << "), not at ("
                               << visibleCentre.x << ", " << visibleCentre.y << ")";
        EXPECT_EQ(form->Scale.scaleStep, step - 1);
    }
}

TEST_F(ChartMouseOnChartTest, AQueryClickRightAfterComingInOverTheTopEdgeQueries) {
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    IntPoint at;
    ASSERT_TRUE(CentreOffAnnapolis(at));
    QToolButton* query = form->ToolButton(QStringLiteral("QueryBtn"));
    ASSERT_NE(query, nullptr);
    query->setCheckable(true);
    query->setChecked(true);
    // The pointer comes down from the tool bar: a display tick sees it in the top zone.
    QTest::mouseMove(form->windowHandle(), form->MapBox->mapTo(form.get(), QPoint(at.x, 4)));
    form->MapBoxMouseMove(form->MapBox, Qt::NoModifier, at.x, 4);
    form->iTimers1Timer1();
    ASSERT_EQ(form->MapBoxCursorNumber(), chartcursor::kMoveN);
    std::int32_t lon0 = 0, lat0 = 0;
    ASSERT_TRUE(form->Chart()->ViewCentre(ChartViewId::Main, lon0, lat0));
    const bool autoDown = form->ToolButton(QStringLiteral("AutoBtn"))->isChecked();

    // It clicks on the water at once, before the next display tick.
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      form->MapBox->mapTo(form.get(), QPoint(at.x, at.y)));
    EXPECT_TRUE(KV93Inspector->isVisible()) << "the click queried";
    std::int32_t lon1 = 0, lat1 = 0;
    ASSERT_TRUE(form->Chart()->ViewCentre(ChartViewId::Main, lon1, lat1));
    EXPECT_EQ(lon1, lon0) << "the chart did not pan";
    EXPECT_EQ(lat1, lat0);
    EXPECT_EQ(form->ToolButton(QStringLiteral("AutoBtn"))->isChecked(), autoDown);
}

}  // namespace
