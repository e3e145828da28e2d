/*
 * Draws the autopilot panel in code and stores the pictures in a skin archive. The mask and the
 * two faces have the same size and take their outline from one shared path, so the black area of
 * the mask matches the filled area of the faces. The images become BMP entries through the encoder
 * in ConningSkins and are merged into the entries read from the archive before it is written back.
 */
#include "tools/mkskins/AutopilotSkins.h"

#include <QPainter>
#include <QPainterPath>

#include "frame/core/SkinArchive.h"
#include "routes/AutopilotLayout.h"
#include "tools/mkskins/ConningSkins.h"

namespace mkskins {

namespace al = autopilot_layout;

namespace {

QRect Box(const al::Box& b) { return QRect(b.x, b.y, b.w, b.h); }

// United into one outline, so that stroking it draws no border across the place where body and
// grip overlap.
QPainterPath PanelPath() {
    QPainterPath body;
    body.addRoundedRect(QRectF(Box(al::kBody)), al::kBodyCornerRadius, al::kBodyCornerRadius);
    QPainterPath grip;
    grip.addRoundedRect(QRectF(Box(al::kGrip)), al::kGripCornerRadius, al::kGripCornerRadius);
    return body.united(grip);
}

struct FaceColours {
    QColor top, bottom, border, bezel, bezelEdge, engraving, ring, screw;
};

// Scheme 0 gives the day colours, any other number the dark ones. The values fill FaceColours by
// position, so moving a field there means moving it in both lists.
FaceColours ColoursOf(int scheme) {
    if (scheme == 0) {
        return {QColor(206, 210, 216), QColor(164, 170, 178), QColor(58, 62, 70),    QColor(44, 46, 50),
                QColor(120, 124, 132), QColor(46, 50, 58),    QColor(108, 112, 120), QColor(136, 140, 146)};
    }
    return {QColor(38, 40, 44), QColor(22, 23, 26),  QColor(86, 70, 52), QColor(8, 8, 10),
            QColor(64, 54, 44), QColor(150, 88, 36), QColor(58, 50, 42), QColor(70, 64, 58)};
}

// Leaves its font and pen set on the painter, so callers set their own pen again before drawing
// lines. Without antialiasing the letters add a single colour to the picture.
void Engrave(QPainter& p, const QRect& box, const char* text, const QColor& colour, int pixels) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setStyleStrategy(QFont::NoAntialias);
    f.setPixelSize(pixels);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, QString::fromUtf8(text));
}

}  // namespace

QImage AutopilotMaskPicture() {
    QImage image(al::kWidth, al::kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // No smoothing: a grey edge pixel would be neither inside nor outside for certain.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(PanelPath(), Qt::black);
    return image;
}

QImage AutopilotSkinPicture(int scheme) {
    const FaceColours c = ColoursOf(scheme == 0 ? 0 : 1);
    QImage image(al::kWidth, al::kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // No smoothing and a gradient in steps: few colours, so that the face keeps an 8-bit
    // palette of its exact colours.
    p.setRenderHint(QPainter::Antialiasing, false);

    const QPainterPath panel = PanelPath();
    // The bands below are plain rectangles over the full width; the clip keeps them inside the
    // panel and leaves the rest white.
    p.setClipPath(panel);
    constexpr int kBands = 16;
    for (int i = 0; i < kBands; ++i) {
        const double f = i / double(kBands - 1);
        const QColor band = QColor::fromRgbF(c.top.redF() + f * (c.bottom.redF() - c.top.redF()),
                                             c.top.greenF() + f * (c.bottom.greenF() - c.top.greenF()),
                                             c.top.blueF() + f * (c.bottom.blueF() - c.top.blueF()));
        // Each band ends where the next begins, so rounding leaves no gap: at a height of 100 the
        // first two cover rows 0 to 5 and 6 to 11, the last 93 to 99.
        const int top = al::kHeight * i / kBands;
        const int bottom = al::kHeight * (i + 1) / kBands;
        p.fillRect(QRect(0, top, al::kWidth, bottom - top), band);
    }
    p.setClipping(false);
    p.setPen(QPen(c.border, 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(panel);

    Engrave(p, Box(al::kTitle), "AUTOPILOT", c.engraving, 11);
    p.setPen(QPen(c.engraving, 1));
    p.drawLine(10, al::kTitle.y + al::kTitle.h + 2, al::kWidth - 11, al::kTitle.y + al::kTitle.h + 2);

    // Bezels round the digit windows.
    p.setPen(QPen(c.bezelEdge, 1));
    p.setBrush(c.bezel);
    for (const al::Box& b : {al::kHdg, al::kSetCourse, al::kSetRot})
        p.drawRoundedRect(Box(b).adjusted(-3, -3, 3, 3), 5, 5);

    // The knob's ring, with port and starboard marks at its ends.
    const QRect knob = Box(al::kKnob);
    p.setPen(QPen(c.ring, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(knob.adjusted(-2, -2, 2, 2));
    Engrave(p, QRect(knob.left() - 8, knob.bottom() - 14, 20, 12), "P", QColor(180, 30, 30), 10);
    Engrave(p, QRect(knob.right() - 12, knob.bottom() - 14, 20, 12), "S", QColor(20, 140, 40), 10);

    // Recesses of the arrow buttons and the slider.
    p.setPen(QPen(c.bezelEdge, 1));
    p.setBrush(c.bottom.darker(112));
    for (const al::Box& b : {al::kLedPort, al::kLedStbd}) p.drawRoundedRect(Box(b).adjusted(-2, -2, 2, 2), 4, 4);
    p.drawRoundedRect(Box(al::kSlider).adjusted(-3, -2, 3, 2), 4, 4);

    // Screws in the corners and ribs on the grip.
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.screw);
    // Placed by the body's height, not the picture's, so that the lower screws stay clear of the
    // grip.
    for (const QPoint& s : {QPoint(9, 9), QPoint(al::kWidth - 10, 9), QPoint(9, al::kBody.h - 10),
                            QPoint(al::kWidth - 10, al::kBody.h - 10)}) {
        p.drawEllipse(s, 3, 3);
        p.drawLine(s.x() - 2, s.y(), s.x() + 2, s.y());
    }
    const QRect grip = Box(al::kGrip);
    p.setPen(QPen(c.ring, 2));
    // A rib every 5 pixels, stopping short of the lower edge: with a body 200 high and the grip's
    // bottom at 230 they lie at 204, 209, 214 and 219.
    for (int y = al::kBody.h + 4; y < grip.bottom() - 6; y += 5) p.drawLine(grip.left() + 14, y, grip.right() - 14, y);
    return image;
}

std::vector<SkinArchiveEntry> AutopilotSkinEntries() {
    return {{al::kMaskPicture, BmpBytes(AutopilotMaskPicture(), true)},
            {al::kDaySkin, BmpBytes(AutopilotSkinPicture(0))},
            {al::kDarkSkin, BmpBytes(AutopilotSkinPicture(1))}};
}

bool AddAutopilotSkins(const std::filesystem::path& archive, std::string& error) {
    std::vector<SkinArchiveEntry> entries;
    // Only damaged data stops the update, before anything is written. Any other result goes on
    // with whatever the list holds.
    if (ReadSkinArchive(archive, entries) == kSkinInvalidData) {
        error = "not a readable skin archive, left as it is: " + archive.string();
        return false;
    }
    for (SkinArchiveEntry& e : AutopilotSkinEntries()) PutSkinEntry(entries, std::move(e));
    if (!WriteSkinArchive(archive, entries)) {
        error = "cannot write " + archive.string();
        return false;
    }
    return true;
}

}  // namespace mkskins
