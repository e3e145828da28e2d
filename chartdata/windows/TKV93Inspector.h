#pragma once
// The object inspector: the chart objects found at a picked place with their attributes.
#include <QDialog>

class TKV93Inspector : public QDialog {
    Q_OBJECT

public:
    explicit TKV93Inspector(QWidget* parent = nullptr);
};
