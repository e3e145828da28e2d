#include "frame/app/TfrmSplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "frame/app/AppGlobals.h"
#include "frame/app/TForm1.h"

TfrmSplash::TfrmSplash(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(439, 393);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0, 48, 96));
    setPalette(p);
    setAutoFillBackground(true);

    QFont bold = font();
    bold.setBold(true);
    txVer = new QLabel(QStringLiteral("ECS 3.7.1"), this);
    txVer->setObjectName(QStringLiteral("txVer"));
    txVer->setFont(bold);
    txVer->setStyleSheet(QStringLiteral("color: rgb(255, 248, 220); background: transparent;"));
    txVer->setGeometry(16, 12, 200, 20);
    txInfo = new QLabel(QStringLiteral("Process start"), this);
    txInfo->setObjectName(QStringLiteral("txInfo"));
    txInfo->setFont(bold);
    txInfo->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    txInfo->setGeometry(16, 200, 407, 20);

    txDisclaimer = new QPlainTextEdit(this);
    txDisclaimer->setObjectName(QStringLiteral("txDisclaimer"));
    txDisclaimer->setReadOnly(true);
    txDisclaimer->setFrameStyle(QFrame::NoFrame);
    txDisclaimer->setGeometry(8, 232, 423, 153);
    txDisclaimer->setPlainText(
        QStringLiteral("This chart display is an aid to navigation only.\n"
                       "\n"
                       "     THIS PRODUCT DOES NOT REPLACE THE REQUIREMENT TO USE\n"
                       "     THE APPROPRIATE PRODUCTS FOR NAVIGATION ACCORDING TO\n"
                       "     NATIONAL AND INTERNATIONAL REGULATIONS.\n"
                       "\n"
                       "The makers accept no liability for loss or damage arising\n"
                       "from the use of this program or its charts."));

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setGeometry(400, 4, 32, 20);
    btnOK->hide();
    connect(btnOK, &QPushButton::clicked, this, &TfrmSplash::btnOKClick);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TfrmSplash::ShowProgress(const QString& text) {
    if (isVisible()) txInfo->setText(text);
    txInfo->repaint();
}

void TfrmSplash::btnOKClick() {
    close();
    if (Form1 != nullptr) Form1->PanelsChanged = true;
}

void SplashProgress(const char* text) {
    if (frmSplash != nullptr) frmSplash->ShowProgress(QString::fromUtf8(text));
}
