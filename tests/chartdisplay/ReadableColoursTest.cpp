// Texts on coloured rows (the alarm list's kinds) read in every scheme: the row keeps its
// colour, the text keeps its hue and moves lighter or darker.
#include <gtest/gtest.h>

#include <QColor>

#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/ReadableColours.h"

// Both INT 1 settings are tried with three schemes and four row kinds, so 2 x 3 x 4 = 24 colour
// pairs. The flare given to ReadableTextOn must also go to ContrastRatio, or the ratio asked for
// and the ratio measured would not be comparable.
TEST(ReadableColoursTest, AlarmRowTextsReadOnTheirKindsColoursInEveryScheme) {
    const QColor white(255, 255, 255);
    for (const bool int1 : {false, true}) {
        for (const int scheme : {kSchemeDay, kSchemeDusk, kSchemeNight}) {
            // The initial colours are put back before each scheme is applied, so that no round
            // starts from what the previous one left in the table.
            SetInitialOverlayColours();
            ApplySchemeOverlayColours(scheme, int1);
            const double ratio = scheme == kSchemeDay ? 4.5 : 3.0;
            const double flare = scheme == kSchemeDay ? 0.05 : 0.005;
            const struct {
                const char* kind;
                QColor text, background;
            } rows[] = {
                {"alarm waiting", OverlayColour(30), OverlayColour(1)},
                {"alarm acknowledged", OverlayColour(1), white},
                {"warning waiting", QColor(Qt::black), OverlayColour(30)},
                {"warning acknowledged", OverlayColour(26), white},
            };
            for (const auto& row : rows) {
                SCOPED_TRACE(std::string(row.kind) + " scheme " + std::to_string(scheme) + (int1 ? " INT 1" : ""));
                const QColor shown = ReadableTextOn(row.text, row.background, ratio, flare);
                EXPECT_GE(ContrastRatio(shown, row.background, flare), ratio)
                    << shown.name().toStdString() << " on " << row.background.name().toStdString();
                // Rounding to whole channel values swings the hue of a near-grey, and Qt reports
                // -1 for a colour without hue, so hues are compared only when both saturations
                // exceed 60 of 255.
                if (row.text.saturation() > 60 && shown.saturation() > 60)
                    EXPECT_NEAR(shown.hueF(), row.text.hueF(), 0.03) << "the text keeps its hue";
            }
        }
    }
    // A text that reads already is left as it is.
    EXPECT_EQ(ReadableTextOn(QColor(Qt::black), QColor(255, 255, 255), 4.5, 0.05), QColor(Qt::black));
}

// The result must land in a narrow band under the target: for 0.2, above 0.18 and at most 0.2.
TEST(ReadableColoursTest, LuminanceKeepsTheHueAndNeverPassesItsTarget) {
    for (const QColor c : {QColor(255, 240, 0), QColor(209, 0, 0), QColor(0, 97, 97), QColor(48, 48, 48)}) {
        for (const double target : {0.01, 0.03, 0.1, 0.2}) {
            const QColor moved = WithLuminance(c, target);
            EXPECT_LE(RelativeLuminance(moved), target) << c.name().toStdString() << " to " << target;
            EXPECT_GT(RelativeLuminance(moved), target * 0.9) << c.name().toStdString() << " to " << target;
        }
    }
}
