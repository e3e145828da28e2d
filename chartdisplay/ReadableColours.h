#pragma once
// Contrast of texts against their backgrounds, measured as the eye sees light: relative
// luminance of sRGB colours and the ratio of two of them with a little screen flare.
#include <QColor>

// 0 (black) to 1 (white).
double RelativeLuminance(const QColor& c);
// The colour with the same hue and saturation at the given luminance, or just under it
// once its channels are rounded. A channel that would pass full light stops there.
QColor WithLuminance(const QColor& c, double target);
// (lighter + flare) / (darker + flare).
double ContrastRatio(const QColor& a, const QColor& b, double flare);
// `text` when it reads `ratio` against `background`; else the same hue moved darker or
// lighter, whichever reaches the ratio (or comes closest).
QColor ReadableTextOn(const QColor& text, const QColor& background, double ratio, double flare);
