#pragma once
// Where the weather panel's legend pictures leave room for their words. The pictures carry
// the colour bar, its scale and the cyclone symbols; the panel lays the words, in the
// language in use, over the empty rows: the title (parameter name and unit) at the top,
// the note under the scale, and a name beside each cyclone symbol.
#include <QFont>
#include <QRect>
#include <QString>

namespace weatherengine::legendlayout {

constexpr int kWidth = 459;
constexpr int kHeight = 158;
// The cyclone picture's rows: the symbol centred at (kSymbolX, RowY(i)).
constexpr int kCycloneRows = 3;
constexpr int kSymbolX = 40;

inline QRect TitleRect() { return {10, 6, kWidth - 20, 26}; }
inline QRect NoteRect() { return {10, kHeight - 26, kWidth - 20, 22}; }
inline int RowY(int row) { return 50 + 32 * row; }
inline QRect RowTextRect(int row) { return {80, RowY(row) - 12, kWidth - 90, 24}; }

inline QFont Font(int pixels, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans Condensed"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}
inline QFont TitleFont() { return Font(19, true); }
inline QFont ScaleFont() { return Font(16); }
inline QFont NoteFont() { return Font(14); }
inline QFont RowFont() { return Font(16); }

}  // namespace weatherengine::legendlayout
