#include "setup/TWaitWin.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace setup {

TWaitWin::TWaitWin(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("WaitWin");
    setWindowTitle("Ruruza SETUP");
    setFixedSize(376, 95);
    setCursor(Qt::WaitCursor);
    auto* layout = new QVBoxLayout(this);
    WaitHeader = new QLabel(this);
    WaitHeader->setObjectName("WaitHeader");
    WaitHeader->setTextFormat(Qt::PlainText);
    QFont bold = WaitHeader->font();
    bold.setBold(true);
    WaitHeader->setFont(bold);
    WaitText = new QLabel(this);
    WaitText->setObjectName("WaitText");
    WaitText->setTextFormat(Qt::PlainText);
    WaitText->setWordWrap(true);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    layout->addWidget(WaitHeader);
    layout->addWidget(WaitText);
    layout->addWidget(ProgressBar1);
}

void TWaitWin::ShowWith(const QString& header, const QString& text) {
    WaitHeader->setText(header);
    WaitText->setText(text);
    show();
    repaint();
}

void TWaitWin::SetWaitProgress(int percent) {
    if (!isVisible() || percent < 0 || percent > 100) return;
    ProgressBar1->setValue(percent);
}

void TWaitWin::SetWaitProgressQueued(int percent) {
    QPointer<TWaitWin> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, percent] {
            if (self) self->SetWaitProgress(percent);
        },
        Qt::QueuedConnection);
}

int TWaitWin::Progress() const { return ProgressBar1->value(); }

void TWaitWin::showEvent(QShowEvent* event) {
    ProgressBar1->setValue(0);
    QDialog::showEvent(event);
}

void TWaitWin::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace setup
