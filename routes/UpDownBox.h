#pragma once
// An up-down control: two arrows beside an edit box of the owner that step a position.
// Each arrow click (or StepBy) hands the owner the position the step would give, which
// may lie outside the range, with its direction; the owner decides what becomes of it
// (takes it, limits it, carries into another field) through SetPosition. Without an
// owner's handler a step is limited to the range. GUI thread only.
#include <algorithm>
#include <functional>

#include <QAbstractSpinBox>

enum class UpDownDirection { None, Up, Down };

class UpDownBox : public QAbstractSpinBox {
public:
    explicit UpDownBox(QWidget* parent = nullptr, int minimum = 0, int maximum = 100)
        : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum) {
        setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        setFocusPolicy(Qt::NoFocus);
        setReadOnly(true);
        setFixedWidth(18);
    }

    int Position() const { return position_; }
    // Sets the position without asking the owner.
    void SetPosition(int position) { position_ = position; }
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    void SetRange(int minimum, int maximum) {
        minimum_ = minimum;
        maximum_ = maximum;
    }

    // Asked for every step with the new position and the direction.
    std::function<void(int newPosition, UpDownDirection direction)> onChanging;

    void stepBy(int steps) override {
        if (steps == 0) return;
        const int next = position_ + steps;
        const UpDownDirection direction = steps > 0 ? UpDownDirection::Up : UpDownDirection::Down;
        if (onChanging)
            onChanging(next, direction);
        else
            position_ = std::clamp(next, minimum_, maximum_);
    }

protected:
    // The arrows are always live: what a step beyond the range means is the owner's.
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    int minimum_;
    int maximum_;
    int position_ = 0;
};
