// The on-screen keyboard: its keys arrive at the tied widget as real key presses (so the
// widget's own key filter sees them), the panel leaves the focus where it was, and a key
// with no widget, or with the widget gone, does nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "platform/widgets/OnScreenKeyboard.h"
#include "tests/support/WholeTexts.h"
#include "tests/support/WidgetApplication.h"

namespace {

void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QPushButton* KeyButton(platform::OnScreenKeyboard& k, const char* caption) {
    return k.findChild<QPushButton*>(QStringLiteral("key_") + QString::fromUtf8(caption));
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

namespace {

// Records what the tied widget is given: the text of each press and its modifiers.
class PressLog : public QObject {
public:
    QString text;
    std::vector<int> keys;
    std::vector<Qt::KeyboardModifiers> modifiers;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        text += k->text();
        keys.push_back(k->key());
        modifiers.push_back(k->modifiers());
        return true;
    }
};

// The full key caps: Shift for one key, Lock until pressed again, each layout's own
// characters, whatever the system's keyboard layout is.
TEST(OnScreenKeyboardTest, FullLayoutsTypeTheirOwnCharacters) {
    testsupport::EnsureWidgetApplication();
    struct Case {
        const char* name;
        platform::KeyboardLayout layout;
        std::vector<const char*> keys;
        QString typed;
    };
    const Case cases[] = {
        {"uk letters, shift once",
         platform::KeyboardLayout::UkEnglish,
         {"Q", "Shift", "W", "E"},
         QStringLiteral("qWe")},
        {"uk shifted signs",
         platform::KeyboardLayout::UkEnglish,
         {"Shift", "3", "'", "Shift", "'"},
         QStringLiteral("£'@")},
        {"uk lock, shift under lock",
         platform::KeyboardLayout::UkEnglish,
         {"Lock", "A", "Shift", "B", "C", "Lock", "D"},
         QStringLiteral("AbCd")},
        {"uk key left of z", platform::KeyboardLayout::UkEnglish, {"\\", "Shift", "\\"}, QStringLiteral("\\|")},
        {"norwegian letters", platform::KeyboardLayout::Norwegian, {"Ø", "Shift", "Æ", "Å"}, QStringLiteral("øÆå")},
        {"norwegian signs",
         platform::KeyboardLayout::Norwegian,
         {"Shift", "7", "<", "Shift", "<", "-"},
         QStringLiteral("/<>-")},
        {"space and tab", platform::KeyboardLayout::Norwegian, {"Space", "Tab"}, QStringLiteral(" \t")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit field;
        PressLog log;
        field.installEventFilter(&log);
        platform::OnScreenKeyboard keyboard(nullptr, c.layout);
        keyboard.TieTo(&field);
        for (const char* key : c.keys) {
            QPushButton* b = KeyButton(keyboard, key);
            ASSERT_NE(b, nullptr) << key;
            b->click();
        }
        Settle();
        EXPECT_EQ(log.text, c.typed);
        EXPECT_FALSE(keyboard.ShiftDown());
    }
}

TEST(OnScreenKeyboardTest, NamedKeysAndCtrl) {
    testsupport::EnsureWidgetApplication();
    QLineEdit field;
    PressLog log;
    field.installEventFilter(&log);
    platform::OnScreenKeyboard keyboard(nullptr, platform::KeyboardLayout::UkEnglish);
    keyboard.TieTo(&field);
    for (const char* key : {"Enter", "Bksp", "Del", "Lft", "Up", "Dn", "Rgt", "Ctrl", "C", "V"})
        KeyButton(keyboard, key)->click();
    Settle();
    const std::vector<int> expected = {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Up,
                                       Qt::Key_Down,   Qt::Key_Right,     Qt::Key_C,      Qt::Key_V};
    EXPECT_EQ(log.keys, expected);
    ASSERT_EQ(log.modifiers.size(), expected.size());
    // Ctrl holds for the one key after it.
    EXPECT_EQ(log.modifiers[7], Qt::ControlModifier);
    EXPECT_EQ(log.modifiers[8], Qt::NoModifier);
}

TEST(OnScreenKeyboardTest, LayoutByLanguageAndScreenHeight) {
    EXPECT_EQ(platform::KeyboardLayoutForLanguage(QStringLiteral("norsk")), platform::KeyboardLayout::Norwegian);
    // The language entry is compared exactly, case included.
    EXPECT_EQ(platform::KeyboardLayoutForLanguage(QStringLiteral("Norsk")), platform::KeyboardLayout::UkEnglish);
    EXPECT_EQ(platform::KeyboardLayoutForLanguage(QStringLiteral("english")), platform::KeyboardLayout::UkEnglish);
    EXPECT_EQ(platform::KeyboardLayoutCode(platform::KeyboardLayout::Norwegian), QStringLiteral("00000414"));
    EXPECT_EQ(platform::KeyboardLayoutCode(platform::KeyboardLayout::UkEnglish), QStringLiteral("00000809"));
    EXPECT_FALSE(platform::OnScreenKeyboardFitsScreen(1199));
    EXPECT_TRUE(platform::OnScreenKeyboardFitsScreen(1200));
}

}  // namespace

// Every key shows its own caption: "&" is no shortcut marker that leaves the key blank.
TEST(OnScreenKeyboardTest, EveryKeyShowsItsCaption) {
    testsupport::EnsureWidgetApplication();
    platform::OnScreenKeyboard panel;
    for (const QPushButton* key : panel.Keys()) {
        QString shown = key->text();
        shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
        EXPECT_EQ(shown, key->objectName().mid(4)) << key->objectName().toStdString();
    }
}

// The named keys take the captions of the language in use, on the panels shown already and
// on those built later, each key wide enough to show its caption whole; the keys keep
// their English object names and still type; with no captions given they read English.
TEST(OnScreenKeyboardTest, NamedKeysTakeTheLanguagesCaptions) {
    testsupport::EnsureWidgetApplication();
    QLineEdit field;
    PressLog log;
    field.installEventFilter(&log);
    platform::OnScreenKeyboard before(nullptr, platform::KeyboardLayout::Norwegian);
    before.ShowFor(&field);
    platform::SetNamedKeyCaptions({{QStringLiteral("Bksp"), QStringLiteral("Tilbake")},
                                   {QStringLiteral("Lft"), QStringLiteral("Venstre")},
                                   {QStringLiteral("Space"), QStringLiteral("Mellomrom")},
                                   {QStringLiteral("Keyboard"), QStringLiteral("Tastatur")}});
    platform::OnScreenKeyboard after;
    after.show();
    Settle();
    const struct {
        platform::OnScreenKeyboard* panel;
        const char* key;
        const char* caption;
    } cases[] = {
        {&before, "Bksp", "Tilbake"}, {&before, "Lft", "Venstre"},    {&before, "Space", "Mellomrom"},
        {&before, "Shift", "Shift"},  {&after, "Space", "Mellomrom"}, {&after, "Back", "Back"},
    };
    for (const auto& c : cases) {
        QPushButton* key = KeyButton(*c.panel, c.key);
        ASSERT_NE(key, nullptr) << c.key;
        EXPECT_EQ(key->text(), QString::fromUtf8(c.caption)) << c.key;
    }
    EXPECT_EQ(before.windowTitle(), QStringLiteral("Tastatur"));
    EXPECT_EQ(after.windowTitle(), QStringLiteral("Tastatur"));
    for (QWidget* panel : {static_cast<QWidget*>(&before), static_cast<QWidget*>(&after)}) {
        const std::vector<std::string> cut = testsupport::TextFindings(panel);
        EXPECT_TRUE(cut.empty()) << testsupport::Joined(cut);
    }
    KeyButton(before, "Bksp")->click();
    Settle();
    EXPECT_EQ(log.keys, std::vector<int>{Qt::Key_Backspace});

    platform::SetNamedKeyCaptions({});
    EXPECT_EQ(KeyButton(before, "Bksp")->text(), QStringLiteral("Bksp"));
    EXPECT_EQ(before.windowTitle(), QStringLiteral("Keyboard"));
}
