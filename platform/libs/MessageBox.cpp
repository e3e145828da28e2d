#include "platform/libs/MessageBox.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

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
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setWindowModality(Qt::ApplicationModal);
    const int result = box.exec();
    if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
    return result == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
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
