// The target window's message page (received and sent AIS text messages, the transponder
// alarm's acknowledgement) and met/hydro page; the rules they follow are in
// sensors/AisMessages.h, the records in sensors/AisMessageStore.h.
#include <algorithm>
#include <ctime>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "chartdisplay/OverlayColors.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "sensors/AisFiles.h"
#include "sensors/AisMessageStore.h"
#include "sensors/AisMessages.h"
#include "sensors/AisRadarHandlers.h"
#include "sensors/TArpaDlg.h"
#include "sensors/TargetUpdate.h"

namespace {

const QString kAlarmTitle = QStringLiteral("ALARM -- ALARM -- ALARM -- ALARM");

// The item data that holds a listed message's header as stored.
constexpr int kStoredHeaderRole = Qt::UserRole + 1;

// A text of the window's section of the language file in use; `english` where it has none.
QString Word(const std::string& key, const char* english) {
    return QString::fromStdString(LanguageFileText("ArpaDlg", key, english));
}

// A stored header as the list shows it, its words in the language in use: "Broadcast"
// after the date, and the kind at its end. The store keeps the header as it was written,
// its MMSI at a fixed column.
QString ShownHeader(const std::string& header) {
    const QString stored = QString::fromStdString(header);
    if (stored.size() <= static_cast<qsizetype>(kHeaderMmsiColumn)) return stored;
    QString tail = stored.mid(static_cast<qsizetype>(kHeaderMmsiColumn));
    const QString broadcast = QStringLiteral("  Broadcast ");
    if (tail.startsWith(broadcast))
        tail = QStringLiteral("  ") + Word("m11", "Broadcast") + QLatin1Char(' ') + tail.mid(broadcast.size());
    const struct {
        const char* key;
        const char* english;
    } kinds[] = {{"m12", "Tx Safe"}, {"m13", "Not sent"}, {"m14", "Ad.Safe"}, {"m15", "Bd.Safe"}};
    for (const auto& k : kinds) {
        const QString english = QString::fromLatin1(k.english);
        if (tail.endsWith(english)) {
            tail = tail.left(tail.size() - english.size()) + Word(k.key, k.english);
            break;
        }
    }
    return stored.left(static_cast<qsizetype>(kHeaderMmsiColumn)) + tail;
}

// The title above a message being written: to all (the own ship's page) or to `mmsi`.
QString ComposeTitle(bool broadcast, std::int32_t mmsi) {
    if (broadcast) return Word("m6", "Broadcast message");
    return Word("m7", "Message to %1").arg(QString::fromStdString(MmsiText(mmsi)));
}

std::int32_t ClockNow() {
    return TargetWindowHooks.now ? TargetWindowHooks.now() : static_cast<std::int32_t>(std::time(nullptr));
}

QPushButton* MessageButton(const char* name, const char* text, QWidget* parent) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QRadioButton* Radio(const char* name, const char* text, QWidget* parent) {
    auto* r = new QRadioButton(QString::fromLatin1(text), parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

// A stored message's key in a list item.
qlonglong PackKey(const StoredMessageKey& key) {
    return (static_cast<qlonglong>(key.id) << 16) | static_cast<std::uint16_t>(key.sequence);
}
StoredMessageKey UnpackKey(qlonglong packed) {
    return {static_cast<std::int32_t>(packed >> 16), static_cast<std::int16_t>(packed & 0xFFFF)};
}

}  // namespace

void TArpaDlg::BuildMessagePage() {
    pnMess = new QFrame(pages);
    pnMess->setObjectName(QStringLiteral("pnMess"));
    auto* layout = new QVBoxLayout(pnMess);
    layout->setContentsMargins(2, 2, 2, 2);
    cmbMess = new QComboBox(pnMess);
    cmbMess->setObjectName(QStringLiteral("cmbMess"));
    // Editable only to show a title ("Broadcast message", the alarm) above the memo.
    cmbMess->setEditable(true);
    cmbMess->lineEdit()->setReadOnly(true);
    cmbMess->setInsertPolicy(QComboBox::NoInsert);
    layout->addWidget(cmbMess);
    memoTxt = new QPlainTextEdit(pnMess);
    memoTxt->setObjectName(QStringLiteral("memoTxt"));
    memoTxt->installEventFilter(this);
    layout->addWidget(memoTxt, 1);

    auto* kindRow = new QHBoxLayout;
    rbNormal = Radio("rbNormal", "Normal", pnMess);
    rbSafety = Radio("rbSafety", "Safety", pnMess);
    auto* kinds = new QButtonGroup(pnMess);
    kinds->addButton(rbNormal);
    kinds->addButton(rbSafety);
    rbNormal->setChecked(true);
    kindRow->addWidget(rbNormal);
    kindRow->addWidget(rbSafety);
    kindRow->addStretch(1);
    layout->addLayout(kindRow);
    // The channels on a line of their own: beside the kinds the narrow window would cut
    // their words.
    auto* channelRow = new QHBoxLayout;
    rbChannelA = Radio("rbChannelA", "A", pnMess);
    rbChannelB = Radio("rbChannelB", "B", pnMess);
    rbChannelAB = Radio("rbChannelAB", "A+B", pnMess);
    auto* channels = new QButtonGroup(pnMess);
    for (QRadioButton* r : {rbChannelA, rbChannelB, rbChannelAB}) {
        channels->addButton(r);
        channelRow->addWidget(r);
    }
    channelRow->addStretch(1);
    layout->addLayout(channelRow);

    auto* buttons = new QHBoxLayout;
    btnNew = MessageButton("btnNew", "New", pnMess);
    btnSend = MessageButton("btnSend", "Send", pnMess);
    btnConfirm = MessageButton("btnConfirm", "Ack.", pnMess);
    buttons->addWidget(btnNew);
    buttons->addWidget(btnSend);
    buttons->addWidget(btnConfirm);
    layout->addLayout(buttons);
    pages->addWidget(pnMess);

    btnSend->setEnabled(false);
    btnConfirm->setEnabled(false);
    SetMemoEditable(false);
    connect(cmbMess, &QComboBox::activated, this, &TArpaDlg::cmbMessChange);
    connect(btnNew, &QPushButton::clicked, this, &TArpaDlg::btnNewClick);
    connect(btnSend, &QPushButton::clicked, this, &TArpaDlg::btnSendClick);
    connect(btnConfirm, &QPushButton::clicked, this, &TArpaDlg::btnConfirmClick);
}

void TArpaDlg::SetMemoEditable(bool editable) {
    memoTxt->setReadOnly(!editable);
    QPalette p = memoTxt->palette();
    // A message read is on the button face, one being written on the window colour.
    p.setColor(QPalette::Base, editable ? QApplication::palette().color(QPalette::Base)
                                        : QApplication::palette().color(QPalette::Button));
    memoTxt->setPalette(p);
}

void TArpaDlg::PressMessageButton() {
    btnMess->setChecked(true);
    btnAis->setChecked(false);
}

void TArpaDlg::btnMessClick() {
    editing_ = false;
    composing_ = false;
    HideKeyboard();
    if (btnMess->isChecked()) {
        btnAis->setChecked(false);
        pages->setCurrentWidget(pnMess);
        SetHeight(kMediumHeight);
    } else {
        SetHeight(kShortHeight);
    }
    const int slot = ShownSlot();
    const Arpa_typ* t = slot >= 0 ? &TargetTable[slot] : nullptr;
    if (t != nullptr && t->ais.extra == 'A') rbChannelA->setChecked(true);
    if (t != nullptr && t->ais.extra == 'B') rbChannelB->setChecked(true);
    rbNormal->setChecked(true);
    cmbMess->setEnabled(true);
    btnNew->setEnabled(true);
    btnSend->setEnabled(false);
    btnConfirm->setEnabled(false);
    PendingTransponderAlarm = -1;
    SetMemoEditable(false);
    cmbMess->clear();
    if (t != nullptr) {
        const bool all = slot == kOwnAisSlot;
        for (const StoredMessageHeader& m : ListTextMessages(AisFiles.infoFile, ClockNow(), all, t->ais.mmsi)) {
            cmbMess->addItem(ShownHeader(m.header), PackKey(m.key));
            cmbMess->setItemData(cmbMess->count() - 1, QString::fromStdString(m.header), kStoredHeaderRole);
        }
    }
    if (cmbMess->count() > 0) cmbMess->setCurrentIndex(0);
    cmbMessChange();
}

void TArpaDlg::cmbMessChange() {
    const int index = cmbMess->currentIndex();
    if (cmbMess->count() == 0 || index < 0) {
        memoTxt->clear();
        return;
    }
    std::string header, text;
    ReadTextMessage(AisFiles.infoFile, UnpackKey(cmbMess->itemData(index).toLongLong()), header, text);
    memoTxt->setPlainText(QString::fromStdString(text));
}

bool TArpaDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memoTxt && event->type() == QEvent::KeyPress) return memoTxtKeyPress(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool TArpaDlg::memoTxtKeyPress(QKeyEvent* event) {
    // A message being read takes no keys: they must not arm "Send" with a received text.
    if (memoTxt->isReadOnly()) return false;
    btnSend->setEnabled(true);
    // Deleting and copying pass always, so a full text can still be corrected.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete || event->matches(QKeySequence::Copy))
        return false;
    if (memoTxt->toPlainText().size() >= static_cast<qsizetype>(kAisMessageTextLimit)) return true;
    if (event->matches(QKeySequence::Paste)) return false;  // cut to its length when sent
    const QString text = event->text();
    if (text.isEmpty()) return false;  // caret keys and modifiers type nothing
    const QChar c = text[0].toUpper();
    if (c != QLatin1Char(' ') && (c.unicode() < 33 || c.unicode() > 96)) return true;
    if (text.size() == 1 && c == text[0]) return false;
    memoTxt->insertPlainText(QString(c));
    return true;
}

void TArpaDlg::btnNewClick() {
    composing_ = true;
    memoTxt->clear();
    SetMemoEditable(true);
    memoTxt->setFocus();
    ShowKeyboardFor(memoTxt);
    SetHeight(kFullHeight);
    const int slot = ShownSlot();
    cmbMess->setEditText(ComposeTitle(slot == kOwnAisSlot, slot >= 0 ? TargetTable[slot].ais.mmsi : 0));
}

void TArpaDlg::WordMessagePage() {
    for (int i = 0; i < cmbMess->count(); ++i) {
        const QVariant stored = cmbMess->itemData(i, kStoredHeaderRole);
        if (stored.isValid()) cmbMess->setItemText(i, ShownHeader(stored.toString().toStdString()));
    }
    // The title of a message being written; a listed one's is its item's text.
    const int slot = ShownSlot();
    if (composing_ && slot >= 0)
        cmbMess->setEditText(ComposeTitle(slot == kOwnAisSlot, TargetTable[slot].ais.mmsi));
    else if (cmbMess->currentIndex() >= 0)
        cmbMess->setEditText(cmbMess->itemText(cmbMess->currentIndex()));
    // The met grid's names and values.
    if (metShown_) FillMetHydroGrid();
}

void TArpaDlg::btnSendClick() {
    const int slot = ShownSlot();
    AisOutgoingMessage m;
    // Typed, pasted or keyed on the panel: the transponder gets six-bit text only.
    m.text = CleanTransponderText(memoTxt->toPlainText().toStdString(), kAisMessageTextLimit);
    if (slot < 0 || m.text.empty()) return;  // nothing to say, or to nobody
    m.safety = rbSafety->isChecked();
    m.broadcast = slot == kOwnAisSlot;
    m.destinationMmsi = TargetTable[slot].ais.mmsi;
    m.channel = rbChannelAB->isChecked() ? 3 : rbChannelB->isChecked() ? 2 : rbChannelA->isChecked() ? 1 : 0;
    m.sequenceId = sequenceId_;
    m.ownMmsi = TargetTable[kOwnAisSlot].ais.mmsi;

    std::string sentences;
    for (const std::string& s : AisMessageSentences(m)) sentences += s + "\n";
    sequenceId_ = (sequenceId_ + 1) % 4;
    const bool sent = TargetWindowHooks.sendToTransponder && TargetWindowHooks.sendToTransponder(sentences);
    const std::int32_t now = ClockNow();
    StoreTextMessage(AisFiles.infoFile, now,
                     SentMessageHeader(now, m.broadcast, MmsiText(m.destinationMmsi), m.safety, sent), m.text);
    if (!sent) ShowNotSent();
    composing_ = false;
    HideKeyboard();
    SetMemoEditable(false);
    btnSend->setEnabled(false);
    btnMess->setChecked(false);
    SetHeight(kShortHeight);
}

void TArpaDlg::btnConfirmClick() {
    if (PendingTransponderAlarm >= 0 && TargetWindowHooks.sendToTransponder)
        TargetWindowHooks.sendToTransponder("$AIACK," + std::to_string(PendingTransponderAlarm));
    PendingTransponderAlarm = -1;
    hide();
}

void TArpaDlg::ShowTransponderAlarm(int alarmNumber, const std::string& text) {
    QApplication::beep();
    // The alarm goes before a voyage data edit, which would keep the window from showing.
    if (editing_) btnCancelClick();
    SelectedTargetSlot = kOwnAisSlot;
    TargetTable[kOwnAisSlot].kind = kTargetOwnAis;
    ShowTarget();
    PressMessageButton();
    btnNew->setEnabled(false);
    btnSend->setEnabled(false);
    cmbMess->setEnabled(false);
    btnConfirm->setEnabled(true);
    pages->setCurrentWidget(pnMess);
    SetHeight(kFullHeight);
    cmbMess->clear();
    cmbMess->setEditText(kAlarmTitle);
    SetMemoEditable(false);
    memoTxt->setPlainText(QString::fromStdString(text));
    // Set again: no step on the way may forget the alarm that "Ack." answers.
    PendingTransponderAlarm = alarmNumber;
}

void TArpaDlg::ShowAddressedMessageFailed(std::int32_t mmsi) {
    auto* box = new QMessageBox(QMessageBox::Warning, Word("m8", "Send AIS message"),
                                Word("m9", "to MMSI %1 unsuccessful").arg(mmsi), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("AddressedMessageFailed"));
    box->setTextFormat(Qt::PlainText);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Shown, not waited for: the display tick that parsed the sentence goes on.
    box->show();
}

void TArpaDlg::ShowNotSent() {
    auto* box = new QMessageBox(QMessageBox::Warning, Word("m8", "Send AIS message"),
                                Word("m10", "Not sent: no AIS transponder"), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("MessageNotSent"));
    box->setTextFormat(Qt::PlainText);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void TArpaDlg::iKeyBoard1MouseUp() {
    QLineEdit* dest = cmbDest->lineEdit();
    if (iKeyBoard1->Target() != dest) return;
    // After the key has arrived (it is posted): a caret left at the start goes to the end.
    QMetaObject::invokeMethod(
        this,
        [dest] {
            if (dest->cursorPosition() == 0) dest->end(false);
        },
        Qt::QueuedConnection);
}

void TArpaDlg::FillMetHydroGrid() {
    gdAtoN->setRowCount(0);
    metShown_ = false;
    const int slot = ShownSlot();
    AisMetHydroData report{};
    if (slot < 0 || !ReadMetHydroReport(AisFiles.infoFile, TargetTable[slot].ais.mmsi, report)) return;
    const std::vector<MetHydroRow> rows = MetHydroRows(
        report, [](const std::string& key, const char* english) { return LanguageFileText("ArpaDlg", key, english); });
    gdAtoN->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const MetHydroRow& row = rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(c == 0 ? row.label : row.value));
            item->setFlags(Qt::ItemIsEnabled);
            gdAtoN->setItem(r, c, item);
        }
    }
    metShown_ = true;
    metDay_ = report.day;
    metHour_ = report.hour;
    gdAtoNDrawCell();
}

void TArpaDlg::gdAtoNDrawCell() {
    QTableWidgetItem* date = gdAtoN->item(0, 1);
    if (!metShown_ || date == nullptr) return;
    const std::time_t now = ClockNow();
    std::tm utc{};
    gmtime_r(&now, &utc);
    if (MetReportIsOld(metDay_, metHour_, utc))
        date->setForeground(OverlayColour(1));
    else
        date->setForeground(gdAtoN->palette().color(QPalette::Text));
}

void TArpaDlg::btnMetoHydroClick() {
    pages->setCurrentWidget(pnMeto);
    FillMetHydroGrid();
    Update();
}

void StoreReceivedAisMessage(TArpaDlg* window, std::int32_t sender, std::int32_t destination, int type,
                             const char* text) {
    // Addressed to another station: not ours to keep or show.
    if (type == 12 && destination != SettingsRecord.mmsi) return;
    const std::int32_t now = ClockNow();
    const std::string header = ReceivedMessageHeader(now, sender, type);
    const QString body = QString::fromLatin1(text != nullptr ? text : "");
    if (window != nullptr) {
        window->cmbMess->setEditText(ShownHeader(header));
        window->memoTxt->setPlainText(body);
    }
    if (TargetWindowHooks.pressAisDisplayButton) TargetWindowHooks.pressAisDisplayButton();
    int slot = FindTargetSlot(kTargetAisVessel, sender);
    if (slot < 0 || TargetTable[slot].key == -1 || TargetTable[slot].kind != kTargetAisVessel) {
        slot = kOwnAisSlot;
        TargetTable[kOwnAisSlot].kind = kTargetOwnAis;
    }
    StoreTextMessage(AisFiles.infoFile, now, header, body.toStdString());
    // While the voyage data are edited the message waits in the store.
    if (window == nullptr || window->Editing()) return;
    SelectedTargetSlot = slot;
    window->ShowTarget();
    window->PressMessageButton();
    window->btnMessClick();
    window->rbSafety->setChecked(true);
    if (window->cmbMess->count() == 0) {
        // No store to list it from: the message is shown all the same.
        window->cmbMess->setEditText(ShownHeader(header));
        window->memoTxt->setPlainText(body);
    }
}
