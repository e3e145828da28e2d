#include "platform/widgets/OnScreenKeyboard.h"

#include <algorithm>

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

namespace {

// The rows of character keys of the plain panel; every character types itself.
const char* const kPlainRows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL-", "ZXCVBNM.;/", "()?:+=#&'\""};

// A key at least 22 px wide, wider where its caption ("Enter", "Bksp") needs it in the
// face in use, so that the caption is whole.
int KeyWidth(const QPushButton& key) { return std::max(22, key.fontMetrics().horizontalAdvance(key.text()) + 8); }

int KeyOf(QChar c) {
    // Qt's key codes of the printable Latin-1 characters are their upper-case codes.
    return static_cast<int>(c.toUpper().unicode());
}

// One key of a full layout: a character key (plain and shifted character) or a named
// key (`special` a Qt::Key, `text` what it types).
struct FullKey {
    const char16_t* plain;  // character key: its character; named key: its caption
    const char16_t* shifted;
    int special = 0;
    const char16_t* text = u"";
    int stretch = 1;
};

constexpr int kShiftKey = -1;
constexpr int kLockKey = -2;
constexpr int kCtrlKey = -3;

// The five rows of the key caps. Row 5 holds the key left of Z of each layout.
const std::vector<std::vector<FullKey>>& RowsOf(KeyboardLayout layout) {
    static const std::vector<std::vector<FullKey>> uk = {
        {{u"`", u"¬"},
         {u"1", u"!"},
         {u"2", u"\""},
         {u"3", u"£"},
         {u"4", u"$"},
         {u"5", u"%"},
         {u"6", u"^"},
         {u"7", u"&"},
         {u"8", u"*"},
         {u"9", u"("},
         {u"0", u")"},
         {u"-", u"_"},
         {u"=", u"+"},
         {u"Bksp", nullptr, Qt::Key_Backspace, u"", 2}},
        {{u"Tab", nullptr, Qt::Key_Tab, u"\t", 2},
         {u"q", u"Q"},
         {u"w", u"W"},
         {u"e", u"E"},
         {u"r", u"R"},
         {u"t", u"T"},
         {u"y", u"Y"},
         {u"u", u"U"},
         {u"i", u"I"},
         {u"o", u"O"},
         {u"p", u"P"},
         {u"[", u"{"},
         {u"]", u"}"}},
        {{u"Lock", nullptr, kLockKey, u"", 2},
         {u"a", u"A"},
         {u"s", u"S"},
         {u"d", u"D"},
         {u"f", u"F"},
         {u"g", u"G"},
         {u"h", u"H"},
         {u"j", u"J"},
         {u"k", u"K"},
         {u"l", u"L"},
         {u";", u":"},
         {u"'", u"@"},
         {u"#", u"~"},
         {u"Enter", nullptr, Qt::Key_Return, u"\r", 2}},
        {{u"Shift", nullptr, kShiftKey, u"", 2},
         {u"z", u"Z"},
         {u"x", u"X"},
         {u"c", u"C"},
         {u"v", u"V"},
         {u"b", u"B"},
         {u"n", u"N"},
         {u"m", u"M"},
         {u",", u"<"},
         {u".", u">"},
         {u"/", u"?"},
         {u"Shift", nullptr, kShiftKey, u"", 2}},
        {{u"Ctrl", nullptr, kCtrlKey, u"", 2},
         {u"\\", u"|"},
         {u"Del", nullptr, Qt::Key_Delete, u""},
         {u"Space", nullptr, Qt::Key_Space, u" ", 6},
         {u"Lft", nullptr, Qt::Key_Left, u""},
         {u"Up", nullptr, Qt::Key_Up, u""},
         {u"Dn", nullptr, Qt::Key_Down, u""},
         {u"Rgt", nullptr, Qt::Key_Right, u""}},
    };
    static const std::vector<std::vector<FullKey>> norwegian = {
        {{u"|", u"§"},
         {u"1", u"!"},
         {u"2", u"\""},
         {u"3", u"#"},
         {u"4", u"¤"},
         {u"5", u"%"},
         {u"6", u"&"},
         {u"7", u"/"},
         {u"8", u"("},
         {u"9", u")"},
         {u"0", u"="},
         {u"+", u"?"},
         {u"\\", u"`"},
         {u"Bksp", nullptr, Qt::Key_Backspace, u"", 2}},
        {{u"Tab", nullptr, Qt::Key_Tab, u"\t", 2},
         {u"q", u"Q"},
         {u"w", u"W"},
         {u"e", u"E"},
         {u"r", u"R"},
         {u"t", u"T"},
         {u"y", u"Y"},
         {u"u", u"U"},
         {u"i", u"I"},
         {u"o", u"O"},
         {u"p", u"P"},
         {u"å", u"Å"},
         {u"¨", u"^"}},
        {{u"Lock", nullptr, kLockKey, u"", 2},
         {u"a", u"A"},
         {u"s", u"S"},
         {u"d", u"D"},
         {u"f", u"F"},
         {u"g", u"G"},
         {u"h", u"H"},
         {u"j", u"J"},
         {u"k", u"K"},
         {u"l", u"L"},
         {u"ø", u"Ø"},
         {u"æ", u"Æ"},
         {u"'", u"*"},
         {u"Enter", nullptr, Qt::Key_Return, u"\r", 2}},
        {{u"Shift", nullptr, kShiftKey, u"", 2},
         {u"z", u"Z"},
         {u"x", u"X"},
         {u"c", u"C"},
         {u"v", u"V"},
         {u"b", u"B"},
         {u"n", u"N"},
         {u"m", u"M"},
         {u",", u";"},
         {u".", u":"},
         {u"-", u"_"},
         {u"Shift", nullptr, kShiftKey, u"", 2}},
        {{u"Ctrl", nullptr, kCtrlKey, u"", 2},
         {u"<", u">"},
         {u"Del", nullptr, Qt::Key_Delete, u""},
         {u"Space", nullptr, Qt::Key_Space, u" ", 6},
         {u"Lft", nullptr, Qt::Key_Left, u""},
         {u"Up", nullptr, Qt::Key_Up, u""},
         {u"Dn", nullptr, Qt::Key_Down, u""},
         {u"Rgt", nullptr, Qt::Key_Right, u""}},
    };
    return layout == KeyboardLayout::Norwegian ? norwegian : uk;
}

bool IsLetter(const QString& plain, const QString& shifted) {
    return plain.size() == 1 && plain[0].isLetter() && shifted == plain.toUpper();
}

// The named keys' captions in the language in use, and the panels that show them.
std::map<QString, QString>& NamedKeyCaptions() {
    static std::map<QString, QString> captions;
    return captions;
}
std::vector<OnScreenKeyboard*>& LivePanels() {
    static std::vector<OnScreenKeyboard*> panels;
    return panels;
}

QString CaptionOf(const QString& name) {
    const auto& captions = NamedKeyCaptions();
    const auto it = captions.find(name);
    return it == captions.end() || it->second.isEmpty() ? name : it->second;
}

}  // namespace

QString KeyboardLayoutCode(KeyboardLayout layout) {
    switch (layout) {
        case KeyboardLayout::UkEnglish:
            return QStringLiteral("00000809");
        case KeyboardLayout::Norwegian:
            return QStringLiteral("00000414");
        case KeyboardLayout::Plain:
            break;
    }
    return QString();
}

KeyboardLayout KeyboardLayoutForLanguage(const QString& languageEntry) {
    return languageEntry == QStringLiteral("norsk") ? KeyboardLayout::Norwegian : KeyboardLayout::UkEnglish;
}

void SetNamedKeyCaptions(const std::map<QString, QString>& captions) {
    NamedKeyCaptions() = captions;
    for (OnScreenKeyboard* panel : LivePanels()) panel->WordNamedKeys();
}

OnScreenKeyboard::OnScreenKeyboard(QWidget* parent, KeyboardLayout layout)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus), layout_(layout) {
    setObjectName(QStringLiteral("OnScreenKeyboard"));
    // Showing the panel must leave the focus (and the caret) in the field being typed in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    if (layout == KeyboardLayout::Plain)
        BuildPlain();
    else
        BuildFull(layout);
    LivePanels().push_back(this);
    WordNamedKeys();
    // Its size is known before it is first shown, so that it can be placed beside the
    // window it types into rather than by a size it will not have.
    adjustSize();
}

OnScreenKeyboard::~OnScreenKeyboard() { std::erase(LivePanels(), this); }

void OnScreenKeyboard::WordNamedKeys() {
    setWindowTitle(CaptionOf(QStringLiteral("Keyboard")));
    for (auto& [button, name] : named_) {
        button->setText(CaptionOf(name));
        button->setMinimumWidth(KeyWidth(*button));
    }
    // A panel of its own takes the size its keys need now; one inside a window is laid
    // out by that window.
    if (isWindow()) adjustSize();
}

void OnScreenKeyboard::BuildPlain() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);
    for (const char* row : kPlainRows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(2);
        for (const char* c = row; *c != 0; ++c) {
            const QString text(QChar::fromLatin1(*c));
            line->addWidget(AddKey(text, KeyOf(text[0]), text, text));
        }
        root->addLayout(line);
    }
    auto* last = new QHBoxLayout;
    last->setSpacing(2);
    QPushButton* space = AddKey(QStringLiteral("Space"), Qt::Key_Space, QStringLiteral(" "), QStringLiteral(" "));
    QPushButton* back = AddKey(QStringLiteral("Back"), Qt::Key_Backspace, QString(), QString());
    named_.emplace_back(space, QStringLiteral("Space"));
    named_.emplace_back(back, QStringLiteral("Back"));
    last->addWidget(space, 4);
    last->addWidget(back, 1);
    root->addLayout(last);
}

void OnScreenKeyboard::BuildFull(KeyboardLayout layout) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);
    for (const std::vector<FullKey>& row : RowsOf(layout)) {
        auto* line = new QHBoxLayout;
        line->setSpacing(2);
        for (const FullKey& k : row) {
            const QString plain = QString::fromUtf16(k.plain);
            QPushButton* b = nullptr;
            if (k.special == kShiftKey) {
                b = AddModifier(plain, &OnScreenKeyboard::shift_);
            } else if (k.special == kLockKey) {
                b = AddModifier(plain, &OnScreenKeyboard::lock_);
            } else if (k.special == kCtrlKey) {
                b = AddModifier(plain, &OnScreenKeyboard::ctrl_);
            } else if (k.special != 0) {
                const QString text = QString::fromUtf16(k.text);
                b = AddKey(plain, k.special, text, text);
                named_.emplace_back(b, plain);
            } else {
                const QString shifted = QString::fromUtf16(k.shifted);
                // The caps show what the key types: capitals for letters, both signs else.
                const QString caption = IsLetter(plain, shifted) ? shifted : plain;
                b = AddKey(caption, KeyOf(plain[0]), plain, shifted);
                if (!IsLetter(plain, shifted)) b->setText(shifted + QStringLiteral("\n") + plain);
            }
            line->addWidget(b, k.stretch);
        }
        root->addLayout(line);
    }
}

QPushButton* OnScreenKeyboard::AddKey(const QString& caption, int key, const QString& text, const QString& shifted) {
    // "&" doubled: a single one would be taken as a shortcut marker and the key left blank.
    auto* b = new QPushButton(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
    b->setObjectName(QStringLiteral("key_") + caption);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(KeyWidth(*b));
    connect(b, &QPushButton::clicked, this, [this, key, text, shifted] {
        QString typed = text;
        if (IsLetter(text, shifted)) {
            typed = (shift_ != lock_) ? shifted : text;
        } else if (shift_) {
            typed = shifted;
        }
        const int code = typed.size() == 1 && key != Qt::Key_Space && key < 0x01000000 ? KeyOf(typed[0]) : key;
        Type(code, typed);
        shift_ = false;
        ctrl_ = false;
        RefreshModifierButtons();
        if (onKeyTyped) onKeyTyped(typed);
    });
    keys_.push_back(b);
    return b;
}

QPushButton* OnScreenKeyboard::AddModifier(const QString& caption, bool OnScreenKeyboard::*flag) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QStringLiteral("key_") + caption);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCheckable(true);
    b->setMinimumWidth(KeyWidth(*b));
    connect(b, &QPushButton::clicked, this, [this, flag] {
        this->*flag = !(this->*flag);
        RefreshModifierButtons();
    });
    keys_.push_back(b);
    modifiers_.emplace_back(b, flag);
    named_.emplace_back(b, caption);
    return b;
}

void OnScreenKeyboard::RefreshModifierButtons() {
    for (auto& [button, flag] : modifiers_) button->setChecked(this->*flag);
}

void OnScreenKeyboard::TieTo(QWidget* target) { target_ = target; }

void OnScreenKeyboard::ShowFor(QWidget* target) {
    TieTo(target);
    show();
    raise();
}

void OnScreenKeyboard::Type(int key, const QString& text) {
    if (target_.isNull()) return;
    const Qt::KeyboardModifiers modifiers = ctrl_ ? Qt::ControlModifier : Qt::NoModifier;
    // Posted, not sent: the widget sees the key after the button's click has finished,
    // as it would see a real key, and a widget deleted meanwhile simply gets nothing.
    QCoreApplication::postEvent(target_.data(), new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(target_.data(), new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

}  // namespace platform
