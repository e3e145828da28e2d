#pragma once
// A picture belonging to a chart or mariner object (a photograph of a mark or place) in
// a small stay-on-top window at the bottom left of the screen, sized from the picture's
// proportions, with "+" and "-" to enlarge or reduce it. GUI thread only.
#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;
class QPushButton;
class QResizeEvent;
class QShowEvent;

class TObjPic : public QDialog {
    Q_OBJECT

public:
    explicit TObjPic(QWidget* parent = nullptr);

    // Loads the picture file (a file that cannot be read leaves no picture), sets the
    // caption to `file` as given and shows the window. False when nothing was loaded.
    bool ShowPicture(const QString& file);
    // Loads the picture alone; the window keeps its caption and visibility.
    bool LoadPicture(const QString& file);
    // The picture shown; null when none is loaded.
    const QImage& Picture() const { return picture_; }

    // Sizes the window from the picture (537 pixels high, frame included, as wide as the
    // picture's proportions give for 500) at the bottom left of its screen; without a
    // picture the window keeps its size.
    void FormShow();
    // "+": 1.2 times the picture area, up to a window 900 pixels high.
    void Button1Click();
    // "-": 5/6 of the picture area, down to a window 200 pixels high.
    void Button2Click();

    QLabel* Image1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Resizes the window so that the picture area grows by `factor`, then puts it at the
    // bottom left of the screen again.
    void Scale(double factor);
    // Sizes the whole window, frame included.
    void SetWindowSize(int outerWidth, int outerHeight);
    // Moves the window's frame to the left edge of its screen with its bottom on the
    // screen's bottom.
    void PlaceBottomLeft();

    QImage picture_;
};
