#pragma once
// The S-57 import's error report: the messages of one faulty file and the navigator's
// answer, Continue (1), Skip (2, the default and the Escape answer) or Stop (3).
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFormCCErrorReport : public QDialog {
    Q_OBJECT
public:
    explicit TFormCCErrorReport(QWidget* parent = nullptr);

    // Fills the memo (plain text) and offers Continue and Skip or not (then only Stop).
    void SetMessages(const QString& messages, bool continueAndSkip);
    QString Messages() const;

protected:
    void reject() override;  // Escape answers Skip, as the Cancel button

private:
    QPlainTextEdit* MemoCCError = nullptr;
    QPushButton* BtnContinue = nullptr;
    QPushButton* BtnSkip = nullptr;
    QPushButton* BtnStop = nullptr;
};
