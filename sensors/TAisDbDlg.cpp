/*
 * Looks up stored AIS stations by name, MMSI, IMO number or call sign and offers the one found for
 * replay. Typing in a field only sets a flag; the spin box and the keys lead to udSeekChangingEx,
 * which seeks the typed text or steps on from the MMSI in its field. The result goes to
 * ShowStation or ShowNotFound, which set the station and time that btnShowClick later hands to the
 * replay. The rest of the program is reached through hooks, and each is tested before it is
 * called.
 */
#include "sensors/TAisDbDlg.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QValidator>

#include "frame/core/DateTexts.h"
#include "frame/core/LanguageTexts.h"
#include "sensors/AisFiles.h"

AisDataWindowLinks AisDataWindowHooks;

namespace {

// The number in the spin box has no meaning of its own; the window uses only the direction in
// which it changes.
constexpr int kSeekLimit = 32000;

std::int32_t Now() {
    return AisDataWindowHooks.now ? AisDataWindowHooks.now() : static_cast<std::int32_t>(std::time(nullptr));
}

// Names and call signs are stored and searched upper-cased: typing shows them so.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Changes the text in place, and the line edit takes over the changed text. No input is
    // refused.
    State validate(QString& input, int& /*pos*/) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

QLineEdit* Field(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QLabel* Caption(const char* name, const char* text, QWidget* parent) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    // Keeps Qt from reading a caption as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A fixed-size text field of a record (not always terminated).
QString RecordText(const char* field, std::size_t size) {
    // strnlen stops at the first zero byte or at the field's size, so a text that fills the whole
    // field is not read past its end.
    return QString::fromLatin1(field, static_cast<qsizetype>(strnlen(field, size)));
}

// Empty or unreadable text counts as 0. The nine digits that the number fields admit fit an int.
std::int32_t FieldNumber(const QLineEdit* e) {
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    return ok ? v : 0;
}

}  // namespace

QString StoredTimeCaption(const QDateTime& time) {
    return DateText(time.date()) + QStringLiteral("  ") + ShortTimeText(time.time());
}

TAisDbDlg::TAisDbDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), searchIndex_(kAisNameIndex) {
    setObjectName(QStringLiteral("TAisDbDlg"));
    setWindowTitle(QStringLiteral("Ais data"));
    // The design face is rarely installed; Qt then takes its default family.
    setFont(QFont(QStringLiteral("Haettenschweiler")));

    edName = Field("edName", this);
    edName->setToolTip(QStringLiteral("Target info text"));
    edName->setMaxLength(20);
    edName->setValidator(new UpperCaseValidator(edName));
    edMmsi = Field("edMmsi", this);
    edMmsi->setMaxLength(9);
    edMmsi->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edMmsi));
    edImo = Field("edImo", this);
    edImo->setMaxLength(9);
    edImo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edImo));
    edCall = Field("edCall", this);
    edCall->setMaxLength(7);
    edCall->setValidator(new UpperCaseValidator(edCall));
    lbMmsi = Caption("lbMmsi", "MMSI", this);
    lbImo = Caption("lbImo", "IMO", this);
    lbCall = Caption("lbCall", "CALL:", this);
    btnShow = new QPushButton(this);
    btnShow->setObjectName(QStringLiteral("btnShow"));
    // Enter belongs to the window's own keys, not to a default button.
    btnShow->setAutoDefault(false);
    udSeek = new QSpinBox(this);
    udSeek->setObjectName(QStringLiteral("udSeek"));
    udSeek->setRange(-kSeekLimit, kSeekLimit);
    // A step up from 32000 goes on to -32000 instead of stopping, so the arrows can be pressed
    // without end.
    udSeek->setWrapping(true);
    udSeek->setValue(0);
    udSeek->setFixedWidth(18);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);
    grid->addWidget(edName, 0, 0, 1, 3);
    grid->addWidget(lbMmsi, 1, 0);
    grid->addWidget(edMmsi, 1, 1);
    grid->addWidget(lbImo, 2, 0);
    grid->addWidget(edImo, 2, 1);
    grid->addWidget(lbCall, 3, 0);
    grid->addWidget(edCall, 3, 1);
    grid->addWidget(udSeek, 1, 2, 3, 1);
    grid->addWidget(btnShow, 4, 0, 1, 3);
    resize(kClientWidth, kClientHeight);

    // textEdited reports only the user's edits, not setText or clear, so filling the fields from a
    // record does not count as typing.
    connect(edName, &QLineEdit::textEdited, this, [this] { edNameKeyDown(); });
    connect(edMmsi, &QLineEdit::textEdited, this, [this] { edMmsiKeyDown(); });
    connect(edImo, &QLineEdit::textEdited, this, [this] { edImoKeyDown(); });
    connect(edCall, &QLineEdit::textEdited, this, [this] { edCallKeyDown(); });
    connect(btnShow, &QPushButton::clicked, this, &TAisDbDlg::btnShowClick);
    // An ordinary step from 5 to 6 is a change of 1, which means up. The wrap from 32000 to -32000
    // is a change of -64000: negative, but beyond the limit, so it means up as well. seekPosition_
    // is updated before the stepping_ test so that it stays right when a key moved the box.
    connect(udSeek, &QSpinBox::valueChanged, this, [this](int v) {
        const int change = v - seekPosition_;
        seekPosition_ = v;
        if (stepping_ || change == 0) return;
        // A jump across the whole range is the wrap at one end.
        const bool up = (change > 0) != (change > kSeekLimit || change < -kSeekLimit);
        udSeekChangingEx(up);
    });
    // The window sees the keys before its fields do, and the clicks that pick a field.
    for (QWidget* w : std::initializer_list<QWidget*>{edName, edMmsi, edImo, edCall, udSeek, btnShow})
        w->installEventFilter(this);
    // Has to come after the four fields are created, since it sets the palette of each.
    SetSearchIndex(kAisNameIndex);
}

QLineEdit* TAisDbDlg::SearchField() const {
    switch (searchIndex_) {
        case kAisMmsiIndex:
            return edMmsi;
        case kAisImoIndex:
            return edImo;
        case kAisCallSignIndex:
            return edCall;
        default:
            return edName;
    }
}

// The index is stored first because SearchField reads it. Each field starts again from the
// window's palette, which takes the highlight off the field that had it before.
void TAisDbDlg::SetSearchIndex(int index) {
    searchIndex_ = index;
    const QPalette window = palette();
    for (QLineEdit* e : {edName, edMmsi, edImo, edCall}) {
        QPalette p = window;
        if (e == SearchField()) {
            p.setColor(QPalette::Base, window.color(QPalette::Highlight));
            p.setColor(QPalette::Text, window.color(QPalette::HighlightedText));
        }
        e->setPalette(p);
    }
}

// Typed text is turned into a key of the chosen index and sought; without new typing the search
// moves on from the MMSI in its field, in the order of the same index.
void TAisDbDlg::udSeekChangingEx(bool up) {
    AisStaticRecord record{};
    bool found = false;
    if (typed_) {
        ctree::Key key;
        switch (searchIndex_) {
            case kAisMmsiIndex:
                key = AisNumberKey(FieldNumber(edMmsi));
                break;
            case kAisImoIndex:
                key = AisNumberKey(FieldNumber(edImo));
                break;
            case kAisCallSignIndex:
                key = AisCallSignKey(edCall->text().toLatin1().toStdString());
                break;
            default:
                key = AisNameKey(edName->text().toLatin1().toStdString());
                break;
        }
        found = stations_.Seek(searchIndex_, key, up, record);
    } else {
        // An empty MMSI field gives 0 as the starting point.
        found = stations_.Step(searchIndex_, FieldNumber(edMmsi), up, record);
    }
    if (found) {
        ShowStation(record);
    } else {
        ShowNotFound();
    }
    // Cleared after a miss too: the next press steps from the MMSI field unless something is typed
    // first.
    typed_ = false;
}

void TAisDbDlg::ShowStation(const AisStaticRecord& record) {
    const AisStaticData& s = record.stat;
    edName->setText(RecordText(s.shipName, sizeof s.shipName));
    edMmsi->setText(QString::number(s.mmsi));
    char imo[16];
    // Padded with zeros to nine digits: 1234567 shows as 001234567. The buffer has room for any
    // 32-bit int with its sign.
    std::snprintf(imo, sizeof imo, "%09d", static_cast<int>(s.imo));
    edImo->setText(QString::fromLatin1(imo));
    edCall->setText(RecordText(s.callSign, sizeof s.callSign));
    shownMmsi_ = s.mmsi;
    // The stored time is of the clock the target table keeps; shown against the local one.
    const qint64 age = static_cast<qint64>(Now()) - s.storedTime;
    // A record stored 600 seconds before Now() shows as ten minutes before the present local time.
    shownTime_ = QDateTime::currentDateTime().addSecs(-age);
    btnShow->setText(StoredTimeCaption(shownTime_));
    if (AisDataWindowHooks.stationForReplay) AisDataWindowHooks.stationForReplay(s.mmsi);
}

// With shownMmsi_ at 0 btnShowClick does nothing, even while the MMSI field still holds digits.
void TAisDbDlg::ShowNotFound() {
    // Nothing to show and nothing for the replay: the fields keep what the navigator
    // typed (or the last station shown) so that the search can be put right.
    shownMmsi_ = 0;
    shownTime_ = QDateTime();
    btnShow->setText(QString::fromStdString(LanguageFileText("ReplayDlg", "9", "not found")));
}

// Called from both eventFilter and keyPressEvent; true means that the key is used up and goes no
// further.
bool TAisDbDlg::FormKeyDown(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Text in the MMSI field makes Enter try the replay; with the field empty it searches
            // upwards.
            if (!edMmsi->text().trimmed().isEmpty()) {
                btnShowClick();
            } else {
                udSeekChangingEx(true);
            }
            return true;
        case Qt::Key_Up:
            // stepUp calls the valueChanged handler before it returns. The flag keeps that handler
            // from searching, so one key press makes one search, the direct call below.
            stepping_ = true;
            udSeek->stepUp();
            stepping_ = false;
            udSeekChangingEx(true);
            return true;
        case Qt::Key_Down:
            udSeekChangingEx(false);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // Relies on the indexes from name to call sign being consecutive. Left adds count - 1
            // rather than subtracting 1, so the remainder is never taken of a negative number:
            // from the name it gives 0 + count - 1, the call sign.
            const int count = kAisCallSignIndex - kAisNameIndex + 1;
            const int step = key == Qt::Key_Left ? count - 1 : 1;
            SetSearchIndex(kAisNameIndex + (searchIndex_ - kAisNameIndex + step) % count);
            SearchField()->setFocus();
            return true;
        }
        default:
            return false;
    }
}

// The replay gets the station and time last shown, not what the MMSI field says now.
void TAisDbDlg::btnShowClick() {
    if (edMmsi->text().trimmed().isEmpty() || shownMmsi_ == 0) return;
    // Until the replay window connects it there is no replay to start.
    if (!AisDataWindowHooks.startReplay) return;
    AisDataWindowHooks.startReplay(shownTime_, shownMmsi_);
    hide();
}

void TAisDbDlg::edNameClick() { SetSearchIndex(kAisNameIndex); }
void TAisDbDlg::edMmsiClick() { SetSearchIndex(kAisMmsiIndex); }
void TAisDbDlg::edImoClick() { SetSearchIndex(kAisImoIndex); }
void TAisDbDlg::edCallClick() { SetSearchIndex(kAisCallSignIndex); }
// The four edit handlers only note that there is new text; the search waits for the next step.
void TAisDbDlg::edNameKeyDown() { typed_ = true; }
void TAisDbDlg::edMmsiKeyDown() { typed_ = true; }
void TAisDbDlg::edImoKeyDown() { typed_ = true; }
void TAisDbDlg::edCallKeyDown() { typed_ = true; }

void TAisDbDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TAisDbDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    FormHide();
}

// Each showing starts with empty fields and a search by name. Without the hook, or when it returns
// false, the window stays where it is.
void TAisDbDlg::FormShow() {
    QRect main;
    int panelWidth = 0;
    if (AisDataWindowHooks.mainWindowFrame && AisDataWindowHooks.mainWindowFrame(main, panelWidth)) {
        // Bottom of the main window, left of its main panel: the whole window with its
        // frame, so that neither the frame nor the bottom rows reach over the panel or
        // under the screen's edge.
        const QSize outer = frameGeometry().size().expandedTo(size());
        // With a main window of 1280 x 1024 at 0,0, a panel 300 wide and an outer size of 200 x
        // 150, the window goes to 780,874.
        move(main.x() + main.width() - panelWidth - outer.width(), main.y() + main.height() - outer.height());
    }
    for (QLineEdit* e : {edName, edMmsi, edImo, edCall}) e->clear();
    btnShow->setText(QString());
    typed_ = false;
    shownMmsi_ = 0;
    shownTime_ = QDateTime();
    SetSearchIndex(kAisNameIndex);
    // The navigator types a name at once: the window takes the keyboard from the chart.
    activateWindow();
    edName->setFocus();
}

// Runs on every hide event, including the one caused by btnShowClick.
void TAisDbDlg::FormHide() {
    if (AisDataWindowHooks.windowHidden) AisDataWindowHooks.windowHidden();
}

void TAisDbDlg::keyPressEvent(QKeyEvent* event) {
    if (FormKeyDown(event->key())) {
        event->accept();
        return;
    }
    // Keys not used here keep the dialog's usual meaning, such as Escape to close.
    QDialog::keyPressEvent(event);
}

// A key that FormKeyDown uses never reaches the field, so Left and Right change the search index
// instead of moving the caret.
bool TAisDbDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (FormKeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
    } else if (event->type() == QEvent::MouseButtonPress) {
        // A click only chooses the index; the event is passed on, so the field still gets its
        // focus and caret.
        if (watched == edName) edNameClick();
        if (watched == edMmsi) edMmsiClick();
        if (watched == edImo) edImoClick();
        if (watched == edCall) edCallClick();
    }
    return QDialog::eventFilter(watched, event);
}
