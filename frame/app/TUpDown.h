#pragma once
// An up-down control: two arrow buttons that step a position, beside the edit box that
// shows the value. Every step asks the owner first: OnChanging gets the position the
// step would give (it may lie outside the range) and answers whether the up-down takes
// it; the owner limits, wraps or refuses, and may set another position itself. GUI
// thread only.
#include <algorithm>
#include <functional>

#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

class TUpDown : public QWidget {
public:
    explicit TUpDown(QWidget* parent = nullptr) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        up_ = new QToolButton(this);
        up_->setObjectName(QStringLiteral("up"));
        up_->setArrowType(Qt::UpArrow);
        up_->setAutoRepeat(true);
        down_ = new QToolButton(this);
        down_->setObjectName(QStringLiteral("down"));
        down_->setArrowType(Qt::DownArrow);
        down_->setAutoRepeat(true);
        for (QToolButton* b : {up_, down_}) {
            b->setFocusPolicy(Qt::NoFocus);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            layout->addWidget(b);
        }
        QObject::connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
        QObject::connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
    }

    int Position() const { return position_; }
    // Sets the position without asking the owner.
    void SetPosition(int position) { position_ = position; }
    // One step up (+1) or down (-1) by the increment, as the arrow buttons do.
    void Step(int direction) {
        const int next = position_ + (direction >= 0 ? increment_ : -increment_);
        if (!OnChanging || OnChanging(next)) position_ = next;
    }
    void SetIncrement(int increment) { increment_ = std::max(1, increment); }

    // Asked before every step with the new position; true lets the up-down take it.
    std::function<bool(int newPosition)> OnChanging;

private:
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    int position_ = 0;
    int increment_ = 1;
};
