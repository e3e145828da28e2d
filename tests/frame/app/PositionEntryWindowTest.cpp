// The position entry window of the running main window, found by object name: the
// fields of the chart centre with their hemispheres, the up-downs' steps and carries,
// fields beyond their ranges refused on OK, and the four-state OK that centres the chart, clicks it for the
// route being drawn and finishes the route.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "../../support/TypedKeys.h"
#include "../../support/VisibleClick.h"
#include "AppTestSupport.h"
#include "FakeDisplayViews.h"
#include "chartdisplay/ChartToolState.h"
#include "frame/core/GlobalTables.h"
#include "routes/TPositionDlg.h"
#include "routes/UpDownBox.h"

namespace {

using testsupport::ClickVisible;

// 1000 engine units per pixel with the origin at pixel (400, 300).
class EntryTestView : public RecordingView {
public:
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        pixel = {400 + p.lon / 1000, 300 - p.lat / 1000};
        return true;
    }
    bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& p) const override {
        p = {(pixel.x - 400) * 1000, (300 - pixel.y) * 1000};
        return true;
    }
};

// The chart core whose main view is centred where the test says.
class CentredCore : public RecordingViewsCore {
public:
    CentredCore(RecordingView& main, RecordingView& mini, geodesy::UnitPoint& centre)
        : RecordingViewsCore(main, mini), centre_(centre) {}
    bool ViewCentre(ChartViewId id, std::int32_t& lon, std::int32_t& lat) override {
        if (id != ChartViewId::Main) return NullChartCore::ViewCentre(id, lon, lat);
        lon = centre_.lon;
        lat = centre_.lat;
        return true;
    }

private:
    geodesy::UnitPoint& centre_;
};

class PositionEntryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ResetChartToolState();
        std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
        CurrentRoute = &PrimaryRoute;
        SetChartCoreFactory([this] { return std::make_unique<CentredCore>(main, mini, centre); });
        ASSERT_TRUE(WriteStartSettings(folder.Path()));
        ASSERT_TRUE(RunStartup(OpenMainWindow(form)));
        StopMessageTimers(*form);
        window = PositionDlg;
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        if (window != nullptr) window->hide();
        form.reset();
        SetChartCoreFactory({});
        std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
        ResetChartToolState();
        ResetAppGlobals();
    }

    void Open(double lat, double lon) {
        centre = geodesy::ToUnits({lat, lon});
        if (window->isVisible()) form->btnPositionClick();
        form->btnPositionClick();
        ASSERT_TRUE(window->isVisible());
    }
    QString Text(const char* name) {
        auto* e = window->findChild<QLineEdit*>(QString::fromLatin1(name));
        return e != nullptr ? e->text() : QStringLiteral("?");
    }
    void Type(const char* name, const char* text) {
        if (auto* e = window->findChild<QLineEdit*>(QString::fromLatin1(name))) e->setText(QString::fromLatin1(text));
    }
    UpDownBox* UpDown(const char* name) { return window->findChild<UpDownBox*>(QString::fromLatin1(name)); }
    void Ok() { window->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click(); }

    TempProgramFolder folder;
    TraceCapture traces;
    BoxRecorder boxes;
    EntryTestView main;
    RecordingView mini;
    geodesy::UnitPoint centre;
    std::unique_ptr<TForm1> form;
    TPositionDlg* window = nullptr;
};

TEST_F(PositionEntryWindowTest, ShowsTheChartCentreWithItsHemispheres) {
    struct Case {
        const char* what;
        double lat, lon;
        const char* ns;
        const char* ew;
        const char* latDeg;
        const char* lonDeg;
        const char* latMin;
    };
    const Case cases[] = {
        {"south-west", -12.5, -45.25, "S", "W", " 12", "045", "30"},
        {"north-east", 38.75, 6.5, "N", "E", " 38", "006", "45"},
        // The engine's units hold a whole degree a hair below it: shown rounded.
        {"whole degrees", 10.0, 20.0, "N", "E", " 10", "020", "00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.lat, c.lon);
        EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("edNS"))->currentText(), QString::fromLatin1(c.ns));
        EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("edEW"))->currentText(), QString::fromLatin1(c.ew));
        EXPECT_EQ(Text("edLatDeg"), QString::fromLatin1(c.latDeg));
        EXPECT_EQ(Text("edLonDeg"), QString::fromLatin1(c.lonDeg));
        EXPECT_EQ(Text("edLatMin"), QString::fromLatin1(c.latMin));
        EXPECT_EQ(UpDown("udLatMin")->Position(), QString::fromLatin1(c.latMin).toInt());
        // Showing leaves nothing typed: OK does nothing yet.
        EXPECT_EQ(window->OkState, 0);
        main.Clear();
        Ok();
        EXPECT_TRUE(main.centredOn.empty());
    }
}

TEST_F(PositionEntryWindowTest, UpDownsStepAndCarry) {
    Open(10.0, 20.0);
    // Thousandths 999 stepped up show 000; the minutes stay.
    Type("edLatMin", "07");
    Type("edLatDes", "999");
    UpDown("udLatDes")->SetPosition(999);
    UpDown("udLatDes")->stepBy(1);
    EXPECT_EQ(Text("edLatDes"), QStringLiteral("000"));
    EXPECT_EQ(Text("edLatMin"), QStringLiteral("07"));
    // Minutes 59 up give 00; 00 down stays 00 (the up-down's end).
    Type("edLonMin", "59");
    UpDown("udLonMin")->stepBy(1);
    EXPECT_EQ(Text("edLonMin"), QStringLiteral("00"));
    UpDown("udLonMin")->stepBy(-1);
    EXPECT_EQ(Text("edLonMin"), QStringLiteral("00"));
    // A step without direction carries into the larger field.
    Type("edLatMin", "07");
    UpDown("udLatMin")->SetPosition(7);
    window->udLatDesChangingEx(-1, UpDownDirection::None);
    EXPECT_EQ(Text("edLatDes"), QStringLiteral("999"));
    EXPECT_EQ(Text("edLatMin"), QStringLiteral("06"));
    window->udLatDesChangingEx(1000, UpDownDirection::None);
    EXPECT_EQ(Text("edLatDes"), QStringLiteral("000"));
    EXPECT_EQ(Text("edLatMin"), QStringLiteral("07"));
    // Degrees show a leading blank (latitude) or three digits (longitude).
    Type("edLatDeg", " 09");
    UpDown("udLatDeg")->stepBy(1);
    EXPECT_EQ(Text("edLatDeg"), QStringLiteral(" 10"));
    Type("edLonDeg", "099");
    UpDown("udLonDeg")->stepBy(1);
    EXPECT_EQ(Text("edLonDeg"), QStringLiteral("100"));
}

// Typed key by key and ended with Enter: a field beyond its range is refused by name and
// nothing is centred; a position within the ranges is taken as typed.
TEST_F(PositionEntryWindowTest, FieldsBeyondTheirRangesAreRefusedNotClipped) {
    // The window as the officer has it: shown with its first picture, opened with its
    // side-panel button and each field clicked where it is seen.
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    ASSERT_TRUE(testsupport::ShowActive(form.get()));
    const auto openAt = [&](double lat, double lon) {
        centre = geodesy::ToUnits({lat, lon});
        if (window->isVisible()) ASSERT_TRUE(ClickVisible(form->btnPosition));
        ASSERT_TRUE(ClickVisible(form->btnPosition));
        ASSERT_TRUE(window->isVisible());
    };
    const struct Case {
        const char* field;
        const char* typed;
        const char* named;
    } cases[] = {
        {"edLatDeg", "95", "Latitude degrees: \"95\" is not taken.\nType a value from 0 to 85"},
        {"edLatMin", "75", "Latitude minutes: \"75\""},
        {"edLonDeg", "190", "Longitude degrees: \"190\" is not taken.\nType a value from 0 to 179"},
        {"edLonMin", "60", "Longitude minutes: \"60\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_NO_FATAL_FAILURE(openAt(10.0, 20.0));
        auto* field = window->findChild<QLineEdit*>(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(ClickVisible(field));
        field->selectAll();
        testsupport::TypeKeys(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(window->OkState, 1);
        main.Clear();
        boxes.boxes.clear();
        const geodesy::UnitPoint before = EnteredPosition;
        testsupport::EndEntry(field, Qt::Key_Return);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].text.find(c.named), std::string::npos) << boxes.boxes[0].text;
        EXPECT_GE(traces.IndexOf("<MessageBox> Value not taken: "), 0);
        EXPECT_TRUE(main.centredOn.empty());
        EXPECT_EQ(EnteredPosition.lat, before.lat);
        EXPECT_EQ(EnteredPosition.lon, before.lon);
    }
    ASSERT_NO_FATAL_FAILURE(openAt(10.0, 20.0));
    for (const auto& [name, typed] : {std::pair{"edLatDeg", "85"}, std::pair{"edLatMin", "30"},
                                      std::pair{"edLonDeg", "179"}, std::pair{"edLonDes", "5"}}) {
        auto* field = window->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(ClickVisible(field));
        field->selectAll();
        testsupport::TypeKeys(field, QString::fromLatin1(typed));
    }
    main.Clear();
    boxes.boxes.clear();
    ASSERT_TRUE(ClickVisible(window->findChild<QPushButton*>(QStringLiteral("OKBtn"))));
    EXPECT_TRUE(boxes.boxes.empty());
    const geodesy::LatLon typed = geodesy::FromUnits(EnteredPosition);
    EXPECT_NEAR(typed.lat, 85.5, 1e-6);
    ASSERT_EQ(main.centredOn.size(), 1u);
    // No tool waits: the state stays 1.
    EXPECT_EQ(window->OkState, 1);
}

// While a route is drawn, three OKs centre the chart on the typed position, add it as
// the next waypoint through the chart click and finish the route.
TEST_F(PositionEntryWindowTest, ThreeOksWhileDrawingAddAWaypointAndFinishTheRoute) {
    form->RouteExecute(nullptr);
    QToolButton* draw = form->BarButton(QStringLiteral("btnDrawRt"));
    ASSERT_NE(draw, nullptr);
    draw->setEnabled(true);
    draw->click();
    ASSERT_EQ(+PrimaryRoute.mode, kRouteDrawing);
    // The first waypoint by a click on the chart.
    form->MapBoxMouseMove(form->MapBox, Qt::NoModifier, 100, 100);
    form->UpdateChartCursor();
    form->MapBoxMouseDown(form->MapBox, Qt::LeftButton, Qt::NoModifier, 100, 100);
    ASSERT_EQ(+PrimaryRoute.count, 1);

    Open(0.0, 0.0);
    Type("edLatDeg", " 00");
    Type("edLatMin", "00");
    Type("edLatDes", "500");
    window->findChild<QComboBox*>(QStringLiteral("edNS"))->setCurrentText(QStringLiteral("S"));
    Type("edLonDeg", "000");
    Type("edLonMin", "01");
    Type("edLonDes", "000");
    main.Clear();
    Ok();
    EXPECT_EQ(window->OkState, 2);
    ASSERT_EQ(main.centredOn.size(), 1u);
    const geodesy::LatLon typed = geodesy::FromUnits(main.centredOn[0]);
    EXPECT_NEAR(typed.lat, -0.5 / 60, 1e-7);
    EXPECT_NEAR(typed.lon, 1.0 / 60, 1e-7);

    Ok();
    EXPECT_EQ(window->OkState, 3);
    ASSERT_EQ(+PrimaryRoute.count, 2);
    // The click lands on the typed position's pixel (1000 engine units).
    EXPECT_NEAR(PrimaryRoute.wp[1].lat, EnteredPosition.lat, 1000);
    EXPECT_NEAR(PrimaryRoute.wp[1].lon, EnteredPosition.lon, 1000);

    Ok();
    EXPECT_EQ(window->OkState, 0);
    EXPECT_EQ(+PrimaryRoute.mode, kRouteReady);
    EXPECT_NE(+PrimaryRoute.id, 0u);
    EXPECT_FALSE(EditingActive);
}

}  // namespace
