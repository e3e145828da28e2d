// The main window's static layer draws the latitude scale bar, the graticule when its
// chart layer item is ticked, and the search-and-rescue grids whose boxes are ticked.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>

#include "FakeDisplayViews.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/SarPattern.h"
#include "frame/app/MainLoop.h"

namespace {

// A north-up view of 1 degree of latitude over 600 px (the same scale in longitude),
// centred on 54 30' N 10 E at pixel (400, 300).
class LinearView : public RecordingView {
public:
    const double unitsPerPixel = static_cast<double>(geodesy::kUnitsPer90Degrees) / 90.0 / 600.0;
    const geodesy::UnitPoint centre = geodesy::ToUnits({54.5001, 10.0});
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        pixel.x = 400 + static_cast<int>((static_cast<double>(p.lon) - centre.lon) / unitsPerPixel);
        pixel.y = 300 - static_cast<int>((static_cast<double>(p.lat) - centre.lat) / unitsPerPixel);
        return true;
    }
    bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& p) const override {
        p.lon = centre.lon + static_cast<int>((pixel.x - 400) * unitsPerPixel);
        p.lat = centre.lat - static_cast<int>((pixel.y - 300) * unitsPerPixel);
        return true;
    }
    ViewExtent Extent() const {
        geodesy::UnitPoint sw, ne;
        PixelToPosition({0, 600}, sw);
        PixelToPosition({800, 0}, ne);
        return {sw.lon, sw.lat, ne.lon, ne.lat};
    }
};

class GraticuleLayerTest : public RecordingViewsFixtureOf<LinearView> {
protected:
    void SetUp() override {
        SarQuadrants = {};
        RecordingViewsFixtureOf<LinearView>::SetUp();
        if (HasFatalFailure()) return;
        ChartExtent = main.Extent();
        form->Frame().clientRect = QRect(0, 0, 800, 600);
        form->Frame().chartRotation = 0.0f;
        form->Frame().scaleStep = 11;  // bar steps of 10', in colour 6
        form->DispMode->setCurrentIndex(0);
        OverlayColors[35] = RgbToTColor(1, 2, 3);
        OverlayColors[26] = RgbToTColor(0, 0, 250);
        OverlayColors[6] = RgbToTColor(250, 0, 0);
        image = QImage(800, 600, QImage::Format_ARGB32);
        image.fill(QColor(100, 100, 100));
    }
    void TearDown() override {
        RecordingViewsFixtureOf<LinearView>::TearDown();
        SarQuadrants = {};
    }
    void DrawLayer() {
        QPainter painter(&image);
        form->Frame().DrawChartOverlays(painter);
    }
    void TickGraticuleItem(bool ticked) {
        form->cklChart->item(9)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }

    QImage image;
};

TEST_F(GraticuleLayerTest, LatitudeBarAlongTheLeftEdgeAlways) {
    TickGraticuleItem(false);
    DrawLayer();
    // Frame lines at x 7 and 13, the bar between: 54 00'..54 10' (bottom 100 px) in the
    // window colour, the next 10' in colour 6.
    EXPECT_EQ(image.pixelColor(7, 300), QColor(1, 2, 3));
    EXPECT_EQ(image.pixelColor(13, 300), QColor(1, 2, 3));
    EXPECT_EQ(image.pixelColor(10, 450), QColor(250, 0, 0));
    EXPECT_NE(image.pixelColor(10, 550), QColor(250, 0, 0));
    EXPECT_NE(image.pixelColor(10, 550), QColor(100, 100, 100));
    // No graticule: the parallel of 54 20' (y 400) is not drawn across the chart.
    EXPECT_EQ(image.pixelColor(400, 400), QColor(100, 100, 100));
}

TEST_F(GraticuleLayerTest, GraticuleWithItemNineNorthUp) {
    // Not in the Base category: the first user set.
    form->rbFull1->setChecked(true);
    form->rbFull1Click();
    TickGraticuleItem(true);
    DrawLayer();
    EXPECT_EQ(image.pixelColor(600, 400), QColor(1, 2, 3));  // parallel 54 20'
    EXPECT_EQ(image.pixelColor(600, 0), QColor(1, 2, 3));    // outer border
    // A course-up chart shows only the bar.
    image.fill(QColor(100, 100, 100));
    form->DispMode->setCurrentIndex(1);
    DrawLayer();
    EXPECT_TRUE(form->cklChart->item(9)->checkState() == Qt::Checked);
    EXPECT_EQ(image.pixelColor(600, 400), QColor(100, 100, 100));
    EXPECT_EQ(image.pixelColor(7, 300), QColor(1, 2, 3));
}

TEST_F(GraticuleLayerTest, ShownSearchGridsOnly) {
    TickGraticuleItem(false);
    PixelsPerMile = 10.0f;  // 600 px per degree of latitude
    geodesy::UnitPoint origin;
    main.PixelToPosition({500, 300}, origin);
    SarQuadrants[2] = SarQuadrant{origin, 10, 180.0, false};
    DrawLayer();
    EXPECT_EQ(image.pixelColor(500, 340), QColor(100, 100, 100));
    SarQuadrants[2].shown = true;
    DrawLayer();
    // Course 180: the grid runs south from (500, 300) and east of it.
    EXPECT_EQ(image.pixelColor(500, 340), QColor(0, 0, 250));
}

}  // namespace
