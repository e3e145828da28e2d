#include "mariner/TDlgCopy.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <cstdio>
#include <ctime>
#include <string>

#include "chartdisplay/IMarinerStore.h"
#include "platform/win/TextCodec.h"

namespace {

constexpr int kAnswerYes = 1;
constexpr int kAnswerNo = 2;
constexpr int kAnswerYesToAll = 3;
constexpr int kAnswerNoToAll = 4;

QLabel* PlainLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Names come from files and other stations: shown as they stand.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

TDlgCopy::TDlgCopy(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("TDlgCopy"));
    setWindowTitle(QStringLiteral("Replace ?"));
    setModal(true);
    Text = PlainLabel(QString(), "Text", this);
    lblDated = PlainLabel(QStringLiteral("dated"), "lblDated", this);
    TxtDated = PlainLabel(QString(), "TxtDated", this);
    lblOlder = PlainLabel(QStringLiteral("with older"), "lblOlder", this);
    TxtOlder = PlainLabel(QString(), "TxtOlder", this);
    const auto button = [this](const char* caption, const char* name, int value) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, value] { Answer(value); });
        return b;
    };
    btnYes = button("Yes", "btnYes", kAnswerYes);
    btnYesAll = button("Yes to all", "btnYesAll", kAnswerYesToAll);
    btnNo = button("No", "btnNo", kAnswerNo);
    btnNoAll = button("No to all", "btnNoAll", kAnswerNoToAll);
    auto* grid = new QGridLayout(this);
    grid->addWidget(Text, 0, 0, 1, 4);
    grid->addWidget(lblDated, 1, 0);
    grid->addWidget(TxtDated, 1, 1);
    grid->addWidget(lblOlder, 1, 2);
    grid->addWidget(TxtOlder, 1, 3);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnYes, btnYesAll, btnNo, btnNoAll}) buttons->addWidget(b);
    grid->addLayout(buttons, 2, 0, 1, 4);
}

QString TDlgCopy::Caption(const MarinerObjectHeader& incoming) {
    const char* kind = "object ";
    switch (incoming.type) {
        case kObjectTrack:
            kind = "track ";
            break;
        case kObjectRoute:
            kind = "route ";
            break;
        case kObjectLine:
            kind = "line ";
            break;
        case kObjectSymbol:
            kind = "symbol ";
            break;
        case kObjectZone:
        case kObjectField:
            kind = "area ";
            break;
        default:
            break;
    }
    return QStringLiteral("Replace ") + QString::fromLatin1(kind) + QString::number(incoming.id);
}

QString TDlgCopy::TimeText(std::uint32_t unixTime) {
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return QStringLiteral("---");
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d-%02d %02d:%02d", local.tm_mday, local.tm_mon + 1,
                  (local.tm_year + 1900) % 100, local.tm_hour, local.tm_min);
    return QString::fromLatin1(text);
}

void TDlgCopy::FormShow(const MarinerObjectHeader& stored, const MarinerObjectHeader& incoming) {
    setWindowTitle(Caption(incoming));
    Text->setText(QString::fromStdString(platform::ReadSlot(incoming.name, sizeof incoming.name)));
    TxtDated->setText(TimeText(incoming.time));
    TxtOlder->setText(TimeText(stored.time));
    answer = 0;
}

void TDlgCopy::Answer(int value) {
    answer = value;
    done(value);
}

ReplaceAnswer TDlgCopy::Ask(const MarinerObjectHeader& stored, const MarinerObjectHeader& incoming) {
    FormShow(stored, incoming);
    if (injectedAnswer) {
        if (const std::optional<ReplaceAnswer> given = injectedAnswer(stored, incoming)) {
            answer = *given == ReplaceAnswer::Yes        ? kAnswerYes
                     : *given == ReplaceAnswer::YesToAll ? kAnswerYesToAll
                     : *given == ReplaceAnswer::NoToAll  ? kAnswerNoToAll
                                                         : kAnswerNo;
            return *given;
        }
    }
    exec();
    switch (answer) {
        case kAnswerYes:
            return ReplaceAnswer::Yes;
        case kAnswerYesToAll:
            return ReplaceAnswer::YesToAll;
        case kAnswerNoToAll:
            return ReplaceAnswer::NoToAll;
        default:
            return ReplaceAnswer::No;
    }
}
