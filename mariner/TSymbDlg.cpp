/*
 * Builds the window that chooses which mariner objects are drawn, and turns control events into
 * writes to SettingsRecord or DisplayStateRecord followed by a redraw request through `hooks`. The
 * constructor lays out and wires the controls. FormShow later copies the records into them
 * whenever the program shows the window, with filling_ set so that the date and colour handlers it
 * triggers neither write back nor redraw. Changes are stored as they are made, so there is no way
 * to cancel: Show, Hide and Escape all keep them, and differ in whether the bars are closed.
 */
#include "mariner/TSymbDlg.h"

#include <QCheckBox>
#include <QCursor>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerObjectStore.h"
#include "mariner/ObjectFilterControls.h"
#include "platform/win/Trace.h"

TSymbDlg::TSymbDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TSymbDlg"));
    setWindowTitle(QStringLiteral("Mariner Objects"));
    auto* root = new QVBoxLayout(this);

    gbSelection = new QGroupBox(QStringLiteral("Selection"), this);
    gbSelection->setObjectName(QStringLiteral("gbSelection"));
    // The returned grid is still open for more cells: the colour list, the two kind boxes and the
    // two switches are added to it below.
    DateSelection dates = MakeDateSelection(gbSelection);
    txFrom = dates.txFrom;
    txTo = dates.txTo;
    txAfter = dates.txAfter;
    TimeFrom = dates.from;
    TimeTo = dates.to;
    TimeAfter = dates.after;
    ckSymbols = new QCheckBox(QStringLiteral("Symbols"), gbSelection);
    ckSymbols->setObjectName(QStringLiteral("ckSymbols"));
    ckLines = new QCheckBox(QStringLiteral("Lines/Areas"), gbSelection);
    ckLines->setObjectName(QStringLiteral("ckLines"));
    cklSelObjColor = MakeColourList(gbSelection, "cklSelObjColor");
    ckAll = new QCheckBox(QStringLiteral("Show all"), gbSelection);
    ckAll->setObjectName(QStringLiteral("ckAll"));
    ckShowDate = new QCheckBox(QStringLiteral("Show time"), gbSelection);
    ckShowDate->setObjectName(QStringLiteral("ckShowDate"));
    dates.grid->addWidget(cklSelObjColor, 0, 2, 3, 1);
    dates.grid->addWidget(ckSymbols, 3, 0, 1, 2);
    dates.grid->addWidget(ckLines, 4, 0, 1, 2);
    dates.grid->addWidget(ckAll, 3, 2);
    dates.grid->addWidget(ckShowDate, 4, 2);
    root->addWidget(gbSelection);

    auto* important = new QHBoxLayout;
    txSelect = MakeLabel(this, "txSelect", QStringLiteral("Important line:"));
    btnSelect = MakeButton(this, "btnSelect", QStringLiteral("Select"));
    btnSelect->setToolTip(QStringLiteral("Select important line"));
    btnPrint = MakeButton(this, "btnPrint", QStringLiteral("List"));
    btnPrint->setToolTip(QStringLiteral("Make, edit and print line pos. list"));
    important->addWidget(txSelect);
    important->addWidget(btnSelect);
    important->addWidget(btnPrint);
    root->addLayout(important);

    auto* edit = new QHBoxLayout;
    btnEditSymb = MakeButton(this, "btnEditSymb", QStringLiteral("Edit Symbol"));
    btnEditSymb->setToolTip(QStringLiteral("Store new or edit old "));
    btnEditLine = MakeButton(this, "btnEditLine", QStringLiteral("Edit Line/Area"));
    btnEditLine->setToolTip(QStringLiteral("Store new or edit old "));
    edit->addWidget(btnEditSymb);
    edit->addWidget(btnEditLine);
    root->addLayout(edit);

    auto* buttons = new QHBoxLayout;
    btnShow = MakeButton(this, "btnShow", QStringLiteral("Show"));
    btnHide = MakeButton(this, "btnHide", QStringLiteral("Hide"));
    // Enter triggers Show, unless another auto-default button has the focus.
    btnShow->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnShow);
    buttons->addWidget(btnHide);
    root->addLayout(buttons);

    // The check boxes use clicked, which setChecked does not emit, so FormShow and KindClicked can
    // set them without running a handler. dateChanged and itemChanged also fire on changes made by
    // the program, which is why their handlers test filling_.
    connect(ckSymbols, &QCheckBox::clicked, this, [this] { ckSymbolsClick(); });
    connect(ckLines, &QCheckBox::clicked, this, [this] { ckLinesClick(); });
    connect(TimeFrom, &QDateEdit::dateChanged, this, [this] { TimeFromChange(); });
    connect(TimeTo, &QDateEdit::dateChanged, this, [this] { TimeToChange(); });
    connect(TimeAfter, &QDateEdit::dateChanged, this, [this] { TimeAfterChange(); });
    connect(cklSelObjColor, &QListWidget::itemChanged, this, [this] { cklSelObjColorClick(); });
    connect(ckAll, &QCheckBox::clicked, this, [this] { ckAllClick(); });
    connect(ckShowDate, &QCheckBox::clicked, this, [this] { ckShowDateClick(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnEditSymb, &QPushButton::clicked, this, [this] { btnEditSymbClick(); });
    connect(btnEditLine, &QPushButton::clicked, this, [this] { btnEditLineClick(); });
    connect(btnShow, &QPushButton::clicked, this, [this] { btnShowClick(); });
    connect(btnHide, &QPushButton::clicked, this, [this] { btnHideClick(); });
}

// Without the hook the request is dropped; Overlay instead falls back to a global flag.
void TSymbDlg::Redraw(int seconds) {
    if (filling_) return;
    if (hooks.redrawIn) hooks.redrawIn(seconds);
}

void TSymbDlg::Overlay() {
    if (filling_) return;
    if (hooks.overlayRedraw)
        hooks.overlayRedraw();
    else
        OverlayRedrawPending = true;
}

// The clicked box has already changed state when this runs. Example: Symbols on, Lines off, and
// the navigator clicks Symbols: both are now off, so Lines is checked and the record gets
// symb_show 0, line_show 1.
void TSymbDlg::KindClicked(QCheckBox* box, QCheckBox* other) {
    // One of the two kinds is always drawn: switching the last one off brings the other back.
    if (!box->isChecked() && !other->isChecked()) other->setChecked(true);
    // Both flags are written, not just the clicked one, because the other box may have been
    // switched on above.
    SettingsRecord.symb_show = ckSymbols->isChecked() ? 1 : 0;
    SettingsRecord.line_show = ckLines->isChecked() ? 1 : 0;
    Redraw(1);
}

void TSymbDlg::ckSymbolsClick() { KindClicked(ckSymbols, ckLines); }
void TSymbDlg::ckLinesClick() { KindClicked(ckLines, ckSymbols); }

// FormShow's setDate calls emit dateChanged; the filling_ test keeps them from rewriting the
// record while it is being loaded. The other two date handlers work the same way.
void TSymbDlg::TimeFromChange() {
    if (filling_) return;
    SettingsRecord.obj_sel_from = DateValueOf(TimeFrom->date());
    Redraw(3);
}

void TSymbDlg::TimeToChange() {
    if (filling_) return;
    SettingsRecord.obj_sel_to = DateValueOf(TimeTo->date());
    Redraw(3);
}

void TSymbDlg::TimeAfterChange() {
    if (filling_) return;
    SettingsRecord.obj_sel_after = DateValueOf(TimeAfter->date());
    Redraw(3);
}

// itemChanged also reports changes made by the program, so the test keeps a half-loaded list from
// being read back as the colour mask.
void TSymbDlg::cklSelObjColorClick() {
    if (filling_) return;
    DisplayStateRecord.objectColourBits = static_cast<std::int32_t>(ColourMaskOf(cklSelObjColor));
    Redraw(3);
    Overlay();
}

// The stored flag is the inverse of the box: "Show all" checked gives obj_sel_fixed 0. FormShow
// inverts it back.
void TSymbDlg::ckAllClick() {
    SettingsRecord.obj_sel_fixed = ckAll->isChecked() ? 0 : 1;
    EnableFilter();
    Overlay();
}

// Disabled controls keep their values, so switching "Show all" off again brings back the earlier
// dates, colours and kinds. "Show time" is not in the list and stays usable either way.
void TSymbDlg::EnableFilter() {
    const bool filtered = !ckAll->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{txFrom, txTo, txAfter, TimeFrom, TimeTo, TimeAfter,
                                                      cklSelObjColor, ckSymbols, ckLines})
        w->setEnabled(filtered);
}

void TSymbDlg::ckShowDateClick() {
    DisplayStateRecord.objectLabelDates = ckShowDate->isChecked() ? 1 : 0;
    Overlay();
}

// Both selection variables are set before the hook runs, so they already hold kSelectLine when the
// selection window opens.
void TSymbDlg::btnSelectClick() {
    ObjectSelectMode = kSelectLine;
    StoreSelectKind = kSelectLine;
    if (hooks.showLineSelection) hooks.showLineSelection();
    Redraw(1);
    hide();
}

// With no store or no file path this does nothing. The list is shown only after PrintLineObject
// has reported success.
void TSymbDlg::btnPrintClick() {
    if (store == nullptr || lineListFile.empty()) return;
    if (!store->PrintLineObject(lineListFile)) {
        platform::Trace("<TSymbDlg::btnPrintClick> No position list of the important line written to " +
                        lineListFile.string());
        // The window stays open and no list is shown after a failed write; the trace line is the
        // sole report.
        return;
    }
    if (hooks.showLineList) hooks.showLineList(lineListFile);
}

// The hook runs while this window is still visible. hide() then delivers hideEvent, and with it
// afterHide, before the overlay redraw is asked for.
void TSymbDlg::btnEditSymbClick() {
    if (hooks.editSymbols) hooks.editSymbols();
    QCursor::setPos(40, 140);
    hide();
    Overlay();
}

void TSymbDlg::btnEditLineClick() {
    if (hooks.editLines) hooks.editLines();
    QCursor::setPos(40, 140);
    hide();
    Overlay();
}

void TSymbDlg::btnShowClick() {
    hide();
    Redraw(1);
}

// Unlike Show, this closes the symbol and line bars before the window goes.
void TSymbDlg::btnHideClick() {
    if (hooks.closeBars) hooks.closeBars();
    hide();
    Redraw(1);
}

// Escape and the window's close button both end up here. QDialog::reject is not called, so the
// dialog's rejected and finished signals are not emitted.
void TSymbDlg::reject() { btnHideClick(); }

// Spontaneous events come from the window system, for instance on restoring a minimised window;
// they must not reload the controls or move the pointer.
void TSymbDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TSymbDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous() && hooks.afterHide) hooks.afterHide();
}

void TSymbDlg::FormShow() {
    filling_ = true;
    SetColourMask(cklSelObjColor, static_cast<std::uint32_t>(DisplayStateRecord.objectColourBits));
    TimeFrom->setDate(DateOfValue(SettingsRecord.obj_sel_from));
    TimeTo->setDate(DateOfValue(SettingsRecord.obj_sel_to));
    TimeAfter->setDate(DateOfValue(SettingsRecord.obj_sel_after));
    // A record in which both kinds are off (never chosen here) shows both.
    if (SettingsRecord.symb_show == 0 && SettingsRecord.line_show == 0) {
        // The correction goes into the record itself, so the drawing flags agree with the boxes
        // even if the navigator clicks neither.
        SettingsRecord.symb_show = 1;
        SettingsRecord.line_show = 1;
    }
    ckSymbols->setChecked(SettingsRecord.symb_show != 0);
    ckLines->setChecked(SettingsRecord.line_show != 0);
    ckAll->setChecked(SettingsRecord.obj_sel_fixed == 0);
    ckShowDate->setChecked(DisplayStateRecord.objectLabelDates != 0);
    // Reads ckAll, so it has to follow the line that sets that box.
    EnableFilter();
    // An importantLineId of 0 means there is no important line to list. This is tested on showing,
    // not while the window is open.
    btnPrint->setEnabled(store != nullptr && store->importantLineId != 0);
    // Must be cleared before the Overlay call at the end, which would otherwise return without
    // asking for a redraw.
    filling_ = false;
    CentreOnScreen(this);
    // The button's screen position is taken after centring; earlier it would be that of the old
    // window place.
    QCursor::setPos(btnShow->mapToGlobal(btnShow->rect().center()));
    btnShow->setFocus();
    Overlay();
}
