#include "setup/TWaitWin.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

#include "setup/SetupPictures.h"

namespace setup {

namespace {
// The width of the text column beside the picture (pixels).
constexpr int kTextWidth = 305;
}  // namespace

TWaitWin::TWaitWin(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("WaitWin");
    setWindowTitle("Ruruza SETUP");
    setCursor(Qt::WaitCursor);
    // The picture on the left; header, text and bar beside it. The window takes the
    // height its texts need, so that no text is cut.
    auto* layout = new QHBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setPixmap(WaitPicture());
    Image1->setFixedSize(41, 41);
    layout->addWidget(Image1, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    WaitHeader = new QLabel(this);
    WaitHeader->setObjectName("WaitHeader");
    WaitHeader->setTextFormat(Qt::PlainText);
    QFont bold = WaitHeader->font();
    bold.setBold(true);
    WaitHeader->setFont(bold);
    WaitHeader->setWordWrap(true);
    WaitText = new QLabel(this);
    WaitText->setObjectName("WaitText");
    WaitText->setTextFormat(Qt::PlainText);
    WaitText->setWordWrap(true);
    WaitText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLabel* label : {WaitHeader, WaitText}) label->setFixedWidth(kTextWidth);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setFixedWidth(kTextWidth);
    column->addWidget(WaitHeader);
    column->addWidget(WaitText);
    column->addWidget(ProgressBar1);
    layout->addLayout(column);
    FitTexts();
}

void TWaitWin::FitTexts() {
    // A long header wraps as well; each label is as high as its wrapped text.
    for (QLabel* label : {WaitHeader, WaitText}) {
        const QRect needed =
            QFontMetrics(label->font()).boundingRect(QRect(0, 0, kTextWidth, 10000), Qt::TextWordWrap, label->text());
        // The label lays its text out by its own rules (margins, line breaking): its own
        // height for the width counts too, so that the last line ("please wait.") shows.
        const int laidOut = label->heightForWidth(kTextWidth);
        label->setFixedHeight(std::max({needed.height(), laidOut, QFontMetrics(label->font()).height()}));
    }
    adjustSize();
}

void TWaitWin::ShowWith(const QString& header, const QString& text) {
    WaitHeader->setText(header);
    WaitText->setText(text);
    FitTexts();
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
