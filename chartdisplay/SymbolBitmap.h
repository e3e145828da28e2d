#pragma once
// The mark-symbol bitmap "symbols4.bmp": an 8-bit palette bitmap, a strip of 16 x 16
// glyphs. The glyph of symbol s is in the column starting at x = 17 s; row 0 (y 0..15)
// is the mask (black where the glyph is, white elsewhere); the row for colour code c
// starts at y = 17 c (code 0 uses the row of code 1) and holds the glyph in palette
// colours on black. Seven palette entries follow the overlay colours (see
// ApplyDisplayPalette). GUI thread only.
#include <cstdint>
#include <filesystem>

#include <QImage>

class QPainter;

// Palette entries of the bitmap that follow the display palette.
enum SymbolPaletteEntry : int {
    kSymbolEntryCode1 = 249,
    kSymbolEntryCode2 = 252,
    kSymbolEntryCode3 = 250,
    kSymbolEntryCode4 = 245,
    kSymbolEntryCode5 = 253,
    kSymbolEntryChartWhite = 248,
    kSymbolEntryCode6 = 254,
};

constexpr int kSymbolCell = 17;   // pitch of glyph columns and colour rows (pixels)
constexpr int kSymbolGlyph = 16;  // glyph size (pixels)

class SymbolBitmap {
public:
    // Reads the bitmap; false (and no bitmap) when the file is missing or is not an
    // 8-bit palette bitmap of at least one glyph column and two rows.
    bool Load(const std::filesystem::path& file);
    // Takes an already loaded 8-bit palette image (tests, the tool).
    bool SetImage(const QImage& indexed);
    bool IsLoaded() const { return !indexed_.isNull(); }

    // Writes one palette entry (0x00BBGGRR colour value).
    void SetPaletteEntry(int entry, std::uint32_t colourValue);
    QRgb PaletteEntry(int entry) const;

    int GlyphColumns() const;
    int ColourRows() const;  // highest colour code with a row

    // Draws glyph s in colour code c centred at (x, y) into (x-8, y-8)..(x+8, y+8):
    // the mask row combined with AND, then the colour row with OR. Nothing for a symbol
    // or colour code outside the bitmap. The painter's composition mode is left as
    // plain source-over.
    void DrawGlyph(QPainter& painter, int symbol, int colourCode, int x, int y) const;

    const QImage& Indexed() const { return indexed_; }

private:
    const QImage& Rendered() const;

    QImage indexed_;
    // The bitmap in the frame's pixel format, rebuilt after a palette change so that
    // drawing a glyph in a frame needs no conversion.
    mutable QImage rendered_;
    mutable bool renderedStale_ = true;
};

// Where the program finds its installed mark-symbol bitmap.
constexpr const char* kSymbolBitmapFileName = "symbols4.bmp";
