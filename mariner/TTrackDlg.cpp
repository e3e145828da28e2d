/*
 * Builds the past tracks window and carries its choices into SettingsRecord, DisplayStateRecord
 * and the global tool modes that the chart works with. Most controls write their value when they
 * change, but the track style, the highlight style and the lost-target switch are stored by
 * FormHide when the window closes. FormShow loads the controls with filling_ set, then clears it
 * and runs the period handler once to bring the records and the enabled state into line. The
 * buttons for chart picks set a mode, press the main window's track button and hide, leaving the
 * work itself to the chart. Hide and Escape also clear the store's selection, but they discard
 * none of the choices.
 */
#include "mariner/TTrackDlg.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/IMarinerStore.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/PastTrack.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerObjectStore.h"
#include "mariner/ObjectFilterControls.h"
#include "mariner/TrackTotals.h"

// The position in this array is the value kept in trackFilterLastPeriod, so reordering the texts
// changes the meaning of values already stored. " selected above" has to stay at
// kTrackPeriodSelectedAbove, the entry that opens the date and colour filter.
const char* const kTrackPeriodTexts[kTrackPeriodCount] = {" today.",         " 1 day",   " 2 days",  " 3 days",
                                                          " 1 week",         " 2 weeks", " 1 month", " 3 months",
                                                          " selected above", " all "};

namespace {

// Track colours are numbered from 1 to this count, while the panels are indexed from 0: panel i
// stands for colour i + 1.
constexpr int kTrackColourCount = 6;
// The track-to-route tolerance the up-down offers (0.01 NM): 0.01 .. 5 NM.
constexpr int kDeviationMin = 1;
// In hundredths of a mile like the setting itself, so 500 is shown as 5.00.
constexpr int kDeviationMax = 500;

// Radio buttons with the same parent exclude each other. The parent therefore decides the group:
// the track styles in gbKeel and the highlight styles in gbSingle stay independent.
QRadioButton* Radio(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QRadioButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

TTrackDlg::TTrackDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TTrackDlg"));
    setWindowTitle(QStringLiteral("Past Tracks"));
    // Where the chart is crowded the window is given less than its whole size: its
    // controls then scroll instead of lying over another window.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scTrack"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The panel follows the width and height of the scroll area while there is room; scroll bars
    // appear once the area is smaller than the panel's minimum size.
    scroll_->setWidgetResizable(true);
    auto* controls = new QWidget(scroll_);
    controls->setObjectName(QStringLiteral("pnTrack"));
    auto* root = new QGridLayout(controls);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    // Current track: style, colour, Save and Delete of the ring.
    gbKeel = new QGroupBox(QStringLiteral("Current track"), this);
    gbKeel->setObjectName(QStringLiteral("gbKeel"));
    {
        auto* grid = new QGridLayout(gbKeel);
        ckTrackOff = Radio(gbKeel, "ckTrackOff", QStringLiteral("Off"));
        ckTrackThin = Radio(gbKeel, "ckTrackThin", QStringLiteral("Thin"));
        ckTrackDpt = Radio(gbKeel, "ckTrackDpt", QStringLiteral("Depth"));
        ckTrackWide = Radio(gbKeel, "ckTrackWide", QStringLiteral("Wide"));
        grid->addWidget(ckTrackOff, 0, 0);
        grid->addWidget(ckTrackThin, 1, 0);
        grid->addWidget(ckTrackDpt, 2, 0);
        grid->addWidget(ckTrackWide, 3, 0);
        // These three get no click handler. They are samples beside Thin, Depth and Wide, in that
        // row order, and UpdateColours paints them in the chosen track colour.
        pTrackN = MakeColourPanel(gbKeel, "pTrackN", {});
        pTrackW = MakeColourPanel(gbKeel, "pTrackW", {});
        pTrackX = MakeColourPanel(gbKeel, "pTrackX", {});
        pTrackN->setFixedSize(40, 3);
        pTrackW->setFixedSize(40, 3);
        pTrackX->setFixedSize(40, 6);
        grid->addWidget(pTrackN, 1, 1);
        grid->addWidget(pTrackW, 2, 1);
        grid->addWidget(pTrackX, 3, 1);
        auto* colours = new QHBoxLayout;
        txColours = MakeLabel(gbKeel, "txColours", QStringLiteral("Colours"));
        colours->addWidget(txColours);
        static const char* const names[kTrackColourCount] = {"pRed",    "pBlue",    "pGreen",
                                                             "pYellow", "pMagenta", "pBlack"};
        for (int i = 0; i < kTrackColourCount; ++i) {
            // The index is captured by value, so each panel keeps its own colour number: pRed
            // sends 1, pBlack sends 6.
            colourPanels[i] = MakeColourPanel(gbKeel, names[i], [this, i] { ColourPanelClick(i + 1); });
            colourPanels[i]->setFixedSize(18, 18);
            colours->addWidget(colourPanels[i]);
        }
        grid->addLayout(colours, 4, 0, 1, 2);
        btnSave = MakeButton(gbKeel, "btnSave", QStringLiteral("Save"));
        btnDelete = MakeButton(gbKeel, "btnDelete", QStringLiteral("Delete"));
        grid->addWidget(btnSave, 5, 0);
        grid->addWidget(btnDelete, 5, 1);
    }
    // Adding the box to the layout of `controls` moves it from the dialog, its first parent, into
    // the scrolled panel. The other group boxes get there the same way.
    root->addWidget(gbKeel, 0, 0);

    // Targets' tracks.
    gbArpa = new QGroupBox(QStringLiteral("Arpa track"), this);
    gbArpa->setObjectName(QStringLiteral("gbArpa"));
    {
        auto* box = new QVBoxLayout(gbArpa);
        btnSaveArpa = MakeButton(gbArpa, "btnSaveArpa", QStringLiteral("Save all"));
        ckLostArpa = new QCheckBox(QStringLiteral("? for lost target"), gbArpa);
        ckLostArpa->setObjectName(QStringLiteral("ckLostArpa"));
        btnSimTarget = MakeButton(gbArpa, "btnSimTarget", QStringLiteral("Simulated"));
        box->addWidget(btnSaveArpa);
        box->addWidget(ckLostArpa);
        box->addWidget(btnSimTarget);
        box->addStretch();
    }
    root->addWidget(gbArpa, 1, 0);

    // Stored tracks: which are shown and how they are labelled.
    gbTrack = new QGroupBox(QStringLiteral("Saved tracks"), this);
    gbTrack->setObjectName(QStringLiteral("gbTrack"));
    {
        auto* box = new QVBoxLayout(gbTrack);
        cbTimeLast = new QComboBox(gbTrack);
        cbTimeLast->setObjectName(QStringLiteral("cbTimeLast"));
        for (const char* text : kTrackPeriodTexts) cbTimeLast->addItem(QString::fromLatin1(text));
        // Set before the signal is connected below, so no handler runs and the record is
        // untouched; FormShow later puts the stored choice here.
        cbTimeLast->setCurrentIndex(kTrackPeriodSelectedAbove);
        box->addWidget(cbTimeLast);
        gbSelection = new QGroupBox(QStringLiteral("Selection"), gbTrack);
        gbSelection->setObjectName(QStringLiteral("gbSelection"));
        DateSelection dates = MakeDateSelection(gbSelection);
        txFrom = dates.txFrom;
        txTo = dates.txTo;
        txAfter = dates.txAfter;
        TimeFrom = dates.from;
        TimeTo = dates.to;
        TimeAfter = dates.after;
        cklSelTrkColor = MakeColourList(gbSelection, "cklSelTrkColor");
        dates.grid->addWidget(cklSelTrkColor, 0, 2, 3, 1);
        box->addWidget(gbSelection);
        auto* labels = new QHBoxLayout;
        txShow = MakeLabel(gbTrack, "txShow", QStringLiteral("Show:"));
        ckShowName = new QCheckBox(QStringLiteral("Name"), gbTrack);
        ckShowName->setObjectName(QStringLiteral("ckShowName"));
        ckShowMark = new QCheckBox(QStringLiteral("Flags"), gbTrack);
        ckShowMark->setObjectName(QStringLiteral("ckShowMark"));
        ckShowDate = new QCheckBox(QStringLiteral("Date/time"), gbTrack);
        ckShowDate->setObjectName(QStringLiteral("ckShowDate"));
        labels->addWidget(txShow);
        labels->addWidget(ckShowName);
        labels->addWidget(ckShowMark);
        labels->addWidget(ckShowDate);
        box->addLayout(labels);
        pnTotal = MakeLabel(gbTrack, "pnTotal", {});
        pnTotal->setFrameShape(QFrame::Panel);
        pnTotal->setFrameShadow(QFrame::Sunken);
        pnTotal->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        box->addWidget(pnTotal);
        box->addStretch();
    }
    // Spans two rows, beside both the current track and the Arpa boxes.
    root->addWidget(gbTrack, 0, 1, 2, 1);

    // One track: highlighting and the chart picks.
    gbSingle = new QGroupBox(QStringLiteral("Select single"), this);
    gbSingle->setObjectName(QStringLiteral("gbSingle"));
    {
        auto* grid = new QGridLayout(gbSingle);
        txSelect = MakeLabel(gbSingle, "txSelect", QStringLiteral("Highlight:"));
        btnSelect = MakeButton(gbSingle, "btnSelect", QStringLiteral("Select"));
        btnSelect->setToolTip(QStringLiteral("Select a track to highlight"));
        ckSelThin = Radio(gbSingle, "ckSelThin", QStringLiteral("Thin"));
        ckSelDpt = Radio(gbSingle, "ckSelDpt", QStringLiteral("Depth"));
        ckSelWide = Radio(gbSingle, "ckSelWide", QStringLiteral("Wide"));
        btnDel = MakeButton(gbSingle, "btnDel", QStringLiteral("Del"));
        btnDel->setToolTip(QStringLiteral("Delete"));
        btnCut = MakeButton(gbSingle, "btnCut", QStringLiteral("Cut"));
        btnCut->setToolTip(QStringLiteral("Cut"));
        btnColor = MakeButton(gbSingle, "btnColor", QStringLiteral("Color"));
        btnColor->setToolTip(QStringLiteral("Change color"));
        grid->addWidget(txSelect, 0, 0);
        grid->addWidget(btnSelect, 0, 1);
        grid->addWidget(ckSelThin, 1, 0);
        grid->addWidget(ckSelDpt, 1, 1);
        grid->addWidget(ckSelWide, 1, 2);
        grid->addWidget(btnDel, 2, 0);
        grid->addWidget(btnCut, 2, 1);
        grid->addWidget(btnColor, 2, 2);
    }
    root->addWidget(gbSingle, 2, 0);

    // Track to route.
    gbTrackConv = new QGroupBox(QStringLiteral("Track to route"), this);
    gbTrackConv->setObjectName(QStringLiteral("gbTrackConv"));
    {
        auto* grid = new QGridLayout(gbTrackConv);
        ckTrack2Route = new QCheckBox(QStringLiteral("Allowed, max"), gbTrackConv);
        ckTrack2Route->setObjectName(QStringLiteral("ckTrack2Route"));
        edTrackConv = new QLineEdit(gbTrackConv);
        edTrackConv->setObjectName(QStringLiteral("edTrackConv"));
        edTrackConv->setReadOnly(true);
        edTrackConv->setMaximumWidth(80);
        // The step is added to the stored setting, not to the number in the read-only field. At
        // 500 a step of +1 asks for 501, which udTrackConvChangingEx refuses, so the value stays
        // at the limit.
        udTrackConv = MakeUpDown(gbTrackConv, "udTrackConv", [this](int step) {
            udTrackConvChangingEx(SettingsRecord.trackToRouteSetting + step);
        });
        txMaxDev = MakeLabel(gbTrackConv, "txMaxDev", QStringLiteral("Max. deviation"));
        txMaxDev->setBuddy(edTrackConv);
        txBoatConv = MakeLabel(gbTrackConv, "txBoatConv", QStringLiteral("Pick a track in the route selection"));
        grid->addWidget(ckTrack2Route, 0, 0);
        grid->addWidget(txMaxDev, 0, 1);
        grid->addWidget(edTrackConv, 0, 2);
        grid->addWidget(udTrackConv, 0, 3);
        grid->addWidget(txBoatConv, 1, 0, 1, 4);
    }
    root->addWidget(gbTrackConv, 2, 1);
    // The layout has to be on `controls` before this call, or the panel would not show. The scroll
    // area owns the panel from here on, and WholeSize finds it through scroll_->widget().
    scroll_->setWidget(controls);
    // Show and Hide below the controls, outside their scrolling: in sight whatever part
    // of the controls a short window shows.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 0, 6, 6);
    btnShow = MakeButton(this, "btnShow", QStringLiteral("Show"));
    btnHide = MakeButton(this, "btnHide", QStringLiteral("Hide"));
    btnShow->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnShow);
    buttons->addWidget(btnHide);
    outer->addLayout(buttons);
    // Far smaller than the controls need, so that the window can be squeezed and its content
    // scrolls.
    setMinimumSize(240, 160);
    // The call must follow setWidget, as WholeSize measures the panel inside the scroll area.
    resize(WholeSize());

    // The style and highlight radio buttons and ckLostArpa are not connected: FormHide reads them
    // when the window closes.
    connect(btnShow, &QPushButton::clicked, this, [this] { btnShowClick(); });
    connect(btnHide, &QPushButton::clicked, this, [this] { btnHideClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnSaveArpa, &QPushButton::clicked, this, [this] { btnSaveArpaClick(); });
    connect(btnSimTarget, &QPushButton::clicked, this, [this] { btnSimTargetClick(); });
    connect(cklSelTrkColor, &QListWidget::itemChanged, this, [this] { cklSelTrkColorClick(); });
    connect(TimeFrom, &QDateEdit::dateChanged, this, [this] { TimeFromChange(); });
    connect(TimeTo, &QDateEdit::dateChanged, this, [this] { TimeToChange(); });
    connect(TimeAfter, &QDateEdit::dateChanged, this, [this] { TimeAfterChange(); });
    // The language switch rebuilds the list with its signals blocked: only the
    // navigator's choice reaches the handler.
    connect(cbTimeLast, &QComboBox::currentIndexChanged, this, [this] { cbTimeLastChange(); });
    connect(ckShowName, &QCheckBox::clicked, this, [this] { ckShowNameClick(); });
    connect(ckShowMark, &QCheckBox::clicked, this, [this] { ckShowMarkClick(); });
    connect(ckShowDate, &QCheckBox::clicked, this, [this] { ckShowDateClick(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(btnCut, &QPushButton::clicked, this, [this] { btnCutClick(); });
    connect(btnColor, &QPushButton::clicked, this, [this] { btnColorClick(); });
    connect(ckTrack2Route, &QCheckBox::clicked, this, [this] { ckTrack2RouteClick(); });
}

// Dropped while FormShow fills the controls, and also when the hook is unset.
void TTrackDlg::Redraw(int seconds) {
    if (filling_) return;
    if (hooks.redrawIn) hooks.redrawIn(seconds);
}

// Without the hook the request is left in OverlayRedrawPending instead of being lost.
void TTrackDlg::Overlay() {
    if (filling_) return;
    if (hooks.overlayRedraw)
        hooks.overlayRedraw();
    else
        OverlayRedrawPending = true;
}

void TTrackDlg::PressTrackButton(bool down) {
    if (hooks.setTrackButton) hooks.setTrackButton(down);
}

// hide() leads through hideEvent to FormHide, which stores the styles; the button is already down
// by then.
void TTrackDlg::btnShowClick() {
    PressTrackButton(true);
    hide();
}

// Not a cancel: FormHide still stores the styles, and the other changes were written when they
// were made. What differs from Show is the cleared selection and the released track button.
void TTrackDlg::btnHideClick() {
    if (store != nullptr) store->ClearSelection();
    PressTrackButton(false);
    hide();
}

// Escape takes the same path as Hide, so the selection is cleared and the button released.
void TTrackDlg::reject() { btnHideClick(); }

void TTrackDlg::btnSaveClick() {
    // The next display tick stores the ring (when it holds more than one point) and
    // starts it again.
    PastTrackRestartPending = true;
    PressTrackButton(true);
    hide();
}

// Toggles the track button as well as emptying the ring: a button that was down comes up, and one
// that was up goes down.
void TTrackDlg::btnDeleteClick() {
    // With the hook unset the button counts as up, so it is then pressed.
    const bool down = hooks.trackButtonDown && hooks.trackButtonDown();
    PressTrackButton(!down);
    // The index and the recorded length go back to zero together, so that the next track does not
    // start with the old distance. The latitudes are zeroed with them.
    SettingsRecord.PastTrackIndex = 0;
    SettingsRecord.recordedTrackLength = 0;
    std::fill(std::begin(DisplayStateRecord.pastTrackLat), std::end(DisplayStateRecord.pastTrackLat), 0.0);
    Overlay();
    hide();
}

// Covers the slots from 0 up to, but not including, OwnAisSlot, so that slot is neither stored nor
// freed.
void TTrackDlg::btnSaveArpaClick() {
    for (int slot = 0; slot < OwnAisSlot; ++slot) {
        // A target with too short a history stores nothing; its slot is freed all the same.
        if (store != nullptr) store->SaveTargetTrack(slot);
        // Storing has to come before freeing, because the track is taken from the slot. With the
        // hook set, the freeing is left entirely to it.
        if (hooks.freeTargetSlot) {
            hooks.freeTargetSlot(slot);
        } else {
            // The fallback marks the table entry as unused itself: key -1 and state 0.
            TargetTable[slot].key = -1;
            TargetTable[slot].state = 0;
        }
    }
    Overlay();
    hide();
}

// Hides first, so FormHide has stored the styles before the simulation window opens.
void TTrackDlg::btnSimTargetClick() {
    hide();
    if (hooks.showTargetSimulation) hooks.showTargetSimulation();
}

// The range test comes before the narrowing cast: without it a value such as 257 would be stored
// as 1.
void TTrackDlg::ColourPanelClick(int colour) {
    if (colour < 1 || colour > kTrackColourCount) return;
    SettingsRecord.TrackColour = static_cast<std::uint8_t>(colour);
    // The six choice panels keep their fixed colours, so just the three samples and the track
    // being recorded need the new one.
    UpdateColours(false);
    Overlay();
}

// As the selection kind is set before the hook runs, the window it opens finds kSelectTrack in
// both variables.
void TTrackDlg::btnSelectClick() {
    ObjectSelectMode = kSelectTrack;
    StoreSelectKind = kSelectTrack;
    if (hooks.showTrackSelection) hooks.showTrackSelection();
    PressTrackButton(true);
    hide();
}

// Delete, cut and colour exclude each other. Each of the three handlers switches the other two
// modes off and its own on, so a pick on the chart has one meaning; a new mode has to be cleared
// in all of them.
void TTrackDlg::btnDelClick() {
    TrackCutMode = false;
    TrackColourMode = false;
    ObjectDeleteMode = kDeleteTrack;
    PressTrackButton(true);
    hide();
}

void TTrackDlg::btnCutClick() {
    ObjectDeleteMode = kDeleteNone;
    TrackColourMode = false;
    TrackCutMode = true;
    PressTrackButton(true);
    hide();
}

void TTrackDlg::btnColorClick() {
    ObjectDeleteMode = kDeleteNone;
    TrackCutMode = false;
    TrackColourMode = true;
    PressTrackButton(true);
    hide();
}

// The mask is unsigned in the control helpers and signed in the record. FormShow casts it back, so
// the bits come through unchanged.
void TTrackDlg::cklSelTrkColorClick() {
    if (filling_) return;
    DisplayStateRecord.trackColourBits = static_cast<std::int32_t>(ColourMaskOf(cklSelTrkColor));
    Redraw(3);
}

// dateChanged also fires for FormShow's setDate, so the test keeps loading from writing back. The
// new limit is stored at once, while the redraw is asked for with a delay of 3 seconds; the next
// two handlers do the same.
void TTrackDlg::TimeFromChange() {
    if (filling_) return;
    SettingsRecord.trk_sel_from = DateValueOf(TimeFrom->date());
    Redraw(3);
}

void TTrackDlg::TimeToChange() {
    if (filling_) return;
    SettingsRecord.trk_sel_to = DateValueOf(TimeTo->date());
    Redraw(3);
}

void TTrackDlg::TimeAfterChange() {
    if (filling_) return;
    SettingsRecord.trk_sel_after = DateValueOf(TimeAfter->date());
    Redraw(3);
}

// Runs on the navigator's choice and once at the end of FormShow. It does not test filling_, which
// is why FormShow blocks the box's signals while setting it.
void TTrackDlg::cbTimeLastChange() {
    const int choice = cbTimeLast->currentIndex();
    // currentIndex is -1 while nothing is selected; such a value must not reach the record.
    if (choice < 0 || choice >= kTrackPeriodCount) return;
    SettingsRecord.trackFilterLastPeriod = static_cast<std::int16_t>(choice);
    // The flag is 1 for the "selected above" entry and 0 for the other entries, including " all ".
    SettingsRecord.trackFilterLastOn = choice == kTrackPeriodSelectedAbove ? 1 : 0;
    EnableSelection();
    Overlay();
}

// The dates and colours can be changed only while "selected above" is chosen. Disabling leaves
// their values in place, so they return when that entry is picked again.
void TTrackDlg::EnableSelection() {
    const bool selected = cbTimeLast->currentIndex() == kTrackPeriodSelectedAbove;
    for (QWidget* w :
         std::initializer_list<QWidget*>{txFrom, txTo, txAfter, TimeFrom, TimeTo, TimeAfter, cklSelTrkColor})
        w->setEnabled(selected);
}

void TTrackDlg::ckShowNameClick() {
    DisplayStateRecord.trackLabelNames = ckShowName->isChecked() ? 1 : 0;
    Overlay();
}

// Element 0 of trackDialogSwitches holds "Flags"; element 1 holds the lost-target switch, which
// FormHide writes.
void TTrackDlg::ckShowMarkClick() {
    DisplayStateRecord.trackDialogSwitches[0] = ckShowMark->isChecked() ? 1 : 0;
    Overlay();
}

void TTrackDlg::ckShowDateClick() {
    DisplayStateRecord.trackLabelDates = ckShowDate->isChecked() ? 1 : 0;
    Overlay();
}

// The flag is stored before the hook is called, so a refresh that depends on it sees the new
// state.
void TTrackDlg::ckTrack2RouteClick() {
    SettingsRecord.trackToRouteOn = ckTrack2Route->isChecked() ? 1 : 0;
    if (hooks.refreshLanguage) hooks.refreshLanguage();
}

// Takes the proposed new setting, not a step. A position outside 1 to 500 returns false and leaves
// both the record and the text as they were. Example: setting 25 and a step of +1 give 26, which
// is stored and shown as " 0.26 Nm".
bool TTrackDlg::udTrackConvChangingEx(int position) {
    if (position < kDeviationMin || position > kDeviationMax) return false;
    SettingsRecord.trackToRouteSetting = static_cast<std::int16_t>(position);
    ShowDeviation();
    return true;
}

// The setting is a whole number of hundredths, so 5 becomes " 0.05 Nm", with two decimals in all
// cases.
void TTrackDlg::ShowDeviation() {
    edTrackConv->setText(QStringLiteral(" %1 Nm").arg(SettingsRecord.trackToRouteSetting * 0.01, 0, 'f', 2));
}

// Paints the three samples, and with `panels` set the six choice panels too, which FormShow asks
// for on each showing.
void TTrackDlg::UpdateColours(bool panels) {
    // The clamp covers a record without a valid colour: 0 is painted as colour 1. The record keeps
    // its own value until a panel is clicked.
    const int colour = std::clamp<int>(SettingsRecord.TrackColour, 1, kTrackColourCount);
    for (QLabel* panel : {pTrackN, pTrackW, pTrackX}) PaintPanel(panel, OverlayColour(colour));
    if (panels)
        for (int i = 0; i < kTrackColourCount; ++i) PaintPanel(colourPanels[i], OverlayColour(i + 1));
    // A RecordingTrackId of 0 means no track is being recorded. The hook gets the clamped colour,
    // the same one as the samples show.
    if (SettingsRecord.RecordingTrackId != 0 && hooks.recordingColour) hooks.recordingColour(colour);
}

// The dialog's own size hint is not enough, since a scroll area limits its hint however large its
// content is. The height is therefore built from the panel's hint plus what the dialog needs
// besides the scroll area. Example: a panel 600 high, a layout hint of 240 and a scroll area hint
// of 200 give 600 + 40 = 640.
QSize TTrackDlg::WholeSize() const {
    const QWidget* controls = scroll_->widget();
    // Before setWidget has been called there is no panel to measure, and the present size is
    // returned.
    if (controls == nullptr) return size();
    // The controls whole, and the row of Show and Hide below them.
    const QSize inner = controls->sizeHint().expandedTo(controls->minimumSizeHint());
    const int below = layout() != nullptr ? layout()->sizeHint().height() - scroll_->sizeHint().height() : 0;
    return QSize(inner.width(), inner.height() + std::max(0, below));
}

void TTrackDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A restore by the window system must not reload the controls: that would overwrite style
    // choices FormHide has not stored yet.
    if (event->spontaneous()) return;
    FormShow();
    // Whole again, with the texts just set (a language switch may have changed them
    // since): the window gives way to the others once it has its size.
    resize(WholeSize());
}

// Whichever button or key hides the window, the styles are stored here. Minimising is spontaneous
// and stores nothing.
void TTrackDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) FormHide();
}

void TTrackDlg::FormShow() {
    // Silences the date and colour handlers, and the redraw requests, until the controls agree
    // with the records.
    filling_ = true;
    SetColourMask(cklSelTrkColor, static_cast<std::uint32_t>(DisplayStateRecord.trackColourBits));
    TimeFrom->setDate(DateOfValue(SettingsRecord.trk_sel_from));
    TimeTo->setDate(DateOfValue(SettingsRecord.trk_sel_to));
    TimeAfter->setDate(DateOfValue(SettingsRecord.trk_sel_after));
    ckShowName->setChecked(DisplayStateRecord.trackLabelNames != 0);
    ckShowMark->setChecked(DisplayStateRecord.trackDialogSwitches[0] != 0);
    ckShowDate->setChecked(DisplayStateRecord.trackLabelDates != 0);
    QRadioButton* const styles[4] = {ckTrackOff, ckTrackThin, ckTrackDpt, ckTrackWide};
    // The mode is the index into `styles`, and the clamp keeps the access inside the array: a mode
    // of 7 would select Wide. Checking one button unchecks the others of its group.
    styles[std::clamp<int>(PastTrackMode, 0, 3)]->setChecked(true);
    {
        const QSignalBlocker quiet(cbTimeLast);
        const int choice = SettingsRecord.trackFilterLastPeriod;
        // A stored choice that is not in the list falls back to "selected above"; the handler call
        // at the end then writes that to the record.
        cbTimeLast->setCurrentIndex(choice >= 0 && choice < cbTimeLast->count() ? choice : kTrackPeriodSelectedAbove);
    }
    QRadioButton* const highlights[3] = {ckSelThin, ckSelDpt, ckSelWide};
    // Styles count from 1 and the array from 0, so style 1 is highlights[0]. HighlightStyle clamps
    // to 1 to 3, which keeps the index valid.
    highlights[HighlightStyle() - 1]->setChecked(true);
    ckLostArpa->setChecked(DisplayStateRecord.trackDialogSwitches[1] != 0);
    ckTrack2Route->setChecked(SettingsRecord.trackToRouteOn != 0);
    ShowDeviation();
    // Has to come before cbTimeLastChange at the end, whose redraw request would otherwise be
    // dropped.
    filling_ = false;
    UpdateColours(true);
    ShowTotals();
    CentreOnScreen(this);
    QCursor::setPos(btnShow->mapToGlobal(btnShow->rect().center()));
    btnShow->setFocus();
    // Called by hand because the box's signals were blocked above, and an unchanged index would
    // emit none anyway. It stores the choice, enables or disables the selection and asks for the
    // overlay redraw.
    cbTimeLastChange();
}

// A record value of 0 or above 3 is read as the nearest style, 1 or 3, without changing the
// record.
int TTrackDlg::HighlightStyle() { return std::clamp<int>(DisplayStateRecord.trackHighlightStyle, 1, 3); }

// The text is a snapshot of the two globals at the time of the call, so it has to be called again
// when they change.
void TTrackDlg::ShowTotals() { pnTotal->setText(TrackTotalsText(ShownTrackCount, ShownTrackLength)); }

// The radio buttons in a group exclude each other, so at most one test per group applies; if none
// is checked, the earlier value stays.
void TTrackDlg::FormHide() {
    if (ckTrackOff->isChecked()) PastTrackMode = 0;
    if (ckTrackThin->isChecked()) PastTrackMode = 1;
    if (ckTrackDpt->isChecked()) PastTrackMode = 2;
    if (ckTrackWide->isChecked()) PastTrackMode = 3;
    // The record counts from 1 where PastTrackMode counts from 0: Off is stored as 1, Wide as 4.
    DisplayStateRecord.pastTrackStyle = static_cast<std::uint8_t>(PastTrackMode + 1);
    if (ckSelThin->isChecked()) DisplayStateRecord.trackHighlightStyle = 1;
    if (ckSelDpt->isChecked()) DisplayStateRecord.trackHighlightStyle = 2;
    if (ckSelWide->isChecked()) DisplayStateRecord.trackHighlightStyle = 3;
    DisplayStateRecord.trackDialogSwitches[1] = ckLostArpa->isChecked() ? 1 : 0;
    // Asked for after the styles and the switch are stored, so the delayed redraw finds the new
    // values.
    Redraw(1);
}
