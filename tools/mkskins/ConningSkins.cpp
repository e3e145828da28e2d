/*
 * Paints the conning display's pictures, encodes them as BMP files and merges them into a skin
 * archive. The region picture and both skins are drawn from the same panel path, so the window's
 * shape and its painted face agree. The encoder also serves the autopilot skins. An update reads
 * the whole archive, replaces entries in memory and then writes everything back, so nothing
 * reaches the disk when the old data is damaged.
 */
#include "tools/mkskins/ConningSkins.h"

#include <cstdio>
#include <set>

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QPainterPath>

#include "frame/core/SkinArchive.h"
#include "sensors/ConningLayout.h"

namespace mkskins {

namespace cl = conning_layout;

namespace {

QRect Box(const ConningBox& b) { return QRect(b.x, b.y, b.w, b.h); }

QPainterPath PanelPath() {
    QPainterPath path;
    path.addRoundedRect(QRectF(Box(cl::kPanel)), cl::kPanelCornerRadius, cl::kPanelCornerRadius);
    return path;
}

struct SkinColours {
    QColor panelTop, panelBottom, border, readout, readoutEdge, gaugeFace, gaugeRing, caption, hull, hullEdge;
};

// Anything but 0 yields the dark set. Both lists follow the field order of SkinColours.
SkinColours ColoursOf(int scheme) {
    if (scheme == 0) {
        return {QColor(214, 218, 224), QColor(176, 182, 190), QColor(62, 66, 74), QColor(20, 24, 28),
                QColor(96, 102, 110),  QColor(118, 124, 132), QColor(70, 74, 82), QColor(40, 44, 50),
                QColor(120, 128, 138), QColor(50, 54, 60)};
    }
    return {QColor(40, 42, 46), QColor(26, 27, 30), QColor(84, 70, 56),  QColor(6, 6, 8),    QColor(60, 52, 44),
            QColor(22, 22, 26), QColor(70, 58, 46), QColor(150, 90, 40), QColor(62, 58, 54), QColor(96, 80, 64)};
}

}  // namespace

std::vector<std::uint8_t> BmpBytes(const QImage& image, bool mono) {
    QImage stored;
    if (mono) {
        stored = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    } else {
        // RGB32 holds each pixel in 32 bits, which the cast of the scan line to QRgb below relies
        // on.
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        QList<QRgb> colours;
        std::set<QRgb> seen;
        // The count is tested once a row, so the list may pass 256 by several colours; it is then
        // no longer used as a palette and only makes the choice below fall on 24 bits.
        for (int y = 0; y < rgb.height() && colours.size() <= 256; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < rgb.width(); ++x) {
                if (seen.insert(row[x]).second) colours.push_back(row[x]);
            }
        }
        // The table holds every colour of the picture, so each pixel finds its exact match and the
        // conversion changes none.
        stored = colours.size() <= 256 ? rgb.convertToFormat(QImage::Format_Indexed8, colours, Qt::ThresholdDither)
                                       : rgb.convertToFormat(QImage::Format_RGB888);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "BMP");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

QImage RegionPicture() {
    QImage image(cl::kWidth, cl::kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // No smoothing: a grey edge pixel would be neither inside nor outside for certain.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(PanelPath(), Qt::black);
    return image;
}

QImage SkinPicture(int scheme) {
    const SkinColours c = ColoursOf(scheme == 0 ? 0 : 1);
    QImage image(cl::kWidth, cl::kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // No smoothing and a gradient in steps: few colours, so that the skin keeps an 8-bit
    // palette of its exact colours.
    p.setRenderHint(QPainter::Antialiasing, false);

    const QRect panel = Box(cl::kPanel);
    p.setClipPath(PanelPath());
    constexpr int kBands = 16;
    for (int i = 0; i < kBands; ++i) {
        // Runs from 0 to 1, so the first band has the top colour and the last the bottom one. By
        // day the red part starts at 214, is about 201 in band 5 (f = 1/3) and ends at 176.
        const double f = i / double(kBands - 1);
        const QColor band = QColor::fromRgbF(c.panelTop.redF() + f * (c.panelBottom.redF() - c.panelTop.redF()),
                                             c.panelTop.greenF() + f * (c.panelBottom.greenF() - c.panelTop.greenF()),
                                             c.panelTop.blueF() + f * (c.panelBottom.blueF() - c.panelTop.blueF()));
        const int top = panel.top() + panel.height() * i / kBands;
        const int bottom = panel.top() + panel.height() * (i + 1) / kBands;
        p.fillRect(QRect(panel.left(), top, panel.width(), bottom - top), band);
    }
    // The 3-pixel pen is centred on the outline; a clip still in force would cut off its outer
    // half.
    p.setClipping(false);
    p.setPen(QPen(c.border, 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(PanelPath());

    // Separators between the heading, turn, speed, ship and wind groups.
    p.setPen(QPen(c.border, 1));
    // These heights are fixed picture pixels, not taken from the layout, so they have to be
    // changed by hand when its boxes move.
    for (const int y : {52, 256, 344, 464}) p.drawLine(panel.left() + 12, y, panel.right() - 12, y);

    // The gauge face under the rate-of-turn gauge.
    const QRect gauge = Box(cl::kRotGauge);
    p.setPen(QPen(c.gaugeRing, 4));
    p.setBrush(c.gaugeFace);
    // Inset by 2, half the pen's width, so that the ring stays inside the gauge's box.
    p.drawEllipse(gauge.adjusted(2, 2, -2, -2));

    // Readout windows.
    p.setPen(QPen(c.readoutEdge, 1));
    p.setBrush(c.readout);
    for (const ConningBox& b : cl::kReadouts) {
        const int m = cl::kReadoutMargin;
        p.drawRoundedRect(QRectF(Box(b).adjusted(-m, -m, m, m)), 4, 4);
    }

    // The hull seen from above, bow up, between the bow and stern arrows.
    const QRectF hull(Box(cl::kShip));
    QPainterPath ship;
    ship.moveTo(hull.center().x(), hull.top());
    // The second control point lies straight above the end point, so the bow runs into the side
    // without a kink. For a hull 200 high the straight side begins 80 below the bow.
    ship.cubicTo(hull.right(), hull.top() + hull.height() * 0.2, hull.right(), hull.top() + hull.height() * 0.3,
                 hull.right(), hull.top() + hull.height() * 0.4);
    ship.lineTo(hull.right(), hull.bottom() - 4);
    ship.lineTo(hull.left() + hull.width() * 0.8, hull.bottom());
    ship.lineTo(hull.left() + hull.width() * 0.2, hull.bottom());
    ship.lineTo(hull.left(), hull.bottom() - 4);
    ship.lineTo(hull.left(), hull.top() + hull.height() * 0.4);
    // The starboard curve mirrored and run backwards, hence the control points in reverse order.
    ship.cubicTo(hull.left(), hull.top() + hull.height() * 0.3, hull.left(), hull.top() + hull.height() * 0.2,
                 hull.center().x(), hull.top());
    p.setPen(QPen(c.hullEdge, 1.5));
    p.setBrush(c.hull);
    p.drawPath(ship);

    return image;
}

QImage WindArrowPicture(int group, int strength) {
    static const QColor kColours[3] = {QColor(16, 16, 16), QColor(206, 103, 0), QColor(200, 80, 40)};
    // An unknown group falls back to the day colour instead of reading outside the array.
    const QColor colour = kColours[group >= 0 && group < 3 ? group : 0];
    QImage image(cl::kWindArrow.w, cl::kWindArrow.h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // No smoothing: white is the transparent colour, and near-white edges would show.
    p.setRenderHint(QPainter::Antialiasing, false);
    const int cx = image.width() / 2;
    const int top = 6, bottom = image.height() - 6;
    // The wind blows from the top: feathers at the top, the head at the bottom.
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::FlatCap));
    // The shaft ends 4 pixels inside the head, whose base is at bottom - 14, so no gap shows
    // between them.
    p.drawLine(cx, top, cx, bottom - 10);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygon({QPoint(cx, bottom), QPoint(cx - 8, bottom - 14), QPoint(cx + 8, bottom - 14)}));
    // One barb per strength step; from five on a pennant stands for four of them.
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::FlatCap));
    int y = top;
    int left = strength;
    // Strength 3 draws barbs at y 6, 11 and 16. Strength 5 draws the pennant and one barb at 15,
    // strength 7 the pennant and barbs at 15, 20 and 25; 0 leaves the bare arrow.
    if (left >= 5) {
        p.drawPolygon(QPolygon({QPoint(cx, y), QPoint(cx + 13, y - 3), QPoint(cx, y + 7)}));
        y += 9;
        left -= 4;
    }
    for (int k = 0; k < left; ++k, y += 5) p.drawLine(cx, y + 3, cx + 12, y - 3);
    return image;
}

std::vector<SkinArchiveEntry> ConningSkinEntries() {
    std::vector<SkinArchiveEntry> entries;
    entries.push_back({cl::kRegionPicture, BmpBytes(RegionPicture(), true)});
    entries.push_back({cl::kDaySkin, BmpBytes(SkinPicture(0))});
    entries.push_back({cl::kDarkSkin, BmpBytes(SkinPicture(1))});
    for (int group = 0; group < cl::kWindArrowGroups; ++group) {
        for (int strength = 0; strength < cl::kWindArrowsPerGroup; ++strength) {
            char name[32];
            // Numbers run on from group to group: with eight strengths each, group 2 and strength
            // 3 give 19.
            std::snprintf(name, sizeof name, cl::kWindArrowNameFormat, group * cl::kWindArrowsPerGroup + strength);
            entries.push_back({name, BmpBytes(WindArrowPicture(group, strength))});
        }
    }
    return entries;
}

bool AddConningSkins(const std::filesystem::path& archive, std::string& error) {
    std::vector<SkinArchiveEntry> entries;
    const int read = ReadSkinArchive(archive, entries);
    if (read == kSkinInvalidData) {
        error = "not a readable skin archive, left as it is: " + archive.string();
        return false;
    }
    // The entries can be moved from, as the temporary list belongs to this loop alone and lives
    // until it ends.
    for (SkinArchiveEntry& e : ConningSkinEntries()) PutSkinEntry(entries, std::move(e));
    if (!WriteSkinArchive(archive, entries)) {
        error = "cannot write " + archive.string();
        return false;
    }
    return true;
}

}  // namespace mkskins
