#pragma once
// The start-up splash: borderless, stay-on-top, 439 x 393, centred, with the version,
// the progress text and the navigation disclaimer. Lives from program entry until the
// deferred start-up closes it.
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmSplash : public QWidget {
    Q_OBJECT

public:
    explicit TfrmSplash(QWidget* parent = nullptr);

    QLabel* txVer = nullptr;
    QLabel* txInfo = nullptr;
    QPlainTextEdit* txDisclaimer = nullptr;
    QPushButton* btnOK = nullptr;

    // Shows a progress text when the splash is visible, and repaints the label at once
    // (the event loop does not run between start-up steps).
    void ShowProgress(const QString& text);
    // Closes the splash and tells the main window that its panels changed.
    void btnOKClick();
};

// Progress text on the splash when there is one.
void SplashProgress(const char* text);
