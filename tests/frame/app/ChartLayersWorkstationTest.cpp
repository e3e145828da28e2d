// The chart's lights and layer list in the workstation over the shipped chart, started as
// a fresh program folder starts it: no settings record, a settings file that names the
// chart only. The navigator's clicks go to the check boxes where they are seen.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "AppTestSupport.h"
#include "BundledChartWindowTest.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/AppWindows.h"
#include "platform/chartengine/ColourTokens.h"
#include "platform/widgets/ObjectInspector.h"

namespace {

// Off Annapolis, where the Severn meets the bay: lighted buoys, beacons, soundings,
// contours and names of the bundled cell.
constexpr double kOffAnnapolisLat = 38.96;
constexpr double kOffAnnapolisLon = -76.44;
// Mid-bay east of Thomas Point, between the safety contours of both shores.
constexpr double kMidBayLat = 38.90;
constexpr double kMidBayLon = -76.405;
// "Annapolis Harbor Lighted Buoy 2" (Fl R 2.5s).
constexpr double kHarbourBuoyLat = 38.9418108;
constexpr double kHarbourBuoyLon = -76.4261103;
// A wreck of 0.6 m in the shallows off Thomas Point, shallower than the water around it.
constexpr double kShallowWreckLat = 38.88147;
constexpr double kShallowWreckLon = -76.4814;

class ChartLayersWorkstationTest : public BundledChartWindowTest {
protected:
    // The workstation as a fresh program folder starts it: the settings file names the
    // chart set (as scripts/seed-program-folder writes it), no settings record exists.
    TForm1& StartFresh() {
        std::ofstream(folder.Path() / "Zavivu.ini") << "[MenuSetup]\nchartset_1=1\n[ShipData]\nmmsi=0\n";
        EXPECT_TRUE(OpenAndStartMainWindow(form));
        StopLoopTimers(*form);
        EXPECT_TRUE(WaitUntilMainWindowShown(*form));
        // The chart page where the navigator sees it: in the side panel, or with the Tools
        // button on a narrow screen.
        if (!form->cklChart->isVisible()) {
            QToolButton* tools = form->ToolButton(QStringLiteral("ToolBtn"));
            if (tools != nullptr) QTest::mouseClick(tools, Qt::LeftButton, {}, tools->rect().center());
        }
        EXPECT_TRUE(form->cklChart->isVisible());
        return *form;
    }

    bool Ticked(int item) const { return form->cklChart->item(item)->checkState() == Qt::Checked; }

    // Clicks item's check box where it is seen, runs the 1 s supervision until it sends
    // the settings, and returns the chart picture drawn with them.
    QImage ClickItem(int item) {
        QListWidget* list = form->cklChart;
        QListWidgetItem* it = list->item(item);
        list->scrollToItem(it);
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = list->visualItemRect(it);
        option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = it->text();
        const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        const QPoint at = box.center();
        EXPECT_EQ(QApplication::widgetAt(list->viewport()->mapToGlobal(at)), list->viewport())
            << "item " << item << "'s check box is covered";
        const bool was = Ticked(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        EXPECT_NE(Ticked(item), was) << "item " << item << " did not follow the click";
        return Applied();
    }

    // The next picture after the supervision ticks applied the display settings.
    QImage Applied() {
        MainPictureReported = false;
        for (int k = 0; k < 3; ++k) form->iTimers1Timer3();
        // A pass that began before the settings reports its picture too: only the one
        // drawn with them is current.
        IChartViewForDisplay* display = form->Chart()->DisplayView(ChartViewId::Main);
        EXPECT_TRUE(
            WaitFor([display] { return MainPictureReported.load() && display && display->PictureIsCurrent(); }));
        form->iTimers1Timer1();
        return form->Frame().ChartBitmap().copy();
    }

    static int Count(const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        return n;
    }
    static int Differences(const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return n;
    }
    QRgb Token(chartengine::ColourToken token) const {
        const auto table = form->Chart()->DisplayView(ChartViewId::Main)->GetColourTable(0);
        const PaletteRgb& c = table.at(token);
        return qRgb(c.r, c.g, c.b);
    }
};

TEST_F(ChartLayersWorkstationTest, AFreshStartShowsTheStandardLayersAndTheLightsAndEachItemActs) {
    TForm1& f = StartFresh();
    // Layer set 1 with the items of a standard display, as the boxes say.
    EXPECT_TRUE(f.rbFull1->isChecked());
    for (int item : {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 17}) EXPECT_TRUE(Ticked(item)) << "item " << item;
    for (int item : {7, 8, 9, 14, 15, 16, 18, 19, 20}) EXPECT_FALSE(Ticked(item)) << "item " << item;

    for (int i = 0; i < 3; ++i) f.iTimers1Timer1();  // start-up's own requests first
    ASSERT_TRUE(ShowChartAt(kOffAnnapolisLat, kOffAnnapolisLon, 22000));
    const QImage standard = Applied();
    // Red and green light flares of the lighted buoys.
    EXPECT_GT(Count(standard, Token(chartengine::LITRD)), 0) << "no red light";
    EXPECT_GT(Count(standard, Token(chartengine::LITGN)), 0) << "no green light";

    // Each item, unticked and ticked again by the navigator's clicks: the picture changes
    // and comes back; land and the safety contour lose no pixel to the unticking. The
    // safety contour shares the ink of texts and symbols, so it is found as the ink that
    // stays once every item drawing ink is unticked.
    const QRgb land = Token(chartengine::LANDA), ink = Token(chartengine::DEPSC);
    const int landBefore = Count(standard, land);
    ASSERT_GT(landBefore, 0);
    struct Case {
        int item;
        const char* what;
    } cases[] = {
        {0, "text (names and light descriptions)"},
        {1, "soundings"},
        {5, "depth contours"},
        {6, "buoys and beacons"},
        {10, "light descriptions"},
        {17, "landmarks"},
    };
    std::vector<QImage> offs;
    for (const Case& c : cases) {
        const QImage off = ClickItem(c.item);
        EXPECT_GT(Differences(standard, off), 0) << c.what << ": unticking changed nothing";
        EXPECT_GE(Count(off, land), landBefore) << c.what << " took land away";
        offs.push_back(off);
        const QImage on = ClickItem(c.item);
        EXPECT_EQ(Differences(standard, on), 0) << c.what << ": ticking again did not bring the picture back";
    }
    QImage bare;
    for (int item : {0, 1, 6, 10, 17}) bare = ClickItem(item);
    for (int item : {0, 1, 6, 10, 17}) ClickItem(item);
    const int contour = Count(bare, ink);
    ASSERT_GT(contour, 0) << "no safety contour";
    for (std::size_t k = 0; k < offs.size(); ++k) {
        int kept = 0;
        for (int y = 0; y < bare.height(); ++y)
            for (int x = 0; x < bare.width(); ++x)
                if ((bare.pixel(x, y) & 0xFFFFFF) == (ink & 0xFFFFFF) &&
                    (offs[k].pixel(x, y) & 0xFFFFFF) == (ink & 0xFFFFFF))
                    ++kept;
        // A symbol left in the picture may lie over a few of the contour's pixels.
        EXPECT_GE(kept, contour * 95 / 100) << cases[k].what << " took the safety contour away";
    }
    // Seabed adds to the standard picture when ticked.
    EXPECT_GT(Differences(standard, ClickItem(8)), 0) << "seabed: ticking changed nothing";
    EXPECT_EQ(Differences(standard, ClickItem(8)), 0) << "seabed";
    // The coverage outline is seen where the cell ends, at a scale that shows its edges.
    ASSERT_TRUE(ShowChartAt(kOffAnnapolisLat, kOffAnnapolisLon, 200000));
    const QImage whole = form->Frame().ChartBitmap().copy();
    EXPECT_GT(Differences(whole, ClickItem(19)), 0) << "data boundaries: ticking changed nothing";
    EXPECT_EQ(Differences(whole, ClickItem(19)), 0) << "data boundaries";
}

TEST_F(ChartLayersWorkstationTest, InBaseTheTickedFlashingLightsFlash) {
    TForm1& f = StartFresh();
    for (int i = 0; i < 3; ++i) f.iTimers1Timer1();
    ASSERT_TRUE(ShowChartAt(kOffAnnapolisLat, kOffAnnapolisLon, 22000));
    QTest::mouseClick(f.rbBase, Qt::LeftButton, {}, QPoint(6, f.rbBase->height() / 2));
    ASSERT_TRUE(f.rbBase->isChecked());
    EXPECT_FALSE(Ticked(12)) << "Base takes no light item from its set";
    ClickItem(12);
    ASSERT_TRUE(Ticked(12));
    // The flash colours on the frame change as the lights' phases run.
    auto flashes = [&f] {
        const QImage& frame = f.Frame().FrameBitmap();
        return Count(frame, OverlayColour(31).rgb()) + Count(frame, OverlayColour(32).rgb()) +
               Count(frame, OverlayColour(30).rgb());
    };
    std::vector<int> seen;
    EXPECT_TRUE(WaitFor([&] {
        f.iThreadTimers1Timer2();
        f.iTimers1Timer1();
        const int n = flashes();
        if (seen.empty() || seen.back() != n) seen.push_back(n);
        return seen.size() >= 3;
    })) << "the flashes did not change";
}

TEST_F(ChartLayersWorkstationTest, AQueryOnALightedBuoyListsItsLight) {
    TForm1& f = StartFresh();
    for (int i = 0; i < 3; ++i) f.iTimers1Timer1();
    ASSERT_TRUE(ShowChartAt(kHarbourBuoyLat, kHarbourBuoyLon, 22000));
    IChartViewForDisplay* display = f.Chart()->DisplayView(ChartViewId::Main);
    IntPoint pixel;
    ASSERT_TRUE(display->PositionToPixel(geodesy::ToUnits({kHarbourBuoyLat, kHarbourBuoyLon}), pixel));
    QToolButton* query = f.ToolButton(QStringLiteral("QueryBtn"));
    ASSERT_NE(query, nullptr);
    QTest::mouseClick(query, Qt::LeftButton, {}, query->rect().center());
    ASSERT_TRUE(query->isChecked());
    QTest::mouseMove(f.MapBox, QPoint(pixel.x, pixel.y));
    f.UpdateChartCursor();
    QTest::mouseClick(f.MapBox, Qt::LeftButton, {}, QPoint(pixel.x, pixel.y));
    ASSERT_TRUE(WaitFor([] { return KV93Inspector != nullptr && KV93Inspector->isVisible(); }));
    bool buoy = false, light = false;
    for (const widgets::InspectedObject& o : KV93Inspector->XObjectInspector1->Objects()) {
        buoy = buoy || o.classAcronym == "BOYLAT";
        light = light || o.classAcronym == "LIGHTS";
    }
    EXPECT_TRUE(buoy) << "the buoy is listed";
    EXPECT_TRUE(light) << "its light is listed with it";
}

// Every item of the layer list at a place where its objects lie, clicked where it is seen:
// the picture the navigator sees changes and comes back when the item is ticked again. An
// item greyed out says why where the pointer rests on it.
// Each row is centred on its objects, so that a window of any size shows them.
TEST_F(ChartLayersWorkstationTest, EveryItemChangesThePictureWhereItsObjectsLieOrIsGreyedWithAReason) {
    TForm1& f = StartFresh();
    for (int i = 0; i < 3; ++i) f.iTimers1Timer1();
    enum Picture { Chart, Frame };
    struct Row {
        int item;
        const char* objects;
        double lat, lon;
        std::uint32_t scale;
        Picture picture = Chart;
    };
    const Row rows[] = {
        {0, "names and light descriptions", kOffAnnapolisLat, kOffAnnapolisLon, 22000},
        {1, "soundings", kOffAnnapolisLat, kOffAnnapolisLon, 22000},
        {2, "dangers in shallow water", kShallowWreckLat, kShallowWreckLon, 22000},
        {4, "a wreck deeper than the safety contour", 38.86586, -76.4364076, 22000},
        {5, "depth contours", kOffAnnapolisLat, kOffAnnapolisLon, 22000},
        {6, "buoys and beacons", kOffAnnapolisLat, kOffAnnapolisLon, 22000},
        {7, "a cable area off the Severn", 38.9157, -76.4612, 22000},
        {8, "seabed natures", kOffAnnapolisLat, kOffAnnapolisLon, 22000},
        {9, "the graticule", kOffAnnapolisLat, kOffAnnapolisLon, 22000},
        {10, "light descriptions", kOffAnnapolisLat, kOffAnnapolisLon, 22000},
        {12, "flashing lights", kOffAnnapolisLat, kOffAnnapolisLon, 22000, Frame},
        {13, "Thomas Point Shoal Light's sectors", 38.8990101, -76.4358149, 100000},
        {15, "simplified buoy symbols", kOffAnnapolisLat, kOffAnnapolisLon, 22000},
        {16, "magnetic variation", 38.4749831, -76.4083705, 50000},
        {17, "landmarks", kOffAnnapolisLat, kOffAnnapolisLon, 22000},
        {19, "the cell's coverage outline", kOffAnnapolisLat, kOffAnnapolisLon, 200000},
        {20, "buoys laid from March to December", 38.4948, -76.2783, 22000},
        // Last: the frame labels the light under the pointer once the ship's position is
        // known, and the ship's items would change the frames of the rows after it.
        {11, "the label of the light under the pointer", kHarbourBuoyLat, kHarbourBuoyLon, 22000, Frame},
    };
    std::vector<QRect> areas;  // the parts of the picture compared; all of it when none
    auto picture = [&f, &areas](Picture p) {
        f.iTimers1Timer1();
        const QImage whole = p == Chart ? f.Frame().ChartBitmap() : f.Frame().FrameBitmap();
        if (areas.empty()) return whole;
        // The parts side by side in one picture.
        int width = 0, height = 0;
        for (const QRect& a : areas) {
            width += a.width();
            height = std::max(height, a.height());
        }
        QImage parts(width, height, QImage::Format_ARGB32);
        parts.fill(Qt::black);
        QPainter painter(&parts);
        int x = 0;
        for (const QRect& a : areas) {
            painter.drawImage(x, 0, whole.copy(a));
            x += a.width();
        }
        return parts;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("item " + std::to_string(r.item) + ": " + r.objects);
        ASSERT_TRUE(ShowChartAt(r.lat, r.lon, r.scale));
        areas.clear();
        if (r.item == 11) {
            // The ship a few cables south of the light, the chart left where the navigator
            // put it.
            QToolButton* autoBtn = f.ToolButton(QStringLiteral("AutoBtn"));
            if (autoBtn != nullptr && autoBtn->isChecked())
                QTest::mouseClick(autoBtn, Qt::LeftButton, {}, autoBtn->rect().center());
            ASSERT_TRUE(TakeFix(r.lat - 0.005, r.lon, 0.0f, 0.0f));
            ASSERT_TRUE(ShowChartAt(r.lat, r.lon, r.scale));
            // The pointer brought onto the light from beside it (a pointer already resting
            // there, as an earlier test may leave it, sends no move).
            IntPoint pixel;
            ASSERT_TRUE(
                f.Chart()->DisplayView(ChartViewId::Main)->PositionToPixel(geodesy::ToUnits({r.lat, r.lon}), pixel));
            QTest::mouseMove(f.MapBox, QPoint(pixel.x - 60, pixel.y + 60));
            QTest::mouseMove(f.MapBox, QPoint(pixel.x, pixel.y));
            f.UpdateChartCursor();
            // Where the label lies, beside the light (right of it, or left where the right
            // runs under the side panel): the lights' flashes, running with the ship's
            // position known, stay out of the comparison.
            areas = {QRect(pixel.x + 8, pixel.y - 20, 320, 45), QRect(pixel.x - 328, pixel.y - 20, 320, 45)};
        }
        const QImage before = picture(r.picture);
        ClickItem(r.item);
        const QImage toggled = picture(r.picture);
        ClickItem(r.item);
        const QImage back = picture(r.picture);
        EXPECT_GT(Differences(before, toggled), 0) << "the item changed nothing";
        EXPECT_EQ(Differences(before, back), 0) << "the picture did not come back";
    }
    // Greyed: Danger outlines while Isolated dangers or Wrecks shows them, and the paper
    // chart's extras in the S-52 presentation.
    for (int item : {3, 18}) {
        SCOPED_TRACE("item " + std::to_string(item));
        QListWidgetItem* it = f.cklChart->item(item);
        EXPECT_FALSE(it->flags() & Qt::ItemIsEnabled);
        EXPECT_FALSE(it->toolTip().isEmpty()) << "no reason given";
    }
}

// The harbour cell far below its scale: its rocks, wrecks and obstructions keep their
// band like its other signs, and the bay around the ship shows as water, not as a crowd
// of danger symbols.
TEST_F(ChartLayersWorkstationTest, AtOneToAMillionTheBayUnderTheShipIsWater) {
    TForm1& f = StartFresh();
    for (int i = 0; i < 3; ++i) f.iTimers1Timer1();
    ASSERT_TRUE(ShowChartAt(kMidBayLat, kMidBayLon, 1000000));
    const QImage picture = Applied();
    IntPoint pixel;
    ASSERT_TRUE(
        f.Chart()->DisplayView(ChartViewId::Main)->PositionToPixel(geodesy::ToUnits({kMidBayLat, kMidBayLon}), pixel));
    const QRgb at = picture.pixel(pixel.x, pixel.y) & 0xFFFFFF;
    EXPECT_NE(at, Token(chartengine::LANDA) & 0xFFFFFF) << "land under the ship";
    EXPECT_NE(at, Token(chartengine::NODTA) & 0xFFFFFF) << "no chart under the ship";
    bool water = false;
    for (chartengine::ColourToken t :
         {chartengine::DEPIT, chartengine::DEPVS, chartengine::DEPMS, chartengine::DEPMD, chartengine::DEPDW})
        water = water || at == (Token(t) & 0xFFFFFF);
    EXPECT_TRUE(water) << "the bay's depth area under the ship";
    // The water around, a mile or so across: the bay's water, no danger symbol over it.
    int wet = 0, rings = 0, all = 0;
    const QRgb ring = Token(chartengine::ISDNG) & 0xFFFFFF;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const QPoint p(pixel.x + dx, pixel.y + dy);
            if (!picture.valid(p)) continue;
            const QRgb c = picture.pixel(p) & 0xFFFFFF;
            ++all;
            rings += c == ring ? 1 : 0;
            for (chartengine::ColourToken t :
                 {chartengine::DEPIT, chartengine::DEPVS, chartengine::DEPMS, chartengine::DEPMD, chartengine::DEPDW})
                wet += c == (Token(t) & 0xFFFFFF) ? 1 : 0;
        }
    EXPECT_GE(wet, all * 9 / 10) << wet << " of " << all << " pixels around the ship are water";
    EXPECT_EQ(rings, 0) << "danger symbols around the ship";
}

// The harbour cell's wrecks, obstructions and rocks that carry no minimum scale of their
// own are drawn to the end of the next less detailed charts' range (1:350 000 for this
// approach cell): at 1:300 000 the dangers stand out, at 1:500 000 the navigator sees the
// bay, not a carpet of danger signs.
TEST_F(ChartLayersWorkstationTest, BeyondTheCoastalRangeTheHarbourCellsDangersLeaveTheBay) {
    TForm1& f = StartFresh();
    for (int i = 0; i < 3; ++i) f.iTimers1Timer1();
    struct Case {
        std::uint32_t scale;
        bool dangersShown;
    };
    const Case cases[] = {{300000, true}, {500000, false}};
    ASSERT_TRUE(ShowChartAt(kMidBayLat, kMidBayLon, cases[0].scale));
    Applied();
    for (const Case& c : cases) {
        SCOPED_TRACE("1:" + std::to_string(c.scale));
        ASSERT_TRUE(ShowChartAt(kMidBayLat, kMidBayLon, c.scale));
        const QImage picture = f.Frame().ChartBitmap().copy();
        // The bay around the centre: the centre itself, where the ship and the cursor may be
        // drawn, and the frame's scales and labels further out stay out of the count.
        const QRect centre(picture.width() / 2 - 40, picture.height() / 2 - 40, 80, 80);
        const QRect bay(picture.width() / 2 - 150, picture.height() / 2 - 150, 300, 300);
        const QRgb magenta = Token(chartengine::ISDNG) & 0xFFFFFF;
        int isolated = 0, water = 0;
        for (int y = bay.top(); y <= bay.bottom(); ++y)
            for (int x = bay.left(); x <= bay.right(); ++x) {
                if (centre.contains(x, y) || !picture.valid(x, y)) continue;
                const QRgb px = picture.pixel(x, y) & 0xFFFFFF;
                isolated += px == magenta ? 1 : 0;
                for (chartengine::ColourToken t : {chartengine::DEPIT, chartengine::DEPVS, chartengine::DEPMS,
                                                   chartengine::DEPMD, chartengine::DEPDW})
                    water += px == (Token(t) & 0xFFFFFF) ? 1 : 0;
            }
        ASSERT_GT(water, 5000) << "the bay in view";
        if (c.dangersShown)
            EXPECT_GT(isolated, 50) << "the isolated dangers of the shallows";
        else
            EXPECT_EQ(isolated, 0) << "isolated danger signs over the bay";
    }
}

}  // namespace
