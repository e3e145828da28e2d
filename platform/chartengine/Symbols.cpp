#include "platform/chartengine/Symbols.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QTransform>

#include "platform/chartengine/Presentation.h"

namespace chartengine {

namespace {

constexpr double kPi = 3.14159265358979323846;
// How far a paper-chart buoy leans: its top moves right by this share of its height.
constexpr double kPaperBuoyLean = 0.45;

QColor Col(const SymbolContext& c, ColourToken t) { return QColor::fromRgb((*c.colours)[t]); }

QPen InkPen(const SymbolContext& c, double width = 1.0) {
    QPen pen(Col(c, CHBLK), width * std::max(1.0, c.scale));
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// Fills a shape with the mark's colours (bands or stripes) and outlines it.
void FillMark(const SymbolContext& c, const QPainterPath& shape, const MarkLook& look) {
    QPainter& p = *c.painter;
    std::vector<ColourToken> fills;
    for (int colour : look.colours) fills.push_back(MarkColourToken(colour));
    if (fills.empty()) fills.push_back(CHGRD);
    p.setPen(Qt::NoPen);
    const QRectF box = shape.boundingRect();
    if (fills.size() == 1 || (look.pattern != 1 && look.pattern != 2)) {
        p.setBrush(Col(c, fills.front()));
        p.drawPath(shape);
    } else {
        p.save();
        p.setClipPath(shape, Qt::IntersectClip);
        const int n = static_cast<int>(fills.size());
        for (int i = 0; i < n; ++i) {
            QRectF band =
                look.pattern == 1
                    ? QRectF(box.left(), box.top() + box.height() * i / n, box.width(), box.height() / n + 0.5)
                    : QRectF(box.left() + box.width() * i / n, box.top(), box.width() / n + 0.5, box.height());
            p.fillRect(band, Col(c, fills[i]));
        }
        p.restore();
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(InkPen(c));
    p.drawPath(shape);
}

// The two cones of a cardinal topmark, above `top`.
void DrawCardinalTopmark(const SymbolContext& c, QPointF top, int category) {
    const double u = c.scale;
    auto cone = [&](double baseY, bool up) {
        QPainterPath t;
        if (up) {
            t.moveTo(top.x() - 4 * u, baseY);
            t.lineTo(top.x() + 4 * u, baseY);
            t.lineTo(top.x(), baseY - 6 * u);
        } else {
            t.moveTo(top.x() - 4 * u, baseY - 6 * u);
            t.lineTo(top.x() + 4 * u, baseY - 6 * u);
            t.lineTo(top.x(), baseY);
        }
        t.closeSubpath();
        c.painter->setPen(InkPen(c));
        c.painter->setBrush(Col(c, CHBLK));
        c.painter->drawPath(t);
    };
    const double y0 = top.y() - 2 * u;
    switch (category) {
        case 1:
            cone(y0 - 7 * u, true), cone(y0, true);
            break;  // north: both up
        case 2:
            cone(y0 - 7 * u, true), cone(y0, false);
            break;  // east: points apart
        case 3:
            cone(y0 - 7 * u, false), cone(y0, false);
            break;  // south: both down
        case 4:
            cone(y0 - 7 * u, false), cone(y0, true);
            break;  // west: points together
        default:
            break;
    }
    c.painter->setBrush(Qt::NoBrush);
}

QPainterPath BuoyShape(QPointF at, int shape, double u) {
    QPainterPath s;
    const double x = at.x(), y = at.y();
    switch (shape) {
        case 1:  // conical
            s.moveTo(x - 6 * u, y), s.lineTo(x + 6 * u, y), s.lineTo(x, y - 14 * u), s.closeSubpath();
            break;
        case 2:  // can
            s.addRect(QRectF(x - 5 * u, y - 11 * u, 10 * u, 11 * u));
            break;
        case 3:  // spherical
            s.addEllipse(QPointF(x, y - 6 * u), 6 * u, 6 * u);
            break;
        case 5:  // spar
            s.addRect(QRectF(x - 2 * u, y - 16 * u, 4 * u, 16 * u));
            break;
        case 6:  // barrel
            s.addRoundedRect(QRectF(x - 7 * u, y - 9 * u, 14 * u, 9 * u), 3 * u, 3 * u);
            break;
        case 7:  // super-buoy
            s.addEllipse(QPointF(x, y - 9 * u), 9 * u, 9 * u);
            break;
        default:  // pillar and unknown
            s.moveTo(x - 5 * u, y), s.lineTo(x + 5 * u, y), s.lineTo(x + 2 * u, y - 16 * u);
            s.lineTo(x - 2 * u, y - 16 * u), s.closeSubpath();
            break;
    }
    return s;
}

void DrawDepthRing(const SymbolContext& c, QPointF at, double radius, std::string_view text) {
    QPainter& p = *c.painter;
    QPen dotted = InkPen(c);
    dotted.setStyle(Qt::DotLine);
    p.setPen(dotted);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at, radius * c.scale, radius * c.scale);
    if (!text.empty()) {
        QFont f = p.font();
        f.setPixelSize(static_cast<int>(9 * c.scale));
        p.setFont(f);
        p.setPen(Col(c, CHBLK));
        const QRectF box(at.x() - 14 * c.scale, at.y() - 7 * c.scale, 28 * c.scale, 14 * c.scale);
        p.drawText(box, Qt::AlignCenter, QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    }
}

}  // namespace

void DrawBuoy(const SymbolContext& c, QPointF at, const MarkLook& look) {
    QPainter& p = *c.painter;
    const double u = c.scale;
    if (c.simplified) {
        QPainterPath s;
        if (look.cardinal) {
            s.moveTo(at.x(), at.y() - 12 * u), s.lineTo(at.x() + 5 * u, at.y() - 6 * u);
            s.lineTo(at.x(), at.y()), s.lineTo(at.x() - 5 * u, at.y() - 6 * u), s.closeSubpath();
        } else if (look.category == 1 || look.category == 3) {
            s.addRect(QRectF(at.x() - 4 * u, at.y() - 8 * u, 8 * u, 8 * u));
        } else if (look.category == 2 || look.category == 4) {
            s.moveTo(at.x() - 5 * u, at.y()), s.lineTo(at.x() + 5 * u, at.y()), s.lineTo(at.x(), at.y() - 10 * u);
            s.closeSubpath();
        } else {
            s.addEllipse(QPointF(at.x(), at.y() - 5 * u), 5 * u, 5 * u);
        }
        FillMark(c, s, look);
        if (look.cardinal) DrawCardinalTopmark(c, QPointF(at.x(), at.y() - 12 * u), look.category);
        return;
    }
    int shape = look.shape;
    if (shape == 0 && !look.cardinal)
        shape = (look.category == 1 || look.category == 3) ? 2 : (look.category == 2 || look.category == 4) ? 1 : 4;
    QPainterPath body = BuoyShape(at, shape, u);
    if (c.paperChart) {
        // The paper chart's buoy leans to the right on a short waterline through its foot.
        const QTransform lean =
            QTransform::fromTranslate(at.x(), at.y()).shear(-kPaperBuoyLean, 0.0).translate(-at.x(), -at.y());
        body = lean.map(body);
        p.setPen(InkPen(c));
        p.drawLine(at + QPointF(-6 * u, 0), at + QPointF(9 * u, 0));
    }
    FillMark(c, body, look);
    // The position circle at the foot of the buoy.
    p.setPen(InkPen(c));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at, 2 * u, 2 * u);
    if (look.cardinal) {
        const double top = body.boundingRect().top();
        const double x = c.paperChart ? at.x() + kPaperBuoyLean * (at.y() - top) : at.x();
        DrawCardinalTopmark(c, QPointF(x, top), look.category);
    }
}

void DrawBeacon(const SymbolContext& c, QPointF at, const MarkLook& look) {
    QPainter& p = *c.painter;
    const double u = c.scale;
    const double x = at.x(), y = at.y();
    p.setPen(InkPen(c, 1.5));
    p.drawLine(QPointF(x, y), QPointF(x, y - 16 * u));
    QPainterPath top;
    if (c.simplified) {
        top.addRect(QRectF(x - 3 * u, y - 14 * u, 6 * u, 8 * u));
    } else {
        switch (look.shape) {
            case 2:  // withy
                top.moveTo(x - 4 * u, y - 18 * u), top.lineTo(x, y - 12 * u), top.lineTo(x + 4 * u, y - 18 * u);
                break;
            case 3:  // tower
                top.addRect(QRectF(x - 4 * u, y - 14 * u, 8 * u, 14 * u));
                break;
            case 4:  // lattice
                top.moveTo(x - 5 * u, y), top.lineTo(x - 2 * u, y - 16 * u), top.lineTo(x + 2 * u, y - 16 * u);
                top.lineTo(x + 5 * u, y), top.closeSubpath();
                break;
            case 6:  // cairn
                top.moveTo(x - 6 * u, y), top.lineTo(x + 6 * u, y), top.lineTo(x, y - 10 * u), top.closeSubpath();
                break;
            case 7:  // buoyant beacon
                top.addEllipse(QPointF(x, y - 10 * u), 4 * u, 4 * u);
                break;
            default:  // stake, pole, pile
                top.addRect(QRectF(x - 2 * u, y - 16 * u, 4 * u, 10 * u));
                break;
        }
    }
    FillMark(c, top, look);
    p.setPen(InkPen(c));
    p.drawEllipse(at, 1.5 * u, 1.5 * u);
    if (look.cardinal) DrawCardinalTopmark(c, QPointF(x, y - 18 * u), look.category);
}

void DrawLightFlare(const SymbolContext& c, QPointF at, ColourToken colour) {
    // Screen angle (y up, counter-clockwise from east) of chart bearing 135 degrees.
    const double theta = (90.0 - 135.0 + c.rotation) * kPi / 180.0;
    const QPointF d(std::cos(theta), -std::sin(theta));
    const QPointF n(-d.y(), d.x());
    const double u = c.scale;
    QPainterPath flare;
    flare.moveTo(at + d * 2 * u);
    flare.quadTo(at + d * 10 * u + n * 5 * u, at + d * 18 * u);
    flare.quadTo(at + d * 10 * u - n * 5 * u, at + d * 2 * u);
    c.painter->setPen(InkPen(c, 0.8));
    // The paper chart marks every light with a magenta flare, whatever its colour.
    c.painter->setBrush(Col(c, c.paperChart ? CHMGD : colour));
    c.painter->drawPath(flare);
    c.painter->setBrush(Qt::NoBrush);
}

void DrawLightSector(const SymbolContext& c, QPointF at, double s1, double s2, ColourToken colour) {
    QPainter& p = *c.painter;
    const double radius = 40.0 * c.scale;
    const double legLength = 70.0 * c.scale;
    // Seen from the light the sector runs clockwise from s1 + 180 to s2 + 180.
    double extent = std::fmod(s2 - s1 + 720.0, 360.0);
    if (extent == 0.0) extent = 360.0;
    const double startQt = 90.0 - (s1 + 180.0) + c.rotation;  // Qt angle, counter-clockwise
    const QRectF box(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius);
    p.setBrush(Qt::NoBrush);
    QPen under(Col(c, CHBLK), 5.0 * c.scale, Qt::SolidLine, Qt::FlatCap);
    p.setPen(under);
    p.drawArc(box, static_cast<int>(std::lround(startQt * 16)), -static_cast<int>(std::lround(extent * 16)));
    QPen arc(Col(c, colour), 3.0 * c.scale, Qt::SolidLine, Qt::FlatCap);
    p.setPen(arc);
    p.drawArc(box, static_cast<int>(std::lround(startQt * 16)), -static_cast<int>(std::lround(extent * 16)));
    if (extent < 360.0) {
        QPen leg = InkPen(c);
        leg.setStyle(Qt::DashLine);
        p.setPen(leg);
        for (double bearing : {s1 + 180.0, s2 + 180.0}) {
            const double t = (90.0 - bearing + c.rotation) * kPi / 180.0;
            p.drawLine(at, at + QPointF(std::cos(t), -std::sin(t)) * legLength);
        }
    }
}

void DrawIsolatedDanger(const SymbolContext& c, QPointF at) {
    QPainter& p = *c.painter;
    const double r = 7.0 * c.scale;
    p.setPen(QPen(Col(c, ISDNG), 2.0 * c.scale));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at, r, r);
    const double k = r * 0.6;
    p.drawLine(at + QPointF(-k, -k), at + QPointF(k, k));
    p.drawLine(at + QPointF(-k, k), at + QPointF(k, -k));
}

void DrawWreck(const SymbolContext& c, QPointF at, bool dangerous, std::string_view depthText) {
    QPainter& p = *c.painter;
    const double u = c.scale;
    if (!depthText.empty()) {
        DrawDepthRing(c, at, 11.0, depthText);
        return;
    }
    p.setPen(InkPen(c, dangerous ? 2.0 : 1.0));
    p.drawLine(at + QPointF(-8 * u, 0), at + QPointF(8 * u, 0));
    for (double dx : {-4.0, 0.0, 4.0}) p.drawLine(at + QPointF(dx * u, -4 * u), at + QPointF(dx * u, 4 * u));
    if (dangerous) DrawDepthRing(c, at, 11.0, {});
}

void DrawRock(const SymbolContext& c, QPointF at, int waterLevel, std::string_view depthText) {
    QPainter& p = *c.painter;
    const double u = c.scale;
    p.setPen(InkPen(c, 1.5));
    if (waterLevel == 3) {
        p.drawLine(at + QPointF(-5 * u, 0), at + QPointF(5 * u, 0));
        p.drawLine(at + QPointF(0, -5 * u), at + QPointF(0, 5 * u));
    } else if (waterLevel == 4 || waterLevel == 5) {
        for (int i = 0; i < 4; ++i) {
            const double t = i * kPi / 4.0;
            p.drawLine(at - QPointF(std::cos(t), std::sin(t)) * 5 * u, at + QPointF(std::cos(t), std::sin(t)) * 5 * u);
        }
    } else {
        p.setBrush(Col(c, CHBLK));
        p.drawEllipse(at, 2 * u, 2 * u);
        p.setBrush(Qt::NoBrush);
    }
    if (!depthText.empty()) DrawDepthRing(c, at, 11.0, depthText);
}

void DrawObstruction(const SymbolContext& c, QPointF at, std::string_view depthText) {
    DrawDepthRing(c, at, depthText.empty() ? 7.0 : 11.0, depthText);
}

void DrawLandmark(const SymbolContext& c, QPointF at) {
    QPainter& p = *c.painter;
    p.setPen(InkPen(c, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at, 5 * c.scale, 5 * c.scale);
    p.setBrush(Col(c, CHBLK));
    p.drawEllipse(at, 1.2 * c.scale, 1.2 * c.scale);
    p.setBrush(Qt::NoBrush);
}

void DrawBuilding(const SymbolContext& c, QPointF at) {
    QPainter& p = *c.painter;
    p.setPen(InkPen(c));
    p.setBrush(Col(c, LANDF));
    p.drawRect(QRectF(at.x() - 3 * c.scale, at.y() - 3 * c.scale, 6 * c.scale, 6 * c.scale));
    p.setBrush(Qt::NoBrush);
}

void DrawCautionSign(const SymbolContext& c, QPointF at) {
    QPainter& p = *c.painter;
    const double u = c.scale;
    QPainterPath t;
    t.moveTo(at + QPointF(0, -8 * u)), t.lineTo(at + QPointF(7 * u, 5 * u)), t.lineTo(at + QPointF(-7 * u, 5 * u));
    t.closeSubpath();
    p.setPen(QPen(Col(c, CHMGD), 1.5 * u));
    p.setBrush(Qt::NoBrush);
    p.drawPath(t);
    p.drawLine(at + QPointF(0, -4 * u), at + QPointF(0, 1 * u));
    p.drawPoint(at + QPointF(0, 3 * u));
}

void DrawRestrictionSign(const SymbolContext& c, QPointF at) {
    QPainter& p = *c.painter;
    const double u = c.scale;
    p.setPen(QPen(Col(c, CHMGD), 1.5 * u));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at, 6 * u, 6 * u);
    p.drawLine(at + QPointF(-4 * u, 0), at + QPointF(4 * u, 0));
}

namespace {
QPainterPath StationDiamond(QPointF at, double half) {
    QPainterPath d;
    d.moveTo(at + QPointF(0, -half)), d.lineTo(at + QPointF(half, 0)), d.lineTo(at + QPointF(0, half));
    d.lineTo(at + QPointF(-half, 0));
    d.closeSubpath();
    return d;
}
}  // namespace

void DrawTideStation(const SymbolContext& c, QPointF at) {
    QPainter& p = *c.painter;
    const double u = c.scale;
    p.setPen(InkPen(c, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(StationDiamond(at, 7 * u));
    QPainterPath wave;
    wave.moveTo(at + QPointF(-4 * u, 0));
    wave.cubicTo(at + QPointF(-2.5 * u, -3 * u), at + QPointF(-0.5 * u, -3 * u), at);
    wave.cubicTo(at + QPointF(0.5 * u, 3 * u), at + QPointF(2.5 * u, 3 * u), at + QPointF(4 * u, 0));
    p.drawPath(wave);
}

void DrawTidalStreamStation(const SymbolContext& c, QPointF at) {
    QPainter& p = *c.painter;
    const double u = c.scale;
    p.setPen(InkPen(c, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(StationDiamond(at, 7 * u));
    p.drawLine(at + QPointF(-3.5 * u, 0), at + QPointF(3.5 * u, 0));
    p.drawLine(at + QPointF(3.5 * u, 0), at + QPointF(1.5 * u, -2 * u));
    p.drawLine(at + QPointF(3.5 * u, 0), at + QPointF(1.5 * u, 2 * u));
}

void DrawFallbackPoint(const SymbolContext& c, QPointF at) {
    QPainter& p = *c.painter;
    p.setPen(QPen(Col(c, CHMGD), 1.0 * c.scale));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at, 4 * c.scale, 4 * c.scale);
    p.setBrush(Col(c, CHMGD));
    p.drawEllipse(at, 1 * c.scale, 1 * c.scale);
    p.setBrush(Qt::NoBrush);
}

namespace {

struct Sprite {
    QImage image;   // trimmed to what the symbol painted; null when nothing
    QPoint offset;  // of the image's top-left from the symbol's point
};

// What a symbol's picture depends on besides its own key: the colours, size, set,
// view rotation and look.
std::string ContextKey(const SymbolContext& c) {
    std::string k(sizeof(ColourTable) + 4 * sizeof(double), '\0');
    std::memcpy(k.data(), c.colours->data(), sizeof(ColourTable));
    const double v[4] = {c.scale, c.simplified ? 1.0 : 0.0, c.rotation, c.paperChart ? 1.0 : 0.0};
    std::memcpy(k.data() + sizeof(ColourTable), v, sizeof(v));
    return k;
}

Sprite RenderSprite(const SymbolContext& c, const std::function<void(const SymbolContext&, QPointF)>& draw) {
    const int half = static_cast<int>(std::ceil(40.0 * std::max(1.0, c.scale)));
    QImage canvas(2 * half + 1, 2 * half + 1, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing, true);
        SymbolContext own = c;
        own.painter = &p;
        // On a whole-pixel corner, as the rounded point is in the picture: the copy
        // then matches drawing the symbol there directly.
        draw(own, QPointF(half, half));
    }
    int left = canvas.width(), right = -1, top = canvas.height(), bottom = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (qAlpha(row[x]) == 0) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    Sprite s;
    if (right < 0) return s;
    s.image = canvas.copy(left, top, right - left + 1, bottom - top + 1);
    s.offset = QPoint(left - half, top - half);
    return s;
}

}  // namespace

void DrawCached(const SymbolContext& c, QPointF at, std::string_view key,
                const std::function<void(const SymbolContext&, QPointF)>& draw) {
    // Per thread: passes run on the views' own threads and must not wait on each
    // other. Bounded: a long session with many palettes and scales starts afresh.
    thread_local std::unordered_map<std::string, Sprite> cache;
    thread_local std::string full;
    full = ContextKey(c);
    full.append(key);
    auto it = cache.find(full);
    if (it == cache.end()) {
        if (cache.size() >= 4096) cache.clear();
        it = cache.emplace(full, RenderSprite(c, draw)).first;
    }
    const Sprite& s = it->second;
    if (s.image.isNull()) return;
    const QPoint p(static_cast<int>(std::floor(at.x() + 0.5)), static_cast<int>(std::floor(at.y() + 0.5)));
    c.painter->drawImage(p + s.offset, s.image);
}

namespace {

// Pre-rendered figures of one colour and size.
struct Glyphs {
    QImage image[11];  // '0'..'9', '-'
    int advance[11] = {};
    int height = 0;
};

const Glyphs& GlyphsFor(QRgb colour, int pixelSize) {
    thread_local std::map<std::pair<QRgb, int>, Glyphs> cache;
    auto it = cache.find({colour, pixelSize});
    if (it != cache.end()) return it->second;
    Glyphs g;
    QFont font;
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    const QFontMetrics fm(font);
    g.height = fm.height();
    const char chars[11] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '-'};
    for (int i = 0; i < 11; ++i) {
        const QString s(QChar::fromLatin1(chars[i]));
        g.advance[i] = std::max(1, fm.horizontalAdvance(s) - 1);
        QImage img(g.advance[i] + 2, g.height, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setFont(font);
        p.setPen(QColor::fromRgb(colour));
        p.drawText(QPointF(0, fm.ascent()), s);
        p.end();
        g.image[i] = img;
    }
    return cache.emplace(std::make_pair(colour, pixelSize), std::move(g)).first->second;
}

int GlyphIndex(char ch) { return ch == '-' ? 10 : (ch >= '0' && ch <= '9' ? ch - '0' : -1); }

}  // namespace

void DrawSounding(QPainter& painter, QPointF at, std::string_view whole, std::string_view tenths, bool drying,
                  QRgb colour, int pixelSize) {
    const Glyphs& big = GlyphsFor(colour, pixelSize);
    const Glyphs& small = GlyphsFor(colour, std::max(6, pixelSize * 3 / 4));
    int width = 0;
    for (char ch : whole)
        if (int i = GlyphIndex(ch); i >= 0) width += big.advance[i];
    int smallWidth = 0;
    for (char ch : tenths)
        if (int i = GlyphIndex(ch); i >= 0) smallWidth += small.advance[i];
    double x = at.x() - (width + smallWidth) / 2.0;
    const double top = at.y() - big.height / 2.0;
    for (char ch : whole) {
        const int i = GlyphIndex(ch);
        if (i < 0) continue;
        painter.drawImage(QPointF(std::round(x), std::round(top)), big.image[i]);
        x += big.advance[i];
    }
    const double subTop = top + big.height * 0.45;
    for (char ch : tenths) {
        const int i = GlyphIndex(ch);
        if (i < 0) continue;
        painter.drawImage(QPointF(std::round(x), std::round(subTop)), small.image[i]);
        x += small.advance[i];
    }
    if (drying) {
        // A drying height is underlined.
        painter.setPen(QPen(QColor::fromRgb(colour), 1.0));
        const double y = top + big.height;
        painter.drawLine(QPointF(at.x() - width / 2.0 - smallWidth / 2.0, y), QPointF(x, y));
    }
}

}  // namespace chartengine
