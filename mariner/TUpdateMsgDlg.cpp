/*
 * Shows a modal question with three buttons and turns the way it was closed into an answer code.
 * The constructor wires the buttons to done(), whose code ends the exec() that Ask runs, so one
 * dialog object can be asked again with new text.
 */
#include "mariner/TUpdateMsgDlg.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TUpdateMsgDlg::TUpdateMsgDlg(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TUpdateMsgDlg"));
    setWindowTitle(QStringLiteral("Update Message"));
    txInfo = new QLabel(this);
    txInfo->setObjectName(QStringLiteral("txInfo"));
    // Plain text shows characters such as < or & literally instead of reading them as markup.
    txInfo->setTextFormat(Qt::PlainText);
    txInfo->setWordWrap(true);
    Button1 = new QPushButton(QStringLiteral("Continue"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Skip"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("Stop"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Button1, Button2, Button3}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txInfo);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The codes 1 to 3 stay clear of QDialog::Rejected, which is 0, so Ask can tell a button from
    // a closed window.
    connect(Button1, &QPushButton::clicked, this, [this] { done(kUpdateContinue); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(kUpdateSkip); });
    connect(Button3, &QPushButton::clicked, this, [this] { done(kUpdateStop); });
}

int TUpdateMsgDlg::Ask(const QString& text) {
    txInfo->setText(text);
    // The new text changes the size, so this must precede the centring, which uses rect().
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    const int answer = exec();
    // Closing the window is the cancel answer: Skip.
    return answer == QDialog::Rejected ? kUpdateSkip : answer;
}
