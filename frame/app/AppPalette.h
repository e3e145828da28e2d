#pragma once
// The desktop colours of this application only. The colour schemes recolour the
// application's palette (QApplication::setPalette); the desktop and every other
// program keep their colours. GUI thread only.
#include <array>

#include <QColor>

// The 21 desktop colour elements, in the order in which they are saved at start.
enum class SystemColour : int {
    InfoBackground,
    Window,
    WindowText,
    CaptionText,
    ButtonText,
    WindowFrame,
    Light3D,
    ButtonHighlight,
    ButtonShadow,
    ButtonFace,
    GreyText,
    Highlight,
    HighlightText,
    ActiveCaption,
    GradientActiveCaption,
    InactiveCaption,
    GradientInactiveCaption,
    ActiveBorder,
    InactiveBorder,
    InactiveCaptionText,
    AppWorkspace,
};
constexpr int kSystemColourCount = 21;
using SystemColours = std::array<QColor, kSystemColourCount>;

inline QColor& At(SystemColours& colours, SystemColour element) { return colours[static_cast<int>(element)]; }
inline const QColor& At(const SystemColours& colours, SystemColour element) {
    return colours[static_cast<int>(element)];
}

// Remembers the application's palette at start (once; later calls keep the first).
void SaveAppPalette();
// The colours of the application's palette as the 21 elements (those without a
// palette role keep the value last applied, black before).
SystemColours CurrentSystemColours();
// Sets the application's palette from the 21 elements.
void ApplySystemColours(const SystemColours& colours);
// Puts back the palette saved at start (nothing when none was saved).
void RestoreAppPalette();
