#pragma once
// The INT 1 dictionary: the chart object acronyms with their descriptions.
#include <QDialog>

class TInt1Dic : public QDialog {
    Q_OBJECT

public:
    explicit TInt1Dic(QWidget* parent = nullptr);
};
