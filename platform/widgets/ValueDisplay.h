#pragma once
// An instrument's digital readout: a number with a fixed count of decimals and a unit
// text after it, right-aligned in its box, drawn in its font colour on whatever lies
// behind it (the box paints no background). A click on it is reported. GUI thread only.
#include <QColor>
#include <QString>
#include <QWidget>

class ValueDisplay : public QWidget {
    Q_OBJECT
public:
    explicit ValueDisplay(QWidget* parent = nullptr);

    void SetValue(double value);
    double Value() const { return value_; }
    // Digits after the point (0..6).
    void SetDecimals(int decimals);
    int Decimals() const { return decimals_; }
    // Shown right after the number, as given (" m/s", "°").
    void SetUnit(const QString& unit);
    const QString& Unit() const { return unit_; }
    void SetFontColour(const QColor& colour);
    const QColor& FontColour() const { return fontColour_; }

    // What the readout shows: the number rounded to its decimals, then the unit.
    QString Text() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    double value_ = 0.0;
    int decimals_ = 1;
    QString unit_;
    QColor fontColour_ = Qt::black;
};
