#pragma once
// The target window "Target": one slot of the target table (SelectedTargetSlot) with its
// position data, track controls, AIS page, aid-to-navigation and met/hydro pages, the
// message page and the own ship's voyage data page. Created once at start, shown and
// hidden; GUI thread only. What it needs of the main window and the alarm manager comes
// through TargetWindowHooks, so the window can be tested alone.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QDialog>
#include <QPoint>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace platform {
class OnScreenKeyboard;
}

// Set by the main window at start; unset entries do nothing.
struct TargetWindowLinks {
    // Clears alarm `code` of alarm key `key` (a target's key is 3000 + slot).
    std::function<void(int key, int code)> clearAlarm;
    // Acknowledges the first listed alarm with this key; false when none is listed.
    std::function<bool(int key)> acknowledgeByKey;
    // Frees a lost target's slot (the main window's rule).
    std::function<void(int slot)> releaseTargetSlot;
    // The overlays are to be redrawn.
    std::function<void()> redraw;
    // The alarm list window is refreshed when visible.
    std::function<void()> refreshAlarmList;
    std::function<void()> arrangeFloatingPanels;
    // Stores the target's track with the mariner objects.
    std::function<void(int slot)> saveTargetTrack;
    // Sends sentences to the AIS transponder: one or more sentences without checksum,
    // '\n' between them, to go out together. True when written to the transponder's
    // port; unset: nothing is sent.
    std::function<bool(const std::string& sentences)> sendToTransponder;
    // Presses the main window's AIS display button (a message arrived: show the targets).
    std::function<void()> pressAisDisplayButton;
    // The clock (seconds since 1970) that stamps and ages the messages; unset: the
    // computer clock.
    std::function<std::int32_t()> now;
    // The simulated-target window: shown with a simulated target, hidden on "Close".
    std::function<void()> showSimulatedTargetWindow;
    std::function<void()> hideSimulatedTargetWindow;
    // Sets the control keyboard's dialog-input mode (0 the chart's keys, 2 typing).
    std::function<void(int mode)> setKeypadMode;
    // Where the target in `slot` lies on the screen (global pixel) while its position is
    // in the main chart view; nullopt when it is not.
    std::function<std::optional<QPoint>(int slot)> targetOnScreen;
};
extern TargetWindowLinks TargetWindowHooks;
// Clears the CPA, AIS CPA and lost-target alarms of the target in `slot` (alarm key
// 3000 + slot), for a target that is deleted or freed.
void ClearTargetAlarms(int slot);

// The page texts of a ship-type code: the index of the type list (22 "---") and of the
// cargo list (6 "---").
struct ShipTypeItems {
    int typeItem;
    int cargoItem;
};
ShipTypeItems ShipTypeToItems(int shipType);
// The ship-type code "Set" sends for the type and cargo items; the "---" type item sends 0
// (not available).
int ItemsToShipType(int typeItem, int cargoItem);
// The ROT field's text for a raw rate of turn (-128 .. 127).
std::string RateOfTurnText(int rot);
// The ETA field's text: day/month hour:minute with "--" for values not given.
std::string EtaText(int day, int month, int hour, int minute);

class TArpaDlg;
// A received safety message (type 12 or 14; the decoder's text): the header is built and
// the message stored in the info file, the main window's AIS display button pressed,
// and `window` (may be null) opened on the sender's slot, or on slot 2000 when the sender
// is no known vessel, with its message page. An addressed message for another MMSI than
// ours is neither stored nor shown.
void StoreReceivedAisMessage(TArpaDlg* window, std::int32_t sender, std::int32_t destination, int type,
                             const char* text);

class TArpaDlg : public QDialog {
public:
    explicit TArpaDlg(QWidget* parent = nullptr);

    static constexpr int kFullHeight = 545;
    static constexpr int kMediumHeight = kFullHeight - 139;
    static constexpr int kShortHeight = kFullHeight - 371;

    // Shows the window for SelectedTargetSlot. Opened by the navigator, a listed alarm of
    // the target is taken as seen; opened by the program (`navigatorOpened` false), the
    // alarm stays for the navigator.
    void ShowTarget(bool navigatorOpened = true);
    // Refreshes every field; nothing while the voyage data page is edited.
    void Update();
    // The own ship's page title and the captions of its voyage data page in the language
    // in use.
    void WordOwnPages();
    // The aid-to-navigation page's title, captions and button in the language in use.
    void WordStationPage();

    void btnOKClick();
    void btnAisClick();
    void btnOwnClick();
    void btnCancelClick();
    void btnSetClick();
    void edArpaIdChange();
    void ckActiveClick();
    void SaveClick();
    void DeleteClick();
    void TrackColourClick(int colour);
    void cmbTypeChange();
    void FieldChanged(QWidget* field);
    void edPersonsChange();
    void edDraughtChange();

    // Message page: the list of stored messages (older than 31 days deleted), showing the
    // chosen one, composing, sending and the transponder alarm's acknowledgement.
    void btnMessClick();
    void cmbMessChange();
    // The typing filter of the message text; true when the key was dropped or typed here.
    bool memoTxtKeyPress(QKeyEvent* event);
    void btnNewClick();
    void btnSendClick();
    void btnConfirmClick();
    // Met page: the stored report of the shown station, its date in the warning colour
    // when it is more than 6 hours old.
    void FillMetHydroGrid();
    void gdAtoNDrawCell();
    void btnMetoHydroClick();
    // An alarm of the transponder waits for the operator (PendingTransponderAlarm): the
    // own ship's message page with the alarm text and "Ack.".
    void ShowTransponderAlarm(int alarmNumber, const std::string& text);
    // A message addressed to `mmsi` was not acknowledged: a warning box, not waited for.
    void ShowAddressedMessageFailed(std::int32_t mmsi);
    // Says that a message went nowhere: no transponder port took it.
    void ShowNotSent();
    // The sequential identifier the next sent message takes (0..3).
    int NextSequenceId() const { return sequenceId_; }

    bool Editing() const { return editing_; }
    // The slot shown, -1 none; also -1 once the table gave the shown slot to another
    // target (SelectedTargetSlot cleared), so nothing here acts on the newcomer.
    int ShownSlot() const;

    QLabel* txId;
    QLabel* txArpaId;
    QLineEdit* edArpaId;
    QFrame* Panel1;
    QLabel* txBrg;
    QLabel* txDist;
    QLabel* txCog;
    QLabel* txSog;
    QLabel* txLat;
    QLabel* txLon;
    QLabel* txCpa;
    QLabel* txTcpa;
    QGroupBox* gbTrack;
    QCheckBox* ckActive;
    QPushButton* pnRed;
    QPushButton* pnBlue;
    QPushButton* pnGreen;
    QPushButton* pnYellow;
    QPushButton* pnMagenta;
    QPushButton* pnBlack;
    QPushButton* btnSave;
    QPushButton* btnDelete;
    QCheckBox* ckCPA;
    QLabel* txOwnAis;
    QPushButton* btnOwn;
    QPushButton* btnMess;
    QPushButton* btnAis;
    QPushButton* btnOK;
    QStackedWidget* pages;
    QFrame* pnAis;
    QLabel* txHdg;
    QLabel* txRot;
    QLabel* txCall;
    QLabel* txImo;
    QLabel* txMmsi;
    QLabel* txSec;
    QLabel* txType;
    QLabel* txStatus;
    QLabel* txDest;
    QLabel* txEta;
    QLabel* txCargo;
    QLabel* txSize;
    QFrame* pnAtoN;
    QLabel* txAtonMmsi;
    QLabel* txAtonType;
    QLabel* txAtonVirtual;
    QLabel* txAtonPosition;
    QLabel* txAtonSize;
    QPushButton* btnMeto;
    QFrame* pnMeto;
    QTableWidget* gdAtoN;
    QFrame* pnMess;
    QFrame* pnOwn;
    QComboBox* cmbType;
    QComboBox* cmbStatus;
    QComboBox* cmbDest;
    QLineEdit* edEta;
    QComboBox* cmbCargo;
    QLineEdit* edDraught;
    QLineEdit* edPersons;
    QPushButton* btnCancel;
    QPushButton* btnSet;
    QComboBox* cmbMess;
    QPlainTextEdit* memoTxt;
    QRadioButton* rbNormal;
    QRadioButton* rbSafety;
    QRadioButton* rbChannelA;
    QRadioButton* rbChannelB;
    QRadioButton* rbChannelAB;
    QPushButton* btnNew;
    QPushButton* btnSend;
    QPushButton* btnConfirm;
    // The on-screen keyboard of the text fields (the destination, the message text).
    platform::OnScreenKeyboard* iKeyBoard1;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend void StoreReceivedAisMessage(TArpaDlg*, std::int32_t, std::int32_t, int, const char*);

    void FormShow();
    void FormHide();
    // The six track-colour buttons in overlay colours 1 to 6, as the tracks are drawn.
    void ColourTrackButtons();
    // The window's height for its page (one of the k...Height values); the on-screen
    // keyboard, while shown, is added below the pages.
    void SetHeight(int height);
    // Shows the keyboard inside the window, under the pages, typing into `target`; the
    // window grows by the keyboard's height.
    void ShowKeyboardFor(QWidget* target);
    // Hides the keyboard; the window shrinks back to its page's height.
    void HideKeyboard();
    void FillAisPage(int slot);
    void FillAtoNPage(int slot);
    void BuildMessagePage();
    // The page and height that the "A I S" and "Message" buttons ask for.
    void ApplyPageLayout();
    // "Message" down releases "A I S": one page at a time.
    void PressMessageButton();
    void SetMemoEditable(bool editable);
    void iKeyBoard1MouseUp();

    bool editing_ = false;
    bool composing_ = false;         // a message is being written after "New": the layout stays
    bool filling_ = false;           // fields written by Update: no change handlers
    int pageHeight_ = kShortHeight;  // last height asked for, without the keyboard
    int shownSlot_ = -1;
    int typeItem_ = 22;
    int statusItem_ = 9;
    int cargoItem_ = 6;
    int sequenceId_ = 0;
    bool metShown_ = false;  // a report is in the met grid
    int metDay_ = 0;
    int metHour_ = 0;
};
