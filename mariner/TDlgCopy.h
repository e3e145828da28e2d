#pragma once
// "Replace ?": asked while objects are read in (backups, restores, exchange files) when
// a stored object of the same type at the same place is newer than the one coming in.
// Its four buttons answer Yes, No, Yes to all and No to all; the "to all" answers are
// kept by the run that asked (each run starts asking afresh). The answers can be given
// without the window (tests, command-line runs) through `injectedAnswer`. Created once
// at start, hidden. GUI thread only.
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "mariner/ReplaceAnswer.h"

class QLabel;
class QPushButton;
struct MarinerObjectHeader;

class TDlgCopy : public QDialog {
public:
    explicit TDlgCopy(QWidget* parent = nullptr);

    QLabel* Text = nullptr;      // the question, naming both objects
    QLabel* lblDated = nullptr;  // "received, dated"
    QLabel* TxtDated = nullptr;  // the incoming object's time
    QLabel* lblOlder = nullptr;  // "stored, dated"
    QLabel* TxtOlder = nullptr;  // the stored object's time
    QPushButton* btnYes = nullptr;
    QPushButton* btnYesAll = nullptr;
    QPushButton* btnNo = nullptr;
    QPushButton* btnNoAll = nullptr;

    // The answer of the last question: 0 none yet, 1 Yes, 2 No, 3 Yes to all, 4 No to all.
    int answer = 0;

    // When set, answers in place of the navigator: the window is filled but not shown.
    // An empty answer shows the window after all.
    std::function<std::optional<ReplaceAnswer>(const MarinerObjectHeader& stored, const MarinerObjectHeader& incoming)>
        injectedAnswer;

    // The question itself: fills the window for the pair and waits for a button. The
    // window closed without one answers No.
    ReplaceAnswer Ask(const MarinerObjectHeader& stored, const MarinerObjectHeader& incoming);

    // "Replace " with the kind ("track ", "route ", "line ", "symbol ", "area ", else
    // "object ") and the incoming object's id.
    static QString Caption(const MarinerObjectHeader& incoming);
    // The kind with a trailing blank: "track ", "route ", "line ", "symbol ", "area ", "object ".
    static QString KindWord(const MarinerObjectHeader& object);
    // "%02d/%02d-%02d %02d:%02d": day, month, two-digit year, hour, minute in local time.
    static QString TimeText(std::uint32_t unixTime);

    // Fills the labels and clears the answer (the window's show).
    void FormShow(const MarinerObjectHeader& stored, const MarinerObjectHeader& incoming);

private:
    void Answer(int value);
};
