/*
 * Shows a block of plain text and turns the way the window is closed into the number that exec()
 * returns. The buttons end it through done() with their own numbers, and reject() maps Escape onto
 * one of the same numbers. TFormCC keeps one window and shows it again, so SetMessages has to run
 * before each exec(), or the former text and button states come back.
 */
#include "chartmaint/TFormCCErrorReport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormCCErrorReport::TFormCCErrorReport(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TFormCCErrorReport"));
    setWindowTitle(QStringLiteral("Error Report"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("S57 Import Errors Report"), this);
    title->setObjectName(QStringLiteral("LblCCErrorTitle"));
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    MemoCCError = new QPlainTextEdit(this);
    MemoCCError->setObjectName(QStringLiteral("MemoCCError"));
    MemoCCError->setReadOnly(true);
    layout->addWidget(MemoCCError, 1);
    auto* buttons = new QHBoxLayout();
    BtnContinue = new QPushButton(QStringLiteral("Continue"), this);
    BtnContinue->setObjectName(QStringLiteral("BtnCCErrorContinue"));
    BtnSkip = new QPushButton(QStringLiteral("Skip"), this);
    BtnSkip->setObjectName(QStringLiteral("BtnCCErrorSkip"));
    BtnSkip->setDefault(true);
    BtnStop = new QPushButton(QStringLiteral("Stop"), this);
    BtnStop->setObjectName(QStringLiteral("BtnCCErrorStop"));
    buttons->addWidget(BtnContinue);
    buttons->addWidget(BtnSkip);
    buttons->addWidget(BtnStop);
    layout->addLayout(buttons);
    connect(BtnContinue, &QPushButton::clicked, this, [this] { done(1); });
    connect(BtnSkip, &QPushButton::clicked, this, [this] { done(2); });
    connect(BtnStop, &QPushButton::clicked, this, [this] { done(3); });
}

void TFormCCErrorReport::SetMessages(const QString& messages, bool continueAndSkip) {
    MemoCCError->setPlainText(messages);
    // Both buttons follow the one flag while Stop stays enabled, so the user has an answer to give
    // in either case.
    BtnContinue->setEnabled(continueAndSkip);
    BtnSkip->setEnabled(continueAndSkip);
}

QString TFormCCErrorReport::Messages() const { return MemoCCError->toPlainText(); }

// QDialog's own reject() would end with 0, which is none of the three answers the caller gets from
// the buttons.
void TFormCCErrorReport::reject() {
    // With Skip disabled (a proposed stop) Escape stops too.
    done(BtnSkip->isEnabled() ? 2 : 3);
}
