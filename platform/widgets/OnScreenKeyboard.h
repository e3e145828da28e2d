#pragma once
// A small on-screen keyboard for a station without a real one: an always-on-top panel of
// keys that types into the widget it is tied to. Each key is posted to that widget as a
// key press and release, exactly as a real key would arrive, so the widget's own key
// filters (upper-casing, allowed characters, length limits) apply to it as well. The
// panel never takes the keyboard focus. GUI thread only.
#include <functional>
#include <vector>

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace platform {

class OnScreenKeyboard : public QWidget {
public:
    explicit OnScreenKeyboard(QWidget* parent = nullptr);

    // Keys go to `target` from now on (null: nowhere). The panel does not show itself.
    void TieTo(QWidget* target);
    QWidget* Target() const { return target_.data(); }
    // Ties the panel to `target` and shows it without taking the focus from it.
    void ShowFor(QWidget* target);

    // Types one key into the tied widget: `key` a Qt::Key, `text` what it types (empty for
    // keys like Backspace). Nothing happens while no widget is tied.
    void Type(int key, const QString& text);

    // Called after each key typed from the panel (the key's text, empty for Backspace).
    std::function<void(const QString& text)> onKeyTyped;

    // The key buttons, for tests: object name "key_" + the key's caption ("key_A",
    // "key_Space", "key_Back").
    const std::vector<QPushButton*>& Keys() const { return keys_; }

private:
    QPointer<QWidget> target_;
    std::vector<QPushButton*> keys_;

    QPushButton* AddKey(const QString& caption, int key, const QString& text);
};

}  // namespace platform
