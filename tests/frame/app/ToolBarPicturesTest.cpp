// The main tool bar shows pictures that follow the colour scheme, words instead of
// internal names, and the symbol bar one picture per button from the first start.
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "BundledChartWindowTest.h"
#include "chartdisplay/ChartPointer.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/TOffDlg.h"
#include "platform/win/ProgramFolder.h"

namespace {

namespace fs = std::filesystem;

fs::path MasterFolder() {
    const auto assets = platform::AssetsFolder();
    return assets ? *assets / "ToolImages" / "main" : fs::path();
}

// The eleven colours the schemes replace, and white, the transparent colour.
bool IsSourceColour(QRgb pixel) {
    static const QRgb kAllowed[] = {qRgb(255, 0, 0),     qRgb(128, 0, 0),     qRgb(255, 255, 0), qRgb(128, 128, 0),
                                    qRgb(0, 255, 0),     qRgb(0, 128, 0),     qRgb(0, 0, 0),     qRgb(128, 128, 128),
                                    qRgb(192, 192, 192), qRgb(254, 254, 254), qRgb(0, 0, 255),   qRgb(255, 255, 255)};
    for (QRgb allowed : kAllowed) {
        if ((pixel & 0xFFFFFFu) == (allowed & 0xFFFFFFu)) return true;
    }
    return false;
}

}  // namespace

TEST(ToolBarMastersTest, ThirtySevenPicturesInTheSchemesSourceColoursOnly) {
    const fs::path folder = MasterFolder();
    ASSERT_FALSE(folder.empty());
    std::set<QByteArray> distinct;
    for (int i = 0; i < kMainToolBarPictureCount; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "%02d.png", i);
        QImage image;
        ASSERT_TRUE(image.load(QString::fromStdString((folder / name).string()))) << name;
        image = image.convertToFormat(QImage::Format_RGB32);
        int foreign = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) foreign += IsSourceColour(image.pixel(x, y)) ? 0 : 1;
        }
        EXPECT_EQ(foreign, 0) << name << " holds colours the schemes cannot replace";
        distinct.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(static_cast<int>(distinct.size()), kMainToolBarPictureCount) << "two pictures are the same";
}

class ToolBarPicturesTest : public BundledChartWindowTest {
protected:
    // Night, chosen as the officer does on the colour box. The scheme is taken with the
    // chart's next picture, and the tool pictures recoloured on the tick after.
    static void ChooseNight(TForm1& window) {
        QComboBox* daylight = window.Daylight;
        daylight->setFocus();
        QTest::keyClick(daylight, Qt::Key_End);
        ASSERT_EQ(daylight->currentIndex(), 2);
        ASSERT_TRUE(WaitFor([&] {
            window.iTimers1Timer1();
            return ToolImageSets[1].lastScheme == 2;
        }));
    }
};

// The chart's pointer, over the chart as the officer moves it there, is made from the
// program's own two cursor pictures in the scheme's cursor colour (code 44, lifted at
// night): by day the day pointer, at night the night one, its ground transparent.
TEST_F(ToolBarPicturesTest, TheChartPointerTakesTheSchemesCursorColour) {
    TForm1& window = Start();
    ASSERT_TRUE(WaitUntilMainWindowShown(window));
    const QPoint middle = window.MapBox->rect().center();
    QImage day;
    for (const int scheme : {0, 2}) {
        SCOPED_TRACE(scheme == 0 ? "day" : "night");
        if (scheme == 2) ASSERT_NO_FATAL_FAILURE(ChooseNight(window));
        QTest::mouseMove(window.MapBox, middle + QPoint(scheme, 0));
        const QColor colour = TColorToQColor(OverlayColors[44] + (scheme == 2 ? 1056832u : 0u));
        const auto pointerNow = [&] {
            return window.MapBox->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        };
        // The alternate shape shows for the tick after a move, then the pointer, in the
        // scheme's picture once the scheme's cursors are built.
        ASSERT_TRUE(WaitFor([&] {
            window.iTimers1Timer1();
            const QImage now = pointerNow();
            return window.MapBoxCursorNumber() == chartcursor::kChart && now.size() == QSize(32, 32) &&
                   (QColor(now.pixel(24, 16)).rgb() & 0xFFFFFFu) == (colour.rgb() & 0xFFFFFFu);
        })) << "the pointer shows shape "
            << window.MapBoxCursorNumber() << " not in the scheme's cursor colour";
        const QImage pointer = pointerNow();
        ASSERT_EQ(pointer.size(), QSize(32, 32));
        // The arm right of the hot spot is drawn in the cursor colour; the corner is clear.
        EXPECT_EQ(QColor(pointer.pixel(24, 16)).rgb() & 0xFFFFFFu, colour.rgb() & 0xFFFFFFu);
        EXPECT_EQ(qAlpha(pointer.pixel(0, 0)), 0);
        EXPECT_EQ(window.MapBox->cursor().hotSpot(), QPoint(16, 16));
        if (scheme == 0)
            day = pointer;
        else
            EXPECT_NE(pointer, day) << "the night pointer keeps the day look";
    }
}

TEST_F(ToolBarPicturesTest, EveryButtonShowsItsPictureAndWordAndFollowsTheNightColours) {
    TForm1& window = Start();
    window.iTimers1Timer1();
    ASSERT_NE(window.ToolBar1, nullptr);
    int shown = 0;
    for (QToolButton* button : window.ToolBar1->findChildren<QToolButton*>()) {
        if (!window.ToolBarItemShown(button) || button->objectName().isEmpty()) continue;
        ++shown;
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_FALSE(button->text().isEmpty());
        EXPECT_FALSE(button->text().endsWith(QStringLiteral("Btn")));
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
    EXPECT_GT(shown, 10);
    // The buttons shown share the bar's width: none is narrowed for buttons this bar does
    // not show.
    EXPECT_EQ(window.ToolButtonCount, shown);
    EXPECT_LT(window.tbSeparator->width(), window.ToolButtonWidth + shown);
    // The bar is as tall as its pictures with their words: nothing of them is cut.
    EXPECT_GE(window.ToolBar1->height(), window.ToolBar1->sizeHint().height());
    EXPECT_GE(window.MapPanel->y(), window.ToolBar1->height()) << "the chart lies under the bar";

    // At night the exit picture's red takes the night red of the tool bar.
    ASSERT_NO_FATAL_FAILURE(ChooseNight(window));
    QImage master;
    ASSERT_TRUE(master.load(QString::fromStdString((MasterFolder() / "21.png").string())));
    master = master.convertToFormat(QImage::Format_RGB32);
    QPoint red(-1, -1);
    for (int y = 0; y < master.height() && red.x() < 0; ++y) {
        for (int x = 0; x < master.width(); ++x) {
            if ((master.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u) {
                red = QPoint(x, y);
                break;
            }
        }
    }
    ASSERT_GE(red.x(), 0);
    QToolButton* exitButton = window.ToolButton(QStringLiteral("OffToolBtn"));
    ASSERT_NE(exitButton, nullptr);
    const QImage icon = exitButton->icon().pixmap(master.size()).toImage().convertToFormat(QImage::Format_RGB32);
    const QColor nightRed = OverlayColour(10);
    // The scheme's night red, dimmed by the monitor file's night level: this screen has no
    // monitor-control line.
    EXPECT_EQ(nightRed, DimmedFrameColour(QColor(209, 0, 0)));
    EXPECT_LT(FrameDimming(), 1.0);
    EXPECT_EQ(QColor(icon.pixel(red)), nightRed);
}

// The drawing bars' pictures take each scheme's colours with it while the bars are closed:
// an officer opening one at night meets no bright ground.
TEST_F(ToolBarPicturesTest, DrawingBarPicturesFollowTheSchemeWhileClosed) {
    TForm1& window = Start();
    window.iTimers1Timer1();
    struct Case {
        const char* button;
        QPoint at;  // a pixel of the picture
        int code;   // the overlay colour it shows
    } cases[] = {
        {"SyBtn1", {0, 0}, 0},      // a symbol's ground
        {"SymbSel7", {19, 19}, 0},  // a picture of the symbol selection
        {"btnSyRed", {8, 8}, 1},    // the symbol bar's colours
        {"btnSyBlack", {8, 8}, 6},  //
        {"btnLiGreen", {8, 8}, 3},  // the line bar's colours
        {"btnLiNinfo", {8, 8}, 4},  //
    };
    const auto shown = [&](const Case& c) {
        auto* button = window.findChild<QToolButton*>(QString::fromUtf8(c.button));
        if (button == nullptr || button->icon().isNull()) return QColor();
        const QSize size = button->icon().availableSizes().value(0, QSize(20, 20));
        return QColor(button->icon().pixmap(size).toImage().pixel(c.at));
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c), OverlayColour(c.code)) << "by day: " << c.button;

    ASSERT_NO_FATAL_FAILURE(ChooseNight(window));
    ASSERT_FALSE(window.SymbBar->isVisible());
    ASSERT_FALSE(window.LineBar->isVisible());
    for (const Case& c : cases) EXPECT_EQ(shown(c), OverlayColour(c.code)) << "at night: " << c.button;
    EXPECT_LT(qGray(shown(cases[0]).rgb()), 64) << "a bright ground at night";
}

TEST_F(ToolBarPicturesTest, SymbolBarShowsADifferentPictureOnEachButtonInANewFolder) {
    TForm1& window = Start();
    std::set<int> pictures;
    // What the officer sees: no two buttons show the same pixels.
    std::map<QByteArray, int> shown;
    for (int i = 1; i <= 17; ++i) {
        auto* button = window.findChild<QToolButton*>(QStringLiteral("SyBtn%1").arg(i));
        ASSERT_NE(button, nullptr);
        pictures.insert(button->property("picture").toInt());
        ASSERT_FALSE(button->icon().isNull()) << i;
        const QImage image = button->icon().pixmap(20, 20).toImage().convertToFormat(QImage::Format_RGB32);
        const QByteArray pixels(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        const auto [it, added] = shown.emplace(pixels, i);
        EXPECT_TRUE(added) << "buttons " << it->second << " and " << i << " show the same picture";
    }
    EXPECT_EQ(pictures.size(), 17u);
    for (const char* name :
         {"btnSyDraw", "btnSyEdit", "btnSyDel", "btnSyOk", "btnLiDraw", "btnLiEdit", "btnLiDel", "btnLiOk"}) {
        auto* button = window.findChild<QToolButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_FALSE(button->text().contains(QLatin1Char('_'))) << name << ": " << button->text().toStdString();
        EXPECT_FALSE(button->toolTip().contains(QLatin1Char('_'))) << name;
    }
}

TEST(ExitBoxTest, EveryButtonHoldsItsWholeCaption) {
    EnsureTestApplication();
    TOffDlg box;
    box.show();
    for (QPushButton* button : box.findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->text().toStdString());
        const QFontMetrics metrics(button->font());
        EXPECT_LE(metrics.horizontalAdvance(button->text()) + 8, button->width());
        EXPECT_TRUE(box.rect().contains(button->geometry()));
    }
    box.hide();
}

TEST_F(ToolBarPicturesTest, OwnShipReadoutsCarryNameAndUnitBesideAWholeValue) {
    TForm1& window = Start();
    struct Case {
        const char* readout;
        const char* name;
        const char* widest;  // the widest value the readout shows
    };
    const Case cases[] = {
        {"txCOG", "COG", "359.9 \u00b0"}, {"txSOG", "SOG kn", "99.9"},  {"txHDT", "HDG", "359.9 \u00b0"},
        {"txSTW", "STW kn", "99.9"},      {"txDpt", "Depth m", "99.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readout);
        auto* readout = window.findChild<QLabel*>(QString::fromUtf8(c.readout));
        ASSERT_NE(readout, nullptr);
        QLabel* name = nullptr;
        for (QLabel* child : readout->findChildren<QLabel*>()) name = child;
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QString::fromUtf8(c.name));
        const QFontMetrics nameMetrics(name->font());
        EXPECT_LE(nameMetrics.horizontalAdvance(name->text()), name->width());
        EXPECT_LE(name->geometry().right(), readout->contentsMargins().left());
        const QFontMetrics valueMetrics(readout->font());
        EXPECT_LE(valueMetrics.horizontalAdvance(QString::fromUtf8(c.widest)),
                  readout->width() - readout->contentsMargins().left());
        // Seen where it is drawn: whole on the side panel, and the widget at its centre.
        EXPECT_TRUE(readout->isVisible());
        EXPECT_TRUE(
            window.MainPanel->rect().contains(QRect(readout->mapTo(window.MainPanel, QPoint(0, 0)), readout->size())));
        QWidget* there = window.childAt(readout->mapTo(&window, readout->rect().center()));
        EXPECT_TRUE(there == readout || readout->isAncestorOf(there))
            << "covered by " << (there != nullptr ? there->objectName().toStdString() : "nothing");
    }
}
