#include "chartdata/windows/TLegend.h"

TLegend::TLegend(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TLegend"));
    setWindowTitle(QStringLiteral("Chart legend"));
}
