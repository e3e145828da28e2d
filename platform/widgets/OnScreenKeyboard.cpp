#include "platform/widgets/OnScreenKeyboard.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

namespace {

// The rows of character keys; every character types itself.
const char* const kRows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL-", "ZXCVBNM.;/", "()?:+=#&'\""};

int KeyOf(QChar c) {
    // Qt's key codes of the printable Latin-1 characters are their upper-case codes.
    return static_cast<int>(c.toUpper().unicode());
}

}  // namespace

OnScreenKeyboard::OnScreenKeyboard(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("OnScreenKeyboard"));
    setWindowTitle(QStringLiteral("Keyboard"));
    // Showing the panel must leave the focus (and the caret) in the field being typed in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);
    for (const char* row : kRows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(2);
        for (const char* c = row; *c != 0; ++c) {
            const QString text(QChar::fromLatin1(*c));
            line->addWidget(AddKey(text, KeyOf(text[0]), text));
        }
        root->addLayout(line);
    }
    auto* last = new QHBoxLayout;
    last->setSpacing(2);
    QPushButton* space = AddKey(QStringLiteral("Space"), Qt::Key_Space, QStringLiteral(" "));
    last->addWidget(space, 4);
    last->addWidget(AddKey(QStringLiteral("Back"), Qt::Key_Backspace, QString()), 1);
    root->addLayout(last);
}

QPushButton* OnScreenKeyboard::AddKey(const QString& caption, int key, const QString& text) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QStringLiteral("key_") + caption);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(22);
    connect(b, &QPushButton::clicked, this, [this, key, text] {
        Type(key, text);
        if (onKeyTyped) onKeyTyped(text);
    });
    keys_.push_back(b);
    return b;
}

void OnScreenKeyboard::TieTo(QWidget* target) { target_ = target; }

void OnScreenKeyboard::ShowFor(QWidget* target) {
    TieTo(target);
    show();
    raise();
}

void OnScreenKeyboard::Type(int key, const QString& text) {
    if (target_.isNull()) return;
    // Posted, not sent: the widget sees the key after the button's click has finished,
    // as it would see a real key, and a widget deleted meanwhile simply gets nothing.
    QCoreApplication::postEvent(target_.data(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(target_.data(), new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

}  // namespace platform
