#pragma once
// On-screen keyboards for a station without a real one: an always-on-top panel of keys
// that types into the widget it is tied to. Each key is posted to that widget as a key
// press and release, exactly as a real key would arrive, so the widget's own key filters
// (upper-casing, allowed characters, length limits, masks) apply to it as well. The panel
// never takes the keyboard focus.
//
// Three key sets: the plain one (digits, capitals and a few signs) and the full UK English
// and Norwegian key caps (five rows with Shift, Lock, Ctrl, Enter, Del and the arrows).
// The characters come from the panel's own key table: choosing a layout never touches the
// keyboard layout of the system or of the real keyboard. GUI thread only.
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

class QPushButton;

namespace platform {

enum class KeyboardLayout {
    Plain,      // digits, capitals and signs; no modifiers
    UkEnglish,  // layout code "00000809"
    Norwegian,  // layout code "00000414"
};

// The layout code of a layout ("00000809", "00000414"; empty for the plain one).
QString KeyboardLayoutCode(KeyboardLayout layout);
// The layout for the interface language's list entry: exactly "norsk" gives the
// Norwegian key caps, anything else the UK English ones.
KeyboardLayout KeyboardLayoutForLanguage(const QString& languageEntry);

// The captions of the named keys in the language in use, by the key's English name ("Tab",
// "Lock", "Shift", "Ctrl", "Del", "Space", "Bksp", "Enter", "Lft", "Up", "Dn", "Rgt" and the
// plain panel's "Back"), and the panels' title by "Keyboard". A name not given shows its
// English caption. Every panel takes them at once, a panel built later when it is built;
// each key widens to hold its caption whole. The keys' object names stay the English ones.
void SetNamedKeyCaptions(const std::map<QString, QString>& captions);

// The smallest screen width (pixels) on which a window shows its on-screen keyboard:
// on a narrower screen the keys would cover the chart.
constexpr int kOnScreenKeyboardMinScreenWidth = 1200;
inline bool OnScreenKeyboardFitsScreen(int screenWidth) { return screenWidth >= kOnScreenKeyboardMinScreenWidth; }

class OnScreenKeyboard : public QWidget {
public:
    explicit OnScreenKeyboard(QWidget* parent = nullptr, KeyboardLayout layout = KeyboardLayout::Plain);
    ~OnScreenKeyboard() override;

    KeyboardLayout Layout() const { return layout_; }

    // Keys go to `target` from now on (null: nowhere). The panel does not show itself.
    void TieTo(QWidget* target);
    QWidget* Target() const { return target_.data(); }
    // Ties the panel to `target` and shows it without taking the focus from it.
    void ShowFor(QWidget* target);

    // Types one key into the tied widget: `key` a Qt::Key, `text` what it types (empty for
    // keys like Backspace), with the panel's Ctrl when it is down. Nothing happens while
    // no widget is tied.
    void Type(int key, const QString& text);

    // Shift and Ctrl act on the next key typed and are then released; Lock stays until
    // pressed again and gives capitals.
    bool ShiftDown() const { return shift_; }
    bool LockDown() const { return lock_; }
    bool CtrlDown() const { return ctrl_; }

    // Called after each key typed from the panel (the key's text, empty for keys that
    // type none); not for Shift, Lock and Ctrl.
    std::function<void(const QString& text)> onKeyTyped;

    // The key buttons, for tests: object name "key_" + the key's English caption ("key_A",
    // "key_Space", "key_Back" on the plain panel; "key_Bksp", "key_Shift", "key_Ø" ... on
    // the full ones).
    const std::vector<QPushButton*>& Keys() const { return keys_; }

private:
    void BuildPlain();
    void BuildFull(KeyboardLayout layout);
    QPushButton* AddKey(const QString& caption, int key, const QString& text, const QString& shifted);
    QPushButton* AddModifier(const QString& caption, bool OnScreenKeyboard::*flag);
    void RefreshModifierButtons();
    // Shows the captions SetNamedKeyCaptions gave last on the named keys and the title.
    void WordNamedKeys();
    friend void SetNamedKeyCaptions(const std::map<QString, QString>& captions);

    KeyboardLayout layout_;
    QPointer<QWidget> target_;
    std::vector<QPushButton*> keys_;
    std::vector<std::pair<QPushButton*, bool OnScreenKeyboard::*>> modifiers_;
    std::vector<std::pair<QPushButton*, QString>> named_;  // each named key with its English name
    bool shift_ = false;
    bool lock_ = false;
    bool ctrl_ = false;
};

}  // namespace platform
