#include "platform/widgets/TextCursorColour.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>

namespace platform {

namespace {

// An editor whose cursor Qt draws inverted: editable, with the focus, typed freely.
bool DrawsItsCursor(const QLineEdit* editor) {
    return editor->hasFocus() && !editor->isReadOnly() && editor->inputMask().isEmpty() && editor->isEnabled();
}

}  // namespace

TextCursorColour::TextCursorColour(QObject* parent) : QObject(parent) {
    if (qApp != nullptr) qApp->installEventFilter(this);
}

TextCursorColour::~TextCursorColour() {
    if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool TextCursorColour::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || painting_) return false;
    auto* editor = qobject_cast<QLineEdit*>(watched);
    if (editor == nullptr || !DrawsItsCursor(editor)) return false;
    // The editor paints itself first (its cursor inverted while it blinks on), then the
    // bar is painted over in the text colour. The bar stays steady: Qt's blinking repaints
    // would otherwise leave it shown or not at random.
    painting_ = true;
    static_cast<QObject*>(editor)->event(event);
    painting_ = false;
    // The editor reports a rectangle around the cursor: the bar's column starts 5 pixels
    // into it and is the rectangle's width less 9 wide, the line's height tall.
    const QRect around = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (around.isEmpty()) return true;
    const int width = std::max(1, around.width() - 9);
    const QRect bar(around.left() + 5, around.top(), width, around.height());
    QPainter painter(editor);
    painter.setClipRect(editor->rect());
    painter.fillRect(bar, editor->palette().color(QPalette::Active, QPalette::Text));
    return true;
}

}  // namespace platform
