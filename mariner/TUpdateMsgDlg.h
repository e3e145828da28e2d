#pragma once
// The update message window: during the application of chart updates it asks whether to
// continue, skip the update or stop. Created once at start. GUI thread only.
#include <QDialog>
#include <QString>

class QPushButton;
// The chart update window's question: Continue (1), Skip (2) or Stop (kUpdateStop).
class QLabel;
class TUpdateMsgDlg : public QDialog {
public:
    static constexpr int kUpdateContinue = 1;
    static constexpr int kUpdateSkip = 2;
    static constexpr int kUpdateStop = 3;
    explicit TUpdateMsgDlg(QWidget* parent = nullptr);
    // Shows `text` modally and returns the answer.
    int Ask(const QString& text);
    QLabel* txInfo = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
};
