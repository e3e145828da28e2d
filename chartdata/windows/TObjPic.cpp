#include "chartdata/windows/TObjPic.h"

TObjPic::TObjPic(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TObjPic"));
    setWindowTitle(QStringLiteral("ObjPic"));
}
