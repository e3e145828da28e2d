#include "platform/libs/MessageBox.h"
#include "platform/libs/MessagePosition.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QScreen>

#include "platform/win/Trace.h"

namespace {

MessageBoxHandler gHandler;
QString gYesText = QStringLiteral("Yes");
QString gNoText = QStringLiteral("No");

std::optional<BoxAnswer> AnswerFromEnvironment() {
    const char* value = std::getenv("ZAVIVU_MESSAGEBOX_ANSWER");
    if (value == nullptr) return std::nullopt;
    const std::string_view v(value);
    if (v == "yes") return BoxAnswer::Yes;
    if (v == "no") return BoxAnswer::No;
    if (v == "ok") return BoxAnswer::Ok;
    return std::nullopt;
}

QMessageBox::Icon ToQtIcon(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Information:
            return QMessageBox::Information;
        case BoxIcon::Warning:
            return QMessageBox::Warning;
        case BoxIcon::Error:
            return QMessageBox::Critical;
        case BoxIcon::Question:
            return QMessageBox::Question;
        case BoxIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// The style's icons are drawn for a light window. On a dark one (the dusk and night
// colours) a white question bubble would be the brightest spot on the bridge: every pixel
// is darkened by one factor, keeping its hue, until none is lighter than the box's text.
QPixmap DimmedForDarkWindow(const QPixmap& picture, const QColor& text) {
    if (picture.isNull()) return picture;
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    int brightest = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) > 0) brightest = std::max(brightest, qGray(line[x]));
    }
    const int ceiling = qGray(text.rgb());
    if (brightest <= ceiling || brightest == 0) return picture;
    const double factor = static_cast<double>(ceiling) / brightest;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            const auto dim = [factor](int channel) { return static_cast<int>(channel * factor); };
            line[x] = qRgba(dim(qRed(c)), dim(qGreen(c)), dim(qBlue(c)), qAlpha(c));
        }
    }
    QPixmap dimmed = QPixmap::fromImage(image);
    dimmed.setDevicePixelRatio(picture.devicePixelRatio());
    return dimmed;
}

// The box's own icon and its buttons' pictures dimmed while the colours in use are dark.
void DimIconsOnDarkWindow(QMessageBox& box) {
    const QPalette palette = box.palette();
    const QColor text = palette.color(QPalette::WindowText);
    if (palette.color(QPalette::Window).lightness() >= text.lightness()) return;
    if (!box.iconPixmap().isNull()) box.setIconPixmap(DimmedForDarkWindow(box.iconPixmap(), text));
    for (QAbstractButton* button : box.buttons()) {
        if (button->icon().isNull()) continue;
        const QSize size = button->iconSize();
        QIcon dimmed;
        for (const QSize& available : button->icon().availableSizes())
            dimmed.addPixmap(DimmedForDarkWindow(button->icon().pixmap(available), text));
        if (dimmed.isNull()) dimmed.addPixmap(DimmedForDarkWindow(button->icon().pixmap(size), text));
        button->setIcon(dimmed);
    }
}

}  // namespace

BoxAnswer ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon, BoxButtons buttons) {
    const MessageBoxRequest request{text, caption, icon, buttons};
    platform::Trace("<MessageBox> " + caption + ": " + text);
    if (gHandler) return gHandler(request);
    if (auto answer = AnswerFromEnvironment()) {
        if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
        return *answer == BoxAnswer::Yes ? BoxAnswer::Yes : BoxAnswer::No;
    }
    if (QApplication::instance() == nullptr) return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::No;
    QMessageBox box(ToQtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    buttons == BoxButtons::YesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok);
    // Texts may carry file names and chart texts: never guessed as rich text.
    box.setTextFormat(Qt::PlainText);
    if (buttons == BoxButtons::YesNo) {
        box.button(QMessageBox::Yes)->setText(gYesText);
        box.button(QMessageBox::No)->setText(gNoText);
    }
    DimIconsOnDarkWindow(box);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setWindowModality(Qt::ApplicationModal);
    // Every box comes up with the middle of its top edge on the main window's message
    // position, the middle of the screen, whichever window was active: the route questions
    // put the pointer 25 pixels left of and 60 below that point, onto the box's text and
    // buttons. The box has its final size only once shown, so it is placed after showing.
    box.show();
    PutAtMessagePosition(box);
    const int result = box.exec();
    if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
    return result == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

void PutAtMessagePosition(QWidget& box) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect frame = box.frameGeometry();
    const QPoint topMiddle(frame.left() + frame.width() / 2, frame.top());
    box.move(box.pos() + screen->geometry().center() - topMiddle);
}

void SetMessageBoxButtonTexts(const std::string& yes, const std::string& no) {
    gYesText = yes.empty() ? QStringLiteral("Yes") : QString::fromStdString(yes);
    gNoText = no.empty() ? QStringLiteral("No") : QString::fromStdString(no);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    auto previous = std::move(gHandler);
    gHandler = std::move(handler);
    return previous;
}
