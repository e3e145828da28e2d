#pragma once
// Progress lamps of the download pages: a bar of LED segments lit up to a position
// (0 to 100 by default) and a spiral of ten lamps of which one is lit, turned one step at
// a time to show that work goes on. GUI thread only.
#include <QColor>
#include <QWidget>

class TiLedBar : public QWidget {
public:
    explicit TiLedBar(QWidget* parent = nullptr);
    // The position, limited to the range.
    void SetPosition(int position);
    int Position() const { return position_; }
    void SetRange(int minimum, int maximum);
    QSize sizeHint() const override { return {200, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int minimum_ = 0, maximum_ = 100, position_ = 0;
    QColor on_ = QColor(0, 200, 0), off_ = QColor(0, 60, 0);
};

class TiLedSpiral : public QWidget {
public:
    static constexpr int kPositions = 10;
    explicit TiLedSpiral(QWidget* parent = nullptr);
    // Positions 0 to 9; after 9 comes 0.
    void SetPosition(int position);
    int Position() const { return position_; }
    void Advance() { SetPosition((position_ + 1) % kPositions); }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int position_ = 0;
};
