#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QApplication>
#include <QPalette>

#include "AppTestSupport.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/AppPalette.h"
#include "frame/app/ColourSchemes.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/SensorConfig.h"

TEST(ColourSchemesTest, SystemColoursOfEachScheme) {
    EnsureTestApplication();
    SettingsRecord.Int1Symbols = 0;
    struct Case {
        int scheme;
        SystemColour element;
        QColor colour;
    } cases[] = {
        {0, SystemColour::InfoBackground, {255, 255, 0}}, {1, SystemColour::ButtonFace, {32, 32, 32}},
        {2, SystemColour::ButtonFace, {48, 48, 48}},      {2, SystemColour::ButtonShadow, {0, 0, 0}},
        {1, SystemColour::AppWorkspace, {64, 64, 64}},    {0, SystemColour::WindowText, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        ApplySchemeOverlayColours(c.scheme, false);
        EXPECT_EQ(At(SchemeSystemColours(c.scheme, false), c.element), c.colour)
            << c.scheme << " element " << static_cast<int>(c.element);
    }
    // Dusk and night take their text colour's hue from overlay code 30.
    ApplySchemeOverlayColours(2, false);
    EXPECT_NEAR(At(SchemeSystemColours(2, false), SystemColour::WindowText).hueF(), OverlayColour(30).hueF(), 0.02);
    EXPECT_EQ(At(SchemeSystemColours(0, true), SystemColour::Window), QColor(235, 245, 255));
}

// What a dark-adapted eye reads: text 3:1 on its background at dusk and night, disabled
// text between background and text, and at night no desktop colour above a tenth of light.
TEST(ColourSchemesTest, DuskAndNightTextsReadWithoutGlaring) {
    EnsureTestApplication();
    const auto ratio = [](const QColor& a, const QColor& b) {
        const double la = RelativeLuminance(a) + 0.005, lb = RelativeLuminance(b) + 0.005;
        return std::max(la, lb) / std::min(la, lb);
    };
    // The monitor file's levels; with a monitor-control line the backlight is dimmed by
    // the monitor, without one the frame's colours are.
    SettingsRecord.BackDusk = 240;
    SettingsRecord.BackNight = 85;
    // The chart palette's lights yellow (code 30) and deep water (code 37) as the scheme
    // finds them: none taken yet, or still the day palette's (a light deep water on which
    // a saturated yellow cannot be made light enough: the window must go darker instead).
    const struct {
        const char* what;
        QColor lights, deepWater;
    } palettes[] = {{"no chart palette", QColor(0, 0, 0), QColor(0, 0, 0)},
                    {"day chart palette", QColor(242, 216, 50), QColor(236, 242, 246)}};
    const TColor keptLights = OverlayColors[30], keptDeepWater = OverlayColors[37];
    for (const auto& palette : palettes)
        for (const bool monitorLine : {false, true})
            for (const bool int1 : {false, true}) {
                SettingsRecord.Int1Symbols = int1 ? 1 : 0;
                SettingsRecord.sensor_port[kSlotMonitorControl] = monitorLine ? 1 : 0;
                for (const int scheme : {1, 2}) {
                    SCOPED_TRACE(std::to_string(scheme) + (int1 ? " INT 1" : " S-52") +
                                 (monitorLine ? " monitor line, " : " no monitor line, ") + palette.what);
                    OverlayColors[30] =
                        RgbToTColor(palette.lights.red(), palette.lights.green(), palette.lights.blue());
                    OverlayColors[37] =
                        RgbToTColor(palette.deepWater.red(), palette.deepWater.green(), palette.deepWater.blue());
                    ApplySchemeOverlayColours(scheme, int1, FrameDimmingFor(scheme));
                    const SystemColours c = SchemeSystemColours(scheme, int1, FrameDimmingFor(scheme));
                    const struct {
                        SystemColour text, background;
                    } pairs[] = {{SystemColour::WindowText, SystemColour::ButtonFace},
                                 {SystemColour::WindowText, SystemColour::Window},
                                 {SystemColour::ButtonText, SystemColour::ButtonFace},
                                 {SystemColour::ButtonText, SystemColour::InfoBackground},
                                 {SystemColour::HighlightText, SystemColour::Highlight}};
                    for (const auto& p : pairs)
                        EXPECT_GE(ratio(At(c, p.text), At(c, p.background)), 2.99)
                            << static_cast<int>(p.text) << " on " << static_cast<int>(p.background);
                    const double face = RelativeLuminance(At(c, SystemColour::ButtonFace));
                    const double text = RelativeLuminance(At(c, SystemColour::ButtonText));
                    const double grey = RelativeLuminance(At(c, SystemColour::GreyText));
                    EXPECT_GT(grey, std::min(face, text));
                    EXPECT_LT(grey, std::max(face, text)) << "disabled text brighter than enabled text";
                    if (scheme == 2)
                        for (const QColor& colour : c)
                            EXPECT_LE(RelativeLuminance(colour), 0.1) << colour.name().toStdString();
                    // The alarm counters: their fields dark, their digits readable on them.
                    DayMode = static_cast<std::uint8_t>(scheme);
                    const AlarmCounterColours counters = ApplyColourScheme(scheme);
                    for (const auto& [field, digits] :
                         {std::pair{counters.alarmsBackground, counters.alarmsText},
                          std::pair{counters.alarmOffBackground, counters.alarmOffText},
                          std::pair{counters.cautionsBackground, counters.cautionsText}}) {
                        EXPECT_GE(ratio(digits, field), 2.99)
                            << digits.name().toStdString() << " on " << field.name().toStdString();
                        if (scheme == 2) EXPECT_LE(std::max(RelativeLuminance(field), RelativeLuminance(digits)), 0.1);
                    }
                    DayMode = 0;
                }
            }
    OverlayColors[30] = keptLights;
    OverlayColors[37] = keptDeepWater;
    SettingsRecord.Int1Symbols = 0;
    SettingsRecord.sensor_port[kSlotMonitorControl] = 0;
    SettingsRecord.BackDusk = 0;
    SettingsRecord.BackNight = 0;
    ApplyColourScheme(0);
}

// Without a monitor-control line nothing dims the backlight at dusk and night: the frame's
// fixed colours are scaled by the monitor file's levels instead, the chart palette's codes
// are not, and by day nothing changes.
TEST(ColourSchemesTest, WithoutAMonitorLineTheFramesFixedColoursAreDimmed) {
    EnsureTestApplication();
    SaveAppPalette();
    SettingsRecord.Int1Symbols = 0;
    SettingsRecord.BackDusk = 240;
    SettingsRecord.BackNight = 85;
    const auto scaled = [](const QColor& c, double f) {
        return QColor(int(std::lround(c.red() * f)), int(std::lround(c.green() * f)), int(std::lround(c.blue() * f)));
    };
    const struct {
        int scheme;
        bool monitorLine;
        double factor;
    } cases[] = {{0, false, 1.0}, {1, false, 240.0 / 255.0}, {2, false, 85.0 / 255.0}, {1, true, 1.0}, {2, true, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scheme) + (c.monitorLine ? " monitor line" : " no monitor line"));
        SettingsRecord.sensor_port[kSlotMonitorControl] = c.monitorLine ? 1 : 0;
        ApplySchemeOverlayColours(c.scheme, false);
        std::vector<QColor> undimmed;
        for (int code = 0; code < kOverlayColourCount; ++code) undimmed.push_back(OverlayColour(code));
        const QColor face = At(SchemeSystemColours(c.scheme, false), SystemColour::ButtonFace);
        DayMode = static_cast<std::uint8_t>(c.scheme);
        // Twice: a second change of scheme must not dim again.
        ApplyColourScheme(c.scheme);
        ApplyColourScheme(c.scheme);
        EXPECT_DOUBLE_EQ(FrameDimming(), c.factor);
        for (int code : {0, 4, 8, 9, 10, 12, 14, 19, 20})
            EXPECT_EQ(OverlayColour(code), scaled(undimmed[std::size_t(code)], c.factor)) << "code " << code;
        for (int code : {1, 6, 26, 30, 37})
            EXPECT_EQ(OverlayColour(code), undimmed[std::size_t(code)]) << "chart palette code " << code;
        EXPECT_EQ(QApplication::palette().color(QPalette::Button), scaled(face, c.factor));
        EXPECT_EQ(DimmedFrameColour(QColor(0, 128, 128)), scaled(QColor(0, 128, 128), c.factor));
    }
    // A level of 0 in the monitor file would blacken the frame: no dimming then.
    SettingsRecord.sensor_port[kSlotMonitorControl] = 0;
    SettingsRecord.BackNight = 0;
    EXPECT_DOUBLE_EQ(FrameDimmingFor(2), 1.0);
    SettingsRecord.BackDusk = 0;
    DayMode = 0;
    ApplyColourScheme(0);
    RestoreAppPalette();
}

TEST(ColourSchemesTest, NightRecoloursThisApplicationOnlyAndExitRestoresIt) {
    EnsureTestApplication();
    SaveAppPalette();
    const QPalette start = QApplication::palette();
    ApplyColourScheme(2);
    EXPECT_EQ(QApplication::palette().color(QPalette::Button), QColor(48, 48, 48));
    // The tool tips' yellow, dimmed to what a dark-adapted eye bears.
    const QColor tip = QApplication::palette().color(QPalette::ToolTipBase);
    EXPECT_NEAR(tip.hueF(), QColor(191, 191, 0).hueF(), 0.02);
    EXPECT_LE(RelativeLuminance(tip), 0.1);
    RestoreAppPalette();
    EXPECT_EQ(QApplication::palette().color(QPalette::Button), start.color(QPalette::Button));
}

TEST(ColourSchemesTest, RecolourImageTriesTheSourcesInOrder) {
    QImage image(3, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    image.setPixel(2, 0, qRgb(1, 2, 3));
    // Red becomes blue, and the blue that results is then taken by the second entry.
    const QImage out =
        RecolourImage(image, {QColor(255, 0, 0), QColor(0, 0, 255)}, {QColor(0, 0, 255), QColor(0, 255, 0)});
    EXPECT_EQ(QColor(out.pixel(0, 0)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(out.pixel(1, 0)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(out.pixel(2, 0)), QColor(1, 2, 3));
    // Lists of different length change nothing.
    EXPECT_EQ(RecolourImage(image, {QColor(255, 0, 0)}, {}).pixel(0, 0), image.pixel(0, 0));
}

TEST(ColourSchemesTest, MaskedBitmapsSeparateTheTransparentColour) {
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0, 0, 255));
    image.setPixel(1, 0, qRgb(10, 20, 30));
    const MaskedBitmaps parts = MakeMaskedBitmaps(image, QColor(0, 0, 255));
    EXPECT_EQ(QColor(parts.mask.pixel(0, 0)), QColor(Qt::white));
    EXPECT_EQ(QColor(parts.mask.pixel(1, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(parts.colour.pixel(0, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(parts.colour.pixel(1, 0)), QColor(10, 20, 30));
    EXPECT_FALSE(CreateColourCursor(QImage(), QColor(0, 0, 255), 16, 16).has_value());
}

TEST(ColourSchemesTest, ToolImagesFollowTheSchemeAndDayCursorsAreBuiltOnce) {
    EnsureTestApplication();
    ResetToolImageSets();
    QImage blue(1, 1, QImage::Format_RGB32);
    blue.setPixel(0, 0, qRgb(0, 0, 255));
    ToolImageSets[1].master = {blue};
    QImage cursorPicture(32, 32, QImage::Format_RGB32);
    cursorPicture.fill(qRgb(255, 0, 0));
    int recoloured = 0;
    for (int scheme : {0, 2, 0}) {
        DayMode = static_cast<std::uint8_t>(scheme);
        ApplySchemeOverlayColours(scheme, false);
        // The bars may be recoloured before the main tool bar, which has the cursor pictures.
        for (int set = 5; set >= 1; --set) {
            const CursorPictures pictures = set == 1 ? CursorPictures{cursorPicture, cursorPicture} : CursorPictures{};
            if (RecolourToolImages(set, pictures)) ++recoloured;
        }
        EXPECT_FALSE(RecolourToolImages(1)) << "already shows the scheme";
        // A blue pixel of the main tool bar takes code 20's colour.
        EXPECT_EQ(QColor(ToolImageSets[1].shown[0].pixel(0, 0)), OverlayColour(20)) << scheme;
    }
    EXPECT_EQ(recoloured, 15);
    EXPECT_TRUE(SchemeCursorsBuilt[0]);
    EXPECT_FALSE(SchemeCursorsBuilt[1]);
    EXPECT_TRUE(SchemeCursorsBuilt[2]);
    ToolImageSets[1].master.clear();
    DayMode = 0;
}

TEST(ColourSchemesTest, SchemeResultsCarryTheCounterColoursAndTheCursorsOfTheGivenPictures) {
    EnsureTestApplication();
    SettingsRecord.Int1Symbols = 0;
    const AlarmCounterColours counters = ApplyColourScheme(1);
    EXPECT_EQ(counters.alarmsBackground, OverlayColour(10));
    EXPECT_EQ(counters.alarmsText, OverlayColour(12));
    EXPECT_EQ(counters.cautionsBackground, OverlayColour(12));
    EXPECT_EQ(counters.messagesBackground, At(SchemeSystemColours(1, false, FrameDimmingFor(1)), SystemColour::Window));
    EXPECT_EQ(counters.messagesText, At(SchemeSystemColours(1, false, FrameDimmingFor(1)), SystemColour::WindowText));

    // Red pixels take the cursor colour, blue ones are transparent.
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 255));
    picture.setPixel(16, 16, qRgb(255, 0, 0));
    ResetToolImageSets();
    DayMode = 1;
    struct Case {
        const char* name;
        int set;
        CursorPictures pictures;
        bool mainToolBar;
        std::vector<int> cursorNumbers;
    };
    const Case cases[] = {
        {"route bar: the scheme's cursors, first time only", 4, {picture, picture}, false, {12, 15}},
        {"main tool bar: cursors already built", 1, {picture, picture}, true, {}},
    };
    for (const Case& c : cases) {
        const ToolImagesRecolouring result = RecolourToolImages(c.set, c.pictures);
        EXPECT_TRUE(result) << c.name;
        EXPECT_EQ(result.mainToolBar, c.mainToolBar) << c.name;
        std::vector<int> numbers;
        for (const SchemeCursor& cursor : result.cursors) numbers.push_back(cursor.number);
        EXPECT_EQ(numbers, c.cursorNumbers) << c.name;
    }
    ResetToolImageSets();
    // A bar recoloured without the pictures builds no cursors and leaves them to the call
    // that has the pictures.
    const ToolImagesRecolouring bare = RecolourToolImages(2);
    EXPECT_TRUE(bare.cursors.empty());
    std::vector<int> numbers;
    for (const SchemeCursor& cursor : RecolourToolImages(1, {picture, picture}).cursors)
        numbers.push_back(cursor.number);
    EXPECT_EQ(numbers, (std::vector<int>{12, 15}));
    EXPECT_FALSE(RecolourToolImages(9));
    ResetToolImageSets();
    DayMode = 0;
}
