#pragma once
// The optional data sets of the ticked chart databases, each switched on or off.
#include <QDialog>

class TSupplementaryDlg : public QDialog {
    Q_OBJECT

public:
    explicit TSupplementaryDlg(QWidget* parent = nullptr);
};
