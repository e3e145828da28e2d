// How the chart looks on the running main window over the demo chart: the symbol size
// arrows of the Chart page size the chart's buoys, and the "INT 1" button draws the chart
// as the paper chart (its own colour tables and its leaning buoys) in every palette.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "ToolPagesAndDaylight.h"
#include "chartdata/ColorCalibrator.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TOffDlg.h"
#include "frame/app/TUpDown.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/ColourTokens.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/ProgramFolder.h"
#include "tests/support/DrawnBlot.h"
#include "tests/support/VisibleClick.h"

namespace {

// The demo chart's inner red can buoy, a place on its island and one in the water off it.
constexpr geodesy::LatLon kRedCan{-40.4955, -19.99};
constexpr geodesy::LatLon kIsland{-40.52, -19.958};
constexpr geodesy::LatLon kWater{-40.52, -19.985};
// The view: 1:25 000 on the harbour approach.
constexpr geodesy::LatLon kCentre{-40.505, -19.975};
constexpr std::uint32_t kScale = 25000;

using testsupport::Blot;
using testsupport::FindBlot;

// A strong red: the can buoy's paint in any palette.
bool Red(const QColor& c) { return c.red() > 2 * c.green() + 20 && c.red() > 2 * c.blue() + 20; }

class ChartLookTest : public DemoChartWindowTest {
protected:
    void Open() {
        ASSERT_TRUE(OpenAndStartMainWindow(form));
        StopLoopTimers(*form);
        form->AutoPressPending = false;
        ASSERT_TRUE(WaitUntilMainWindowShown(*form));
        IChartViewForDisplay* main = View();
        ASSERT_NE(main, nullptr);
        main->BeginUpdate();
        main->SetScale(kScale, 0);
        IntPoint pixel;
        ASSERT_TRUE(main->PositionToPixel(geodesy::ToUnits(kCentre), pixel));
        main->CenterOnPixel(pixel);
        main->EndUpdate(false);
    }
    IChartViewForDisplay* View() { return form->Chart()->DisplayView(ChartViewId::Main); }
    QPoint Pixel(const geodesy::LatLon& at) {
        IntPoint p;
        EXPECT_TRUE(View()->PositionToPixel(geodesy::ToUnits(at), p));
        return {p.x, p.y};
    }
    // The chart as drawn once the view's picture is current and the overlay redrawn on it.
    QImage Drawn() {
        EXPECT_TRUE(WaitFor([this] { return View()->PictureIsCurrent(); }));
        form->iTimers1Timer1();
        OverlayRedrawPending = true;
        form->iTimers1Timer1();
        return form->Frame().ChartBitmap();
    }
    void OpenChartPage() { OpenToolPage(*form, TForm1::kPageChart); }
    // Presses one arrow of the symbol size `times` times and lets the supervision's
    // seconds apply it.
    void PressSize(const char* arrow, int times) {
        auto* button = form->udXfact->findChild<QToolButton*>(QString::fromLatin1(arrow));
        ASSERT_NE(button, nullptr);
        for (int i = 0; i < times; ++i) ASSERT_TRUE(testsupport::ClickVisible(button));
        for (int s = 0; s < 3; ++s) form->iTimers1Timer3();
    }
    // Day, dusk or night chosen with the keypad's keys.
    void ChooseDaylight(int entry) { ChooseDaylightByKeys(*form, entry); }
    // What is drawn of the red can buoy: the bounds of its red paint.
    struct Sizes {
        QRect buoy;
    };
    Sizes Measure() {
        const QImage image = Drawn();
        const QPoint buoy = Pixel(kRedCan);
        Sizes s;
        s.buoy = FindBlot(image, QRect(buoy - QPoint(30, 40), QSize(61, 61)), Red).bounds;
        return s;
    }
};

TEST_F(ChartLookTest, TheSymbolSizeArrowsSizeTheChartsBuoysInEachPresentation) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenChartPage());
    const Sizes normal = Measure();
    ASSERT_GT(normal.buoy.height(), 3) << "the red can buoy is drawn";

    struct Case {
        const char* arrow;
        int presses;
        const char* shown;
        bool larger;
    };
    // From x1.0 up to x1.5, then down to x0.5.
    const Case cases[] = {{"up", 5, "x1.5", true}, {"down", 10, "x0.5", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_NO_FATAL_FAILURE(PressSize(c.arrow, c.presses));
        ASSERT_EQ(form->edXfact->text(), QString::fromLatin1(c.shown));
        const Sizes now = Measure();
        const auto grown = [&](const QRect& a, const QRect& b, bool height) {
            const double ratio = height ? double(b.height()) / a.height() : double(b.width()) / a.width();
            return c.larger ? ratio > 1.25 : ratio < 0.8;
        };
        EXPECT_TRUE(grown(normal.buoy, now.buoy, true))
            << "buoy " << normal.buoy.height() << " px high, now " << now.buoy.height();
    }

    // Paper-chart symbols keep a size of their own (x1.0 at first); S 52 gets its x0.5 back.
    ASSERT_TRUE(testsupport::ClickVisible(form->btnInt1));
    EXPECT_EQ(form->edXfact->text(), QStringLiteral("x1.0"));
    ASSERT_NO_FATAL_FAILURE(PressSize("up", 5));
    EXPECT_EQ(form->edXfact->text(), QStringLiteral("x1.5"));
    EXPECT_GT(Measure().buoy.height(), normal.buoy.height() * 5 / 4) << "x1.5 in INT 1";
    ASSERT_TRUE(testsupport::ClickVisible(form->btnS52));
    EXPECT_EQ(form->edXfact->text(), QStringLiteral("x0.5"));
    for (int s = 0; s < 3; ++s) form->iTimers1Timer3();
    EXPECT_LT(Measure().buoy.height(), normal.buoy.height() * 4 / 5) << "x0.5 again in S 52";
}

// The presentation shown at the exit comes back at the next start with the symbol size it
// had: the Chart page shows that size and the chart's buoys are drawn at it, in S 52 and
// in INT 1 alike.
TEST_F(ChartLookTest, ThePresentationShownAtExitKeepsItsSymbolSizeAfterARestart) {
    // An installed workstation: its settings are saved at the exit.
    ASSERT_TRUE(WriteStartSettings(folder.Path()));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenChartPage());
    // Layer set "1", where buoys are drawn, chosen at its button.
    const int side = form->rbFull1->height();
    ASSERT_TRUE(testsupport::ClickVisibleAt(form->rbFull1, QPoint(side / 2, side / 2)));
    ASSERT_TRUE(form->rbFull1->isChecked());
    // Its item "Buoys and beacons" ticked at its box.
    QListWidgetItem* buoys = form->cklChart->item(6);
    if (buoys->checkState() != Qt::Checked) {
        const QRect row = form->cklChart->visualItemRect(buoys);
        ASSERT_TRUE(testsupport::ClickVisibleAt(form->cklChart->viewport(),
                                                QPoint(row.left() + row.height() / 2, row.center().y())));
    }
    ASSERT_EQ(buoys->checkState(), Qt::Checked);
    for (int s = 0; s < 3; ++s) form->iTimers1Timer3();
    const Sizes normal = Measure();
    ASSERT_GT(normal.buoy.height(), 3) << "the red can buoy is drawn";

    struct Case {
        const char* name;
        bool int1;
        const char* shown;
        bool larger;
    };
    const Case cases[] = {{"S 52 at x0.5", false, "x0.5", false}, {"INT 1 at x1.5", true, "x1.5", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QToolButton* presentation = c.int1 ? form->btnInt1 : form->btnS52;
        if (!presentation->isChecked()) {
            ASSERT_TRUE(testsupport::ClickVisible(presentation));
        }
        // The arrow towards the size wanted, pressed until the page shows it.
        const char* arrow = c.larger ? "up" : "down";
        for (int i = 0; i < 10 && form->edXfact->text() != QString::fromLatin1(c.shown); ++i)
            ASSERT_NO_FATAL_FAILURE(PressSize(arrow, 1));
        ASSERT_EQ(form->edXfact->text(), QString::fromLatin1(c.shown));

        // Exit as the navigator takes it (the tool bar's Exit, then the dialog's), and a
        // new start in the same program folder.
        ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("OffToolBtn"))));
        ASSERT_TRUE(OffDlg != nullptr && OffDlg->isVisible());
        ASSERT_TRUE(testsupport::ClickVisible(OffDlg->ExitBtn));
        ASSERT_TRUE(Exiting);
        form.reset();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_NO_FATAL_FAILURE(OpenChartPage());
        EXPECT_TRUE((c.int1 ? form->btnInt1 : form->btnS52)->isChecked());
        EXPECT_EQ(form->edXfact->text(), QString::fromLatin1(c.shown));
        // The supervision's seconds apply the size the start showed.
        for (int s = 0; s < 3; ++s) form->iTimers1Timer3();
        const int height = Measure().buoy.height();
        if (c.larger) {
            EXPECT_GT(height, normal.buoy.height() * 5 / 4) << "buoy " << normal.buoy.height() << " px at x1.0";
        } else {
            EXPECT_LT(height, normal.buoy.height() * 4 / 5) << "buoy " << normal.buoy.height() << " px at x1.0";
        }
    }
}

// The colour of a token in the paper chart's colour table of a light (DAY, DUSK, NIGHT)
// as the program folder holds it.
QRgb Int1TableColour(const char* light, const char* token) {
    const auto table = ColorCalibrator::ReadPalFile(
        platform::ProgramFolder() / "Color" / ("INT1-" + std::string(light) + ".PAL"), light);
    EXPECT_TRUE(table.has_value()) << light;
    if (!table) return 0;
    for (const tagCOLOURTABLE& c : *table)
        if (c.token == token) return qRgb(c.R, c.G, c.B);
    ADD_FAILURE() << token << " not in INT1-" << light;
    return 0;
}

TEST_F(ChartLookTest, Int1DrawsThePaperChartsColoursAndLeaningBuoysInEveryPalette) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(OpenChartPage());
    struct Case {
        int daylight;
        const char* light;
    };
    for (const Case& c : {Case{0, "DAY"}, Case{1, "DUSK"}, Case{2, "NIGHT"}}) {
        SCOPED_TRACE(c.light);
        ASSERT_NO_FATAL_FAILURE(ChooseDaylight(c.daylight));
        if (!form->btnS52->isChecked()) {
            ASSERT_TRUE(testsupport::ClickVisible(form->btnS52));
        }
        const QImage s52 = Drawn();
        ASSERT_TRUE(testsupport::ClickVisible(form->btnInt1));
        const QImage int1 = Drawn();

        // Land and water in the colours of the paper chart's tables.
        const QPoint land = Pixel(kIsland), water = Pixel(kWater);
        ASSERT_TRUE(int1.rect().contains(land) && int1.rect().contains(water));
        const QRgb landa = Int1TableColour(c.light, "LANDA") & 0xFFFFFF;
        EXPECT_EQ(int1.pixel(land) & 0xFFFFFF, landa);
        EXPECT_NE(s52.pixel(land) & 0xFFFFFF, landa) << "S-52 has a land colour of its own";
        bool paperWater = false;
        for (const char* token : {"DEPIT", "DEPVS", "DEPMS", "DEPMD", "DEPDW"}) {
            const QRgb shade = Int1TableColour(c.light, token) & 0xFFFFFF;
            paperWater = paperWater || (int1.pixel(water) & 0xFFFFFF) == shade;
            EXPECT_NE(s52.pixel(water) & 0xFFFFFF, shade) << token << ": S-52 has water shades of its own";
        }
        EXPECT_TRUE(paperWater) << "the water is drawn in a depth shade of the paper chart's table";
        // The red can buoy leans to the right on paper, stands upright in S-52.
        const QRect around(Pixel(kRedCan) - QPoint(30, 40), QSize(61, 61));
        const Blot upright = FindBlot(s52, around, Red), leaning = FindBlot(int1, around, Red);
        ASSERT_GT(upright.count, 10);
        ASSERT_GT(leaning.count, 10);
        // By day the paint is bright enough to find the whole can.
        if (c.daylight == 0) {
            EXPECT_LT(std::fabs(upright.topX - upright.bottomX), 1.0);
            EXPECT_GT(leaning.topX - leaning.bottomX, 1.5);
        }
        ASSERT_TRUE(testsupport::ClickVisible(form->btnS52));
    }
}

}  // namespace
