/*
 * Works out which chart lights the observer can see and draws them: lit spots, sector limits,
 * visibility circles and text labels. Records from ToChartLights enter through SetLights into
 * FLights, which the update, picking and drawing methods share, bounded by LightCount.
 * UpdateLightSectorVisibility has to run after lights, observer or view change, because the
 * drawing methods rely on the observerInSector flag it leaves in each record. DrawStaticLights
 * paints steady lights and labels, while AnimateFlashingLights compares each pattern with the lit
 * flag and repaints just the differences, so the phases must be advanced between its calls.
 * SelectLightAt keeps up to three picked lights, which DrawSelectedLightSectors draws.
 */
#include "chartdisplay/ChartLights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStringList>

#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/OverlayPainter.h"
#include "chartview/TMapLightDisplay.h"

// Index into the light buffer of the light under the pointer, or -1 for none. SetLights and
// ClearLights reset it when it would point past the lights in use.
int LightHoverIndex = -1;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Both sector limits at this value mark a light that shows all round. SectorHoldsBearing finds
// nothing between equal limits, so such lights need the separate AllRound test.
constexpr std::int32_t kAllRound = 1800;
constexpr int kMaxRadiusPixels = 1000000;  // a circle larger than this is off every screen anyway

// Flash patterns by rhythm class, phase 0 first (lengths kLightCycleTicks).
constexpr std::uint8_t kPattern0[10] = {0x00, 0x08, 0x04, 0x8E, 0x02, 0xCB, 0x0F, 0xEF, 0x1F, 0xFF};
constexpr std::uint8_t kPattern1[15] = {0x00, 0x00, 0x0C, 0x0E, 0x02, 0x02, 0x0E, 0x0F,
                                        0xC7, 0x27, 0xAF, 0x4F, 0x8F, 0x3F, 0xFF};
constexpr std::uint8_t kPattern2[20] = {0x00, 0x00, 0x08, 0x0C, 0x04, 0x06, 0x0A, 0x0A, 0x02, 0x06,
                                        0x8F, 0x0F, 0x0F, 0xEF, 0x2F, 0x0F, 0xCF, 0x1F, 0x3F, 0xFF};
constexpr std::uint8_t kPattern3[25] = {0x00, 0x00, 0x08, 0x0C, 0x04, 0x06, 0x0A, 0x0A, 0x02, 0x06, 0x0E, 0x0E, 0x0F,
                                        0x0F, 0x0F, 0x8F, 0x0F, 0x0F, 0xEF, 0x2F, 0x1F, 0xDF, 0x1F, 0x3F, 0xFF};
constexpr std::uint8_t kPattern4[30] = {0x00, 0x00, 0x00, 0x08, 0x0C, 0x0C, 0x06, 0x06, 0x02, 0x0A,
                                        0x0A, 0x0A, 0x06, 0x06, 0x06, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F,
                                        0x8F, 0x4F, 0x2F, 0xAF, 0x2F, 0x5F, 0x9F, 0x1F, 0x3F, 0xFF};
constexpr std::uint8_t kPattern5[40] = {0x00, 0x00, 0x00, 0x08, 0x08, 0x0C, 0x04, 0x04, 0x06, 0x0E,
                                        0x0A, 0x0A, 0x02, 0x02, 0x02, 0x0E, 0x0E, 0x0E, 0x0E, 0x0E,
                                        0x8F, 0x8F, 0x0F, 0x2F, 0x2F, 0x2F, 0xEF, 0xEF, 0x2F, 0x0F,
                                        0x0F, 0x0F, 0xCF, 0xDF, 0x1F, 0x3F, 0x3F, 0x3F, 0xFF, 0xFF};
constexpr std::uint8_t kPattern6[50] = {0x00, 0x00, 0x00, 0x00, 0x08, 0x0C, 0x0C, 0x0C, 0x04, 0x06, 0x02, 0x02, 0x0A,
                                        0x0A, 0x0A, 0x0E, 0x06, 0x06, 0x06, 0x06, 0x0E, 0x0E, 0x8E, 0x0E, 0x0E, 0x8F,
                                        0x0E, 0x0E, 0x8F, 0x0E, 0x0E, 0x8F, 0x0E, 0x0E, 0xAF, 0x2E, 0x6E, 0xEF, 0x2E,
                                        0x0E, 0x8F, 0x8E, 0xDE, 0xDF, 0x9E, 0xBE, 0xBF, 0xBE, 0xFE, 0xFF};
constexpr std::uint8_t kPattern7[60] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x08,
                                        0x0C, 0x0C, 0x0E, 0x06, 0x06, 0x06, 0x02, 0x02, 0x0A, 0x0A, 0x0A, 0x0A,
                                        0x0E, 0x06, 0x06, 0x06, 0x06, 0x06, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x6F,
                                        0x6E, 0x6E, 0x6F, 0x6E, 0x8E, 0x8F, 0x0E, 0x0E, 0x0F, 0x4E, 0xCE, 0xCF,
                                        0x4E, 0x4E, 0x3F, 0x3E, 0xBE, 0xBF, 0x3E, 0x7E, 0x7F, 0x7E, 0xFE, 0xFF};
constexpr std::uint8_t kPattern8[75] = {
    0x30, 0x30, 0x29, 0x26, 0x26, 0x29, 0x30, 0x10, 0x1F, 0x16, 0x10, 0x39, 0x30, 0x06, 0x07, 0x00, 0x00, 0x09, 0x02,
    0x02, 0x09, 0x00, 0x04, 0x0F, 0x02, 0x80, 0x89, 0x04, 0x06, 0x43, 0x40, 0x80, 0x8D, 0x06, 0x02, 0x49, 0x40, 0xB0,
    0xBB, 0x22, 0x20, 0x6D, 0x64, 0xB2, 0x93, 0x10, 0x14, 0x5D, 0x72, 0xB2, 0x89, 0x04, 0x04, 0x4B, 0x42, 0x80, 0x89,
    0x00, 0x02, 0x43, 0x44, 0x84, 0x89, 0x02, 0x02, 0x4D, 0x44, 0xC0, 0xCB, 0x42, 0x44, 0x4D, 0x40, 0xC2, 0xC3};
// Indexed by rhythmClass, so the order matters. PatternLit wraps the phase by kLightCycleTicks, so
// a tick count greater than its array's length would read past the end of the pattern.
constexpr const std::uint8_t* kPatterns[kLightClassCount] = {kPattern0, kPattern1, kPattern2, kPattern3, kPattern4,
                                                             kPattern5, kPattern6, kPattern7, kPattern8};

// Offsets of the coloured line beside a sector limit by 22.5-degree screen direction.
constexpr int kSectorDx[17] = {2, 2, 2, 0, 0, 0, -1, -2, -2, -2, -2, 0, 0, 0, 1, 2, 2};
constexpr int kSectorDy[17] = {0, 0, 1, 2, 2, 2, 2, 0, 0, 0, -1, -2, -2, -2, -2, 0, 0};

// The overlay colour of a light colour code; none for other codes.
bool LightColour(int colourCode, QColor& colour) {
    // An unknown code leaves the colour argument untouched, so callers fill it with their fallback
    // first: the current pen colour for spots, black for sector lines.
    switch (colourCode) {
        case 1:
            colour = OverlayColour(31);
            return true;
        case 3:
            colour = OverlayColour(32);
            return true;
        case 4:
            colour = OverlayColour(30);
            return true;
        default:
            return false;
    }
}

// Codes 25 to 27 already carry their group in the text, which is why LightLabelText adds no group
// to them. An unknown code gives an empty text, not a null pointer.
const char* CharacterText(int code, int period) {
    switch (code) {
        case 1:
            return "F";
        case 2:
            return "Fl";
        case 3:
            return "LFl";
        case 4:
            return "Q";
        case 5:
            return "VQ";
        case 6:
            return "UQ";
        case 7:
            return "Iso";
        case 8:
            return "Oc";
        case 9:
            return "IQ";
        case 10:
            return "IVQ";
        case 11:
            return "IUQ";
        case 12:
            // A period of 255 stands for no period given, and here it also picks between the two
            // Mo texts.
            return period == 255 ? "Mo(U)" : "Mo(A)";
        case 13:
            return "FFl";
        case 19:
            return "2AIFl";
        case 21:
            return "2FV";
        case 22:
            return "2FH";
        case 23:
            return "3FV";
        case 24:
            return "3FH";
        case 25:
            return "Q(6)";
        case 26:
            return "VQ(6)";
        case 27:
            return "UQ(6)";
        default:
            return "";
    }
}

// Exact comparison without tolerance: a name belongs to a light, and a selection to a picked
// light, when both coordinates are identical.
bool SamePosition(const geodesy::UnitPoint& a, const geodesy::UnitPoint& b) { return a.lon == b.lon && a.lat == b.lat; }

bool AllRound(const ChartLight& l) { return l.sectorStart == kAllRound && l.sectorEnd == kAllRound; }

}  // namespace

const std::uint8_t* LightPattern(int rhythmClass) {
    // Classes outside the table give null. Lights of class 9 rely on this: they have no pattern
    // and are labelled by DrawStaticLights instead of being animated.
    return rhythmClass >= 0 && rhythmClass < kLightClassCount ? kPatterns[rhythmClass] : nullptr;
}

void LightPhaseCounters::Advance() {
    for (int k = 0; k < kLightClassCount; ++k) {
        std::uint8_t& p = phase[static_cast<std::size_t>(k)];
        // Each class wraps on its own length, so a cycle of 10 ticks goes from phase 9 back to 0.
        // Testing with >= also brings a phase that is already too large back to 0.
        p = p >= kLightCycleTicks[static_cast<std::size_t>(k)] - 1 ? 0 : static_cast<std::uint8_t>(p + 1);
    }
}

bool LightPhaseCounters::PatternLit(const ChartLight& light) const {
    const std::uint8_t* pattern = LightPattern(light.rhythmClass);
    if (pattern == nullptr) return false;
    const int k = light.rhythmClass;
    // The modulo keeps the index inside the pattern even if a phase was set from elsewhere to a
    // value beyond the cycle.
    const int p = phase[static_cast<std::size_t>(k)] % kLightCycleTicks[static_cast<std::size_t>(k)];
    // One pattern serves several rhythms: each bit is a separate on/off track, and the light's
    // mask picks its track. A zero mask is never lit.
    return (pattern[p] & light.mask) != 0;
}

// The sector runs clockwise from start, inclusive, to end, exclusive, so adjoining sectors never
// both hold a bearing. Across north, 3500 to 100 becomes 3500 to 3700, and a bearing of 50 becomes
// 3650 and is inside. Values are tenths of a degree.
bool SectorHoldsBearing(std::int32_t start, std::int32_t end, std::int32_t bearing) {
    if (end < start) {
        end += 3600;
        if (bearing < start) bearing += 3600;
    }
    return start <= bearing && bearing < end;
}

bool IsNarrowSector(std::int32_t start, std::int32_t end) {
    const std::int64_t w = std::llabs(static_cast<std::int64_t>(start) - end);
    // Limits 20 degrees apart or less count as narrow. The upper test catches such sectors across
    // north: 3500 and 100 differ by 3400 although only 200 tenths lie between them. Equal limits
    // are not narrow.
    return w > 0 && (w <= 200 || w >= 3400);
}

std::int32_t ScreenBearingTenths(const IntPoint& light, const IntPoint& observer, double chartRotationDeg) {
    // Pixel y grows downwards, so the y difference is taken as light minus observer, and x comes
    // first in atan2 to measure clockwise from the top. An observer level with the light and to
    // its right gives 90 degrees, hence 900 on an unrotated chart.
    double b =
        std::atan2(static_cast<double>(observer.x) - light.x, static_cast<double>(light.y) - observer.y) * 180.0 / kPi +
        chartRotationDeg;
    // fmod keeps the sign, so -90 has to be lifted to 270. A tiny negative value plus 360 can
    // round to exactly 360, which the second correction turns into 0.
    b = std::fmod(b, 360.0);
    if (b < 0) b += 360.0;
    if (b >= 360.0) b -= 360.0;
    return std::clamp(static_cast<std::int32_t>(std::trunc(b * 10.0)), 0, 3599);
}

int VisibilityRadiusPixels(double pixelsPerMile, double eyeHeightM, double lightHeightM) {
    // A negative height (bad chart data or settings) counts as sea level.
    const double nm = 2.08 * (std::sqrt(std::max(0.0, eyeHeightM)) + std::sqrt(std::max(0.0, lightHeightM)));
    const double r = std::trunc(pixelsPerMile * nm);
    // Infinite or NaN results must be dropped, and large ones capped, before the cast, because
    // converting a double outside the int range is undefined.
    if (!std::isfinite(r) || r <= 0) return 0;
    return static_cast<int>(std::min<double>(r, kMaxRadiusPixels));
}

// Builds the label in the order character, group, colour, period. Character 2, group 3, colour 1
// and periodTenths 100 give "Fl(3) R 10s".
std::string LightLabelText(const ChartLight& light) {
    const int code = light.character;
    std::string text = CharacterText(code, light.period);
    char part[16];
    if (light.group >= 2 && light.group <= 254 && code < 25) {
        std::snprintf(part, sizeof part, "(%d)", light.group);
        text += part;
    }
    if (code < 25) {
        if (light.colour == 1) text += " R ";
        if (light.colour == 3) text += " G ";
        if (light.colour == 4) text += " W ";
    }
    // The value in tenths has priority, with 0xFFFF meaning absent; the whole-second period is the
    // fallback and 255 means absent there. Thus 75 tenths read "7.5s" and 100 read "10s".
    if (light.periodTenths != 0xFFFF) {
        const int tenths = light.periodTenths;
        if (tenths % 10 == 0)
            std::snprintf(part, sizeof part, "%ds", tenths / 10);
        else
            std::snprintf(part, sizeof part, "%d.%ds", tenths / 10, tenths % 10);
        text += part;
    } else if (light.period < 255) {
        std::snprintf(part, sizeof part, "%ds", light.period);
        text += part;
    }
    return text;
}

// Counter -1 is idle. While an alarm waits, a cycle takes twelve ticks, counts 0 to 11: black at
// 0, alarm colour at 5, and at 11 back to idle so that the next tick can start again. Once
// started, a cycle counts to its end even if the alarm is acknowledged, but the alarm step is then
// left out.
BannerBlink::Step BannerBlink::Tick(bool unacknowledged, bool noAlarm, bool sound) {
    Step step;
    const bool waiting = unacknowledged && !noAlarm;
    if (waiting && counter == -1) counter = 0;
    if (counter == 0) {
        step.colour = Colour::Black;
        if (sound) step.soundRequest = 0;
    } else if (counter == 5 && waiting) {
        step.colour = Colour::Alarm;
        if (sound) step.soundRequest = 1;
    } else if (counter > 10) {
        counter = -1;
    }
    // Runs after the tests, so a cycle started in this tick is handled at count 0 first. The reset
    // to -1 is not incremented, or the counter would never rest at idle.
    if (counter >= 0) ++counter;
    return step;
}

std::vector<ChartLight> ToChartLights(const std::vector<TMapLightDisplay>& lights, int count) {
    std::vector<ChartLight> result;
    // A negative count gives an empty result, and one larger than the vector is cut to its size.
    const std::size_t n = std::min(lights.size(), static_cast<std::size_t>(std::max(0, count)));
    result.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const TMapLightDisplay& d = lights[i];
        ChartLight l;
        l.rhythmClass = d.rhythmClass;
        l.colour = d.colour;
        l.mask = d.flashMask;
        l.range = d.range;
        l.period = d.period;
        l.periodTenths = d.periodTenths;
        l.character = d.character;
        l.group = d.group;
        l.height = d.height;
        l.sectorStart = d.sectorStart;
        l.sectorEnd = d.sectorEnd;
        l.pixel = {d.pixelX, d.pixelY};
        l.position = {d.lon, d.lat};
        result.push_back(l);
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// ChartLights.

void ChartLights::SetLights(std::vector<ChartLight> lights, std::vector<std::string> names,
                            std::vector<geodesy::UnitPoint> namePositions) {
    FLights = std::move(lights);
    // Both flags belong to the previous display state. Starting unlit makes AnimateFlashingLights
    // draw a light again as soon as its pattern is on.
    for (ChartLight& l : FLights) l.observerInSector = l.lit = 0;
    LightCount = static_cast<int>(FLights.size());
    FLightNames = std::move(names);
    FLightNamePositions = std::move(namePositions);
    // Names and positions are read by the same index, so the shorter list sets the number in use.
    LightNameCount = static_cast<int>(std::min(FLightNames.size(), FLightNamePositions.size()));
    if (LightHoverIndex >= LightCount) LightHoverIndex = -1;
}

void ChartLights::ClearLights() {
    // The records stay in FLights and only the count drops to zero, which is why loops elsewhere
    // take the smaller of LightCount and the vector's size.
    LightCount = 0;
    if (LightHoverIndex >= 0) LightHoverIndex = -1;
}

void ChartLights::ClearSelections() {
    for (LightSelection& s : LightSelections) s.active = false;
}

IntPoint ChartLights::Pixel(const geodesy::UnitPoint& position) const {
    IntPoint pixel;
    // Without a view, or when the conversion fails, the default point is returned.
    // UpdateLightSectorVisibility reads that value as an unknown observer position.
    if (view == nullptr || !view->PositionToPixel(position, pixel)) return IntPoint{};
    return pixel;
}

bool ChartLights::TestPointInClient() const { return clientRect.contains(testPoint.x, testPoint.y); }

// Returns true when a sector drawn by DrawSelectedLightSectors appears or disappears, so its
// conditions on colour, width and layer must match the ones there.
bool ChartLights::UpdateLightSectorVisibility() {
    if (FLights.empty()) return false;
    const int count = std::min<int>(LightCount, static_cast<int>(FLights.size()));
    const IntPoint o = Pixel(observer);
    bool redraw = false;
    for (int i = 0; i < count; ++i) {
        ChartLight& l = FLights[static_cast<std::size_t>(i)];
        // Equal limits enclose nothing, so the flag is cleared here; drawing code lets all-round
        // lights through with AllRound.
        if (l.sectorStart == l.sectorEnd) {
            l.observerInSector = 0;
            continue;
        }
        // With the observer on the light there is no bearing, and without a position nothing can
        // be decided, so the former state is kept.
        if (o == l.pixel || o == IntPoint{}) continue;
        const std::int32_t b = ScreenBearingTenths(l.pixel, o, chartRotation);
        const bool inside = SectorHoldsBearing(l.sectorStart, l.sectorEnd, b);
        const bool old = l.observerInSector != 0;
        if ((old || inside) && layers.sectors && inside != old && TestPointInClient() && l.colour == 4 &&
            IsNarrowSector(l.sectorStart, l.sectorEnd))
            redraw = true;
        l.observerInSector = inside ? 1 : 0;
        // A light that loses the observer counts as unlit, so AnimateFlashingLights draws it anew
        // once the observer is back inside and the pattern is on.
        if (!inside) l.lit = 0;
    }
    return redraw;
}

// Draws the spot or restores the chart beneath it, and returns the rectangle touched. An invalid
// index or a light outside the bounds gives an empty rectangle and leaves its lit flag as it was.
QRect ChartLights::DrawLightFlash(QPainter& painter, const QImage& chartBitmap, bool lit, const QRect& bounds, int i) {
    if (i < 0 || i >= static_cast<int>(FLights.size())) return QRect();
    ChartLight& l = FLights[static_cast<std::size_t>(i)];
    const int x = l.pixel.x, y = l.pixel.y;
    // The bounds are a client rectangle whose right and bottom edges lie outside it.
    if (x < bounds.left() || x > bounds.left() + bounds.width() || y < bounds.top() ||
        y > bounds.top() + bounds.height())
        return QRect();
    // Must cover the whole ring, or erasing would leave its rim behind: a 9 pixel circle with a 6
    // pixel pen reaches 3 further on each side, which makes 15.
    const QRect spot(x - 7, y - 8, 15, 15);
    if (lit) {
        QColor colour = painter.pen().color();
        LightColour(l.colour, colour);
        painter.setPen(QPen(colour, 6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRect(x - 4, y - 5, 9, 9));
    } else {
        const QPainter::CompositionMode mode = painter.compositionMode();
        // Source mode replaces the pixels, alpha included, whereas the usual blending would let
        // the old spot show through transparent parts of the chart bitmap. The caller's mode is
        // put back afterwards.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(spot.topLeft(), chartBitmap, spot);
        painter.setCompositionMode(mode);
    }
    l.lit = lit ? 1 : 0;
    return spot;
}

QRegion ChartLights::AnimateFlashingLights(QPainter& painter, const QImage& chartBitmap) {
    QRegion changed;
    const int count = std::min<int>(LightCount, static_cast<int>(FLights.size()));
    for (int i = 0; i < count; ++i) {
        const ChartLight& l = FLights[static_cast<std::size_t>(i)];
        if (l.rhythmClass > 8) continue;
        // With the flashing layer off, lights of these classes count as steadily lit.
        const bool lit = !layers.flashing || Phases.PatternLit(l);
        // Unchanged lights are skipped, which keeps the returned region small. A light that is due
        // on but not visible to the observer keeps lit at 0 and is tested again at the next call.
        if (lit == (l.lit != 0)) continue;
        if (lit) {
            if (l.observerInSector != 0 || AllRound(l))
                changed += DrawLightFlash(painter, chartBitmap, true, clientRect, i);
        } else {
            changed += DrawLightFlash(painter, chartBitmap, false, clientRect, i);
        }
    }
    FLightFlashDrawn = true;
    return changed;
}

// Active selections fill the slots from the end, with slot 2 the newest. Picking a selected light
// with the same button removes it, with another button it changes the mode. Returns true if a
// light was hit, and then requests an overlay redraw.
bool ChartLights::SelectLightAt(int button, int x, int y, int levelScaleStep, bool bearingToolDown) {
    if (levelScaleStep > 12 || FLights.empty() || bearingToolDown) return false;
    const int count = std::min<int>(LightCount, static_cast<int>(FLights.size()));
    int found = -1;
    for (int i = 0; i < count && found < 0; ++i) {
        const IntPoint& p = FLights[static_cast<std::size_t>(i)].pixel;
        // The reach is a square around the light, and the first hit in buffer order wins, not the
        // nearest.
        if (std::abs(p.x - x) < kLightPickReach && std::abs(p.y - y) < kLightPickReach) found = i;
    }
    if (found < 0) return false;
    const ChartLight& light = FLights[static_cast<std::size_t>(found)];
    auto& s = LightSelections;
    const auto holds = [&](int k) {
        return s[static_cast<std::size_t>(k)].active &&
               SamePosition(s[static_cast<std::size_t>(k)].position, light.position);
    };
    if (holds(0)) {
        if (s[0].button == button)
            s[0].active = false;
        else
            s[0].button = button;
    } else if (holds(1)) {
        if (s[1].button == button) {
            // The older selection moves up to close the gap: with A, B, C in slots 0 to 2,
            // removing B leaves A in slot 1 and C in slot 2.
            s[1] = s[0];
            s[0].active = false;
        } else {
            s[1].button = button;
        }
    } else if (holds(2)) {
        if (s[2].button == button) {
            s[2] = s[1];
            s[1] = s[0];
            s[0].active = false;
        } else {
            s[2].button = button;
        }
    } else {
        // A new light pushes the others down one slot, and the one in slot 0 is dropped, so a
        // fourth pick replaces the oldest.
        s[0] = s[1];
        s[1] = s[2];
        LightSelection& n = s[2];
        // Slot 2 still holds the selection just copied to slot 1, and its sector copies must not
        // survive into the new one.
        n = LightSelection{};
        n.active = true;
        n.button = button;
        n.position = light.position;
        n.pixel = light.pixel;
        n.height = light.height;
        // The light's sectors follow it in the buffer; only the valid records are read.
        int copies = 0;
        for (int j = found; j < count && copies < kSelectionSectorCount; ++j) {
            const ChartLight& sector = FLights[static_cast<std::size_t>(j)];
            if (!(sector.pixel == light.pixel)) continue;
            n.sectors[static_cast<std::size_t>(copies)] = sector;
            // In these copies lit marks a filled slot, not a flash; DrawSelectedLightSectors skips
            // those with 0.
            n.sectors[static_cast<std::size_t>(copies)].lit = 1;
            ++copies;
        }
    }
    OverlayRedrawPending = true;
    return true;
}

// Draws one limit outward from the light along bearing a, in tenths of a degree, as a black line
// with a coloured one beside it. Side +1 puts the colour clockwise of the line and -1 the other
// way, so start with +1 and end with -1 both colour the inside of the sector.
void ChartLights::DrawLightSector(QPainter& painter, std::int32_t a, int side, int colour, int r, int px, int py,
                                  const geodesy::UnitPoint& position) const {
    const geodesy::LatLon end = geodesy::RhumbDirect(geodesy::FromUnits(position), a * 0.1, r * 0.1);
    const IntPoint e = Pixel(geodesy::ToUnits(end));
    // Turns the chart bearing back into a screen direction, the reverse of ScreenBearingTenths.
    // For a = 900 without rotation, g is 90 and k is 4, so with side +1 the coloured line runs 2
    // pixels below the black one.
    double g = a * 0.1 - chartRotation;
    if (g < 0) g += 360.0;
    const int k = std::clamp(static_cast<int>(std::trunc(g * (1.0 / 22.5))), 0, 16);
    QPen pen = painter.pen();
    pen.setColor(Qt::black);
    painter.setPen(pen);
    painter.drawLine(px, py, e.x, e.y);
    QColor c(Qt::black);
    LightColour(colour, c);
    pen.setColor(c);
    painter.setPen(pen);
    const int dx = side * kSectorDx[k], dy = side * kSectorDy[k];
    painter.drawLine(px + dx, py + dy, e.x + dx, e.y + dy);
}

void ChartLights::DrawSelectedLightSectors(QPainter& painter) {
    // DrawLightSector takes over the painter's pen and changes just its colour, so the dash style
    // set here applies to all limits and circles below.
    QPen pen(Qt::black, 1, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (LightSelection& s : LightSelections) {
        if (!s.active) continue;
        // Recomputed from the position at each drawing, since the pixel stored when the light was
        // picked is stale once the view moves.
        s.pixel = Pixel(s.position);
        int r = 9999;
        for (const ChartLight& c : s.sectors) {
            if (c.lit == 0 || c.sectorStart == c.sectorEnd || !(c.colour == 4 || s.button == 1)) continue;
            // Button 0 draws each sector to its own range; otherwise the smallest range so far is
            // used. Ranges of 150, 90 and 120 are then drawn as 150, 90 and 90, so the result
            // depends on the order of the sectors.
            r = s.button == 0 ? c.range : std::min<int>(r, c.range);
            DrawLightSector(painter, c.sectorStart, +1, c.colour, r, s.pixel.x, s.pixel.y, s.position);
            DrawLightSector(painter, c.sectorEnd, -1, c.colour, r, s.pixel.x, s.pixel.y, s.position);
        }
        // Selection heights are in tenths of a metre, while the radius function expects metres.
        const int R = VisibilityRadiusPixels(pixelsPerMile, eyeHeightM, s.height / 10.0);
        QPen circle = painter.pen();
        circle.setColor(OverlayColour(30));
        painter.setPen(circle);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPoint(s.pixel.x, s.pixel.y), R, R);
        circle.setColor(Qt::black);
        painter.setPen(circle);
        painter.drawEllipse(QPoint(s.pixel.x, s.pixel.y), R + 2, R + 2);
    }
    if (layers.sectors) {
        const int count = std::min<int>(LightCount, static_cast<int>(FLights.size()));
        for (int i = 0; i < count; ++i) {
            const ChartLight& l = FLights[static_cast<std::size_t>(i)];
            // Same conditions as the redraw test in UpdateLightSectorVisibility; change both
            // together, or sectors would appear or vanish without a redraw being requested.
            if (l.observerInSector == 0 || !TestPointInClient() || l.colour != 4 ||
                !IsNarrowSector(l.sectorStart, l.sectorEnd))
                continue;
            DrawLightSector(painter, l.sectorStart, +1, 4, l.range, l.pixel.x, l.pixel.y, l.position);
            DrawLightSector(painter, l.sectorEnd, -1, 4, l.range, l.pixel.x, l.pixel.y, l.position);
        }
    }
    QPen solid = painter.pen();
    solid.setStyle(Qt::SolidLine);
    painter.setPen(solid);
}

// Without hover the label goes on the chart bitmap without a box; with hover it gets a box, along
// with the names at the light's position. Returns the width drawn and puts the left edge in left,
// which stays unset when 0 is returned early.
int ChartLights::DrawLightLabel(QPainter& painter, int i, bool hover, int* left) const {
    if (i < 0 || i >= std::min<int>(LightCount, static_cast<int>(FLights.size()))) return 0;
    const ChartLight& l = FLights[static_cast<std::size_t>(i)];
    const int x = l.pixel.x, y = l.pixel.y;
    OverlayContext ctx;
    ctx.view = view;
    ctx.clientRect = clientRect;
    ctx.chartRotation = chartRotation;
    ctx.onChartBitmap = !hover;
    OverlayPainter op(painter, ctx);
    const QColor text = OverlayColour(6);
    const QString label = QString::fromStdString(LightLabelText(l));
    if (!hover) {
        if (left != nullptr) *left = x + 15;
        return op.DrawLabel(x + 15, text, label, QColor(), y - 6);
    }
    if (!layers.labels) return 0;
    QStringList names;
    for (int k = 0; k < LightNameCount; ++k) {
        if (!SamePosition(FLightNamePositions[static_cast<std::size_t>(k)], l.position)) continue;
        names.append(k < static_cast<int>(FLightNames.size())
                         ? QString::fromStdString(FLightNames[static_cast<std::size_t>(k)])
                         : QString());
    }
    // The boxes stand right of the light; where the chart in sight ends before the widest
    // of them, left of it, and where that leaves the chart too, against its right edge.
    int boxWidth = OverlayPainter::LabelRect(0, label, 0).width();
    for (const QString& name : names) boxWidth = std::max(boxWidth, OverlayPainter::LabelRect(0, name, 0).width());
    // An exclusive edge, hence the + 1 on QRect's inclusive right(). A negative seenRight means
    // there is no tighter limit than the client area.
    const int right = seenRight >= 0 ? std::min(seenRight, clientRect.right() + 1) : clientRect.right() + 1;
    int lx = x + 8;
    // With right at 800, a light at x 750 and a box 60 wide, 758 + 60 is too far, so the box moves
    // to 750 - 8 - 60 = 682.
    if (lx + boxWidth > right) {
        lx = x - 8 - boxWidth;
        if (lx < clientRect.left()) lx = std::max(clientRect.left(), right - boxWidth);
    }
    if (left != nullptr) *left = lx;
    int width = 0;
    for (const QString& name : names)
        width = std::max(width, op.DrawLabel(lx, text, name, OverlayPainter::LabelBoxColour(), y - 19));
    return std::max(width, op.DrawLabel(lx, text, label, OverlayPainter::LabelBoxColour(), y));
}

// Draws the label at the first of four places that meets no rectangle in placed, and adds its own
// there for later calls. If all four are taken, the label is left out and false is returned.
bool ChartLights::DrawPlacedLightLabel(QPainter& painter, int i, std::vector<QRect>& placed) const {
    if (i < 0 || i >= std::min<int>(LightCount, static_cast<int>(FLights.size()))) return false;
    const ChartLight& l = FLights[static_cast<std::size_t>(i)];
    const QString label = QString::fromStdString(LightLabelText(l));
    if (label.isEmpty()) return false;
    const int x = l.pixel.x, y = l.pixel.y;
    const QRect right = OverlayPainter::LabelRect(x + 15, label, y - 6);
    const int w = right.width(), h = right.height();
    // Right of the light as usual, then left, above and below it.
    const QPoint corners[] = {{x + 15, y - 6}, {x - 15 - w, y - 6}, {x - w / 2, y - 12 - h}, {x - w / 2, y + 10}};
    for (const QPoint& c : corners) {
        const QRect box(c, QSize(w, h));
        if (std::any_of(placed.begin(), placed.end(), [&box](const QRect& r) { return r.intersects(box); })) continue;
        placed.push_back(box);
        OverlayContext ctx;
        ctx.view = view;
        ctx.clientRect = clientRect;
        ctx.chartRotation = chartRotation;
        ctx.onChartBitmap = true;
        OverlayPainter op(painter, ctx);
        op.DrawLabel(c.x(), OverlayColour(6), label, QColor(), c.y());
        return true;
    }
    return false;
}

void ChartLights::DrawStaticLights(QPainter& painter, const QImage& chartBitmap) {
    const int count = std::min<int>(LightCount, static_cast<int>(FLights.size()));
    // Lives for one pass, so labels avoid those drawn before them in this call, and lights earlier
    // in the buffer get the better places.
    std::vector<QRect> placed;
    for (int j = 0; j < count; ++j) {
        const ChartLight& l = FLights[static_cast<std::size_t>(j)];
        // Character 1, the fixed light, is drawn here whatever its sector. Others are drawn
        // steadily only while the flashing layer is off; when it is on, AnimateFlashingLights
        // takes care of those with a pattern.
        if (l.character == 1 && layers.FlashingOrSectors()) {
            DrawLightFlash(painter, chartBitmap, true, clientRect, j);
        } else if (layers.sectors && !layers.flashing && (l.observerInSector != 0 || AllRound(l))) {
            DrawLightFlash(painter, chartBitmap, true, clientRect, j);
        }
        // Lights of class 9 cannot be animated for lack of a pattern, so a label stands in for the
        // flashing, unless the texts layer is on.
        if (layers.flashing && !layers.texts && l.rhythmClass == 9 && l.character != 1)
            DrawPlacedLightLabel(painter, j, placed);
    }
}
