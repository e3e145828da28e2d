// The scale box beside the chart and the own ship's long heading line at night, in the
// S-52 and the INT 1 presentation: both take the dark colours of the night palette
// (nothing bright green on a dark bridge) and are as they were by day once Day is
// chosen again. Measured in the pixels drawn, with the ship fed over UDP.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include <QImage>
#include <QLabel>

#include "RunningWorkstation.h"
#include "ToolPagesAndDaylight.h"
#include "chartdisplay/ReadableColours.h"

namespace {

// A clear green: the colour of the box's "smaller than the chart" field and of the line.
bool Green(const QColor& c) { return c.green() > c.red() + 15 && c.green() > c.blue() + 8; }

// The commonest colour of a picture: a box's field under its few text pixels.
QColor Field(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFFu];
    QRgb commonest = 0;
    int most = 0;
    for (const auto& [pixel, count] : counts)
        if (count > most) most = count, commonest = pixel;
    return QColor(commonest);
}

class NightOverlayColours : public RunningWorkstationFixture {
protected:
    // The heading line's colour: the commonest green pixel along the heading, 40 to 160
    // pixels from the ship (the course, 90°, points elsewhere). Invalid when none is drawn.
    QColor HeadingLine(double heading) {
        EXPECT_TRUE(CurrentPicture());
        for (int i = 0; i < 3; ++i) form->iTimers1Timer1();
        const QImage image = form->Frame().FrameBitmap();
        const double a = heading * M_PI / 180.0;
        std::map<QRgb, int> counts;
        for (int d = 40; d <= 160; d += 4) {
            const int x = OwnShipPixel.x + static_cast<int>(std::lround(d * std::sin(a)));
            const int y = OwnShipPixel.y - static_cast<int>(std::lround(d * std::cos(a)));
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (image.valid(x + dx, y + dy) && Green(image.pixelColor(x + dx, y + dy)))
                        ++counts[image.pixel(x + dx, y + dy) & 0xFFFFFFu];
        }
        QRgb commonest = 0;
        int most = 0;
        for (const auto& [pixel, count] : counts)
            if (count > most) most = count, commonest = pixel;
        return most >= 20 ? QColor(commonest) : QColor();
    }
    QColor ScaleBox() {
        form->iTimers1Timer1();
        return Field(form->ZoomPanel->grab().toImage());
    }
};

// The ship in the channel off Annapolis at 1:100000 with Auto down: the scale box shows
// that the chart there is of a larger scale (its green field), and the heading line is
// drawn long. At night, in either presentation chosen with its button, neither is
// brighter than a tenth of full light; Day again gives the day colours back.
TEST_F(NightOverlayColours, TheScaleBoxAndTheHeadingLineAreDarkAtNightInEachPresentation) {
    // A gyro on the feed, and the ship drawn to its outline as a new installation has it.
    Start([](SettingsRecordData& s) {
        WithHeadingSensor(s);
        s.shipoutline = 1;
    });
    ASSERT_TRUE(FirstFix(runningworkstation::kStartLat, runningworkstation::kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    constexpr double kHeading = 200.0;
    ASSERT_TRUE(Fix(runningworkstation::kStartLat, runningworkstation::kStartLon, 90.0, 8.0, kHeading));
    ASSERT_TRUE(AutoBtn()->isChecked());
    ASSERT_NO_FATAL_FAILURE(OpenToolPage(*form, TForm1::kPageChart));

    for (const bool int1 : {false, true}) {
        SCOPED_TRACE(int1 ? "INT 1" : "S-52");
        QAbstractButton* presentation = int1 ? static_cast<QAbstractButton*>(form->btnInt1) : form->btnS52;
        if (!presentation->isChecked()) {
            ASSERT_NO_FATAL_FAILURE(OpenToolPage(*form, TForm1::kPageChart));
            ASSERT_TRUE(testsupport::ClickVisible(presentation));
        }
        ASSERT_TRUE(CurrentPicture());
        const QColor dayLine = HeadingLine(kHeading), dayBox = ScaleBox();
        ASSERT_TRUE(dayLine.isValid()) << "no heading line by day";
        ASSERT_TRUE(Green(dayBox)) << "the box shows no comparison colour: " << dayBox.name().toStdString() << " "
                                   << form->ZoomPanel->text().toStdString();

        ASSERT_NO_FATAL_FAILURE(ChooseDaylightByKeys(*form, 2));
        const QColor nightLine = HeadingLine(kHeading), nightBox = ScaleBox();
        ASSERT_TRUE(nightLine.isValid()) << "no heading line at night";
        EXPECT_LE(RelativeLuminance(nightLine), 0.10) << "heading line " << nightLine.name().toStdString();
        EXPECT_LE(RelativeLuminance(nightBox), 0.10) << "scale box " << nightBox.name().toStdString();
        EXPECT_TRUE(Green(nightBox)) << "still the comparison colour: " << nightBox.name().toStdString();

        // Day again with the "brighter" key on the Daylight box.
        ASSERT_NO_FATAL_FAILURE(ChooseDaylightByKeys(*form, 0));
        EXPECT_EQ(HeadingLine(kHeading), dayLine);
        EXPECT_EQ(ScaleBox(), dayBox);
    }
}

}  // namespace
