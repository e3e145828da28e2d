/*
 * Asks for one name and answers through exec(): 1 with a name typed, 2 otherwise. The opening and
 * closing brackets are plain labels beside the field, so Name() returns just the typed part. The
 * text stays readable after the window closes, until the next showing clears it.
 */
#include "chartmaint/TFormCCNewDBName.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TFormCCNewDBName::TFormCCNewDBName(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TFormCCNewDBName"));
    setWindowTitle(QStringLiteral("New Database name"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(QStringLiteral("Enter a name for the new Database:"), this);
    prompt->setObjectName(QStringLiteral("LblNewDBName"));
    prompt->setTextFormat(Qt::PlainText);
    layout->addWidget(prompt);
    auto* row = new QHBoxLayout();
    auto* open = new QLabel(QStringLiteral("(S57"), this);
    open->setTextFormat(Qt::PlainText);
    EditNewDBName = new QLineEdit(this);
    EditNewDBName->setObjectName(QStringLiteral("EditNewDBName"));
    // The limit of 32 stands here and in the validator's pattern, so the two change together.
    EditNewDBName->setMaxLength(32);
    // Only what a database name may hold; the importer checks again.
    EditNewDBName->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9 _-]{0,32}")), EditNewDBName));
    auto* close = new QLabel(QStringLiteral(")"), this);
    close->setTextFormat(Qt::PlainText);
    row->addWidget(open);
    row->addWidget(EditNewDBName, 1);
    row->addWidget(close);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout();
    BtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BtnOk->setObjectName(QStringLiteral("BtnNewDBOk"));
    BtnOk->setDefault(true);
    // Set by hand because textChanged fires only on a change: clearing a field that is already
    // empty on the first showing would not disable the button.
    BtnOk->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("BtnNewDBCancel"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(EditNewDBName, &QLineEdit::textChanged, this,
            [this](const QString& text) { BtnOk->setEnabled(!text.isEmpty()); });
    // The text is tested again here, so the answer 1 always comes with a name that is not empty.
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        if (!EditNewDBName->text().isEmpty()) done(1);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
}

QString TFormCCNewDBName::Name() const { return EditNewDBName->text(); }

void TFormCCNewDBName::showEvent(QShowEvent* event) {
    // If a name was left from the last showing, this also fires textChanged, which disables Ok
    // again.
    EditNewDBName->clear();
    QDialog::showEvent(event);
}

// Escape gives the same 2 as Cancel instead of QDialog's 0.
void TFormCCNewDBName::reject() { done(2); }
