// Main window: the symbol bar, the symbol selection bar and the line bar, which choose the
// symbol, line type and colour of the navigator's own objects and arm the chart tools
// that place, move and delete them; the Symbol, Track and EventMark buttons of the tool
// bar.
#include <algorithm>
#include <array>
#include <ctime>

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/AppWindows.h"
#include "frame/app/BarPictures.h"
#include "frame/app/MainLoop.h"
#include "frame/app/RouteOperations.h"
#include "frame/app/TForm1.h"
#include "frame/core/SettingsRecord.h"
#include "platform/win/Trace.h"

namespace {

// Store symbol number of each symbol picture 0..50.
constexpr std::array<int, 51> kSymbolPictureTable = {
    30, 1,  3,  18, 8,  19, 20, 9,  27, 28, 0,  2,  21, 4,  29, 22, 23,  // pictures 0..16
    24, 25, 26, 31, 32, 33, 34, 35, 11, 36, 37, 10, 14, 15, 16, 38, 39,  // 17..33
    40, 13, 41, 42, 12, 17, 7,  5,  6,  43, 44, 45, 46, 47, 48, 49, 0,   // 34..50
};
constexpr int kBarPictureCount = 65;        // pictures of the symbol bar
constexpr int kSymbolButtonCount = 17;      // SyBtn1 .. SyBtn17, tags 0..16
constexpr int kFixedSymbolButtons = 4;      // SyBtn1 .. SyBtn4: symbols 50..53
constexpr int kFirstFixedPicture = 61;      // pictures 61..64 show symbols 50..53
// One less than the table's 51 entries: the panel offers pictures 0..49, so picture 50 cannot be
// chosen there.
constexpr int kSelectionPictureCount = 50;  // buttons of SymbSelection
// Does not fit the std::uint8_t the bar stores, so no button choice can yield this number;
// EventMarkExecute hands it straight to AddSymbolMark.
constexpr int kEventMarkSymbol = 999;
// A value of SymbolNumber that sends the event mark to the marked cursor position. The bar's own
// buttons give only 0..53.
constexpr int kCursorMarkSymbol = 116;
constexpr int kYellow = 4;

// The order is the colour code: position 0 is code 1, position 3 is code 4 (kYellow). The codes
// are kept in the settings record, so reordering the names would change what a stored colour
// means.
const char* const kSymbolColourButtons[6] = {"btnSyRed",   "btnSyBlue",    "btnSyGreen",
                                             "btnSyNinfo", "btnSyMagenta", "btnSyBlack"};
// Same order of codes as the symbol colours, so kYellow picks the fourth button here too.
const char* const kLineColourButtons[6] = {"btnLiRed",   "btnLiBlue",    "btnLiGreen",
                                           "btnLiNinfo", "btnLiMagenta", "btnLiBlack"};
// Unlike the colours, the position itself is the stored LineType, counted from 0. LiOkExecute
// relies on 0 being the line and 1 the area.
const char* const kLineTypeButtons[7] = {"btnLine",    "btnPoly",     "btnCircle",  "btnRect",
                                         "btnPosLine", "btnCurrent1", "btnCurrent2"};

// The store symbol number of a bar picture; pictures the table does not cover give the
// default picture's symbol.
int SymbolNumberOfPicture(int picture) {
    // Tested while the number is still signed, since a negative picture would turn into a huge
    // index. Pictures 61..64 also end here, which is why the fixed buttons set their symbol in
    // SyFixedClick instead.
    if (picture < 0 || picture >= static_cast<int>(kSymbolPictureTable.size())) {
        platform::Trace("<TForm1::SymbolNumberOfPicture> Picture " + std::to_string(picture) +
                        " has no symbol; the default picture is used");
        return kSymbolPictureTable[0];
    }
    return kSymbolPictureTable[static_cast<std::size_t>(picture)];
}

// The present time as a date-time (local days since 30 December 1899).
double NowAsDateTime() {
    const QDateTime now = QDateTime::currentDateTime();
    // 25569 is the number of days from 30 December 1899 to 1 January 1970, where Qt's millisecond
    // count starts. The UTC offset comes in seconds and is scaled to milliseconds to get local
    // time: noon on 2 January 1970 gives 25570.5.
    return 25569.0 + (now.toMSecsSinceEpoch() + now.offsetFromUtc() * 1000.0) / 86400000.0;
}

// Moves the display filter's "after" time back to now when it would hide what is about
// to be drawn.
void AdjustSymbolTimeFilter() {
    SettingsRecordData& s = SettingsRecord;
    const double now = NowAsDateTime();
    // Only a start time in the future is touched, and only when now lies outside
    // obj_sel_from..obj_sel_to. With "after" at now + 1 and a range that ended yesterday it
    // becomes now; if the range contains now, it stays.
    if (s.obj_sel_after > now && (s.obj_sel_from > now || s.obj_sel_to < now)) s.obj_sel_after = now;
}

// The object name is the key by which BarButton finds the button later, so it must be unique
// within the window. The bar passed in becomes the parent and owns the button.
QToolButton* MakeBarButton(QWidget* bar, const char* name, const QString& text, bool checkable) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromUtf8(name));
    button->setText(text);
    button->setToolTip(text);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    return button;
}

// Accepts null so that a lookup result can be passed straight in. setChecked does not emit
// clicked, so no click handler runs: a caller that also wants the setting changed must write it
// itself.
void SetDown(QToolButton* button, bool down) {
    if (button != nullptr) button->setChecked(down);
}

// The six colour buttons of a bar (codes 1..6, two a row); a click hands its code to
// `choose`, which runs in `context`.
template <typename Choose>
QWidget* MakeColourButtons(QWidget* bar, const char* const (&names)[6], QObject* context, Choose choose) {
    // Auto-exclusive buttons release the others of the same parent. A parent of their own keeps
    // the choice of colour from releasing the bar's other buttons.
    auto* colours = new QWidget(bar);
    auto* grid = new QGridLayout(colours);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setSpacing(1);
    for (int c = 1; c <= 6; ++c) {
        QToolButton* b = MakeBarButton(colours, names[c - 1], QString(), true);
        b->setAutoExclusive(true);
        ShowBarPicture(b, BarColourPicture(c));
        // The code and the handler are captured by value because both are gone when this function
        // returns. Giving `context` ends the connection when that object is destroyed.
        QObject::connect(b, &QToolButton::clicked, context, [choose, c] { choose(c); });
        // Code 1 lands in row 0, column 0; code 4 in row 1, column 1; code 6 in row 2, column 1.
        grid->addWidget(b, (c - 1) / 2, (c - 1) % 2);
    }
    return colours;
}

}  // namespace

// Searches the window's children at every depth, which the colour buttons need, as they sit in a
// widget inside the bar. Gives null for an unknown name.
QToolButton* TForm1::BarButton(const QString& name) const { return findChild<QToolButton*>(name); }

// Works for a button that is not auto-exclusive, such as btnLiList. Qt refuses to uncheck the
// pressed button of an exclusive group, so the Done handlers switch exclusivity off first for the
// tool buttons.
void TForm1::ReleaseButton(const char* name) { SetDown(BarButton(QString::fromUtf8(name)), false); }

// Decides which picture a button shows, and through SyExecute which symbol it selects. The sources
// are tried in order: the fixed pictures, the default spread for an unused record, then the stored
// picture.
int TForm1::SymbolButtonPicture(int tag) const {
    if (tag < 0 || tag >= kSymbolButtonCount) {
        platform::Trace("<TForm1::SymbolButtonPicture> No symbol button with tag " + std::to_string(tag));
        return 0;
    }
    // SyBtn1 .. SyBtn4 always carry their own symbols.
    if (tag < kFixedSymbolButtons) return kFirstFixedPicture + tag;
    // A record that never had a picture chosen (all zero) would show one picture on every
    // button: give them the first pictures of the selection instead, one each.
    bool anyChosen = false;
    // The entries of the fixed buttons are left out of the test, because their stored pictures are
    // not used.
    for (int t = kFixedSymbolButtons; t < kSymbolButtonCount; ++t) anyChosen |= SettingsRecord.symb_imsge[t] != 0;
    // Tag 4 gets picture 0 and tag 16 gets picture 12, which the table turns into the symbols 30
    // and 21.
    if (!anyChosen) return tag - kFixedSymbolButtons;
    const int picture = SettingsRecord.symb_imsge[tag];
    if (picture >= kBarPictureCount) {
        platform::Trace("<TForm1::SymbolButtonPicture> Picture " + std::to_string(picture) + " of button " +
                        std::to_string(tag + 1) + " is outside the bar; the default picture is used");
        return tag < kFixedSymbolButtons ? kFirstFixedPicture + tag : 0;
    }
    return picture;
}

// Gives a button its symbol number as text and, when the symbol sheet can supply it, the drawn
// symbol as picture. Without the sheet the number alone is shown, so the button stays usable.
void TForm1::SetBarButtonPicture(QToolButton* button, int picture) {
    if (button == nullptr) return;
    // -1 stands for "no symbol" and leads to an empty text and no picture.
    int symbol = -1;
    if (picture >= 0 && picture < static_cast<int>(kSymbolPictureTable.size())) {
        symbol = kSymbolPictureTable[static_cast<std::size_t>(picture)];
    } else if (picture >= kFirstFixedPicture && picture < kBarPictureCount) {
        // Picture 61 gives symbol 50, picture 64 gives symbol 53.
        symbol = 50 + picture - kFirstFixedPicture;
    }
    button->setProperty("picture", picture);
    button->setText(symbol >= 0 ? QString::number(symbol) : QString());
    // The symbol number serves as a column of the sheet, so it must be below the column count
    // before it is drawn.
    if (symbol >= 0 && symbols_.IsLoaded() && symbol < symbols_.GlyphColumns()) {
        // On the ground colour, which the scheme darkens at night.
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(BarGroundColour());
        {
            // The inner block destroys the painter, which ends the painting before the image is
            // handed on.
            QPainter painter(&image);
            symbols_.DrawGlyph(painter, symbol, 2, 10, 10);
        }
        ShowBarPicture(button, image);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        // Removes a picture left from an earlier call, so that the button does not keep showing
        // its former symbol.
        ClearBarPicture(button);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
}

// Creates and connects the buttons but sets neither pictures nor pressed states.
// ApplyDrawingToolStartValues does that and finds the buttons by the names given here, so this
// must run first.
void TForm1::BuildDrawingBars() {
    // --- SymbBar: 17 symbol buttons, six colours, draw, move, delete, OK ---------------
    SymbBar->setToolTip(QStringLiteral("Select symbol and colour"));
    auto* symbolGrid = new QGridLayout(SymbBar);
    symbolGrid->setContentsMargins(2, 2, 2, 2);
    symbolGrid->setSpacing(1);
    int row = 0;
    for (int tag = 0; tag < kSymbolButtonCount; ++tag) {
        // Names count from 1 and tags from 0: tag 4 is SyBtn5. The other methods build the same
        // name from the tag, so the pattern must stay equal in all of them.
        const QString name = QStringLiteral("SyBtn%1").arg(tag + 1);
        QToolButton* b = MakeBarButton(SymbBar, name.toUtf8().constData(), QString(), true);
        b->setToolTip(QStringLiteral("Select symbol"));
        b->setAutoExclusive(true);
        b->setProperty("tag", tag);
        symbolGrid->addWidget(b, tag / 2, tag % 2);
        // The fixed buttons pass their number counted from 1; the others pass themselves, and
        // SyExecute reads the tag from the property set above.
        if (tag < kFixedSymbolButtons) {
            connect(b, &QToolButton::clicked, this, [this, tag] { SyFixedClick(tag + 1); });
        } else {
            connect(b, &QToolButton::clicked, this, [this, b] { SyExecute(b); });
        }
    }
    // Seventeen buttons, two a row, fill rows 0..8, so the colours start at row (17 + 1) / 2 = 9.
    row = (kSymbolButtonCount + 1) / 2;
    symbolGrid->addWidget(MakeColourButtons(SymbBar, kSymbolColourButtons, this, [this](int c) { SetSymbolColour(c); }),
                          row++, 0, 1, 2);
    QToolButton* syDraw = MakeBarButton(SymbBar, "btnSyDraw", QStringLiteral("Place"), true);
    QToolButton* syEdit = MakeBarButton(SymbBar, "btnSyEdit", QStringLiteral("Move"), true);
    QToolButton* syDel = MakeBarButton(SymbBar, "btnSyDel", QStringLiteral("Delete"), true);
    QToolButton* syOk = MakeBarButton(SymbBar, "btnSyOk", QStringLiteral("Done"), false);
    for (QToolButton* b : {syDraw, syEdit, syDel}) b->setAutoExclusive(true);
    connect(syDraw, &QToolButton::clicked, this, [this] { sy_drawExecute(); });
    connect(syEdit, &QToolButton::clicked, this, [this] { sy_editExecute(); });
    connect(syDel, &QToolButton::clicked, this, [this] { sy_delExecute(); });
    connect(syOk, &QToolButton::clicked, this, [this, syOk] { SyOkExecute(syOk); });
    symbolGrid->addWidget(syDraw, row, 0);
    symbolGrid->addWidget(syEdit, row++, 1);
    symbolGrid->addWidget(syDel, row, 0);
    symbolGrid->addWidget(syOk, row++, 1);
    // The empty row after the last one takes all spare height and keeps the buttons together at
    // the top.
    symbolGrid->setRowStretch(row, 1);

    // --- SymbSelection: the 50 pictures a symbol button can take ------------------------
    SymbSelection = MakePanel("SymbSelection", Client, 5 * 26 + 6, 10 * 26 + 6);
    SymbSelection->setToolTip(QStringLiteral("Select new symbol for button"));
    auto* selectionGrid = new QGridLayout(SymbSelection);
    selectionGrid->setContentsMargins(2, 2, 2, 2);
    selectionGrid->setSpacing(1);
    for (int picture = 0; picture < kSelectionPictureCount; ++picture) {
        // Named by picture and counted from 0, unlike SyBtn. With five a row, picture 7 stands in
        // row 1, column 2.
        const QString name = QStringLiteral("SymbSel%1").arg(picture);
        QToolButton* b = MakeBarButton(SymbSelection, name.toUtf8().constData(), QString(), false);
        connect(b, &QToolButton::clicked, this, [this, picture] { SymbToolBtnClick(picture); });
        selectionGrid->addWidget(b, picture / 5, picture % 5);
    }
    SymbSelection->hide();

    // --- LineBar: line types, position line and currents, colours, tools -----------------
    LineBar->setToolTip(QStringLiteral("Select type and colour"));
    auto* lineGrid = new QGridLayout(LineBar);
    lineGrid->setContentsMargins(2, 2, 2, 2);
    lineGrid->setSpacing(1);
    // Must keep the order of kLineTypeButtons, since one index picks both the name and the text.
    const char* const lineTypeTexts[7] = {"Line", "Area", "Circle", "Rect", "LOP", "Curr P", "Curr A"};
    for (int t = 0; t < 7; ++t) {
        QToolButton* b = MakeBarButton(LineBar, kLineTypeButtons[t], QString::fromUtf8(lineTypeTexts[t]), true);
        b->setAutoExclusive(true);
        // The first four types leave the colour as chosen; the last three go through
        // SetMarkLineType, which also sets the colour.
        if (t < 4) {
            connect(b, &QToolButton::clicked, this, [this, t] { SetLineType(t); });
        } else {
            connect(b, &QToolButton::clicked, this, [this, t] { SetMarkLineType(t); });
        }
        lineGrid->addWidget(b, t / 2, t % 2);
    }
    // Seven line types, two a row, fill rows 0..3.
    row = 4;
    lineGrid->addWidget(MakeColourButtons(LineBar, kLineColourButtons, this, [this](int c) { SetLineColour(c); }),
                        row++, 0, 1, 2);
    QToolButton* liDraw = MakeBarButton(LineBar, "btnLiDraw", QStringLiteral("Draw"), true);
    QToolButton* liEdit = MakeBarButton(LineBar, "btnLiEdit", QStringLiteral("Edit"), true);
    QToolButton* liDel = MakeBarButton(LineBar, "btnLiDel", QStringLiteral("Delete"), true);
    QToolButton* liList = MakeBarButton(LineBar, "btnLiList", QStringLiteral("List"), true);
    QToolButton* liOk = MakeBarButton(LineBar, "btnLiOk", QStringLiteral("Done"), false);
    // The List button is left out so that it can stay down beside an active tool; it switches the
    // list window on and off by itself.
    for (QToolButton* b : {liDraw, liEdit, liDel}) b->setAutoExclusive(true);
    connect(liDraw, &QToolButton::clicked, this, [this] { LiDrawExecute(); });
    connect(liEdit, &QToolButton::clicked, this, [this] { LiEditExecute(); });
    connect(liDel, &QToolButton::clicked, this, [this] { LiDdelExecute(); });
    connect(liList, &QToolButton::clicked, this, [this] { btnLiListClick(); });
    connect(liOk, &QToolButton::clicked, this, [this, liOk] { LiOkExecute(liOk); });
    lineGrid->addWidget(liDraw, row, 0);
    lineGrid->addWidget(liEdit, row++, 1);
    lineGrid->addWidget(liDel, row, 0);
    lineGrid->addWidget(liList, row++, 1);
    lineGrid->addWidget(liOk, row++, 0, 1, 2);
    lineGrid->setRowStretch(row, 1);

    // --- tool-bar buttons -----------------------------------------------------------------
    for (const char* name : {"SymbolBtn", "TrackBtn", "SymbSelBtn", "RouteBtn"}) {
        // setChecked has no effect on a button that is not checkable, so this must come before any
        // code that shows these buttons as pressed.
        if (QToolButton* b = ToolButton(QString::fromUtf8(name))) b->setCheckable(true);
    }
    if (QToolButton* b = ToolButton(QStringLiteral("SymbolBtn"))) {
        b->setText(QStringLiteral("Symbol"));
        connect(b, &QToolButton::clicked, this, [this, b] { SymbolExecute(b); });
    }
    if (QToolButton* b = ToolButton(QStringLiteral("TrackBtn"))) {
        b->setText(QStringLiteral("Track"));
        connect(b, &QToolButton::clicked, this, [this, b] { TrackExecute(b); });
    }
    if (QToolButton* b = ToolButton(QStringLiteral("SymbSelBtn"))) {
        b->setText(QStringLiteral("Symbols"));
        b->setToolTip(QStringLiteral("Select new symbol for button"));
        connect(b, &QToolButton::clicked, this, [this] { SyChange(); });
    }
    if (QToolButton* b = ToolButton(QStringLiteral("EventMarkBtn"))) {
        b->setText(QStringLiteral("Event"));
        // Enabled by the display tick once the ship makes way.
        b->setEnabled(false);
        connect(b, &QToolButton::clicked, this, [this, b] { EventMarkExecute(b); });
    }

    BuildRouteBar();
}

// Brings the buttons into line with the settings record without writing to it: SetDown triggers no
// click handler, so the stored choices survive.
void TForm1::ApplyDrawingToolStartValues() {
    const SettingsRecordData& s = SettingsRecord;
    for (int tag = 0; tag < kSymbolButtonCount; ++tag) {
        SetBarButtonPicture(BarButton(QStringLiteral("SyBtn%1").arg(tag + 1)), SymbolButtonPicture(tag));
    }
    for (int picture = 0; picture < kSelectionPictureCount; ++picture) {
        SetBarButtonPicture(BarButton(QStringLiteral("SymbSel%1").arg(picture)), picture);
    }
    SetDown(BarButton(QStringLiteral("SyBtn1")), true);
    // The range test guards the array index. A stored code of 3 presses btnSyGreen at index 2; 0
    // or a value above 6 presses no colour button.
    if (s.SymbolColour >= 1 && s.SymbolColour <= 6) {
        SetDown(BarButton(QString::fromUtf8(kSymbolColourButtons[s.SymbolColour - 1])), true);
    }
    // LineType counts from 0 and therefore indexes directly, without the minus one of the colours.
    if (s.LineType <= 6) SetDown(BarButton(QString::fromUtf8(kLineTypeButtons[s.LineType])), true);
    if (s.LineColour >= 1 && s.LineColour <= 6) {
        SetDown(BarButton(QString::fromUtf8(kLineColourButtons[s.LineColour - 1])), true);
    }
    // The bars stand at the left edge directly under the tool bar.
    const int top = ToolBar1->isVisible() ? ToolBar1->height() : 0;
    for (QWidget* bar : {SymbBar, LineBar, RouteBar}) bar->move(0, top);
    SymbSelection->move(SymbBar->width(), top);
    for (const char* name : {"btnCurrent1", "btnCurrent2"}) {
        // Hidden, not removed: BarButton still finds them, and a record holding line type 5 or 6
        // remains valid.
        if (QToolButton* b = BarButton(QString::fromUtf8(name))) b->hide();
    }
}

void TForm1::ShowSymbolBar() {
    SymbBar->show();
    SymbBar->raise();
    ArrangeFloatingPanels();
}

void TForm1::ShowLineBar() {
    LineBar->show();
    LineBar->raise();
    ArrangeFloatingPanels();
}

// --- tool-bar buttons ---------------------------------------------------------------------

void TForm1::SymbolExecute(QObject*) {
    // Other uses of the chart are ended before the symbol dialog opens: route selection, the
    // object window, object picking and the query tool. The copy panel is updated last, when
    // DataCopyMode has its final value.
    EndRouteSelection();
    if (DbObj != nullptr) DbObj->hide();
    if (SettingsRecord.DataCopyMode == 3) SettingsRecord.DataCopyMode = 1;
    // EditingActive is cleared only together with a running selection; an active drawing tool
    // without one keeps it.
    if (ObjectSelectMode != kSelectNone) {
        ObjectSelectMode = kSelectNone;
        EditingActive = false;
    }
    if (QToolButton* query = ToolButton(QStringLiteral("QueryBtn")); query != nullptr && query->isChecked()) {
        // Unchecking the button in code emits no clicked signal, so the inspector has to be hidden
        // here as well.
        query->setChecked(false);
        if (KV93Inspector != nullptr) KV93Inspector->hide();
    }
    // The click has already toggled the button, so a second click would have released it. It is
    // pressed again because the dialog is shown either way.
    SetDown(ToolButton(QStringLiteral("SymbolBtn")), true);
    if (SymbDlg != nullptr) SymbDlg->show();
    RouteOperations().UpdateDataCopyPanel();
}

void TForm1::TrackExecute(QObject*) {
    if (QToolButton* query = ToolButton(QStringLiteral("QueryBtn")); query != nullptr && query->isChecked()) {
        query->setChecked(false);
        if (KV93Inspector != nullptr) KV93Inspector->hide();
    }
    // Any one of the three track tools clears them all. With both flags off, a delete mode for
    // another kind of object is left alone.
    if (ObjectDeleteMode == kDeleteTrack || TrackCutMode || TrackColourMode) {
        ObjectDeleteMode = kDeleteNone;
        TrackCutMode = false;
        TrackColourMode = false;
    }
    SetDown(ToolButton(QStringLiteral("TrackBtn")), true);
    if (TrackDlg != nullptr) TrackDlg->show();
    RouteOperations().UpdateDataCopyPanel();
}

// --- symbol bar ---------------------------------------------------------------------------

void TForm1::SyFixedClick(int button) {
    if (button < 1 || button > kFixedSymbolButtons) return;
    // Button 1 gives symbol 50 and button 4 gives symbol 53.
    SettingsRecord.SymbolNumber = static_cast<std::uint8_t>(49 + button);
    SettingsRecord.SymbolColour = kYellow;
    SetDown(BarButton(QStringLiteral("btnSyNinfo")), true);
    // A fixed button cannot take another picture, so the selection panel closes. symb_btn is left
    // as it is and still names the button last chosen for a new picture.
    SymbSelection->hide();
    SetDown(ToolButton(QStringLiteral("SymbSelBtn")), false);
}

void TForm1::SyExecute(QObject* sender) {
    // A sender without the property reads as tag 0 and a missing sender gives -1; the test below
    // rejects both.
    const int tag = sender != nullptr ? sender->property("tag").toInt() : -1;
    if (tag < kFixedSymbolButtons || tag >= kSymbolButtonCount) {
        platform::Trace("<TForm1::SyExecute> No symbol button with tag " + std::to_string(tag));
        return;
    }
    // SyBtn1 .. SyBtn4 give the symbols 50..53, which no picture of the table gives.
    const bool fixedWasDown = SettingsRecord.SymbolNumber >= 50 && SettingsRecord.SymbolNumber <= 53;
    // Remembers the button that SymbToolBtnClick will give the next picture to.
    SettingsRecord.symb_btn = static_cast<std::uint8_t>(tag);
    // In a record without chosen pictures, tag 4 leads to picture 0 and so to symbol 30.
    SettingsRecord.SymbolNumber = static_cast<std::uint8_t>(SymbolNumberOfPicture(SymbolButtonPicture(tag)));
    // The panel closes only when coming from a fixed button. Between the other buttons it stays
    // open, so several can be given new pictures in turn.
    if (fixedWasDown) {
        SymbSelection->hide();
        SetDown(ToolButton(QStringLiteral("SymbSelBtn")), false);
    }
}

void TForm1::SyChange() {
    // Goes by the panel's visibility and not by the button, whose state the click has already
    // changed.
    if (SymbSelection->isVisible()) {
        SymbSelection->hide();
        SetDown(ToolButton(QStringLiteral("SymbSelBtn")), false);
        return;
    }
    // Beside the bars at the left edge and under the tool bar as it stands now: placed at
    // start-up, before the bar was shown, it lay over the bar's buttons.
    if (QWidget* parent = SymbSelection->parentWidget(); parent != nullptr && ToolBar1->isVisible()) {
        // A widget's position is relative to its parent, so the tool bar's lower edge is carried
        // over through screen coordinates.
        const QPoint underBar = parent->mapFromGlobal(ToolBar1->mapToGlobal(QPoint(0, ToolBar1->height())));
        // The panel is only ever moved down: with the edge at 40, a panel at 0 goes to 40 and one
        // at 60 stays.
        SymbSelection->move(SymbBar->width(), std::max(SymbSelection->y(), underBar.y()));
    }
    SymbSelection->show();
    SymbSelection->raise();
    SetDown(ToolButton(QStringLiteral("SymbSelBtn")), true);
}

void TForm1::SymbToolBtnClick(int picture) {
    if (picture < 0 || picture >= kSelectionPictureCount) return;
    int tag = SettingsRecord.symb_btn;
    // The tag indexes symb_imsge below, so a stored value above 16 must not get that far.
    if (tag >= kSymbolButtonCount) {
        platform::Trace("<TForm1::SymbToolBtnClick> Symbol button tag " + std::to_string(tag) +
                        " is outside the bar; the first button takes the picture");
        tag = 0;
        SettingsRecord.symb_btn = 0;
    }
    // SymbolButtonPicture reads this entry at the next click and at the next start, so the choice
    // lasts beyond the button's present look.
    SettingsRecord.symb_imsge[tag] = static_cast<std::uint8_t>(picture);
    SetBarButtonPicture(BarButton(QStringLiteral("SyBtn%1").arg(tag + 1)), picture);
    // The new symbol is in force at once, without another click on its button: picture 7 selects
    // symbol 9.
    SettingsRecord.SymbolNumber = static_cast<std::uint8_t>(SymbolNumberOfPicture(picture));
}

// Codes outside 1..6 are ignored and the former colour stays, so the value remains usable as an
// index into the button names.
void TForm1::SetSymbolColour(int colour) {
    if (colour >= 1 && colour <= 6) SettingsRecord.SymbolColour = static_cast<std::uint8_t>(colour);
}

// The three symbol tools exclude one another, so each of their handlers sets the draw, move and
// delete modes together. Only this one adjusts the time filter, since it alone adds a new symbol.
void TForm1::sy_drawExecute() {
    EditingActive = true;
    SymbolDrawMode = true;
    SymbolMoveMode = false;
    ObjectDeleteMode = kDeleteNone;
    AdjustSymbolTimeFilter();
}

void TForm1::sy_editExecute() {
    EditingActive = true;
    SymbolMoveMode = true;
    SymbolDrawMode = false;
    ObjectDeleteMode = kDeleteNone;
}

void TForm1::sy_delExecute() {
    EditingActive = true;
    SymbolDrawMode = false;
    SymbolMoveMode = false;
    ObjectDeleteMode = kDeleteSymbol;
    OverlayRedrawPending = true;
}

// Works in two steps: the first click puts the active tool away and leaves the bar open, the next
// one, with no tool active, closes the bar and the selection panel.
void TForm1::SyOkExecute(QObject*) {
    if (EditingActive) {
        EditingActive = false;
        SymbolDrawMode = false;
        SymbolMoveMode = false;
        ObjectDeleteMode = kDeleteNone;
        MovingSymbolId = 0;
        // The painters leave the symbols out while a move or delete button is down.
        for (const char* name : {"btnSyDraw", "btnSyEdit", "btnSyDel"}) {
            if (QToolButton* b = BarButton(QString::fromUtf8(name))) {
                // Qt does not let the pressed button of an exclusive group be released, so
                // exclusivity is off for the moment of unchecking and is restored afterwards.
                b->setAutoExclusive(false);
                b->setChecked(false);
                b->setAutoExclusive(true);
            }
        }
    } else {
        SymbBar->hide();
        SymbSelection->hide();
        SetDown(ToolButton(QStringLiteral("SymbSelBtn")), false);
        ArrangeFloatingPanels();
    }
    OverlayRedrawPending = true;
}

// --- line bar -----------------------------------------------------------------------------

void TForm1::SetLineType(int lineType) {
    if (lineType >= 0 && lineType <= 6) SettingsRecord.LineType = static_cast<std::uint8_t>(lineType);
}

// The colour is preset together with the type, but not locked: a later click on a colour button
// replaces it through SetLineColour.
void TForm1::SetMarkLineType(int lineType) {
    SetLineType(lineType);
    SettingsRecord.LineColour = kYellow;
    SetDown(BarButton(QStringLiteral("btnLiNinfo")), true);
}

void TForm1::SetLineColour(int colour) {
    if (colour >= 1 && colour <= 6) SettingsRecord.LineColour = static_cast<std::uint8_t>(colour);
}

void TForm1::LiDrawExecute() {
    EditingActive = true;
    ObjectDeleteMode = kDeleteNone;
    // The count starts afresh with each drawing; LiOkExecute later judges by it whether a line
    // came about and whether an area must be closed.
    EditPointCount = 0;
    LineEditState = kLineDrawing;
    AdjustSymbolTimeFilter();
}

void TForm1::LiEditExecute() {
    EditingActive = true;
    ObjectDeleteMode = kDeleteNone;
    LineEditState = kLineEditing;
    // Editing needs an existing line, so the chart is put into line selection at the same time.
    ObjectSelectMode = kSelectLine;
}

void TForm1::LiDdelExecute() {
    EditingActive = true;
    ObjectDeleteMode = kDeleteLine;
    // With no line state set, Done neither rewrites a header nor closes an area after deleting.
    LineEditState = kLineToolNone;
}

void TForm1::btnLiListClick() {
    QToolButton* list = BarButton(QStringLiteral("btnLiList"));
    if (ListDlg == nullptr || list == nullptr) return;
    // The click has already toggled the button, so its state tells what is wanted now: down shows
    // the list, up hides it.
    if (list->isChecked()) {
        const QPoint topLeft = MapPanel->mapTo(this, QPoint(0, 0));
        // Places the list to the right of the line bar, level with the top of the map, converted
        // from window to screen coordinates.
        ListDlg->move(mapToGlobal(QPoint(topLeft.x() + LineBar->width(), topLeft.y())));
        ListDlg->show();
    } else {
        ListDlg->hide();
    }
}

// Finishes the line in the store first, because that needs the line state, the point count and the
// line's id, which are reset further down. After that it works like SyOkExecute: one click ends
// the tool, the next closes the bar.
void TForm1::LiOkExecute(QObject*) {
    SettingsRecordData& s = SettingsRecord;
    IMarinerStore& store = MarinerStore();
    if (LineEditState == kLineEditing && s.LineType <= 1 && ObjectDeleteMode == kDeleteNone) {
        MarinerObjectHeader header{};
        // An id of 0 means that no line is being edited. The header is read before it is changed
        // so that the fields not set here keep their stored values.
        if (EditedLineId != 0 && store.ReadHeader(EditedLineId, header)) {
            header.colour = s.LineColour;
            header.length = 0;
            header.time = static_cast<std::uint32_t>(std::time(nullptr));
            if (!store.RewriteHeader(header))
                platform::Trace("<TForm1::LiOkExecute> The line header was not rewritten");
        }
    }
    if (LineEditState == kLineDrawing) {
        if (EditPointCount == 1) {
            // A line of one point is no line.
            store.DeleteObject(kObjectLine, EditedLineId);
        } else if (s.LineType == 1 && EditPointCount > 1) {
            // The last point equal to the first closes the area.
            RouteOperations().AddEditPoint(FirstLinePoint, kObjectLine, 0);
            // Counts the closing point too: an area drawn with three points ends with four, the
            // last lying on the first. A drawing without any point passes both branches untouched.
            ++EditPointCount;
        }
    }
    ReleaseButton("btnLiList");
    if (ListDlg != nullptr) ListDlg->hide();
    if (EditingActive) {
        EditingActive = false;
        ObjectDeleteMode = kDeleteNone;
        ObjectSelectMode = kSelectNone;
        // The search-and-rescue pattern is still being built on that object.
        if (SarDlg == nullptr || !SarDlg->isVisible()) EditedLineId = 0;
        EditPointCount = 0;
        ReleaseHeldLinePoint();
        if (LineEditState > 1) {
            LineEditState = kLineToolNone;
            OverlayRedrawPending = true;
        }
        for (const char* name : {"btnLiDraw", "btnLiEdit", "btnLiDel"}) {
            if (QToolButton* b = BarButton(QString::fromUtf8(name))) {
                // Same release as in SyOkExecute: a pressed exclusive button can be unchecked only
                // while its exclusivity is off.
                b->setAutoExclusive(false);
                b->setChecked(false);
                b->setAutoExclusive(true);
            }
        }
    } else {
        LineBar->hide();
        ArrangeFloatingPanels();
        OverlayRedrawPending = true;
    }
    if (auto* cross = findChild<QWidget*>(QStringLiteral("CrossPanel"))) cross->hide();
}

// --- event mark ---------------------------------------------------------------------------

void TForm1::EventMarkExecute(QObject* sender) {
    // Checked before anything else, so even a mark meant for the cursor position is refused while
    // the own position is unknown.
    if (!OwnPositionKnown) {
        platform::Trace("<TForm1::EventMarkExecute> No valid own position: no event mark");
        return;
    }
    const SettingsRecordData& s = SettingsRecord;
    const geodesy::UnitPoint own = OwnPositionUnits();
    if (s.SymbolNumber == kCursorMarkSymbol) {
        // Without a marked position the mark would land at 0 N 0 E, far from the event.
        if (!MarkedCursorPosition) {
            platform::Trace("<TForm1::EventMarkExecute> No marked cursor position: no event mark");
            return;
        }
        RouteOperations().AddSymbolMark(*MarkedCursorPosition, kEventMarkSymbol, s.SymbolColour);
    } else if (sender != nullptr) {
        // A call with a sender, as from the tool-bar button, uses the symbol chosen on the bar; a
        // call without one uses kEventMarkSymbol. Longitude comes first in the position.
        RouteOperations().AddSymbolMark(EnginePosition{own.lon, own.lat}, s.SymbolNumber, s.SymbolColour);
    } else {
        RouteOperations().AddSymbolMark(EnginePosition{own.lon, own.lat}, kEventMarkSymbol, s.SymbolColour);
    }
    QToolButton* symbolBtn = ToolButton(QStringLiteral("SymbolBtn"));
    // Only shows the button as pressed: setChecked emits no clicked signal, so SymbolExecute does
    // not run and its dialog is not opened.
    if (symbolBtn != nullptr && !symbolBtn->isChecked()) symbolBtn->setChecked(true);
    RouteOperations().UpdateDataCopyPanel();
    OverlayRedrawPending = true;
}
