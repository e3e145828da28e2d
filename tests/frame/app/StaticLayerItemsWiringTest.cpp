// The main window's static layer draws the fixed bearing lines, the north arrow in INT 1
// presentation and the chart notices; replay forces the replay notice.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPushButton>

#include "FakeDisplayViews.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/SarPattern.h"
#include "frame/app/MainLoop.h"
#include "frame/core/StaticLayerGlobals.h"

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

TEST_F(StaticLayerItemsWiringTest, ReplayForcesItsNotice) {
    ChartNoticeMode = 2;
    DrawLayer();
    EXPECT_EQ(ChartNoticeMode, 0);
    form->btnReplay->setCheckable(true);
    form->btnReplay->setChecked(true);
    DrawLayer();
    EXPECT_EQ(ChartNoticeMode, 4);
}

}  // namespace
