// The instrument widgets of the conning display: what the readout shows, where the gauge
// puts a value, and that arrows and the wind arrow end up pointing where they should.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "platform/widgets/AngularGauge.h"
#include "platform/widgets/LedArrow.h"
#include "platform/widgets/ValueDisplay.h"
#include "platform/widgets/WindArrow.h"
#include "tests/support/WidgetApplication.h"

namespace {

class ConningWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::EnsureWidgetApplication(); }

    // The widget painted onto a white picture of its size.
    static QImage Render(QWidget& w) {
        QImage image(w.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
};

TEST_F(ConningWidgetsTest, ValueDisplayText) {
    struct Case {
        const char* name;
        double value;
        int decimals;
        const char* unit;
        const char* text;
    } cases[] = {
        {"heading with one decimal", 123.44, 1, "\u00B0", "123.4\u00B0"},
        {"rounding up", 9.96, 1, " m/s", "10.0 m/s"},
        {"no decimals", -12.6, 0, "\u00B0", "-13\u00B0"},
        {"a small negative rounds to 0 without a sign", -0.04, 1, "", "0.0"},
        {"a number that is none", std::numeric_limits<double>::quiet_NaN(), 1, " kn", "--- kn"},
    };
    ValueDisplay d;
    for (const Case& c : cases) {
        d.SetDecimals(c.decimals);
        d.SetUnit(QString::fromUtf8(c.unit));
        d.SetValue(c.value);
        EXPECT_EQ(d.Text(), QString::fromUtf8(c.text)) << c.name;
    }
    d.SetDecimals(-3);
    EXPECT_EQ(d.Decimals(), 0);
}

TEST_F(ConningWidgetsTest, GaugeLaysItsRangeClockwiseFromTheStart) {
    AngularGauge g;
    g.SetRange(-320, 320);
    g.SetArc(230, 280);
    struct Case {
        const char* name;
        double value, angle;
    } cases[] = {
        {"minimum at the start", -320, 230},
        {"zero at the top", 0, 90},
        {"maximum at the end", 320, -50},
        {"beyond the range stays at the end", 1000, -50},
        {"below the range stays at the start", -1000, 230},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(g.AngleOf(c.value), c.angle) << c.name;
    g.SetRange(5, 5);  // refused
    EXPECT_DOUBLE_EQ(g.Maximum(), 320);

    // The section is painted: a section over the right half shows its colour there only.
    g.resize(200, 200);
    g.SetSection(0, 320, QColor(0, 240, 0));
    const QImage image = Render(g);
    auto greenNear = [&](int x0, int y0) {
        for (int y = y0 - 6; y <= y0 + 6; ++y)
            for (int x = x0 - 6; x <= x0 + 6; ++x)
                if (image.rect().contains(x, y) && image.pixel(x, y) == qRgb(0, 240, 0)) return true;
        return false;
    };
    EXPECT_TRUE(greenNear(190, 100)) << "three o'clock lies in 0..320";
    EXPECT_FALSE(greenNear(10, 100)) << "nine o'clock does not";
}

TEST_F(ConningWidgetsTest, LedArrowsPointTheirWay) {
    struct Case {
        const char* name;
        LedArrow::Direction direction;
        QPoint tip, tail;  // near the tip: coloured; at the opposite corner of the tip: not
    } cases[] = {
        {"up", LedArrow::Direction::Up, {20, 3}, {20, 38}},
        {"down", LedArrow::Direction::Down, {20, 37}, {20, 2}},
        {"left", LedArrow::Direction::Left, {3, 20}, {38, 20}},
        {"right", LedArrow::Direction::Right, {37, 20}, {2, 20}},
    };
    for (const Case& c : cases) {
        LedArrow a(c.direction);
        a.resize(41, 41);
        a.SetActiveColour(QColor(255, 0, 0));
        a.SetInactiveColour(QColor(0, 0, 255));
        a.SetActive(true);
        EXPECT_EQ(a.CurrentColour(), QColor(255, 0, 0)) << c.name;
        QImage image = Render(a);
        EXPECT_EQ(image.pixel(c.tip), qRgb(255, 0, 0)) << c.name;
        // Across the shaft at the tail end the arrow is narrow: its corner stays white.
        const bool vertical = c.direction == LedArrow::Direction::Up || c.direction == LedArrow::Direction::Down;
        const QPoint corner = vertical ? QPoint(2, c.tail.y()) : QPoint(c.tail.x(), 2);
        EXPECT_EQ(image.pixel(corner), qRgb(255, 255, 255)) << c.name;
        a.SetActive(false);
        image = Render(a);
        EXPECT_EQ(image.pixel(20, 20), qRgb(0, 0, 255)) << c.name;
    }
}

TEST_F(ConningWidgetsTest, WindArrowTurnsCounterClockwiseAndWhiteIsTransparent) {
    // A picture with a red mark at the top centre on white.
    QImage picture(41, 41, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        p.fillRect(17, 0, 7, 10, QColor(255, 0, 0));
    }
    WindArrow w;
    w.resize(41, 41);
    w.SetPicture(picture);
    EXPECT_EQ(qAlpha(w.Picture().pixel(0, 40)), 0) << "white is transparent";
    EXPECT_EQ(qAlpha(w.Picture().pixel(20, 2)), 255);

    struct Case {
        double angle;
        QPoint mark;
    } cases[] = {{0, {20, 4}}, {90, {4, 20}}, {180, {20, 36}}, {270, {36, 20}}};
    for (const Case& c : cases) {
        w.SetAngle(c.angle);
        // Drawn over black: transparent parts show black, the mark red.
        QImage image(w.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        w.render(&image);
        EXPECT_EQ(image.pixel(c.mark), qRgb(255, 0, 0)) << c.angle;
        EXPECT_EQ(image.pixel(20, 20), qRgb(0, 0, 0)) << c.angle;
    }
    w.SetAngle(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(w.Angle(), 270);
}

}  // namespace
