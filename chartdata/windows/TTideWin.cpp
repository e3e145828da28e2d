#include "chartdata/windows/TTideWin.h"

TTideWin::TTideWin(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TTideWin"));
    setWindowTitle(QStringLiteral("Tide"));
}
