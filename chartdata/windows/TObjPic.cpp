#include "chartdata/windows/TObjPic.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>

namespace {

constexpr int kButtonSize = 18;
// Window sizes are the whole window's, frame included; the picture fills the client.
// The window's height at opening, and the picture height it leaves room for.
constexpr int kShownHeight = 537;
constexpr float kShownPictureHeight = 500.0F;
// What the window adds around the picture area when it is resized.
constexpr int kExtraWidth = 12;
constexpr int kExtraHeight = 37;
constexpr int kTallest = 900;
constexpr int kLowest = 200;

// Cut to an integer, kept within what a widget can be: a picture hundreds of times
// wider than high must not overflow the conversion.
int CutToSize(double value) {
    if (!(value > 0)) return 0;
    return static_cast<int>(std::min(value, static_cast<double>(QWIDGETSIZE_MAX)));
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromUtf8(name));
    // The designed face is narrow; where another face stands in, the sign is set smaller
    // until it is whole on the button.
    QFont font(QStringLiteral("Impact"));
    int pixels = 24;
    font.setPixelSize(pixels);
    while (pixels > 8 && QFontMetrics(font).horizontalAdvance(QString::fromUtf8(caption)) > kButtonSize - 4)
        font.setPixelSize(--pixels);
    button->setFont(font);
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

TObjPic::TObjPic(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TObjPic"));
    setWindowTitle(QStringLiteral("ObjPic"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    // The picture covers the whole window: nothing to erase beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setAutoFillBackground(true);  // no picture: a plain window, not old pixels
    Button1 = MakeButton(this, "Button1", "+");
    Button2 = MakeButton(this, "Button2", "-");
    connect(Button1, &QPushButton::clicked, this, &TObjPic::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TObjPic::Button2Click);
    resize(128, 115);
}

bool TObjPic::LoadPicture(const QString& file) {
    QImageReader reader(file);
    reader.setAutoTransform(true);
    picture_ = reader.read();
    if (picture_.isNull()) {
        Image1->clear();
        return false;
    }
    Image1->setPixmap(QPixmap::fromImage(picture_));
    return true;
}

bool TObjPic::ShowPicture(const QString& file) {
    const bool loaded = LoadPicture(file);
    // "[*]" in a title marks unsaved changes; a file name is shown as it is.
    QString caption = file;
    caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(caption);
    if (isVisible()) {
        FormShow();
        raise();
    } else {
        show();
    }
    return loaded;
}

void TObjPic::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TObjPic::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Image1->setGeometry(rect());
    Button1->move(0, height() - kButtonSize);
    Button2->move(kButtonSize, height() - kButtonSize);
    Button1->raise();
    Button2->raise();
}

void TObjPic::FormShow() {
    // No picture (or one without height): the window keeps its size, no division by 0.
    if (picture_.height() > 0) {
        const float aspect = static_cast<float>(picture_.width()) / static_cast<float>(picture_.height());
        SetWindowSize(CutToSize(aspect * kShownPictureHeight + kExtraWidth), kShownHeight);
    }
    PlaceBottomLeft();
}

void TObjPic::Button1Click() {
    if (frameGeometry().height() > kTallest) return;
    Scale(1.2);
}

void TObjPic::Button2Click() {
    if (frameGeometry().height() < kLowest) return;
    Scale(5.0 / 6.0);
}

void TObjPic::Scale(double factor) {
    // Image1 fills the client area: its size is the client's, read here without waiting
    // for the resize event to reach the label.
    SetWindowSize(CutToSize(width() * factor + kExtraWidth), CutToSize(height() * factor + kExtraHeight));
    PlaceBottomLeft();
}

void TObjPic::SetWindowSize(int outerWidth, int outerHeight) {
    // The frame is the window system's: known once the window is on screen, none before.
    const QSize frame = frameGeometry().size() - size();
    resize(std::max(outerWidth - frame.width(), 1), std::max(outerHeight - frame.height(), 1));
}

void TObjPic::PlaceBottomLeft() {
    const QScreen* own = screen();
    if (own == nullptr) return;
    const QRect area = own->geometry();
    move(area.left(), area.top() + area.height() - frameGeometry().height());
}
