#include "chartdisplay/ReadableColours.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int Encoded(double linear) {
    const double l = std::clamp(linear, 0.0, 1.0);
    const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
    return static_cast<int>(std::lround(c * 255.0));
}

}  // namespace

double RelativeLuminance(const QColor& c) {
    return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
}

QColor WithLuminance(const QColor& c, double target) {
    const double r = Linear(c.red()), g = Linear(c.green()), b = Linear(c.blue());
    const double now = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    if (now <= 0.0) return QColor(Encoded(target), Encoded(target), Encoded(target));
    // Scaling the light keeps the hue; rounding may land just above the target, so the
    // scale steps down until it does not.
    QColor out;
    for (double k = target / now; k >= 0.0; k -= 0.002 * target / now) {
        out = QColor(Encoded(r * k), Encoded(g * k), Encoded(b * k));
        if (RelativeLuminance(out) <= target) break;
    }
    return out;
}

double ContrastRatio(const QColor& a, const QColor& b, double flare) {
    const double la = RelativeLuminance(a) + flare, lb = RelativeLuminance(b) + flare;
    return std::max(la, lb) / std::min(la, lb);
}

QColor ReadableTextOn(const QColor& text, const QColor& background, double ratio, double flare) {
    if (ContrastRatio(text, background, flare) >= ratio) return text;
    const double bg = RelativeLuminance(background);
    // A little beyond the ratio, for the rounding of the channels.
    const double darker = (bg + flare) / (ratio * 1.02) - flare;
    const double lighter = (bg + flare) * ratio * 1.02 - flare;
    const QColor dark = darker > 0.0 ? WithLuminance(text, darker) : QColor(Qt::black);
    const QColor light = WithLuminance(text, std::min(lighter, 1.0));
    return ContrastRatio(dark, background, flare) >= ContrastRatio(light, background, flare) ? dark : light;
}

namespace {

// The brightest words of the dark schemes: at night a little above the least that reads
// on black, at dusk twice that.
double DarkTextCeiling(int scheme) { return scheme >= 2 ? 0.25 : 0.40; }

// Eight-bit channels round: the words aim a little beyond the contrast they need.
constexpr double kAimAbove = 1.03;

}  // namespace

ReadablePair ReadableInScheme(const QColor& field, const QColor& text, int scheme) {
    const double ratio = kAlarmTextContrast, flare = kAlarmTextFlare;
    if (scheme <= 0) return {field, ReadableTextOn(text, field, ratio, flare)};
    const double ceiling = DarkTextCeiling(scheme);
    const double fieldCeiling = (ceiling + flare) / (ratio * kAimAbove) - flare;
    ReadablePair out{field, text};
    if (RelativeLuminance(out.field) > fieldCeiling) out.field = WithLuminance(out.field, fieldCeiling);
    const double need = std::min(ceiling, ratio * kAimAbove * (RelativeLuminance(out.field) + flare) - flare);
    const double now = RelativeLuminance(out.text);
    if (now >= need && now <= ceiling && ContrastRatio(out.text, out.field, flare) >= ratio) return out;
    const double aim = std::clamp(now, need, ceiling);
    // A saturated hue stops short of the light it needs: it is mixed with white until it
    // gets there.
    for (int pale = 0; pale <= 10; ++pale) {
        const double w = pale / 10.0;
        const QColor mixed(static_cast<int>(std::lround(text.red() + (255 - text.red()) * w)),
                           static_cast<int>(std::lround(text.green() + (255 - text.green()) * w)),
                           static_cast<int>(std::lround(text.blue() + (255 - text.blue()) * w)));
        out.text = WithLuminance(mixed, aim);
        if (ContrastRatio(out.text, out.field, flare) >= ratio) break;
    }
    return out;
}
