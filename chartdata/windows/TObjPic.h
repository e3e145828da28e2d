#pragma once
// A picture of a chart object, sized from its proportions.
#include <QDialog>

class TObjPic : public QDialog {
    Q_OBJECT

public:
    explicit TObjPic(QWidget* parent = nullptr);
};
