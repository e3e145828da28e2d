/*
 * Checks how a chart palette is turned into the overlay colours and into the palette entries of
 * the symbol bitmap. A test fills the fake view's colour table, calls ApplyDisplayPalette with a
 * scheme, a symbol set (0 for S-52, 1 for INT 1) and an optional bitmap, and then reads the global
 * OverlayColors. The made-up palette gives each token its own colour, so a check can name the
 * token a code was taken from. The last two tests load and draw the bitmap without
 * ApplyDisplayPalette.
 */
#include "chartdisplay/DisplayPalette.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "FakeChartView.h"
#include "TestApp.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/SymbolBitmap.h"

namespace {

// A palette whose token n is (n, 2n, 3n) mod 256, so each code shows where it came from.
std::vector<PaletteRgb> Palette(int shift) {
    // Only the red part carries the shift, so a colour left over from an earlier palette can be
    // told: token 35 is (35, 70, 105) unshifted and (42, 70, 105) with shift 7.
    std::vector<PaletteRgb> table(64);
    for (int n = 0; n < 64; ++n)
        table[static_cast<std::size_t>(n)] = {static_cast<std::uint8_t>(n + shift), static_cast<std::uint8_t>(2 * n),
                                              static_cast<std::uint8_t>(3 * n)};
    return table;
}

// The same formula as in Palette(), as a TColor; the two must change together.
TColor Token(int n, int shift = 0) { return RgbToTColor(n + shift, 2 * n, 3 * n); }

class DisplayPaletteTest : public ::testing::Test {
protected:
    // OverlayColors is global and outlives a test, so each test has to start from the initial
    // colours whatever ran before it.
    void SetUp() override {
        EnsureTestApplication();
        SetInitialOverlayColours();
        view.colours = Palette(0);
    }
    FakeChartView view;
};

TEST_F(DisplayPaletteTest, S52TakesPaletteBoundCodesFromTheChartPalette) {
    ApplyDisplayPalette(view, kSchemeDay, 0, nullptr);
    EXPECT_EQ(OverlayColors[1], Token(18)) << "DNGHL";
    // Some codes repeat the colour of another: 29 that of 1, 25 that of 3, 45 that of 43 and 21
    // that of 26. A change to one has to reach its partner.
    EXPECT_EQ(OverlayColors[29], OverlayColors[1]);
    EXPECT_EQ(OverlayColors[3], Token(35)) << "ARPAT";
    EXPECT_EQ(OverlayColors[25], OverlayColors[3]);
    EXPECT_EQ(OverlayColors[45], OverlayColors[43]) << "CHGRF";
    EXPECT_EQ(OverlayColors[6], Token(25));
    EXPECT_EQ(OverlayColors[22], Token(40));
    EXPECT_EQ(OverlayColors[21], OverlayColors[26]);
    // Code 0 is fixed: apart from black, no token of the test palette has three equal parts, so
    // this colour cannot come from there.
    EXPECT_EQ(OverlayColors[0], RgbToTColor(254, 254, 254));
    // The fake starts with -1, so this also proves that AttachPaintBox was called.
    EXPECT_EQ(view.attachedCursor, kChartCursorAfterPalette);
}

// INT 1 fixes codes 1, 2 and 5 in every scheme, and codes 3, 7 and 25 by day only: at
// night they are the palette's, as dark as the chart, and by day the INT 1 ones again.
TEST_F(DisplayPaletteTest, Int1PaletteChangeFixesItsCodesAndLeavesTheDarkOnesToThePalette) {
    ApplyDisplayPalette(view, kSchemeDay, 0, nullptr);  // S-52 first
    // The S-52 pass has left colours of the unshifted palette behind; the shift of 7 shows whether
    // the night pass really replaces them.
    view.colours = Palette(7);
    ApplyDisplayPalette(view, kSchemeNight, 1, nullptr);  // then INT 1 at night
    EXPECT_EQ(OverlayColors[1], RgbToTColor(160, 0, 0));
    EXPECT_EQ(OverlayColors[2], RgbToTColor(0, 0, 208));
    EXPECT_EQ(OverlayColors[5], RgbToTColor(144, 0, 144));
    EXPECT_EQ(OverlayColors[3], Token(35, 7)) << "ARPAT";
    EXPECT_EQ(OverlayColors[7], Token(51, 7)) << "UINFO";
    EXPECT_EQ(OverlayColors[25], Token(35, 7)) << "ARPAT";
    EXPECT_EQ(OverlayColors[29], OverlayColors[1]);
    EXPECT_EQ(OverlayColors[32], OverlayColors[3]);
    EXPECT_EQ(OverlayColors[30], OverlayColors[4]);
    // Codes that are never fixed by INT 1 still follow the palette.
    EXPECT_EQ(OverlayColors[22], Token(40, 7));
    // The view still holds the shifted palette, so only the scheme changes: code 3 goes from (42,
    // 70, 105) to the fixed (0, 192, 0).
    ApplyDisplayPalette(view, kSchemeDay, 1, nullptr);
    EXPECT_EQ(OverlayColors[3], RgbToTColor(0, 192, 0));
    EXPECT_EQ(OverlayColors[7], RgbToTColor(255, 176, 0));
    // By day INT 1 gives codes 3 and 25 different greens, although at night both are token 35.
    EXPECT_EQ(OverlayColors[25], RgbToTColor(0, 160, 0));
}

TEST_F(DisplayPaletteTest, ShortPaletteLeavesMissingTokensAlone) {
    // Written after SetUp has reset the colours, so this is the value the call must leave in
    // place.
    OverlayColors[49] = RgbToTColor(1, 2, 3);
    view.colours = Palette(0);
    // Tokens 0 to 49 remain, so 50 is the first one missing, while token 40 for code 22 is still
    // there.
    view.colours.resize(50);  // no UIBDR (54)
    ApplyDisplayPalette(view, kSchemeDusk, 0, nullptr);
    EXPECT_EQ(OverlayColors[49], RgbToTColor(1, 2, 3));
    EXPECT_EQ(OverlayColors[33], 0u) << "UINFG (50) is missing too";
    EXPECT_EQ(OverlayColors[22], Token(40));
}

TEST_F(DisplayPaletteTest, SymbolBitmapEntriesFollowTheColoursAndChartWhite) {
    SymbolBitmap symbols;
    ASSERT_TRUE(symbols.Load(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / kSymbolBitmapFileName));
    // Two rounds on one loaded bitmap show that its entries are recoloured each time. Chart white
    // is token 11: (11, 22, 33) at first, then (20, 22, 33) with shift 9.
    for (int shift : {0, 9}) {
        view.colours = Palette(shift);
        ApplyDisplayPalette(view, kSchemeDay, 0, &symbols);
        EXPECT_EQ(symbols.PaletteEntry(kSymbolEntryChartWhite), qRgb(11 + shift, 22, 33));
        EXPECT_EQ(symbols.PaletteEntry(kSymbolEntryCode1), TColorToQColor(OverlayColors[1]).rgb());
        EXPECT_EQ(symbols.PaletteEntry(kSymbolEntryCode6), TColorToQColor(OverlayColors[6]).rgb());
    }
}

TEST(SymbolBitmap, ShippedBitmapHasTheGlyphLayoutAndDrawsInTheCodesColour) {
    EnsureTestApplication();
    SymbolBitmap symbols;
    ASSERT_TRUE(symbols.Load(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / kSymbolBitmapFileName));
    EXPECT_EQ(symbols.Indexed().format(), QImage::Format_Indexed8);
    EXPECT_GE(symbols.GlyphColumns(), 51);  // symbol 60 uses column 50
    EXPECT_GE(symbols.ColourRows(), 6);
    symbols.SetPaletteEntry(kSymbolEntryCode2, RgbToTColor(0, 0, 255));

    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        // The braces end the painter before the canvas is read.
        QPainter p(&canvas);
        symbols.DrawGlyph(p, 0, 2, 20, 20);  // circle in code 2
        // The position (5, 5) lies in the area that must stay white, so anything drawn here fails
        // the check below.
        symbols.DrawGlyph(p, 500, 2, 5, 5);  // no such glyph: nothing
    }
    int blue = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const QColor c = canvas.pixelColor(x, y);
            if (c == QColor(0, 0, 255)) ++blue;
            // The circle may touch only the 16 x 16 px around its centre, columns and rows 12 to
            // 27.
            if (x < 12 || x >= 28 || y < 12 || y >= 28) {
                EXPECT_EQ(c, QColor(Qt::white)) << x << "," << y;
            }
        }
    EXPECT_GT(blue, 20);
}

TEST(SymbolBitmap, RejectsMissingAndNonPaletteFiles) {
    EnsureTestApplication();
    SymbolBitmap symbols;
    EXPECT_FALSE(symbols.Load("/nonexistent/symbols4.bmp"));
    // An RGB32 image has no colour table whose entries could be set, so it is refused. Neither
    // failure may leave the bitmap marked as loaded.
    EXPECT_FALSE(symbols.SetImage(QImage(64, 64, QImage::Format_RGB32)));
    EXPECT_FALSE(symbols.IsLoaded());
}

}  // namespace
