#pragma once
// The report text window: shows a report file, lets the navigator edit it, save it under
// any name and print it with its first lines repeated on every page. Created once at
// start, shown non-modally by the callers. GUI thread only.
#include <QDialog>
#include <QString>
#include <functional>

class QPlainTextEdit;
class QPushButton;
class QPrinter;

class TDlgFileEdit : public QDialog {
public:
    explicit TDlgFileEdit(QWidget* parent = nullptr);

    // The file shown; Save under another name changes it.
    QString reportPath;
    // Leading lines repeated at the top of every printed page (5 route, 3 logs, 0 others).
    int headerLines = 0;
    // Opened for the ENC usage report: Save and Print also archive the usage record.
    bool encReport = false;

    // Set by the program; unset ones do nothing.
    std::function<void()> archiveEncUsage;
    // Asks for the name to save under (the current path given); empty: cancelled. Unset:
    // the save dialog.
    std::function<QString(const QString& current)> askSaveName;
    // The printer to print on; unset: the system's default printer.
    std::function<QPrinter*()> printer;
    // Runs when the window hides (the main window releases its print button).
    std::function<void()> onHide;
    // The chart panel on the screen, less the side panel (global coordinates); unset or
    // empty: the parent's whole frame.
    std::function<QRect()> chartPanelArea;

    QPlainTextEdit* Memo = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* PrintBtn = nullptr;

    // Loads the memo from reportPath.
    void LoadReport();
    void OKBtnClick();
    void PrintBtnClick();
    void CancelBtnClick() { hide(); }
    // Prints `text` on `printer`; false when printing failed. Rows 0..66 a page.
    bool PrintText(const QString& text, QPrinter& printer) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
