// The weather overlay in the main chart view of the started workstation: a loaded
// forecast with its temperature fill shown is drawn into the main view's picture at a
// small scale (1:2 000 000) and left out at a harbour scale (1:100 000); a symbol size
// change on the Chart page, which rebuilds the chart's symbolizations and palette files,
// leaves it drawn. A forecast loaded from the weather panel's Data page while the weather
// shows is drawn on the chart once the load ends, and through the redraws that follow.
// Night chosen in the tool bar turns the weather panel's legend to a dark field with light
// words and a dimmed colour bar, and darkens the meteogram's alarm-zone band with the rest
// of the scheme.
// The panel's legend bar, the meteogram's row names and the condition editor's button
// speak the language chosen.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "ToolPagesAndDaylight.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/ReadableColours.h"
#include "chartview/MapView.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCore.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TUpDown.h"
#include "frame/core/SettingsRecord.h"
#include "platform/widgets/WeatherGraph.h"
#include "tests/platform/weatherengine/GribFixtures.h"
#include "weather/WeatherManager2.h"
#include "weather/panel/TWeatherDlg2.h"

using testsupport::ClickVisible;

namespace {

// Share of the picture's pixels (every 4th in each direction) tinted by the hot end of
// the temperature ramp (red over the chart at partial opacity): red well above green
// and blue. No chart colour of the day palette is that red.
double RedShare(const QImage& picture) {
    if (picture.isNull()) return 0.0;
    int red = 0, all = 0;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4) {
            const QColor c = picture.pixelColor(x, y);
            ++all;
            if (c.red() - c.green() > 45 && c.red() - c.blue() > 45) ++red;
        }
    return all ? double(red) / all : 0.0;
}

// The largest channel of any pixel of the picture.
int Brightest(const QImage& picture) {
    int best = 0;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) best = std::max({best, qRed(line[x]), qGreen(line[x]), qBlue(line[x])});
    }
    return best;
}

// A temperature field over the whole globe, hot enough (in kelvin) to colour the chart red.
weathertest::GribField HotEverywhere(double kelvin) {
    weathertest::GribField hot;
    hot.ni = 4;
    hot.nj = 3;
    hot.lat1 = -90;
    hot.lat2 = 90;
    hot.lon1 = 0;
    hot.lon2 = 270;
    hot.values.assign(12, kelvin);
    return hot;
}

class WeatherLayerWiringTest : public DemoChartWindowTest {
protected:
    // The started workstation with a loaded forecast's temperature fill shown: a global
    // 90-degree grid at 320 K everywhere, the top of the ramp.
    void StartWithHotForecast(const std::vector<weathertest::GribField>& more = {}) {
        SettingsRecord = SettingsRecordData{};
        SettingsRecord.chartset[0] = 1;
        ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
        ASSERT_TRUE(OpenAndStartMainWindow(form));
        ASSERT_NE(g_WeatherManager, nullptr);
        ChartCore* chart = form->Chart();
        ASSERT_NE(chart, nullptr);
        view = chart->RadarView(ChartViewId::Main);
        ASSERT_NE(view, nullptr);
        // Start-up's own scale settles first, so that it does not replace ours.
        ASSERT_TRUE(WaitFor([&] {
            form->iTimers1Timer1();
            return !form->AutoPressPending && !form->ScaleApplyPending;
        }));
        const weathertest::GribField hot = HotEverywhere(320.0);
        std::vector<weathertest::GribField> fields = {hot};
        fields.insert(fields.end(), more.begin(), more.end());
        ASSERT_TRUE(weathertest::WriteGrib(grib / "hot.grib2", fields));
        ASSERT_EQ(g_WeatherManager->LoadGribFile((grib / "hot.grib2").string()), S_OK);
        for (WeatherParamKind kind = 1; kind <= 17; ++kind) g_WeatherManager->SetActive(kind, kind == 3 ? 1 : 0);
        ASSERT_EQ(g_WeatherManager->SetLayerFlags(3, 4), S_OK);
        g_WeatherManager->ShowOverlay();
        ASSERT_TRUE(g_WeatherManager->IsOverlayShown());
    }
    // The shipped language files installed, a pressure forecast loaded, Norwegian chosen
    // with the Setup page's language box and the weather panel opened by its button.
    void OpenThePanelInNorwegian() {
        const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
        for (const char* name : {"english.lng", "norsk.lng"})
            std::filesystem::copy_file(assets / name, folder.Path() / name,
                                       std::filesystem::copy_options::overwrite_existing);
        weathertest::GribField pressure = HotEverywhere(101300.0);
        pressure.shortName = "prmsl";
        ASSERT_NO_FATAL_FAILURE(StartWithHotForecast({pressure}));
        ASSERT_TRUE(WaitUntilMainWindowShown(*form));
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "norsk"));

        ASSERT_TRUE(ClickVisible(form->ToolButton(QStringLiteral("WeatherBtn"))));
        ASSERT_TRUE(WaitFor([] { return WeatherDlg2 != nullptr && WeatherDlg2->isVisible(); }));
        if (WeatherDlg2->PageControlLeft->currentWidget() == WeatherDlg2->TabSheetMessage)
            ASSERT_TRUE(ClickVisible(WeatherDlg2->btnMessageOk));
    }
    // A scale set at the view's own centre.
    void Zoom(double scale) {
        double s = 0, r = 0;
        std::int32_t lon = 0, lat = 0;
        view->GetView(&s, &lon, &lat, &r, nullptr);
        view->SetView(scale, lon, lat, r, 0);
    }

    weathertest::TempDir grib;
    MapView* view = nullptr;
};

TEST_F(WeatherLayerWiringTest, TemperatureFillDrawnAtSmallScalesOnly) {
    ASSERT_NO_FATAL_FAILURE(StartWithHotForecast());
    const auto zoom = [&](double scale) { Zoom(scale); };
    zoom(2000000);
    double share = 0.0;
    EXPECT_TRUE(WaitFor([&] {
        share = RedShare(view->FrontPicture());
        return share > 0.9;
    })) << "red share at 1:2 000 000: "
        << share;

    // At a harbour scale the picture is the chart alone.
    zoom(100000);
    EXPECT_TRUE(WaitFor([&] {
        share = RedShare(view->FrontPicture());
        return view->GetScale() == 100000 && share < 0.05;
    })) << "red share at 1:100 000: "
        << share;

    // Back at the small scale, night chosen in the tool bar: the layer is dimmed with the
    // chart, no pixel of the picture brighter than the brightest colour of the night palette.
    zoom(2000000);
    ASSERT_TRUE(WaitFor([&] { return RedShare(view->FrontPicture()) > 0.9; }));
    QComboBox* daylight = FindControl<QComboBox>(form.get(), "Daylight");
    ASSERT_NE(daylight, nullptr);
    // The window of this fixture is not on the screen to take keys: the choice is set.
    daylight->setCurrentIndex(daylight->findText(QStringLiteral("Night")));
    ASSERT_EQ(daylight->currentText(), QStringLiteral("Night"));
    int paletteBrightest = 0, pictureBrightest = 0;
    EXPECT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        paletteBrightest = 0;
        for (const QRgb c : view->ColourTable())
            paletteBrightest = std::max({paletteBrightest, qRed(c), qGreen(c), qBlue(c)});
        pictureBrightest = Brightest(view->FrontPicture());
        return view->PaletteIndex() != 0 && pictureBrightest > 0 && pictureBrightest <= paletteBrightest;
    })) << "picture "
        << pictureBrightest << ", night palette " << paletteBrightest;
    daylight->setCurrentIndex(0);

    // Hiding the overlay takes the layer away.
    ASSERT_TRUE(WaitFor([&] { return RedShare(view->FrontPicture()) > 0.9; }));
    g_WeatherManager->HideOverlay();
    EXPECT_TRUE(WaitFor([&] { return RedShare(view->FrontPicture()) < 0.05; }));
}

TEST_F(WeatherLayerWiringTest, TheFillStaysDrawnAfterASymbolSizeChange) {
    ASSERT_NO_FATAL_FAILURE(StartWithHotForecast());
    Zoom(2000000);
    ASSERT_TRUE(WaitFor([&] { return RedShare(view->FrontPicture()) > 0.9; }));

    // One step up of the Chart page's symbol size, applied by the supervision seconds.
    auto* size = FindControl<TUpDown>(form.get(), "udXfact");
    ASSERT_NE(size, nullptr);
    QToolButton* up = size->findChild<QToolButton*>(QStringLiteral("up"));
    ASSERT_NE(up, nullptr);
    const int before = size->Position();
    up->click();
    ASSERT_EQ(size->Position(), before + 1);
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer3();
        return SettingsRecord.AppliedSymbolSize == before + 1;
    })) << "the symbol size was not applied";

    double share = 0.0;
    EXPECT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        share = RedShare(view->FrontPicture());
        return share > 0.9;
    })) << "red share after the symbol size change: "
        << share;
}

TEST_F(WeatherLayerWiringTest, AForecastLoadedFromThePanelIsDrawnOnceTheLoadEnds) {
    ASSERT_NO_FATAL_FAILURE(StartWithHotForecast());
    Zoom(2000000);
    ASSERT_TRUE(WaitFor([&] { return RedShare(view->FrontPicture()) > 0.9; }));

    // A second hot forecast imported on the Data page, read on the panel's loading thread.
    const weathertest::GribField hot = HotEverywhere(318.0);
    const std::string file = (grib / "next.grb").string();
    ASSERT_TRUE(weathertest::WriteGrib(file, {hot}));
    QToolButton* weather = form->ToolButton(QStringLiteral("WeatherBtn"));
    ASSERT_NE(weather, nullptr);
    weather->click();
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2 != nullptr && WeatherDlg2->isVisible(); }));
    if (WeatherDlg2->PageControlLeft->currentWidget() == WeatherDlg2->TabSheetMessage)
        WeatherDlg2->btnMessageOk->click();
    WeatherDlg2->sbtData->click();
    ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataLoad);
    WeatherDlg2->SetImportChooser([&](const std::string&) { return file; });
    WeatherDlg2->WDLbtnImport->click();
    ASSERT_TRUE(WaitFor([&] { return g_WeatherManager->GribFileName() == file && !g_WeatherManager->IsLoading(); }))
        << "the forecast was not loaded";
    ASSERT_TRUE(g_WeatherManager->IsOverlayShown());

    // The loaded forecast is on the chart, and stays there when the chart is drawn again.
    double share = 0.0;
    EXPECT_TRUE(WaitFor([&] {
        share = RedShare(view->FrontPicture());
        return share > 0.9;
    })) << "red share after the load: "
        << share;
    for (const double scale : {2200000.0, 2000000.0}) {
        Zoom(scale);
        EXPECT_TRUE(WaitFor([&] {
            share = RedShare(view->FrontPicture());
            return view->GetScale() == scale && share > 0.9;
        })) << "red share at 1:"
            << scale << " after the load: " << share;
    }
}

// A forecast on the chart of a workstation with no position source (planning in port, a
// lost GPS): "All" chosen in the weather panel's Cursor Info box and the pointer moved
// over the chart, the forecast's values are drawn beside the pointer on the window's field.
TEST_F(WeatherLayerWiringTest, WithoutAnOwnPositionTheValuesAtThePointerAreDrawn) {
    weathertest::GribField pressure = HotEverywhere(101300.0);
    pressure.shortName = "prmsl";
    ASSERT_NO_FATAL_FAILURE(StartWithHotForecast({pressure}));
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    Zoom(2000000);
    ASSERT_TRUE(WaitFor([&] { return RedShare(view->FrontPicture()) > 0.9; }));
    ASSERT_FALSE(form->Frame().items.ownPositionKnown) << "the workstation has no position source";

    ASSERT_TRUE(ClickVisible(form->ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2 != nullptr && WeatherDlg2->isVisible(); }));
    if (WeatherDlg2->PageControlLeft->currentWidget() == WeatherDlg2->TabSheetMessage)
        ASSERT_TRUE(ClickVisible(WeatherDlg2->btnMessageOk));
    QComboBox* info = WeatherDlg2->cmbCursorInfo;
    ASSERT_TRUE(testsupport::SeenAt(info, info->rect().center()));
    ASSERT_TRUE(testsupport::ChooseByKeys(info, QStringLiteral("All")));

    // The pointer where the chart is seen, with room beside it for the values.
    const QRect chart = form->MapBox->rect();
    QPoint pointer(-1, -1);
    for (int y = chart.height() / 4; y < chart.height() * 3 / 4 && pointer.x() < 0; y += 40)
        for (int x = chart.width() / 8; x < chart.width() / 2 && pointer.x() < 0; x += 40)
            if (testsupport::SeenAt(form->MapBox, {x, y}) && testsupport::SeenAt(form->MapBox, {x + 150, y + 40}))
                pointer = QPoint(x, y);
    ASSERT_GE(pointer.x(), 0) << "no chart in sight";
    const auto moveTo = [&](QPoint p) {
        QTest::mouseMove(form->MapBox, p);
        form->MapBoxMouseMove(form->MapBox, Qt::NoModifier, p.x(), p.y());
    };
    moveTo(pointer);

    // The values' box right of the pointer: the window's field over the red forecast.
    const QColor field = QApplication::palette().color(QPalette::Base);
    const auto boxDrawnAt = [&](QPoint at) {
        const QImage& drawn = form->Frame().FrameBitmap();
        const QImage& underneath = form->Frame().ChartBitmap();
        int onField = 0, all = 0;
        for (int y = at.y() - 4; y < at.y() + 6; ++y)
            for (int x = at.x() + 12; x < at.x() + 60; ++x, ++all)
                if (drawn.pixelColor(x, y) == field && underneath.pixelColor(x, y) != field) ++onField;
        return onField * 3 > all;
    };
    EXPECT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return boxDrawnAt(pointer);
    })) << "no values beside the pointer";
    // The pointer moves on, the workstation's own ticks running: the values follow it.
    const QPoint further = pointer + QPoint(0, 80);
    ASSERT_TRUE(testsupport::SeenAt(form->MapBox, further) &&
                testsupport::SeenAt(form->MapBox, further + QPoint(150, 40)));
    moveTo(further);
    EXPECT_TRUE(WaitFor([&] { return boxDrawnAt(further) && !boxDrawnAt(pointer); }))
        << "the values stayed where the pointer was";
}

// The lightest pixel of a picture, as HSL lightness.
int Lightest(const QImage& picture) {
    int best = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) best = std::max(best, picture.pixelColor(x, y).lightness());
    return best;
}

// The colour in most of a picture: its field.
QColor Field(const QImage& picture) {
    std::map<QRgb, int> count;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) ++count[picture.pixel(x, y)];
    return QColor::fromRgb(std::max_element(count.begin(), count.end(), [](const auto& a, const auto& b) {
                               return a.second < b.second;
                           })->first);
}

bool Coloured(QRgb c) {
    return std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)}) > 40;
}

double Distance(const QColor& a, const QColor& b) {
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

// The pressure legend (Weather, "?", "Pressure") of a loaded forecast, Night then chosen
// in the tool bar's Daylight box: the legend reads on a dark field, its words light
// against it as the rest of the panel's words, its colour bar dimmed as the weather on
// the chart is and its steps still told apart; the meteogram's alarm-zone band is dimmed too.
TEST_F(WeatherLayerWiringTest, AtNightTheLegendReadsOnItsDarkFieldAndTheAlarmBandIsDark) {
    weathertest::GribField pressure = HotEverywhere(101300.0);
    pressure.shortName = "prmsl";
    ASSERT_NO_FATAL_FAILURE(StartWithHotForecast({pressure}));
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    ASSERT_TRUE(ClickVisible(form->ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2 != nullptr && WeatherDlg2->isVisible(); }));
    if (WeatherDlg2->PageControlLeft->currentWidget() == WeatherDlg2->TabSheetMessage)
        ASSERT_TRUE(ClickVisible(WeatherDlg2->btnMessageOk));

    // The meteogram's alarm-zone band as its legend cell draws it: the alarm colour.
    const auto zoneBand = [] {
        QImage cell(24, 12, QImage::Format_RGB32);
        cell.fill(Qt::black);
        QPainter painter(&cell);
        EXPECT_EQ(WeatherDlg2->KVWGraph->DrawLegend(15, 38, cell.rect().adjusted(2, 2, -2, -2), painter), S_OK);
        painter.end();
        return cell;
    };
    const auto legend = [] {
        return WeatherDlg2->ImageLegend->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    };

    ASSERT_TRUE(ClickVisible(WeatherDlg2->sbtTimeline));
    ASSERT_NE(WeatherDlg2->KVWGraph, nullptr);
    const int dayBand = Lightest(zoneBand());
    ASSERT_TRUE(ClickVisible(WeatherDlg2->sbtLegend));
    ASSERT_EQ(WeatherDlg2->PageControlClient->currentWidget(), WeatherDlg2->TabSheetLegend);
    ASSERT_TRUE(testsupport::ChooseByKeys(WeatherDlg2->cmbLegend, QStringLiteral("Pressure")));
    const QImage day = legend();
    ASSERT_FALSE(day.isNull()) << "no legend picture";
    ASSERT_GE(Field(day).lightness(), 240) << "by day the legend keeps its light field";

    // The day picture's black words and the middle row of its colour bar, sampled at seven
    // points from end to end (970 hPa at the left, beyond 1030 hPa at the right).
    std::vector<QPoint> words;
    for (int y = 0; y < day.height(); ++y)
        for (int x = 0; x < day.width(); ++x)
            if (QColor(day.pixel(x, y)).lightness() < 40) words.push_back({x, y});
    int barRow = -1, barCount = 0;
    for (int y = 0; y < day.height(); ++y) {
        int n = 0;
        for (int x = 0; x < day.width(); ++x) n += Coloured(day.pixel(x, y)) ? 1 : 0;
        if (n > barCount) barCount = n, barRow = y;
    }
    ASSERT_GT(barCount, day.width() / 2) << "no colour bar";
    int left = 0, right = day.width() - 1;
    while (!Coloured(day.pixel(left, barRow))) ++left;
    while (!Coloured(day.pixel(right, barRow))) --right;
    std::vector<QPoint> steps;
    for (int k = 0; k <= 6; ++k) steps.push_back({left + 2 + (right - left - 4) * k / 6, barRow});
    ASSERT_FALSE(words.empty());

    ASSERT_NO_FATAL_FAILURE(ChooseDaylightByKeys(*form, 2));
    ASSERT_EQ(form->Daylight->currentText(), QStringLiteral("Night"));
    const QColor panelText = WeatherDlg2->palette().color(QPalette::ButtonText);
    const QColor panelField = WeatherDlg2->palette().color(QPalette::Button);
    // Words at night are read under the bridge's faint light: little screen flare.
    constexpr double kNightFlare = 0.005;
    const double panelRatio = ContrastRatio(panelText, panelField, kNightFlare);
    ASSERT_GE(panelRatio, 3.0) << "the night panel's own words";
    int chartBrightest = 0;
    for (const QRgb c : view->ColourTable()) chartBrightest = std::max({chartBrightest, qRed(c), qGreen(c), qBlue(c)});
    ASSERT_LT(chartBrightest, 200) << "the chart is not in its night colours";

    const QImage night = legend();
    const QColor field = Field(night);
    EXPECT_LE(RelativeLuminance(field), RelativeLuminance(panelField) + 0.01)
        << "the legend's field " << field.name().toStdString() << " is lighter than the panel's "
        << panelField.name().toStdString();
    double faintest = 100.0;
    QPoint faint;
    for (const QPoint& p : words) {
        const double ratio = ContrastRatio(QColor(night.pixel(p)), field, kNightFlare);
        if (ratio < faintest) faintest = ratio, faint = p;
    }
    // The legend's words read on its field as the panel's own words on its face.
    EXPECT_GE(faintest, 3.0) << "panel's own " << panelRatio << "; words at " << faint.x() << "," << faint.y() << ": "
                             << QColor(night.pixel(faint)).name().toStdString() << " on " << field.name().toStdString();
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const QColor c(night.pixel(steps[k]));
        EXPECT_LE(std::max({c.red(), c.green(), c.blue()}), chartBrightest)
            << "bar step " << k << " " << c.name().toStdString() << " is brighter than the chart";
        if (k == 0) continue;
        // Neighbouring steps lie apart as by day, scaled only as far as the chart's night
        // colours are dimmed.
        const double dayApart = Distance(QColor(day.pixel(steps[k])), QColor(day.pixel(steps[k - 1])));
        EXPECT_GE(Distance(c, QColor(night.pixel(steps[k - 1]))), 0.8 * dayApart * chartBrightest / 255.0)
            << "bar steps " << k - 1 << " and " << k << ": " << QColor(night.pixel(steps[k - 1])).name().toStdString()
            << " and " << c.name().toStdString() << ", " << dayApart << " apart by day";
    }
    EXPECT_GE(Distance(QColor(night.pixel(steps.front())), QColor(night.pixel(steps[5]))), 30.0)
        << "970 and 1030 hPa look alike";

    int nightBand = 0;
    EXPECT_TRUE(WaitFor([&] {
        nightBand = Lightest(zoneBand());
        return nightBand < dayBand / 2;
    })) << "alarm band "
        << dayBand << " by day, " << nightBand << " at night";
}

// A forecast with an alarm set that holds everywhere (temperature above 30 C over a hot
// globe), its alarm zone shown with the panel's "Alarms" button and Night chosen in the
// tool bar: the zone is laid over the chart in the colour the overlay gives its alarms at
// night, the night palette's own, not in a fixed red.
TEST_F(WeatherLayerWiringTest, AtNightTheAlarmZoneIsDrawnInTheNightAlarmColour) {
    ASSERT_NO_FATAL_FAILURE(StartWithHotForecast());
    TWAlarmCondition& alarms = g_WeatherManager->GetAlarmCondition();
    TWAlarmTerm term;
    term.owner = &alarms;
    term.kind = 3;
    term.quantity = 11;
    term.op = 1;  // above
    term.value = 30.0;
    term.unit = 4;  // Celsius
    term.present = true;
    for (const auto& a : alarms.catalogue)
        if (a.kind == term.kind && a.quantity == term.quantity) term.name = a.name;
    TWAlarmSet set;
    set.owner = &alarms;
    set.terms = {term};
    set.enabled = true;
    set.valid = true;
    alarms.sets = {set};
    alarms.ValidateSets();
    g_WeatherManager->UpdateAlarmExpression(false);
    ASSERT_FALSE(g_WeatherManager->GetAlarmExpression().empty());
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    Zoom(2000000);
    ASSERT_TRUE(WaitFor([&] { return RedShare(view->FrontPicture()) > 0.9; }));

    // The weather panel: the temperature fill taken away, the chart alone left.
    ASSERT_TRUE(ClickVisible(form->ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2 != nullptr && WeatherDlg2->isVisible(); }));
    if (WeatherDlg2->PageControlLeft->currentWidget() == WeatherDlg2->TabSheetMessage)
        ASSERT_TRUE(ClickVisible(WeatherDlg2->btnMessageOk));
    ASSERT_TRUE(WeatherDlg2->sbtEasyTemp->isChecked());
    ASSERT_TRUE(ClickVisible(WeatherDlg2->sbtEasyTemp));
    ASSERT_TRUE(WaitFor([&] { return RedShare(view->FrontPicture()) < 0.05; }));

    ASSERT_NO_FATAL_FAILURE(ChooseDaylightByKeys(*form, 2));
    int chartBrightest = 0;
    for (const QRgb c : view->ColourTable()) chartBrightest = std::max({chartBrightest, qRed(c), qGreen(c), qBlue(c)});
    ASSERT_LT(chartBrightest, 200) << "the chart is not in its night colours";
    // The chart alone at night, drawn twice alike.
    QImage chart;
    ASSERT_TRUE(WaitFor([&] {
        const QImage a = view->FrontPicture();
        const bool same = !a.isNull() && a == chart && Brightest(a) <= chartBrightest;
        chart = a;
        return same;
    }));

    // The alarm zone shown: it covers the whole chart.
    ASSERT_TRUE(WeatherDlg2->sbtEasyAlarms->isEnabled());
    ASSERT_TRUE(ClickVisible(WeatherDlg2->sbtEasyAlarms));
    QImage zone;
    ASSERT_TRUE(WaitFor([&] {
        zone = view->FrontPicture();
        return zone.size() == chart.size() &&
               zone.pixel(zone.width() / 2, zone.height() / 2) != chart.pixel(chart.width() / 2, chart.height() / 2);
    })) << "the alarm zone is not drawn";

    // Where the chart shows its most common colour (the sea), the zone's pixel lies on the
    // way from that colour to the overlay's night alarm colour.
    const QColor alarm = OverlayColour(1);
    EXPECT_LE(std::max({alarm.red(), alarm.green(), alarm.blue()}), chartBrightest)
        << "the overlay's alarm colour " << alarm.name().toStdString() << " is not the night one";
    const QImage chartRgb = chart.convertToFormat(QImage::Format_RGB32);
    const QImage zoneRgb = zone.convertToFormat(QImage::Format_RGB32);
    const QColor sea = Field(chartRgb);
    std::map<QRgb, int> over;
    for (int y = 0; y < chartRgb.height(); y += 2)
        for (int x = 0; x < chartRgb.width(); x += 2)
            if (chartRgb.pixel(x, y) == sea.rgb()) ++over[zoneRgb.pixel(x, y)];
    ASSERT_FALSE(over.empty());
    const QColor drawn = QColor::fromRgb(std::max_element(over.begin(), over.end(), [](const auto& a, const auto& b) {
                                             return a.second < b.second;
                                         })->first);
    const int channels[3][2] = {{sea.red(), alarm.red()}, {sea.green(), alarm.green()}, {sea.blue(), alarm.blue()}};
    const int got[3] = {drawn.red(), drawn.green(), drawn.blue()};
    int widest = 0;
    for (int c = 1; c < 3; ++c)
        if (std::abs(channels[c][1] - channels[c][0]) > std::abs(channels[widest][1] - channels[widest][0])) widest = c;
    ASSERT_GE(std::abs(channels[widest][1] - channels[widest][0]), 10) << "the alarm colour is the sea's";
    const double share = double(got[widest] - channels[widest][0]) / (channels[widest][1] - channels[widest][0]);
    EXPECT_GT(share, 0.2) << "the zone hardly shows";
    EXPECT_LE(share, 1.05);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], channels[c][0] + share * (channels[c][1] - channels[c][0]), 3.0)
            << "channel " << c << ": the zone " << drawn.name().toStdString() << " over the sea "
            << sea.name().toStdString() << " is not the alarm colour " << alarm.name().toStdString();
}

// The names the parameter grid beside the meteogram shows, top to bottom.
QStringList GridRowNames() {
    QStringList names;
    for (int r = 0; r < WeatherDlg2->sgParams->rowCount(); ++r) {
        const QTableWidgetItem* item = WeatherDlg2->sgParams->item(r, 0);
        names << (item != nullptr ? item->text() : QString());
    }
    return names;
}

// Norwegian chosen with the Setup page's language box over a loaded forecast: the weather
// panel's parameter grid names its rows, the legend page's bar its caption and the alarm
// condition editor its button in Norwegian ("Legg til" while a term is added). English chosen again while the grid is
// shown names its rows anew.
TEST_F(WeatherLayerWiringTest, TheWeatherPanelsGridLegendBarAndEditorButtonSpeakTheLanguageChosen) {
    ASSERT_NO_FATAL_FAILURE(OpenThePanelInNorwegian());

    // The legend page's bar.
    ASSERT_TRUE(ClickVisible(WeatherDlg2->sbtLegend));
    auto* legendFor = WeatherDlg2->findChild<QLabel*>(QStringLiteral("lblLegendFor"));
    ASSERT_NE(legendFor, nullptr) << "no caption beside the legend list";
    ASSERT_TRUE(legendFor->isVisible());
    EXPECT_EQ(legendFor->text().trimmed().toStdString(), "Vis fargeforklaring for");
    EXPECT_GE(WeatherDlg2->cmbLegend->findText(QStringLiteral("Trykk")), 0);

    // The alarm condition editor: adding a term.
    ASSERT_TRUE(ClickVisible(WeatherDlg2->sbtAlarms));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->WAsbtAddSet->isVisible(); }));
    ASSERT_TRUE(ClickVisible(WeatherDlg2->WAsbtAddSet));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->WAbtnCondOk->isVisible(); }));
    EXPECT_EQ(WeatherDlg2->WAbtnCondOk->text().toStdString(), "Legg til");
    ASSERT_TRUE(testsupport::ChooseByKeys(WeatherDlg2->WAcmbCondParam, QStringLiteral("Temperature")));
    ASSERT_TRUE(ClickVisible(WeatherDlg2->WArbtCondAbove));
    ASSERT_TRUE(ClickVisible(WeatherDlg2->WAedtCondValue));
    QTest::keyClicks(WeatherDlg2->WAedtCondValue, QStringLiteral("30"));
    ASSERT_TRUE(WeatherDlg2->WAbtnCondOk->isEnabled());
    ASSERT_TRUE(ClickVisible(WeatherDlg2->WAbtnCondOk));
    ASSERT_EQ(WeatherDlg2->WAclbSets->count(), 1);
    ASSERT_TRUE(ClickVisible(WeatherDlg2->WAsbtAddSet));

    // The meteogram's parameter grid.
    ASSERT_TRUE(ClickVisible(WeatherDlg2->sbtTimeline));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->sgParams != nullptr && WeatherDlg2->sgParams->isVisible(); }));
    QStringList rows = GridRowNames();
    EXPECT_TRUE(rows.contains(QStringLiteral("Trykk"))) << rows.join(QStringLiteral(", ")).toStdString();
    for (const QString& name : {QStringLiteral("Pressure"), QStringLiteral("Alarm Zone")})
        EXPECT_FALSE(rows.contains(name)) << name.toStdString() << " at Norwegian";

    // English again, the grid still shown.
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "english"));
    ASSERT_TRUE(WeatherDlg2->sgParams->isVisible());
    rows = GridRowNames();
    EXPECT_TRUE(rows.contains(QStringLiteral("Pressure"))) << rows.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(rows.contains(QStringLiteral("Trykk")));
}

// Norwegian chosen over a loaded pressure and temperature forecast, the weather panel's
// custom page opened with its button: its four lists offer "Av" and the parameters by
// their Norwegian names, no English; English chosen again, the page opened anew reads
// "Off", "Pressure" and "Temperature".
TEST_F(WeatherLayerWiringTest, TheCustomPagesListsSpeakTheLanguageChosen) {
    ASSERT_NO_FATAL_FAILURE(OpenThePanelInNorwegian());
    const auto openCustomPage = [] {
        if (WeatherDlg2->PageControlVisibility->currentWidget() == WeatherDlg2->TabSheetVisCustom)
            ASSERT_TRUE(ClickVisible(WeatherDlg2->btnViewMode));
        ASSERT_TRUE(ClickVisible(WeatherDlg2->btnViewMode));
        ASSERT_EQ(WeatherDlg2->PageControlVisibility->currentWidget(), WeatherDlg2->TabSheetVisCustom);
    };
    const auto entries = [](QComboBox* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
        return texts;
    };
    struct Case {
        const char* language;
        const char* off;
        const char* pressure;
        const char* temperature;
        std::vector<const char*> foreign;
    };
    const Case cases[] = {{"norsk", "Av", "Trykk", "Temperatur", {"Off", "Pressure", "Temperature"}},
                          {"english", "Off", "Pressure", "Temperature", {"Av", "Trykk", "Temperatur"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, c.language));
        ASSERT_NO_FATAL_FAILURE(openCustomPage());
        for (QComboBox* list : {WeatherDlg2->cmbCustomArea, WeatherDlg2->cmbCustomValues, WeatherDlg2->cmbCustomLines1,
                                WeatherDlg2->cmbCustomLines2}) {
            const QStringList texts = entries(list);
            SCOPED_TRACE(list->objectName().toStdString() + ": " + texts.join(QStringLiteral(", ")).toStdString());
            ASSERT_FALSE(texts.isEmpty());
            EXPECT_EQ(texts.front().toStdString(), c.off);
            for (const char* word : c.foreign) EXPECT_FALSE(texts.contains(QString::fromUtf8(word))) << word;
        }
        EXPECT_TRUE(entries(WeatherDlg2->cmbCustomArea).contains(QString::fromUtf8(c.temperature)));
        EXPECT_TRUE(entries(WeatherDlg2->cmbCustomLines1).contains(QString::fromUtf8(c.pressure)));
    }
    // The page left open in English, Norwegian chosen: its lists follow at once, the
    // parameters chosen kept.
    ASSERT_EQ(WeatherDlg2->PageControlVisibility->currentWidget(), WeatherDlg2->TabSheetVisCustom);
    const int chosen = WeatherDlg2->cmbCustomLines1->currentIndex();
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "norsk"));
    ASSERT_EQ(WeatherDlg2->PageControlVisibility->currentWidget(), WeatherDlg2->TabSheetVisCustom);
    EXPECT_EQ(entries(WeatherDlg2->cmbCustomArea).front().toStdString(), "Av");
    EXPECT_TRUE(entries(WeatherDlg2->cmbCustomLines1).contains(QStringLiteral("Trykk")));
    EXPECT_FALSE(entries(WeatherDlg2->cmbCustomLines1).contains(QStringLiteral("Pressure")));
    EXPECT_EQ(WeatherDlg2->cmbCustomLines1->currentIndex(), chosen);
}

// The legend's word rows laid over its picture, by name.
QLabel* LegendWords(const char* name) {
    return WeatherDlg2->ImageLegend->findChild<QLabel*>(QString::fromLatin1(name));
}

// Norwegian chosen with the Setup page's language box: the weather legend's title, note
// and the cyclone legend's row names are Norwegian words laid over the picture, whose
// rows for them hold no English of their own; the meteogram's alarm-zone value at the
// chart's pointer, with an alarm that holds everywhere, is Norwegian too.
TEST_F(WeatherLayerWiringTest, TheLegendsWordsAndTheAlarmValueSpeakTheLanguageChosen) {
    ASSERT_NO_FATAL_FAILURE(OpenThePanelInNorwegian());
    ASSERT_TRUE(ClickVisible(WeatherDlg2->sbtLegend));

    // Each word row shown over the picture, inside it, over paper the picture leaves empty.
    const auto shownOverEmptyPaper = [](QLabel* words) {
        SCOPED_TRACE(words->objectName().toStdString());
        ASSERT_TRUE(words->isVisible());
        const QImage picture = WeatherDlg2->ImageLegend->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_TRUE(picture.rect().contains(words->geometry()));
        const QRgb paper = picture.pixel(words->geometry().topLeft());
        int marks = 0;
        for (int y = words->geometry().top(); y <= words->geometry().bottom(); ++y)
            for (int x = words->geometry().left(); x <= words->geometry().right(); ++x)
                marks += picture.pixel(x, y) != paper ? 1 : 0;
        EXPECT_EQ(marks, 0) << "the picture has words of its own under the row";
        // The row's words are drawn where the officer sees the legend.
        const QImage seen = WeatherDlg2->ImageLegend->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int ink = 0;
        for (int y = words->geometry().top(); y <= words->geometry().bottom(); ++y)
            for (int x = words->geometry().left(); x <= words->geometry().right(); ++x)
                ink += seen.pixel(x, y) != paper ? 1 : 0;
        EXPECT_GT(ink, 20) << "no words drawn";
    };
    struct Case {
        const char* item;
        std::vector<std::pair<const char*, const char*>> words;  // row, its words
        std::vector<const char*> hidden;
    };
    const Case cases[] = {
        {"Trykk",
         {{"lblLegendTitle", "Trykk (hPa)"}, {"lblLegendNote", "verdier utenfor skalaen vises i endefargene"}},
         {"lblLegendRow1"}},
        {"Temperatur",
         {{"lblLegendTitle",
           "Temperatur (\xC2\xB0"
           "C)"},
          {"lblLegendNote", "verdier utenfor skalaen vises i endefargene"}},
         {"lblLegendRow1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(testsupport::ChooseByKeys(WeatherDlg2->cmbLegend, QString::fromUtf8(c.item)));
        for (const auto& [name, text] : c.words) {
            QLabel* words = LegendWords(name);
            ASSERT_NE(words, nullptr) << name;
            EXPECT_EQ(words->text().toStdString(), text);
            ASSERT_NO_FATAL_FAILURE(shownOverEmptyPaper(words));
        }
        for (const char* name : c.hidden) EXPECT_FALSE(LegendWords(name) != nullptr && LegendWords(name)->isVisible());
    }
    EXPECT_TRUE(WeatherDlg2->LegendFile() == QStringLiteral("temp.png"));

    // English again with the legend shown: its words follow at once.
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "english"));
    EXPECT_EQ(LegendWords("lblLegendTitle")->text().toStdString(),
              "Temperature (\xC2\xB0"
              "C)");
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "norsk"));
    EXPECT_EQ(LegendWords("lblLegendTitle")->text().toStdString(),
              "Temperatur (\xC2\xB0"
              "C)");

    // An alarm that holds everywhere (temperature above 30), made on the Alarms page; the
    // Timeline open and the pointer on the chart above the panel: the alarm-zone row's
    // value, in Norwegian, then in English once that is chosen.
    ASSERT_TRUE(ClickVisible(WeatherDlg2->sbtAlarms));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->WAsbtAddSet->isVisible(); }));
    ASSERT_TRUE(ClickVisible(WeatherDlg2->WAsbtAddSet));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->WAbtnCondOk->isVisible(); }));
    ASSERT_TRUE(testsupport::ChooseByKeys(WeatherDlg2->WAcmbCondParam, QStringLiteral("Temperature")));
    ASSERT_TRUE(ClickVisible(WeatherDlg2->WArbtCondAbove));
    ASSERT_TRUE(ClickVisible(WeatherDlg2->WAedtCondValue));
    QTest::keyClicks(WeatherDlg2->WAedtCondValue, QStringLiteral("30"));
    ASSERT_TRUE(ClickVisible(WeatherDlg2->WAbtnCondOk));
    ASSERT_EQ(WeatherDlg2->WAclbSets->count(), 1);
    ASSERT_TRUE(ClickVisible(WeatherDlg2->WAsbtAddSet));
    {
        // The new set switched on with its tick box.
        QListWidget* sets = WeatherDlg2->WAclbSets;
        QListWidgetItem* set = sets->item(0);
        QStyleOptionViewItem option;
        option.initFrom(sets->viewport());
        option.rect = sets->visualItemRect(set);
        option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = set->text();
        const QRect box = sets->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, sets);
        if (set->checkState() != Qt::Checked) ASSERT_TRUE(testsupport::ClickVisibleAt(sets->viewport(), box.center()));
        ASSERT_EQ(set->checkState(), Qt::Checked);
    }
    ASSERT_TRUE(ClickVisible(WeatherDlg2->sbtTimeline));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->sgParams != nullptr && WeatherDlg2->sgParams->isVisible(); }));
    const int zoneRow = GridRowNames().indexOf(QStringLiteral("Alarmsone"));
    ASSERT_GE(zoneRow, 0) << GridRowNames().join(QStringLiteral(", ")).toStdString();
    const QPoint above(form->MapBox->width() / 2, form->MapBox->height() / 4);
    ASSERT_FALSE(WeatherDlg2->frameGeometry().contains(form->MapBox->mapToGlobal(above)));
    QString zone;
    int step = 0;
    EXPECT_TRUE(WaitFor([&] {
        QTest::mouseMove(form->MapBox, above + QPoint(++step % 2, 0));
        zone = WeatherDlg2->sgParams->item(zoneRow, 2)->text();
        return !zone.isEmpty();
    })) << "no alarm-zone value at the pointer";
    EXPECT_EQ(zone.toStdString(), "Utl\xC3\xB8st");
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "english"));
    EXPECT_EQ(WeatherDlg2->sgParams->item(zoneRow, 2)->text().toStdString(), "Alarm");
}

}  // namespace

// Night chosen with the tool bar's daylight keys, then the weather panel opened with its
// button: the panel is drawn on the night scheme's face, not the day's, and its own words
// read on it.
TEST_F(WeatherLayerWiringTest, AtNightTheWeatherPanelsWordsReadOnItsFace) {
    ASSERT_NO_FATAL_FAILURE(StartWithHotForecast());
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    ASSERT_NO_FATAL_FAILURE(ChooseDaylightByKeys(*form, 2));
    ASSERT_EQ(form->Daylight->currentText(), QStringLiteral("Night"));

    ASSERT_TRUE(ClickVisible(form->ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2 != nullptr && WeatherDlg2->isVisible(); }));
    if (WeatherDlg2->PageControlLeft->currentWidget() == WeatherDlg2->TabSheetMessage)
        ASSERT_TRUE(ClickVisible(WeatherDlg2->btnMessageOk));

    // The face is the colour the panel's picture shows most.
    const QImage shown = WeatherDlg2->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shown.isNull());
    std::map<QRgb, int> count;
    for (int y = 0; y < shown.height(); y += 2)
        for (int x = 0; x < shown.width(); x += 2) ++count[shown.pixel(x, y)];
    const QColor face = QColor::fromRgb(std::max_element(count.begin(), count.end(), [](const auto& a, const auto& b) {
                                            return a.second < b.second;
                                        })->first);
    const QColor appFace = QApplication::palette().color(QPalette::Button);
    EXPECT_LT(Distance(face, appFace), 8.0)
        << "the panel's face " << face.name().toStdString() << " is not the night one " << appFace.name().toStdString();
    // The night's words read at 3:1 on a dark face under the bridge's faint light.
    for (const auto role : {QPalette::ButtonText, QPalette::WindowText}) {
        const QColor text = WeatherDlg2->palette().color(role);
        EXPECT_GE(ContrastRatio(text, face, 0.005), 3.0)
            << "words " << text.name().toStdString() << " on " << face.name().toStdString();
    }
}
