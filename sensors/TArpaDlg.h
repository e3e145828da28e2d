#pragma once
// The target window "Target": one slot of the target table (SelectedTargetSlot) with its
// position data, track controls, AIS page, aid-to-navigation and met/hydro pages, the
// message page and the own ship's voyage data page. Created once at start, shown and
// hidden; GUI thread only. What it needs of the main window and the alarm manager comes
// through TargetWindowHooks, so the window can be tested alone.
#include <functional>
#include <string>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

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
    // Sends a finished sentence to the AIS transponder; unset: nothing is sent.
    std::function<void(const std::string& sentence)> sendToTransponder;
    // The simulated-target window: shown with a simulated target, hidden on "Close".
    std::function<void()> showSimulatedTargetWindow;
    std::function<void()> hideSimulatedTargetWindow;
};
extern TargetWindowLinks TargetWindowHooks;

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

class TArpaDlg : public QDialog {
public:
    explicit TArpaDlg(QWidget* parent = nullptr);

    static constexpr int kFullHeight = 545;
    static constexpr int kMediumHeight = kFullHeight - 139;
    static constexpr int kShortHeight = kFullHeight - 371;

    // Shows the window for SelectedTargetSlot.
    void ShowTarget();
    // Refreshes every field; nothing while the voyage data page is edited.
    void Update();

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
    QFrame* iKeyBoard1;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
    void FormHide();
    void SetHeight(int height);
    void FillAisPage(int slot);
    void FillAtoNPage(int slot);

    bool editing_ = false;
    bool filling_ = false;  // fields written by Update: no change handlers
    int shownSlot_ = -1;
    int typeItem_ = 22;
    int statusItem_ = 9;
    int cargoItem_ = 6;
};
