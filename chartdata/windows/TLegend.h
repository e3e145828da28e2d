#pragma once
// The legend of the chart datasets in the main view, one tab each.
#include <QDialog>

class TLegend : public QDialog {
    Q_OBJECT

public:
    explicit TLegend(QWidget* parent = nullptr);
};
