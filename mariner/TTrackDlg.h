#pragma once
// The past tracks window "Past Tracks": how the own ship's current track is drawn and in
// which colour, saving or emptying the recent-track ring, saving every target's history,
// which stored tracks are shown (colours, dates or a period) and how they are labelled,
// highlighting one track, arming the chart's delete, cut and recolour picks of a track,
// and whether a track may be turned into a route. Created once at start, hidden; the
// main window's track button shows it.
//
// It edits the settings where the program keeps them: SettingsRecord (track colour,
// period, the "trk_sel_*" dates of the settings file's Dialogs section, track to route),
// DisplayStateRecord (colour mask, labels, flags and lost-target switches) and the
// drawing's PastTrackMode. What it asks of the main window goes through `hooks`; with a
// hook unset that step is left out. GUI thread only.
#include <QDialog>
#include <functional>

class MarinerObjectStore;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

// Number of entries of the period list cbTimeLast; index 8 is " selected above".
constexpr int kTrackPeriodCount = 10;
constexpr int kTrackPeriodSelectedAbove = 8;
// The period list's entries (index 0 " today." .. 9 " all ").
extern const char* const kTrackPeriodTexts[kTrackPeriodCount];

// What the window asks of the main window.
struct TrackDlgHooks {
    std::function<void(bool down)> setTrackButton;  // the main window's Track button
    std::function<bool()> trackButtonDown;
    std::function<void(int seconds)> redrawIn;  // the delayed overlay redraw (1 or 3 s)
    std::function<void()> overlayRedraw;        // at the next display tick
    std::function<void()> showTargetSimulation;
    // Opens the object selection window for one track (Retour disabled).
    std::function<void()> showTrackSelection;
    // The language switch again without sender: the route pick hint follows the option.
    std::function<void()> refreshLanguage;
    // The recording's colour on the track button's text while a track is recorded.
    std::function<void(int colour)> recordingColour;
    // Frees target slot 0..1999 (alarms of the slot included). Unset: the slot's id
    // becomes -1 and its state 0.
    std::function<void(int slot)> freeTargetSlot;
};

class QScrollArea;

class TTrackDlg : public QDialog {
public:
    explicit TTrackDlg(QWidget* parent = nullptr);

    TrackDlgHooks hooks;
    // The store the targets' tracks are saved into and whose highlighted list Hide
    // clears; null: nothing is saved or cleared.
    MarinerObjectStore* store = nullptr;

    // Highlight style of the selected single track: 1 thin, 2 with depth labels, 3 wide
    // (kept in the display state record).
    static int HighlightStyle();

    // The events of the controls
    void btnShowClick();
    void btnHideClick();
    void btnSaveClick();
    void btnDeleteClick();
    void btnSaveArpaClick();
    void btnSimTargetClick();
    void ColourPanelClick(int colour);  // pRedClick .. pBlackClick: colour 1..6
    void cklSelTrkColorClick();
    void TimeFromChange();
    void TimeToChange();
    void TimeAfterChange();
    void cbTimeLastChange();
    void ckShowNameClick();
    void ckShowMarkClick();
    void ckShowDateClick();
    void btnSelectClick();
    void btnDelClick();
    void btnCutClick();
    void btnColorClick();
    void ckTrack2RouteClick();
    // The up-down's step to `position` (0.01 NM); false when it is refused.
    bool udTrackConvChangingEx(int position);
    // Paints the current track's panels in the current track colour and, with `panels`,
    // the six colour panels in overlay colours 1..6; recolours the recording's button.
    void UpdateColours(bool panels);

    // The controls the language switch and the tests find by name.
    QGroupBox* gbKeel = nullptr;
    QRadioButton* ckTrackOff = nullptr;
    QRadioButton* ckTrackThin = nullptr;
    QRadioButton* ckTrackDpt = nullptr;
    QRadioButton* ckTrackWide = nullptr;
    QLabel* pTrackN = nullptr;
    QLabel* pTrackW = nullptr;
    QLabel* pTrackX = nullptr;
    QLabel* colourPanels[6] = {};  // pRed, pBlue, pGreen, pYellow, pMagenta, pBlack
    QLabel* txColours = nullptr;   // names the six colour panels
    QPushButton* btnSave = nullptr;
    QPushButton* btnDelete = nullptr;
    QGroupBox* gbArpa = nullptr;
    QPushButton* btnSaveArpa = nullptr;
    QCheckBox* ckLostArpa = nullptr;
    QPushButton* btnSimTarget = nullptr;
    QGroupBox* gbTrack = nullptr;
    QGroupBox* gbSelection = nullptr;
    QLabel* txFrom = nullptr;
    QLabel* txTo = nullptr;
    QLabel* txAfter = nullptr;
    QDateEdit* TimeFrom = nullptr;
    QDateEdit* TimeTo = nullptr;
    QDateEdit* TimeAfter = nullptr;
    QListWidget* cklSelTrkColor = nullptr;
    QComboBox* cbTimeLast = nullptr;
    QLabel* txShow = nullptr;
    QCheckBox* ckShowName = nullptr;
    QCheckBox* ckShowMark = nullptr;
    QCheckBox* ckShowDate = nullptr;
    QLabel* pnTotal = nullptr;
    QGroupBox* gbSingle = nullptr;
    QLabel* txSelect = nullptr;
    QPushButton* btnSelect = nullptr;
    QRadioButton* ckSelThin = nullptr;
    QRadioButton* ckSelDpt = nullptr;
    QRadioButton* ckSelWide = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnCut = nullptr;
    QPushButton* btnColor = nullptr;
    QGroupBox* gbTrackConv = nullptr;
    QCheckBox* ckTrack2Route = nullptr;
    QLabel* txMaxDev = nullptr;  // names the deviation editor
    QLineEdit* edTrackConv = nullptr;
    QWidget* udTrackConv = nullptr;  // up-down: children "up" and "down"
    QLabel* txBoatConv = nullptr;
    QPushButton* btnShow = nullptr;
    QPushButton* btnHide = nullptr;

protected:
    void showEvent(QShowEvent* event) override;  // FormShow
    void hideEvent(QHideEvent* event) override;  // FormHide
    void reject() override;                      // Escape: Hide

private:
    void FormShow();
    void FormHide();
    void Redraw(int seconds);
    void Overlay();
    void PressTrackButton(bool down);
    void EnableSelection();
    void ShowTotals();
    void ShowDeviation();
    // The size that shows every control whole, without scrolling.
    QSize WholeSize() const;

    QScrollArea* scroll_ = nullptr;
    bool filling_ = false;  // FormShow sets the controls: their handlers stay quiet
};
