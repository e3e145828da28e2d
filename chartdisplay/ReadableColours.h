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

// Alarm rows and the alarm banner read alike in every scheme: words at least this
// contrast on their field, measured with the screen flare of a lit bridge (0.05).
constexpr double kAlarmTextContrast = 4.5;
constexpr double kAlarmTextFlare = 0.05;

struct ReadablePair {
    QColor field;
    QColor text;
};
// A field and its text that read kAlarmTextContrast in the scheme (0 day, 1 dusk,
// 2 night), each keeping its hue. By day the field stays and the text moves as
// ReadableTextOn moves it. At dusk and night the field is dark (dimmed, keeping its
// hue, where it is too light) and the text light: no brighter than the words need, and
// never above a fifth (night) or two fifths (dusk) of full light; a hue that cannot get
// that light turns paler.
ReadablePair ReadableInScheme(const QColor& field, const QColor& text, int scheme);
