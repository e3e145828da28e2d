#pragma once
// The depth value popup: a small borderless window over the chart in which the navigator
// corrects one recorded depth sounding (whole metres, 0..999) or deletes it ("Del"
// answers 0). The depth walk asks it through IDepthValuePopup. The value can be given
// without the window (tests) through `injectedValue`. Created once at start, hidden.
// GUI thread only.
#include <QDialog>
#include <QPoint>
#include <functional>
#include <memory>
#include <optional>

#include "frame/core/PlaneGeometry.h"  // IntPoint

class IDepthValuePopup;

class QLineEdit;
class QPushButton;
class QSpinBox;

class TDptEdit : public QDialog {
public:
    explicit TDptEdit(QWidget* parent = nullptr);
    ~TDptEdit() override;

    QSpinBox* csDpt = nullptr;
    QLineEdit* edRough = nullptr;  // "0.979", shown only
    QLineEdit* edHard = nullptr;   // "1.627", shown only
    QPushButton* btnDel = nullptr;
    QPushButton* btnOK = nullptr;

    // The value of the last question (whole metres; 0 deletes the sounding).
    int result = 0;

    // Turns a pixel of the chart window into a screen position; unset: taken as screen.
    std::function<QPoint(const IntPoint& chartPixel)> toScreen;
    // When set, answers in place of the navigator (the window is not shown).
    std::function<std::optional<int>(int shown)> injectedValue;

    // Shows `value` at `topLeft` (chart pixel) modally; the value entered, 0 for Del,
    // `value` itself when the popup was closed without a button.
    int Ask(int value, const IntPoint& topLeft, int width);
    // The popup as the depth walk asks it (Ask above); owned by the window.
    IDepthValuePopup* Popup() { return popup_.get(); }

    void btnOKClick();
    void btnDelClick();

protected:
    // The pointer comes onto the popup as it opens: the value and its buttons are at hand.
    void showEvent(QShowEvent* event) override;

private:
    QPoint clicked_;
    std::unique_ptr<IDepthValuePopup> popup_;
};
