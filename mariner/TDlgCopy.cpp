/*
 * Asks whether a received object may replace a stored one that has the same place in the store,
 * and turns the reply into a ReplaceAnswer. Ask first has FormShow fill in the texts and reset the
 * answer, then takes a reply from the injected function or runs the window modally. Each button
 * goes through Answer, which records its value and ends the modal loop. Ask then reads the
 * recorded value, so the reset has to come before the window opens.
 */
#include "mariner/TDlgCopy.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <cstdio>
#include <ctime>
#include <string>

#include "chartdisplay/IMarinerStore.h"
#include "frame/core/LanguageTexts.h"
#include "platform/libs/MessagePosition.h"
#include "platform/win/TextCodec.h"

namespace {

// These start at 1 because 0 in the answer field means that no button was pressed. They also serve
// as the dialog's result codes.
constexpr int kAnswerYes = 1;
constexpr int kAnswerNo = 2;
constexpr int kAnswerYesToAll = 3;
constexpr int kAnswerNoToAll = 4;

QLabel* PlainLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text stops Qt from reading a name such as "<b>A</b>" as markup.
    label->setObjectName(QString::fromLatin1(name));
    // Names come from files and other stations: shown as they stand.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// The window hints ask for a title bar without a close button, but Escape can still close the
// dialog without passing through Answer.
TDlgCopy::TDlgCopy(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("TDlgCopy"));
    setWindowTitle(QStringLiteral("Replace ?"));
    setModal(true);
    Text = PlainLabel(QString(), "Text", this);
    lblDated = PlainLabel(QStringLiteral("received, dated"), "lblDated", this);
    TxtDated = PlainLabel(QString(), "TxtDated", this);
    lblOlder = PlainLabel(QStringLiteral("stored, dated"), "lblOlder", this);
    TxtOlder = PlainLabel(QString(), "TxtOlder", this);
    const auto button = [this](const char* caption, const char* name, int value) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // With auto-default off, Enter does not press the focused button, so a stray Enter gives
        // no answer.
        b->setAutoDefault(false);
        // The value is captured by copy, since the connection outlives this helper's call.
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

// The words end in a space so that Caption can append the number directly; FormShow trims it off.
// Types without a case of their own read "object ".
QString TDlgCopy::KindWord(const MarinerObjectHeader& object) {
    const char* kind = "object ";
    switch (object.type) {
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
    return QString::fromLatin1(kind);
}

QString TDlgCopy::Caption(const MarinerObjectHeader& incoming) {
    return QStringLiteral("Replace ") + KindWord(incoming) + QString::number(incoming.id);
}

// Gives day/month-year and time in the computer's local zone: 7 March 2024, 09:05 has tm_mon 2 and
// tm_year 124 and becomes "07/03-24 09:05". A time that cannot be converted gives "---".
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
    // Both objects by name and date, each called older or newer by its own date: the
    // question is asked when the stored one is the newer, which is the one given up.
    const auto name = [](const MarinerObjectHeader& h) {
        return QString::fromStdString(platform::ReadSlot(h.name, sizeof h.name));
    };
    const auto text = [](const char* key, std::string_view english) {
        return QString::fromStdString(LanguageFileText("CopyDlg", key, english));
    };
    const QString newer = text("2", "newer"), older = text("3", "older");
    const bool incomingOlder = incoming.time < stored.time;
    const std::string kindKey = "k" + std::to_string(stored.type);
    // All five values go into one arg call, which replaces the markers in a single pass; with
    // chained calls, a name containing "%1" would itself be filled in.
    Text->setText(
        text("1", "Replace the stored %1 \"%2\" (%3) with the received \"%4\" (%5)?")
            .arg(QString::fromStdString(LanguageFileText("CopyDlg", kindKey, KindWord(stored).trimmed().toStdString())),
                 name(stored), incomingOlder ? newer : older, name(incoming), incomingOlder ? older : newer));
    lblDated->setText(text("4", "received, dated"));
    TxtDated->setText(TimeText(incoming.time));
    // This pair shows the stored object's date, whichever of the two is older.
    lblOlder->setText(text("5", "stored, dated"));
    TxtOlder->setText(TimeText(stored.time));
    // Clears the reply to an earlier question; if the window closes without a button, the 0 left
    // here makes Ask return No.
    answer = 0;
}

void TDlgCopy::Answer(int value) {
    answer = value;
    done(value);
}

// An injected function that returns no value lets the question go on to the window.
ReplaceAnswer TDlgCopy::Ask(const MarinerObjectHeader& stored, const MarinerObjectHeader& incoming) {
    FormShow(stored, incoming);
    if (injectedAnswer) {
        if (const std::optional<ReplaceAnswer> given = injectedAnswer(stored, incoming)) {
            // Keeps the answer field in step with the returned value, as if the matching button
            // had been pressed.
            answer = *given == ReplaceAnswer::Yes        ? kAnswerYes
                     : *given == ReplaceAnswer::YesToAll ? kAnswerYesToAll
                     : *given == ReplaceAnswer::NoToAll  ? kAnswerNoToAll
                                                         : kAnswerNo;
            return *given;
        }
    }
    // Where the program's other questions come up, not where the window happened to be
    // made: shown first, so that its frame has its size.
    show();
    PutAtMessagePosition(*this);
    exec();
    // The recorded answer is read instead of exec's result, and anything but the three named
    // values counts as No, so nothing is replaced without an explicit Yes.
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
