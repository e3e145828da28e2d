#include "chartdata/windows/TKV93Inspector.h"

TKV93Inspector::TKV93Inspector(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TKV93Inspector"));
    setWindowTitle(QStringLiteral("Chart Object Inspector"));
}
