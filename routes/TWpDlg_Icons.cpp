// The leg-type pictures of the route table's column 1: one master per leg type (rhumb
// line, great circle, great circle of a complete route, other), drawn black on a clear
// ground; each of the four groups of the route check's finding (check invalid, danger,
// caution, plain) shows them in its own overlay colour of the scheme in use.
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "chartdisplay/OverlayColors.h"
#include "routes/LegTypePictures.h"
#include "routes/TWpDlg.h"

namespace {

constexpr int kIconSize = 20;
// The overlay colour codes of the four groups: black, red, yellow, green.
constexpr int kGroupColourCodes[4] = {6, 1, 4, 3};

QImage DrawLegMaster(int legKind) {
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF from(4, kIconSize - 5);
    const QPointF to(kIconSize - 4, 5);
    QPen pen(QColor(0, 0, 0), 2.5);
    pen.setCapStyle(Qt::RoundCap);
    switch (legKind) {
        case 0:  // rhumb line: straight
            p.setPen(pen);
            p.drawLine(from, to);
            break;
        case 1:    // great circle: an arc
        case 2: {  // great circle of a complete route: the arc with its ends marked
            QPainterPath path(from);
            path.quadTo(QPointF(4, 4), to);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            if (legKind == 2) {
                p.setBrush(pen.color());
                p.drawEllipse(from, 2.0, 2.0);
                p.drawEllipse(to, 2.0, 2.0);
            }
            break;
        }
        default:  // other leg types: dotted
            pen.setStyle(Qt::DotLine);
            p.setPen(pen);
            p.drawLine(from, to);
            break;
    }
    p.end();
    return image;
}

// Black of a master in `colour`, its clear ground kept.
QImage InColour(const QImage& master, const QColor& colour) {
    QImage out = master.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] & 0xFFFFFFu) == 0)
                line[x] = qRgba(colour.red(), colour.green(), colour.blue(), qAlpha(line[x]));
        }
    }
    return out;
}

}  // namespace

const std::array<QImage, 4>& LegTypeMasters() {
    static const std::array<QImage, 4> masters = [] {
        std::array<QImage, 4> out;
        for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = DrawLegMaster(i);
        return out;
    }();
    return masters;
}

std::vector<QImage> LegTypePictures() {
    std::vector<QImage> pictures;
    pictures.reserve(16);
    for (int group = 0; group < 4; ++group) {
        const QColor colour = OverlayColour(kGroupColourCodes[group]);
        for (const QImage& master : LegTypeMasters()) pictures.push_back(InColour(master, colour));
    }
    return pictures;
}

namespace {

struct ShownLegIcons {
    std::array<QIcon, 16> icons;
    std::array<QRgb, 4> colours{};  // the group colours they were drawn in
    bool drawn = false;
    bool given = false;  // the frame gives the scheme's pictures
};

ShownLegIcons& Shown() {
    static ShownLegIcons shown;
    return shown;
}

void TakePictures(const std::vector<QImage>& pictures) {
    for (std::size_t i = 0; i < 16 && i < pictures.size(); ++i)
        Shown().icons[i] = QIcon(QPixmap::fromImage(pictures[i]));
}

}  // namespace

void SetLegTypePictures(const std::vector<QImage>& pictures) {
    if (pictures.size() != 16) return;
    TakePictures(pictures);
    Shown().given = true;
}

const std::array<QIcon, 16>& LegTypeIcons() {
    ShownLegIcons& shown = Shown();
    if (!shown.given) {
        std::array<QRgb, 4> colours{};
        for (int group = 0; group < 4; ++group)
            colours[static_cast<std::size_t>(group)] = OverlayColour(kGroupColourCodes[group]).rgb();
        if (!shown.drawn || colours != shown.colours) {
            TakePictures(LegTypePictures());
            shown.colours = colours;
            shown.drawn = true;
        }
    }
    return shown.icons;
}

int LegTypeIconIndex(int rowCode) {
    int index;
    if (rowCode >= 48)
        index = rowCode - 48;
    else if (rowCode >= 32)
        index = rowCode - 28;
    else if (rowCode < 16)
        index = rowCode + 12;
    else
        index = rowCode - 8;
    // A code outside the four groups (a damaged record) shows the plain "other" icon.
    return (index >= 0 && index < 16) ? index : 15;
}
