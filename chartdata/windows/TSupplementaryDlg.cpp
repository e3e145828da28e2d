#include "chartdata/windows/TSupplementaryDlg.h"

TSupplementaryDlg::TSupplementaryDlg(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TSupplementaryDlg"));
    setWindowTitle(QStringLiteral("Supplementary Data"));
}
