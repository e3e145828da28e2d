#pragma once
// A picture turned about its centre: the wind arrow of the conning display. The picture
// is drawn pointing to the top at angle 0 and turned counter-clockwise by the angle;
// white pixels of the picture are transparent. A click on it is reported. GUI thread only.
#include <QImage>
#include <QWidget>

class WindArrow : public QWidget {
    Q_OBJECT
public:
    explicit WindArrow(QWidget* parent = nullptr);

    // A null picture draws nothing.
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }
    // Degrees counter-clockwise.
    void SetAngle(double angleDeg);
    double Angle() const { return angle_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage picture_;  // white made transparent
    double angle_ = 0.0;
};
