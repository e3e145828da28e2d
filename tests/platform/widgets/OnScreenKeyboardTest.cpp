// The on-screen keyboard: its keys arrive at the tied widget as real key presses (so the
// widget's own key filter sees them), the panel leaves the focus where it was, and a key
// with no widget, or with the widget gone, does nothing.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "platform/widgets/OnScreenKeyboard.h"
#include "tests/support/WidgetApplication.h"

namespace {

void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QPushButton* KeyButton(platform::OnScreenKeyboard& k, const char* caption) {
    return k.findChild<QPushButton*>(QStringLiteral("key_") + QString::fromLatin1(caption));
}

// Counts the key presses a widget is given and drops the digit 7, as a field filter would.
class KeyFilter : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        ++presses;
        return static_cast<QKeyEvent*>(e)->text() == QStringLiteral("7");
    }
};

TEST(OnScreenKeyboardTest, KeysTypeIntoTheTiedWidget) {
    testsupport::EnsureWidgetApplication();
    QLineEdit field;
    KeyFilter filter;
    field.installEventFilter(&filter);
    field.show();
    field.setFocus();
    platform::OnScreenKeyboard keyboard;
    int typed = 0;
    keyboard.onKeyTyped = [&](const QString&) { ++typed; };
    ASSERT_FALSE(keyboard.Keys().empty());
    for (QPushButton* b : keyboard.Keys()) EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();

    keyboard.ShowFor(&field);
    EXPECT_TRUE(keyboard.isVisible());
    EXPECT_TRUE(keyboard.windowFlags() & Qt::WindowStaysOnTopHint);
    for (const char* key : {"K", "7", "I", "Space", "E", "L", "Back", "1"}) KeyButton(keyboard, key)->click();
    Settle();
    EXPECT_EQ(field.text(), QStringLiteral("KI E1"));
    EXPECT_EQ(filter.presses, 8);
    EXPECT_EQ(typed, 8);

    // Untied, or tied to a widget that is gone: nothing happens.
    keyboard.TieTo(nullptr);
    KeyButton(keyboard, "A")->click();
    auto other = std::make_unique<QLineEdit>();
    keyboard.TieTo(other.get());
    other.reset();
    KeyButton(keyboard, "B")->click();
    Settle();
    EXPECT_EQ(field.text(), QStringLiteral("KI E1"));
    EXPECT_EQ(keyboard.Target(), nullptr);
}

}  // namespace
