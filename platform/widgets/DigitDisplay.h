#pragma once
// An instrument's digit window: a number drawn in seven-segment digits with a fixed
// count of decimals and a small unit text after it, right-aligned on a dark glass.
// Digits that are off show as faint segments, as on a lit display. GUI thread only.
#include <QColor>
#include <QString>
#include <QWidget>

class DigitDisplay : public QWidget {
public:
    explicit DigitDisplay(QWidget* parent = nullptr);

    void SetValue(double value);
    double Value() const { return value_; }
    // Digits after the point (0..3).
    void SetDecimals(int decimals);
    int Decimals() const { return decimals_; }
    // Shown after the digits, as given ("°", "°/m").
    void SetUnit(const QString& unit);
    const QString& Unit() const { return unit_; }
    // Colour of the lit segments and the unit.
    void SetDigitColour(const QColor& colour);
    const QColor& DigitColour() const { return digitColour_; }
    void SetGlassColour(const QColor& colour);
    const QColor& GlassColour() const { return glassColour_; }

    // The digits shown: the number rounded to its decimals ("---" for no number).
    QString DigitText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0.0;
    int decimals_ = 0;
    QString unit_;
    QColor digitColour_ = Qt::red;
    QColor glassColour_ = QColor(12, 12, 12);
};
