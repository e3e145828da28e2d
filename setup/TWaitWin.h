#pragma once
// The wait window shown while a chart database is installed or updated: a header, a
// text and a progress bar 0..100. It cannot be closed by the user. GUI thread only;
// progress from a worker is queued to it (SetWaitProgressQueued).
#include <QDialog>

class QLabel;
class QProgressBar;

namespace setup {

class TWaitWin : public QDialog {
    Q_OBJECT
public:
    explicit TWaitWin(QWidget* parent = nullptr);

    void ShowWith(const QString& header, const QString& text);
    // Ignored while hidden and for values outside 0..100.
    void SetWaitProgress(int percent);
    // Safe from any thread: the value is set on the window's thread.
    void SetWaitProgressQueued(int percent);
    int Progress() const;

    QLabel* Image1 = nullptr;  // the picture on the left
    QLabel* WaitHeader = nullptr;
    QLabel* WaitText = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

protected:
    // Sizes the labels to their wrapped texts and the window to them.
    void FitTexts();
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}
};

}  // namespace setup
