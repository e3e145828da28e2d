#pragma once
// The tide and tidal stream window of one station for a chosen day.
#include <QDialog>

class TTideWin : public QDialog {
    Q_OBJECT

public:
    explicit TTideWin(QWidget* parent = nullptr);
};
