#pragma once
// The exit dialog: exit to the desktop, minimise, cancel, or shut the computer down.
#include <QDialog>

class QPushButton;

class TOffDlg : public QDialog {
    Q_OBJECT

public:
    explicit TOffDlg(QWidget* parent = nullptr);

    QPushButton* ExitBtn = nullptr;
    QPushButton* MiniBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* OffBtn = nullptr;

    void FormActivate();
    void ExitBtnClick();
    void MiniBtnClick();
    void CancelBtnClick();
    void OffBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Sizes the four buttons to their captions in the current face and the box to them.
    void LayOutButtons();
};
