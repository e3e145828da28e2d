#include "chartdisplay/SymbolBitmap.h"

#include <QPainter>

bool SymbolBitmap::Load(const std::filesystem::path& file) {
    QImage image;
    if (!image.load(QString::fromStdString(file.string()), "BMP")) {
        indexed_ = QImage();
        renderedStale_ = true;
        return false;
    }
    return SetImage(image);
}

bool SymbolBitmap::SetImage(const QImage& indexed) {
    indexed_ = QImage();
    renderedStale_ = true;
    if (indexed.format() != QImage::Format_Indexed8 || indexed.width() < kSymbolGlyph ||
        indexed.height() < kSymbolCell + kSymbolGlyph)
        return false;
    indexed_ = indexed;
    // The palette entries we write must exist even when the file's table is short.
    if (indexed_.colorCount() < 256) {
        QList<QRgb> table = indexed_.colorTable();
        while (table.size() < 256) table.append(qRgb(0, 0, 0));
        indexed_.setColorTable(table);
    }
    return true;
}

void SymbolBitmap::SetPaletteEntry(int entry, std::uint32_t colourValue) {
    if (indexed_.isNull() || entry < 0 || entry >= indexed_.colorCount()) return;
    indexed_.setColor(entry, qRgb(static_cast<int>(colourValue & 0xFF), static_cast<int>((colourValue >> 8) & 0xFF),
                                  static_cast<int>((colourValue >> 16) & 0xFF)));
    renderedStale_ = true;
}

QRgb SymbolBitmap::PaletteEntry(int entry) const {
    if (indexed_.isNull() || entry < 0 || entry >= indexed_.colorCount()) return qRgb(0, 0, 0);
    return indexed_.color(entry);
}

int SymbolBitmap::GlyphColumns() const { return indexed_.isNull() ? 0 : (indexed_.width() + 1) / kSymbolCell; }

int SymbolBitmap::ColourRows() const { return indexed_.isNull() ? 0 : (indexed_.height() + 1) / kSymbolCell - 1; }

const QImage& SymbolBitmap::Rendered() const {
    if (renderedStale_) {
        rendered_ = indexed_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        renderedStale_ = false;
    }
    return rendered_;
}

void SymbolBitmap::DrawGlyph(QPainter& painter, int symbol, int colourCode, int x, int y) const {
    if (indexed_.isNull() || symbol < 0 || symbol >= GlyphColumns()) return;
    const int row = colourCode == 0 ? 1 : colourCode;
    if (row < 1 || row > ColourRows()) return;
    const QImage& source = Rendered();
    const QRect target(x - 8, y - 8, kSymbolGlyph, kSymbolGlyph);
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.drawImage(target, source, QRect(kSymbolCell * symbol, 0, kSymbolGlyph, kSymbolGlyph));
    painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    painter.drawImage(target, source, QRect(kSymbolCell * symbol, kSymbolCell * row, kSymbolGlyph, kSymbolGlyph));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}
