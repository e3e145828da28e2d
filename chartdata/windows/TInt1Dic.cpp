#include "chartdata/windows/TInt1Dic.h"

TInt1Dic::TInt1Dic(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TInt1Dic"));
    setWindowTitle(QStringLiteral("INT-1 Dictionary"));
}
