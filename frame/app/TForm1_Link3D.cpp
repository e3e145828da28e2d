// The 2D/3D page and the link to the 3D viewer: the Std and User views, the 3D clip
// file and the shared link record.
#include <algorithm>
#include <array>
#include <cmath>
#include <list>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>

#include "chartdata/IManagedView.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/Clip3DFile.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/Link3DLink.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MessageBox.h"
#include "frame/app/TForm1.h"

#include "frame/app/PageControls.h"
#include "frame/app/TUpDown.h"
#include "frame/app/Viewer3DWindowFromLink.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace {

// The 3D views follow the chart down to scale step 12 (1:300 000); coarser charts give
// no clip.
constexpr int kLink3DMaxScaleStep = 12;
// Seconds after an option change until the options are sent (several clicks, one send).
constexpr int kLink3DOptionDelay = 3;
// After "Std" is pressed the record is sent at the next supervision second.
constexpr int kLink3DStdDelay = 1;
constexpr const char* kViewerProgram = "Q3DView";

// Data-copy modes of the Data page.
constexpr std::int32_t kDataCopyIn = 1;
constexpr std::int32_t kDataCopyDelete = 3;

// Up-down ranges.
constexpr int kDepthFromMax = 100;  // positions x 10 metres; 0 automatic
constexpr int kDepthToAuto = 101;   // the position above the last depth: automatic
constexpr int kContourPosMin = 1, kContourPosMax = 8;
constexpr int kExaggerationMin = 1, kExaggerationMax = 20;
constexpr std::int16_t kExaggerationDefault = 5;
// Positions -100 to 100, so the correction runs from -10.0 to 10.0 metres in steps of 0.1.
constexpr int kTideCorrectionLimit = 100;  // tenths of a metre either way

// Contour intervals (metres) of the positions 1..8.
constexpr std::array<std::int16_t, 9> kContourIntervals = {0, 1, 2, 5, 10, 20, 50, 100, 200};
// The viewer's codes of the contour colours black, grey, white, blue, green, brown.
constexpr std::array<std::int32_t, 6> kContourColourCodes = {0, 16, 8, 6, 4, 3};
// Metres of the dotted-line depth buttons 5, 10, 20.
constexpr std::array<std::uint8_t, 3> kDottedLineDepths = {5, 10, 20};

// Offsets of the link record.
namespace rec {
// Byte offsets of four-byte fields. The viewer works on the same record, so a field must keep its
// place and width.
constexpr std::size_t kViewWidth = 0, kViewHeight = 4, kExtentX = 8, kExtentY = 12;
constexpr std::size_t kOwnX = 16, kOwnY = 20, kCursorX = 24, kCursorY = 28;
constexpr std::size_t kShallowLimit = 36, kDeepLimit = 40, kExaggeration = 44, kContourInterval = 48;
constexpr std::size_t kPalette = 52, kContourColour = 56, kRelief = 60, kFlags = 64, kUpdated = 72;
constexpr std::size_t kViewerWidth = 80, kViewerHeight = 84, kViewerLeft = 88, kViewerTop = 92;
// The end is exclusive: bytes 96 to 115 belong to the clip, and byte 116 already belongs to the
// viewer's cursor.
constexpr std::size_t kClipBytesBegin = 96, kClipBytesEnd = 116;
// The viewer's own fields: its flag word and its cursor, as offsets in the clip like the
// own ship's.
constexpr std::size_t kViewerFlags = 68, kViewerCursorX = 116, kViewerCursorY = 120;
}  // namespace rec
constexpr std::int32_t kViewerNoCursor = 0x100;  // viewer's flag word: it shows no cursor
constexpr std::int32_t kFlagsAlways = 0xC0;      // bits 6 and 7
constexpr std::int32_t kFlagFollowing = 0x100;   // the chart follows the own ship
// Stands in an offset field for a position that is not there, both for the own ship and cursor
// written here and for the cursor the viewer writes.
constexpr std::int32_t kNotShown = -1;
// A limit of 30 metres is sent as -3000; the automatic limit, 0, stays 0.
constexpr int kCentimetres = -100;  // depth limits: metres to negative centimetres
// The default exaggeration of 5 is sent as 750.
constexpr int kExaggerationFactor = 150;
constexpr int kContourFactor = 100;

// The link is bound afresh for each use, so it follows link3DLibrary_ when the library is loaded
// or dropped. The library must outlive the returned link, and callers that depend on the link test
// IsBound first.
Link3DLink BoundLink(const RuntimeLibrary* library) {
    Link3DLink link;
    link.Bind(library);
    return link;
}

// A button the tool bar does not have counts as up, so callers can ask without testing for null.
bool IsDown(QToolButton* button) { return button != nullptr && button->isChecked(); }

// The page becomes the Qt parent and so owns the edit; the object name is what findChild looks
// for.
QLineEdit* PageEdit(QWidget* page, const char* name, int x, int y, int w) {
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setGeometry(x, y, w, 22);
    // The up-down beside it sets the value.
    edit->setReadOnly(true);
    return edit;
}

// The up-down is 16 pixels wide, and callers put it at the right edge of its edit: the edit at x
// 48 with width 48 has its up-down at x 96.
TUpDown* PageUpDown(QWidget* page, const char* name, int x, int y) {
    auto* upDown = new TUpDown(page);
    upDown->setObjectName(QString::fromUtf8(name));
    upDown->setGeometry(x, y, 16, 22);
    return upDown;
}

QToolButton* PageButton(QWidget* page, const char* name, const QString& text, int x, int y, int w) {
    auto* button = new QToolButton(page);
    button->setObjectName(QString::fromUtf8(name));
    button->setText(text);
    button->setGeometry(x, y, w, 22);
    return button;
}

// One decimal is kept even for whole metres: -15 gives "-1.5" and 20 gives "2.0".
QString TenthsText(int tenths) { return QString::number(tenths / 10.0, 'f', 1); }

}  // namespace

// ---------------------------------------------------------------------------------------
// The page.

void TForm1::Build3DPage() {
    // Creates and connects the controls without values; Apply3DPageStartValues fills them from the
    // display state and needs them to exist.
    QWidget* page = Tab3D;
    QFont small = page->font();
    small.setPointSize(8);
    page->setFont(small);

    // The group frames first, so that the controls they frame lie above them.
    PageGroup(page, "gb3DCont", QStringLiteral("Contours"), 2, 82, 244, 48);
    PageGroup(page, "gb3DTide", QStringLiteral("Tide"), 2, 162, 244, 70);
    PageGroup(page, "gb3DDot", QStringLiteral("Dotted line"), 2, 234, 244, 44);

    PageLabel(page, QStringLiteral("Data"), 4, 4, 70)->setObjectName(QStringLiteral("tx3Ddata"));
    // The index is stored as Clip3DSource and handed to the clip writer, so the order of the
    // entries has a meaning beyond the page.
    cmb3Ddata = PageCombo(page, "cmb3Ddata", {QStringLiteral("chart"), QStringLiteral("sound"), QStringLiteral("both")},
                          80, 4, 100);
    PageLabel(page, QStringLiteral("Palette"), 4, 30, 70)->setObjectName(QStringLiteral("tx3DPal"));
    // The index goes into the link record, where the other day mode adds 4. A fifth palette would
    // collide with the first of that second set.
    cmb3DPal =
        PageCombo(page, "cmb3DPal",
                  {QStringLiteral("grey"), QStringLiteral("blue"), QStringLiteral("blue-red"), QStringLiteral("multi")},
                  80, 30, 100);

    PageLabel(page, QStringLiteral("Depth"), 4, 58, 40)->setObjectName(QStringLiteral("tx3DFrom"));
    ed3DFrom = PageEdit(page, "ed3DFrom", 48, 58, 48);
    ud3DFrom = PageUpDown(page, "ud3DFrom", 96, 58);
    PageLabel(page, QStringLiteral("to"), 118, 58, 20)->setObjectName(QStringLiteral("tx3DTo"));
    ed3DTo = PageEdit(page, "ed3DTo", 140, 58, 48);
    ud3DTo = PageUpDown(page, "ud3DTo", 188, 58);

    ck3DCont = PageCheck(page, "ck3DCont", QStringLiteral("show"), 8, 100, 58, 22);
    ed3DCont = PageEdit(page, "ed3DCont", 66, 100, 36);
    ud3DCont = PageUpDown(page, "ud3DCont", 102, 100);
    // The colour's caption ("Colour", "Farge") whole between the interval and its box.
    PageLabel(page, QStringLiteral("m"), 122, 100, 44)->setObjectName(QStringLiteral("tx3DCont"));
    // The order must match kContourColourCodes, which turns the index into the viewer's code.
    cmb3DCont = PageCombo(page, "cmb3DCont",
                          {QStringLiteral("black"), QStringLiteral("grey"), QStringLiteral("white"),
                           QStringLiteral("blue"), QStringLiteral("green"), QStringLiteral("brown")},
                          168, 100, 74);

    ck3DRelief = PageCheck(page, "ck3DRelief", QStringLiteral("Relief"), 4, 134, 70, 22);
    ck3DMark = PageCheck(page, "ck3DMark", QStringLiteral("Mark cells"), 78, 134, 90, 22);
    btn3DCheck = PageButton(page, "btn3DCheck", QStringLiteral("Check"), 172, 134, 60);
    // Usable only while "Mark cells" is on; ck3DMarkClick and the start values keep the two in
    // step.
    btn3DCheck->setEnabled(false);

    PageLabel(page, QStringLiteral("Prediction"), 8, 180, 80)->setObjectName(QStringLiteral("tx3DPrediction"));
    // The caption is replaced by the station's name once btn3DTideClick has found one.
    btn3DTide = PageButton(page, "btn3DTide", QStringLiteral("Nearest station"), 90, 180, 150);
    PageLabel(page, QStringLiteral("Correction"), 8, 206, 80)->setObjectName(QStringLiteral("tx3DTideCorr"));
    ed3DTide = PageEdit(page, "ed3DTide", 90, 206, 48);
    ud3DTide = PageUpDown(page, "ud3DTide", 138, 206);
    PageLabel(page, QStringLiteral("m"), 162, 206, 40)->setObjectName(QStringLiteral("txTide"));

    rb3DDot5 = new QRadioButton(QStringLiteral("5"), page);
    rb3DDot10 = new QRadioButton(QStringLiteral("10"), page);
    rb3DDot20 = new QRadioButton(QStringLiteral("20 m"), page);
    const std::array<QRadioButton*, 3> dots = {rb3DDot5, rb3DDot10, rb3DDot20};
    const std::array<const char*, 3> dotNames = {"rb3DDot5", "rb3DDot10", "rb3DDot20"};
    for (std::size_t i = 0; i < dots.size(); ++i) {
        dots[i]->setObjectName(QString::fromUtf8(dotNames[i]));
        dots[i]->setGeometry(8 + static_cast<int>(i) * 48, 252, i == 2 ? 60 : 44, 22);
        // One handler serves all three buttons and looks up which one is checked. As clicked is
        // not sent by setChecked, filling in the start values does not write back to the display
        // state.
        connect(dots[i], &QRadioButton::clicked, this, [this] { rb3DDot5Click(); });
    }

    PageLabel(page, QStringLiteral("Exaggeration"), 4, 284, 80)->setObjectName(QStringLiteral("tx3DDepth"));
    ed3DDepth = PageEdit(page, "ed3DDepth", 88, 284, 40);
    ud3DDepth = PageUpDown(page, "ud3DDepth", 128, 284);

    // The boxes report through activated, which Qt sends for a choice by the user and not for
    // setCurrentIndex, so setting them from code starts no export.
    connect(cmb3Ddata, qOverload<int>(&QComboBox::activated), this, [this] { cmb3DdataChange(); });
    connect(cmb3DPal, qOverload<int>(&QComboBox::activated), this, [this] { cmb3DPalChange(); });
    connect(cmb3DCont, qOverload<int>(&QComboBox::activated), this, [this] { cmb3DContChange(); });
    connect(ck3DCont, &QCheckBox::clicked, this, [this] { ck3DContClick(); });
    connect(ck3DRelief, &QCheckBox::clicked, this, [this] { ck3DReliefClick(); });
    connect(ck3DMark, &QCheckBox::clicked, this, [this] { ck3DMarkClick(); });
    connect(btn3DCheck, &QToolButton::clicked, this, [this] { btn3DCheckClick(); });
    connect(btn3DTide, &QToolButton::clicked, this, [this] { btn3DTideClick(btn3DTide); });
    // Each handler returns false for a position outside its range and changes nothing in that
    // case.
    ud3DFrom->OnChanging = [this](int p) { return ud3DFromChangingEx(p); };
    ud3DTo->OnChanging = [this](int p) { return ud3DToChangingEx(p); };
    ud3DCont->OnChanging = [this](int p) { return ud3DContChangingEx(p); };
    ud3DDepth->OnChanging = [this](int p) { return ud3DDepthChangingEx(p); };
    ud3DTide->OnChanging = [this](int p) { return ud3DTideChangingEx(p); };

    // The two 3D views of the tool bar.
    if (QToolButton* std2D = ToolButton(QStringLiteral("Show2DBtn"))) {
        std2D->setText(QStringLiteral("Std"));
        // IsDown reads the checked state, so a button that cannot be checked would count as up for
        // good.
        std2D->setCheckable(true);
        connect(std2D, &QToolButton::clicked, this, [this] { Show2DBtnClick(); });
    }
    if (QToolButton* user3D = ToolButton(QStringLiteral("Show3DBtn"))) {
        user3D->setText(QStringLiteral("User"));
        user3D->setCheckable(true);
        connect(user3D, &QToolButton::clicked, this, [this] { Show3DBtnClick(); });
        // However the button goes up (a click, the viewer ending), the mark goes with it.
        connect(user3D, &QToolButton::toggled, this, [this] { Refresh3DViewMark(); });
    }
}

// Puts the saved display state on the page, then prepares the shared record if the link is there.
// Saved values are clamped to what each control can show, so a value from a damaged or foreign
// settings file cannot select an entry that does not exist.
void TForm1::Apply3DPageStartValues() {
    DisplayStateRecordData& d = DisplayStateRecord;
    const bool linked = Link3DLoaded();
    // Zero lies outside 1 to 20 and means not set yet. Without the link it stays zero in the
    // display state, and the up-down shows 1 through the clamp below.
    if (d.Exaggeration3D == 0 && linked) d.Exaggeration3D = kExaggerationDefault;
    {
        // The blockers last to the end of this block, so that nothing connected to these controls
        // takes the start values for the user's clicks.
        const QSignalBlocker b1(cmb3Ddata), b2(cmb3DPal), b3(cmb3DCont), b4(ck3DCont), b5(ck3DRelief), b6(ck3DMark);
        // A saved source of 7, for example, selects the last entry, index 2.
        cmb3Ddata->setCurrentIndex(std::clamp<int>(d.Clip3DSource, 0, cmb3Ddata->count() - 1));
        cmb3DPal->setCurrentIndex(std::clamp<int>(d.Palette3D, 0, cmb3DPal->count() - 1));
        cmb3DCont->setCurrentIndex(std::clamp(static_cast<int>(d.ContourColour3D), 0, cmb3DCont->count() - 1));
        ck3DCont->setChecked(d.ContoursShown3D != 0);
        ck3DRelief->setChecked(d.Relief3D != 0);
        ck3DMark->setChecked(d.MarkCells3D != 0);
    }
    // Set by hand, because ck3DMarkClick does not run for a box checked from code.
    btn3DCheck->setEnabled(ck3DMark->isChecked());
    ud3DFrom->SetPosition(std::clamp<int>(d.DepthFromPos3D, 0, kDepthFromMax));
    ud3DTo->SetPosition(std::clamp<int>(d.DepthToPos3D, 0, kDepthToAuto));
    ud3DCont->SetPosition(std::clamp<int>(d.ContourPos3D, kContourPosMin, kContourPosMax));
    ud3DDepth->SetPosition(std::clamp<int>(d.Exaggeration3D, kExaggerationMin, kExaggerationMax));
    ud3DTide->SetPosition(std::clamp<int>(d.TideCorrection3D, -kTideCorrectionLimit, kTideCorrectionLimit));
    ShowDepthLimit(ed3DFrom, d.DepthFrom3D);
    ShowDepthLimit(ed3DTo, d.DepthTo3D);
    ed3DCont->setText(QString::number(d.ContourInterval3D));
    // Taken from the up-down and not from the display state, so text and position agree even when
    // the saved value was clamped.
    ed3DDepth->setText(QString::number(ud3DDepth->Position()));
    ed3DTide->setText(TenthsText(d.TideCorrection3D));
    const std::array<QRadioButton*, 3> dots = {rb3DDot5, rb3DDot10, rb3DDot20};
    for (std::size_t i = 0; i < dots.size(); ++i) {
        const QSignalBlocker block(dots[i]);
        // A saved depth other than 5, 10 or 20 leaves all three buttons of a newly built page up.
        dots[i]->setChecked(d.DottedLineDepth3D == kDottedLineDepths[i]);
    }

    // Without the link the page has no use: it is hidden, and the shared record and the status
    // words are left alone.
    if (!linked) {
        ToolDlg->setTabVisible(kPage3D, false);
        if (cmbDepthSave != nullptr) cmbDepthSave->setEnabled(false);
        return;
    }
    ToolDlg->setTabVisible(kPage3D, true);
    if (cmbDepthSave != nullptr) cmbDepthSave->show();
    // With one monitor the viewer's window is where it was left.
    if (!twoMonitors_) {
        // These fields are the ones Viewer3DWindowFromLink reads back.
        SetLink3DField(Link3DRecord, rec::kViewerLeft, d.viewer3DLeft);
        SetLink3DField(Link3DRecord, rec::kViewerTop, d.viewer3DTop);
        SetLink3DField(Link3DRecord, rec::kViewerWidth, d.viewer3DWidth);
        SetLink3DField(Link3DRecord, rec::kViewerHeight, d.viewer3DHeight);
    }
    // Until the viewer writes its cursor there is none to take.
    SetLink3DField(Link3DRecord, rec::kViewerCursorX, kNotShown);
    SetLink3DField(Link3DRecord, rec::kViewerCursorY, kNotShown);
    // The record is stored before the status words are cleared. No busy, writing or ready bit from
    // before this point survives, so a bit left set by an earlier run cannot block UpdateLink3D.
    const Link3DLink link = BoundLink(link3DLibrary_.get());
    link.PutRecord(Link3DRecord);
    for (Link3DWord word : {Link3DWord::A, Link3DWord::B, Link3DWord::C}) link.PutStatus(word, 0);
}

// Zero metres means automatic for both limits, whatever up-down position it came from.
void TForm1::ShowDepthLimit(QLineEdit* edit, std::int32_t metres) {
    edit->setText(metres == 0 ? QStringLiteral("auto") : QString::number(metres));
}

// ---------------------------------------------------------------------------------------
// The link library.

bool TForm1::LoadLink3DLibrary() {
    // The library is loaded once and kept; a later call only checks the functions again.
    if (!link3DLibrary_) link3DLibrary_ = RuntimeLibrary::Load("D5ODER.DLL");
    if (!link3DLibrary_) return false;
    // The link needs all its functions. A library that lacks one is dropped again, so that
    // Link3DLoaded answers false from here on.
    if (!Link3DLoaded()) {
        platform::Trace("<TForm1::LoadLink3DLibrary> D5ODER.DLL lacks a link function: the link is off");
        link3DLibrary_.reset();
        return false;
    }
    return true;
}

bool TForm1::Link3DLoaded() const { return BoundLink(link3DLibrary_.get()).IsBound(); }

// Gives the window place and size that stand in the shared record at this moment, or nothing when
// the link is not there. The library handle is declared before the link so that it is released
// after it.
std::optional<Viewer3DWindow> Viewer3DWindowFromLink(const TForm1& form) {
    if (!form.Link3DLoaded()) return std::nullopt;
    // A second handle on the library the link runs through: the record it reads is the
    // one the viewer writes.
    const std::unique_ptr<RuntimeLibrary> library = RuntimeLibrary::Load("D5ODER.DLL");
    const Link3DLink link = BoundLink(library.get());
    if (!link.IsBound()) return std::nullopt;
    Link3DRecordBytes record{};
    link.GetRecord(record);
    Viewer3DWindow w;
    w.left = Link3DField(record, rec::kViewerLeft);
    w.top = Link3DField(record, rec::kViewerTop);
    w.width = Link3DField(record, rec::kViewerWidth);
    w.height = Link3DField(record, rec::kViewerHeight);
    return w;
}

// Counts the delay down by one per call and sends the options when it reaches zero. An option
// change sets it to 3, so it is sent at the third call (3, 2, 1, 0), and another click before then
// starts the count again.
void TForm1::Link3DSupervision() {
    if (Link3DDelay <= 0) return;
    if (--Link3DDelay > 0) return;
    // Only a view of the link has someone to tell.
    if (!IsDown(ToolButton(QStringLiteral("Show2DBtn"))) && !IsDown(ToolButton(QStringLiteral("Show3DBtn")))) return;
    // The record is written before the bit is set, so that the viewer finds the new values when it
    // sees the bit.
    UpdateLink3D(true, false);
    BoundLink(link3DLibrary_.get()).SetBits(Link3DWord::A, link3dbit::kExtentChanged);
}

// Brings the shared record up to date from the chart, the page and the display state. It reads the
// record first, changes its own fields and writes the whole back, with the writing bit set on word
// C all the while, so that the viewer can keep away. sizeChanged renews the view's size and
// extent; newClip clears the clip bytes.
void TForm1::UpdateLink3D(bool sizeChanged, bool newClip) {
    const Link3DLink link = BoundLink(link3DLibrary_.get());
    if (!link.IsBound()) return;
    // While the viewer holds the record nothing is written and nothing is tried again here; the
    // values stay in the display state for the next call.
    if ((link.Status(Link3DWord::C) & link3dbit::kRecordBusy) != 0) return;
    link.SetBits(Link3DWord::C, link3dbit::kWritingRecord);
    // Fetched anew so that the fields the viewer writes, such as its window and cursor, are not
    // overwritten with old copies.
    link.GetRecord(Link3DRecord);
    SetLink3DField(Link3DRecord, rec::kUpdated, 1);

    geodesy::GeoRect view;
    const bool haveView = chart_ && chart_->ViewGeoRect(ChartViewId::Main, view);
    const Clip3DArea clip = Link3DClipArea();
    const double cosSouth = clip.cosSouth;
    // When there is no view, the size and extent just read from the record stay as they were.
    if (sizeChanged && haveView) {
        SetLink3DField(Link3DRecord, rec::kViewWidth, MapBox->width());
        SetLink3DField(Link3DRecord, rec::kViewHeight, MapBox->height());
        // East-west units shrink with the latitude, so the width is scaled by the cosine at the
        // south edge: 10000 units at a cosine of 0.5 give 5000. The height is not scaled. Both
        // differences are taken in a wider type, since the distance between two 32-bit positions
        // may not fit in 32 bits.
        SetLink3DField(Link3DRecord, rec::kExtentX,
                       static_cast<std::int32_t>((static_cast<double>(view.east) - view.west) * cosSouth));
        SetLink3DField(Link3DRecord, rec::kExtentY,
                       static_cast<std::int32_t>(static_cast<std::int64_t>(view.north) - view.south));
    }
    if (newClip) std::fill(Link3DRecord.begin() + rec::kClipBytesBegin, Link3DRecord.begin() + rec::kClipBytesEnd, 0);

    // Only the User view shows the ship and cursor, and only with a known own position; otherwise
    // all four fields are set to -1.
    SetLink3DShipAndCursor(clip, IsDown(ToolButton(QStringLiteral("Show3DBtn"))) && OwnPositionKnown);

    const DisplayStateRecordData& d = DisplayStateRecord;
    SetLink3DField(Link3DRecord, rec::kShallowLimit, d.DepthFrom3D * kCentimetres);
    SetLink3DField(Link3DRecord, rec::kDeepLimit, d.DepthTo3D * kCentimetres);
    SetLink3DField(Link3DRecord, rec::kExaggeration, ud3DDepth->Position() * kExaggerationFactor);
    // An interval of 0 tells the viewer to draw no contours; the chosen interval stays in the
    // display state. An interval of 5 metres is sent as 500.
    SetLink3DField(Link3DRecord, rec::kContourInterval,
                   d.ContoursShown3D != 0 ? d.ContourInterval3D * kContourFactor : 0);
    // Values 0 to 3 are the palettes for DayMode 0 and 4 to 7 the same ones for the other modes:
    // palette 2 becomes 6.
    SetLink3DField(Link3DRecord, rec::kPalette, d.Palette3D + 4 * (DayMode == 0 ? 0 : 1));
    // The clamp keeps a bad saved value inside the table of six codes.
    const std::size_t colour = static_cast<std::size_t>(std::clamp(static_cast<int>(d.ContourColour3D), 0, 5));
    SetLink3DField(Link3DRecord, rec::kContourColour, kContourColourCodes[colour]);
    SetLink3DField(Link3DRecord, rec::kRelief, d.Relief3D != 0 ? 1 : 0);
    SetLink3DField(Link3DRecord, rec::kFlags,
                   kFlagsAlways | (IsDown(ToolButton(QStringLiteral("AutoBtn"))) ? kFlagFollowing : 0));

    // The writing bit is cleared only after the record is stored, or the viewer could read it half
    // changed.
    link.PutRecord(Link3DRecord);
    link.ClearBits(Link3DWord::C, link3dbit::kWritingRecord);
}

// Gives the area that record offsets are counted from. Once a clip has been written this is that
// clip's area, even if the chart has moved since, because the viewer still shows that clip. Before
// the first clip it is the present view. A clipCosSouth_ above zero is the sign that a clip
// exists.
Clip3DArea TForm1::Link3DClipArea() const {
    geodesy::GeoRect view;
    const bool haveView = chart_ && chart_->ViewGeoRect(ChartViewId::Main, view);
    // Offsets in the viewer's picture are taken in the area of the last clip.
    const geodesy::GeoRect area = clipCosSouth_ > 0.0 || !haveView ? clipRect_ : view;
    const double cosSouth = clipCosSouth_ > 0.0 ? clipCosSouth_ : Clip3DAreaOf(area).cosSouth;
    return Clip3DArea{area, cosSouth};
}

// Changes only the form's copy of the record; the caller must store it with PutRecord and hold the
// writing bit. The four fields are set or blanked together, so ship and cursor appear and vanish
// as one.
void TForm1::SetLink3DShipAndCursor(const Clip3DArea& clip, bool shown) {
    if (!shown) {
        for (std::size_t offset : {rec::kOwnX, rec::kOwnY, rec::kCursorX, rec::kCursorY}) {
            SetLink3DField(Link3DRecord, offset, kNotShown);
        }
        return;
    }
    const geodesy::UnitPoint own = OwnPositionUnits();
    // While the viewer's cursor is in use it is sent back to the viewer in place of the chart's
    // own cursor.
    const geodesy::UnitPoint cursor = ViewerCursor ? *ViewerCursor : chartFrame_->items.cursorPos;
    SetLink3DField(Link3DRecord, rec::kOwnX, Clip3DLocalX(clip, own.lon));
    SetLink3DField(Link3DRecord, rec::kOwnY, Clip3DLocalY(clip, own.lat));
    SetLink3DField(Link3DRecord, rec::kCursorX, Clip3DLocalX(clip, cursor.lon));
    SetLink3DField(Link3DRecord, rec::kCursorY, Clip3DLocalY(clip, cursor.lat));
}

// Exchanges positions with the viewer while the User view is down: the ship and cursor go out, the
// viewer's cursor comes in. It waits until Link3DPictureTick has seen a first picture, and skips a
// tick when the chart is too coarse or the viewer holds the record.
void TForm1::Link3DCursorTick() {
    const Link3DLink link = BoundLink(link3DLibrary_.get());
    if (!link.IsBound() || !IsDown(ToolButton(QStringLiteral("Show3DBtn"))) || !Link3DPictureLoaded ||
        Scale.scaleStep > kLink3DMaxScaleStep || (link.Status(Link3DWord::C) & link3dbit::kRecordBusy) != 0) {
        return;
    }
    link.SetBits(Link3DWord::C, link3dbit::kWritingRecord);
    link.GetRecord(Link3DRecord);
    const Clip3DArea clip = Link3DClipArea();
    const geodesy::UnitPoint own = OwnPositionUnits();
    int x = 0, y = 0;
    // The position must also fall inside the map box, as a pixel can be found for a place beyond
    // its edge.
    const bool shipInView =
        chart_ && chart_->ViewPositionToPixel(ChartViewId::Main, own, x, y) && MapBox->rect().contains(QPoint(x, y));
    // Tells whether the record still shows something. When the ship leaves the view, the next tick
    // finds old offsets, writes -1 over them and signals once; the tick after that finds four
    // times -1 and writes nothing.
    bool shownBefore = false;
    for (std::size_t offset : {rec::kOwnX, rec::kOwnY, rec::kCursorX, rec::kCursorY})
        shownBefore = shownBefore || Link3DField(Link3DRecord, offset) != kNotShown;
    if (shipInView || shownBefore) {
        SetLink3DShipAndCursor(clip, shipInView);
        link.PutRecord(Link3DRecord);
        link.SetBits(Link3DWord::A, link3dbit::kShipMoved);
    }

    // Stops at 3, and the viewer's cursor is taken only then. Setting the counter back to 0 holds
    // the viewer's cursor off for the next two ticks, so that it does not at once override a
    // cursor moved on the chart.
    if (CursorMoveTicks < 3) ++CursorMoveTicks;
    const std::int32_t viewerX = Link3DField(Link3DRecord, rec::kViewerCursorX);
    const std::int32_t viewerY = Link3DField(Link3DRecord, rec::kViewerCursorY);
    // The cosine must be above zero because the offset is divided by it: a viewer offset of 500 at
    // a cosine of 0.5 lies 1000 units east of the clip's west edge. The north offset is added
    // unscaled.
    const bool viewerHasCursor = (Link3DField(Link3DRecord, rec::kViewerFlags) & kViewerNoCursor) == 0 &&
                                 viewerX != kNotShown && viewerY != kNotShown && clip.cosSouth > 0.0;
    if (CursorMoveTicks == 3 && viewerHasCursor) {
        // The viewer's offsets back to a chart position, in the area of the last clip.
        const geodesy::UnitPoint at{static_cast<std::int32_t>(clip.rect.west + std::lround(viewerX / clip.cosSouth)),
                                    static_cast<std::int32_t>(static_cast<std::int64_t>(clip.rect.south) + viewerY)};
        // Kept for the mark and for the next record, while the chart's own cursor moves to the
        // same place.
        ViewerCursor = at;
        chartFrame_->items.cursorPos = at;
        ShowCursorPosition(at.lon, at.lat);
    } else {
        // Without a usable viewer cursor the position is forgotten, and Refresh3DViewMark below
        // takes the mark off the chart.
        ViewerCursor.reset();
    }
    link.ClearBits(Link3DWord::C, link3dbit::kWritingRecord);
    Refresh3DViewMark();
}

// Makes the mark on the chart follow ViewerCursor, but only while "User" is down. The frame is
// composed again only if the mark has come, gone or moved, since this runs on every cursor tick.
void TForm1::Refresh3DViewMark() {
    std::optional<geodesy::UnitPoint> mark;
    if (ViewerCursor && IsDown(ToolButton(QStringLiteral("Show3DBtn")))) mark = ViewerCursor;
    // A reference, so the assignment below changes the chart frame's own item before the frame is
    // composed.
    std::optional<geodesy::UnitPoint>& shown = chartFrame_->items.view3DMark;
    const bool same =
        mark.has_value() == shown.has_value() && (!mark || (mark->lon == shown->lon && mark->lat == shown->lat));
    if (same) return;
    shown = mark;
    chartFrame_->ComposeChartFrame(false);
}

// ---------------------------------------------------------------------------------------
// The clip file.

void TForm1::ExportClip3D() {
    // Writes the clip file for the present view and then tells the viewer. Word C carries the
    // writing bit while the file is incomplete, and the ready bit on word A comes last, after the
    // record describes the new clip.
    if (!FormsReady) return;
    const Link3DLink link = BoundLink(link3DLibrary_.get());
    link.SetBits(Link3DWord::C, link3dbit::kWritingClip);
    // Qt stacks override cursors, so each set needs its restore: a return added between here and
    // the end would leave the forbidden cursor on.
    QGuiApplication::setOverrideCursor(Qt::ForbiddenCursor);

    geodesy::GeoRect view;
    if (!chart_ || !chart_->ViewGeoRect(ChartViewId::Main, view)) view = geodesy::GeoRect{};
    Clip3DInputs inputs;
    inputs.source = DisplayStateRecord.Clip3DSource;
    // The settings' depth multiplier is a whole number (1 unless set otherwise).
    inputs.depthFactor = static_cast<double>(SettingsRecord.depthScaleMultiplier);
    inputs.area = Clip3DAreaOf(view);
    inputs.store = &Clip3DStoreSource();
    // The callbacks hold the form's pointer, so the inputs must not outlive this call.
    inputs.positionToPixel = [this](const geodesy::UnitPoint& p, int& x, int& y) {
        return chart_ && chart_->ViewPositionToPixel(ChartViewId::Main, p, x, y);
    };
    const float obstructionDepth = DisplayStateRecord.DottedLineDepth3D;
    const float depthFactor = static_cast<float>(inputs.depthFactor);
    // The list is emptied first, so without a chart the writer gets no points and not those of an
    // earlier call. The dotted-line depth serves as the obstruction depth, copied when the export
    // starts.
    inputs.chartPoints = [this, obstructionDepth, depthFactor](std::list<TMap3DPoint>& points) {
        points.clear();
        if (chart_) chart_->Get3DPoints(ChartViewId::Main, obstructionDepth, depthFactor, points);
    };
    const Clip3DResult result = WriteClip3DFile(platform::ProgramFolder() / kClip3DFileName, inputs);
    // Pictures of this scene (the viewer's underlay, other colours) need no new clip.
    if (chart_) chart_->Record3DScene(ChartViewId::Main);

    // Clears the writing bit whether or not the file was written, and keeps only the low twelve
    // bits of the word.
    link.PutStatus(Link3DWord::C, (link.Status(Link3DWord::C) & ~link3dbit::kWritingClip) & link3dbit::kLowTwelveBits);
    if (result.written) {
        // Remembered before UpdateLink3D, which takes its offsets from this area through
        // Link3DClipArea. After a failed write the area of the former clip stays, matching what
        // the viewer still has.
        clipRect_ = inputs.area.rect;
        clipCosSouth_ = inputs.area.cosSouth;
        UpdateLink3D(true, false);
        link.SetBits(Link3DWord::A, link3dbit::kClipReady);
        // A picture announced before now shows the former clip, so its bit is taken back before
        // Link3DPictureTick can use it.
        link.ClearBits(Link3DWord::B, link3dbit::kPictureOnClipboard);
    }
    QGuiApplication::restoreOverrideCursor();
}

// Looks for the viewer's signal that a picture lies on the clipboard, and puts it under the chart
// when "Std" is down.
void TForm1::Link3DPictureTick() {
    const Link3DLink link = BoundLink(link3DLibrary_.get());
    if (!FormsReady || !link.IsBound()) return;
    const int statusB = link.Status(Link3DWord::B);
    if ((statusB & link3dbit::kPictureOnClipboard) == 0) return;
    // Cleared before the tests below, so each signal is handled once and a picture that comes
    // while the chart is too coarse is dropped, not kept for later.
    link.PutStatus(Link3DWord::B, statusB & ~link3dbit::kPictureOnClipboard);
    if (Scale.scaleStep > kLink3DMaxScaleStep) return;
    // Also set when only "User" is down: the picture itself is not needed then, but
    // Link3DCursorTick waits for this.
    Link3DPictureLoaded = true;
    if (!IsDown(ToolButton(QStringLiteral("Show2DBtn")))) return;
    // The viewer's picture of the chart area goes under the chart of the Std view.
    const QImage picture = QGuiApplication::clipboard()->image();
    if (!picture.isNull() && chart_ && !chart_->SetUnderlay(ChartViewId::Main, picture))
        platform::Trace("<TForm1::iTimers1Timer2> The main view took no underlay picture");
    ChartRepaintRequested = true;
}

// Called for a new chart picture: writes a new clip if a 3D view is down, the scale is fine enough
// and the scene has changed. Raising "User" after the viewer has closed goes through setChecked,
// which sends toggled but not clicked, so the mark goes without Show3DBtnClick running.
void TForm1::Link3DNewPicture(bool sceneChanged) {
    if (!Link3DLoaded() || DisplayCategory == 0) return;
    QToolButton* user3D = ToolButton(QStringLiteral("Show3DBtn"));
    if ((IsDown(ToolButton(QStringLiteral("Show2DBtn"))) || IsDown(user3D)) && Scale.scaleStep <= kLink3DMaxScaleStep &&
        sceneChanged) {
        ExportClip3D();
    }
    // The viewer was closed: "User" is up again.
    if (IsDown(user3D) && !Viewer3D.IsRunning()) user3D->setChecked(false);
}

// ---------------------------------------------------------------------------------------
// Std and User.

void TForm1::Reset3DDisplayMode() {
    // The 3D views are north up; the box's own handler turns the chart.
    if (DispMode->currentIndex() != 0) DispMode->setCurrentIndex(0);
    // Locked as long as either view is down, so that the chart cannot be turned away from north up
    // under it.
    DispMode->setEnabled(!IsDown(ToolButton(QStringLiteral("Show2DBtn"))) &&
                         !IsDown(ToolButton(QStringLiteral("Show3DBtn"))));
}

// Moves only a user who is on the page being left; someone reading another page stays there.
void TForm1::SwitchToolPage(int from, int to) {
    if (ToolDlg != nullptr && ToolDlg->currentIndex() == from) ToolDlg->setCurrentIndex(to);
}

// Runs for pressing and releasing alike. Qt changes the checked state before it sends clicked, so
// IsDown already gives the new state here.
void TForm1::Show2DBtnClick() {
    // The depth areas come and go with the 2D view: the viewing groups are sent again.
    DisplaySettingsChanged = true;
    FViewingGroupsPending = true;
    Reset3DDisplayMode();
    // The link's chart needs more than the base category.
    auto* rbBase = findChild<QRadioButton*>(QStringLiteral("rbBase"));
    auto* rbFull1 = findChild<QRadioButton*>(QStringLiteral("rbFull1"));
    // A real click and not setChecked, so that the button's own handler changes the category too.
    if (rbBase != nullptr && rbFull1 != nullptr && rbBase->isChecked()) rbFull1->click();
    // The delete mode is not kept through a change of view. The button is set with its signals
    // blocked, so UpdateDataCopyPanel is called afterwards to show the new mode.
    if (SettingsRecord.DataCopyMode == kDataCopyDelete) {
        SettingsRecord.DataCopyMode = kDataCopyIn;
        if (auto* rbDataIn = findChild<QRadioButton*>(QStringLiteral("rbDataIn"))) {
            const QSignalBlocker block(rbDataIn);
            rbDataIn->setChecked(true);
        }
    }
    UpdateDataCopyPanel();
    // Going down, the record is sent by Link3DSupervision a moment later. Going up, the underlay
    // is removed, and the 3D page returns only if "User" is up as well and the link is there.
    if (IsDown(ToolButton(QStringLiteral("Show2DBtn")))) {
        SwitchToolPage(kPage3D, kPageSafety);
        Link3DDelay = kLink3DStdDelay;
    } else {
        if (chart_) chart_->ClearUnderlay(ChartViewId::Main);
        if (!IsDown(ToolButton(QStringLiteral("Show3DBtn"))) && Link3DLoaded()) SwitchToolPage(kPageSafety, kPage3D);
    }
}

// Turns the User view on or off for the viewer, through the user-view-off bit on word A, and
// starts the viewer if it is not running.
void TForm1::Show3DBtnClick() {
    Reset3DDisplayMode();
    const Link3DLink link = BoundLink(link3DLibrary_.get());
    const bool userDown = IsDown(ToolButton(QStringLiteral("Show3DBtn")));
    const bool stdDown = IsDown(ToolButton(QStringLiteral("Show2DBtn")));
    if (userDown) {
        link.PutStatus(Link3DWord::A,
                       (link.Status(Link3DWord::A) & ~link3dbit::kUserViewOff) & link3dbit::kLowTwelveBits);
        // A chart coarser than 1:300 000 gives no clip; the viewer keeps the last one.
        if (!stdDown && Scale.scaleStep <= kLink3DMaxScaleStep &&
            (link.Status(Link3DWord::C) & link3dbit::kNoNewClip) == 0) {
            ExportClip3D();
        }
        // Comes after the export, so that a viewer started here finds the clip already written.
        if (!Viewer3D.IsRunning() && !Viewer3D.Start(kViewerProgram)) {
            platform::Trace("<TForm1::Show3DBtnClick> The 3D viewer Q3DView cannot be started");
            // The button does not stay down over a viewer that is not there: released, the
            // link takes the user view off again.
            if (QToolButton* user = ToolButton(QStringLiteral("Show3DBtn"))) user->setChecked(false);
            ShowMessageBox(LanguageFileText("Menu2D3D", "q1", "The 3D viewer cannot be started."), "3D",
                           BoxIcon::Warning);
            // Runs the handler once more with the button up, which takes the other branch and sets
            // the off bit. It cannot repeat, since that branch does not start the viewer.
            Show3DBtnClick();
            return;
        }
        SwitchToolPage(kPage3D, kPageSafety);
    } else {
        // Fetches what the viewer last wrote, its window among it, into the form's copy before the
        // view is turned off.
        link.GetRecord(Link3DRecord);
        link.SetBits(Link3DWord::A, link3dbit::kUserViewOff);
        if (!stdDown && link.IsBound()) SwitchToolPage(kPageSafety, kPage3D);
    }
}

// ---------------------------------------------------------------------------------------
// The 3D options.

void TForm1::cmb3DdataChange() {
    // An empty box has index -1, which is stored as 0.
    DisplayStateRecord.Clip3DSource = static_cast<std::int16_t>(std::max(0, cmb3Ddata->currentIndex()));
    Link3DDelay = kLink3DOptionDelay;
    // The source decides what the clip file holds, so a new file is written at once; the other
    // options only change the record and wait for the delay.
    ExportClip3D();
}

void TForm1::cmb3DPalChange() {
    DisplayStateRecord.Palette3D = static_cast<std::int16_t>(std::max(0, cmb3DPal->currentIndex()));
    Link3DDelay = kLink3DOptionDelay;
}

// Position 7 means 70 metres and 0 means automatic. Everything is stored before the deep limit is
// checked, because ud3DToChangingEx reads the stored position.
bool TForm1::ud3DFromChangingEx(int newPosition) {
    if (newPosition < 0 || newPosition > kDepthFromMax) return false;
    DisplayStateRecordData& d = DisplayStateRecord;
    d.DepthFromPos3D = static_cast<std::int16_t>(newPosition);
    d.DepthFrom3D = newPosition * 10;
    ud3DFrom->SetPosition(newPosition);
    ShowDepthLimit(ed3DFrom, d.DepthFrom3D);
    // The deep limit stays below the shallow one.
    const int deep = d.DepthToPos3D;
    // With the deep limit at 5, moving this one to 7 pushes it to 8, or 80 metres. The nested call
    // finds 8 above 7 and pushes nothing back, which ends the exchange. At 100 the deep limit goes
    // to 101 and so becomes automatic. A limit that is automatic is not pushed.
    if (newPosition != 0 && d.DepthTo3D != 0 && newPosition >= deep && ud3DToChangingEx(newPosition + 1)) {
        ud3DTo->SetPosition(newPosition + 1);
    }
    Link3DDelay = kLink3DOptionDelay;
    return true;
}

bool TForm1::ud3DToChangingEx(int newPosition) {
    if (newPosition < 0 || newPosition > kDepthToAuto) return false;
    DisplayStateRecordData& d = DisplayStateRecord;
    d.DepthToPos3D = static_cast<std::int16_t>(newPosition);
    // Both 101 and 0 end up as 0 metres, which is automatic.
    d.DepthTo3D = newPosition == kDepthToAuto ? 0 : newPosition * 10;
    ud3DTo->SetPosition(newPosition);
    ShowDepthLimit(ed3DTo, d.DepthTo3D);
    const int shallow = d.DepthFromPos3D;
    // The mirror of the check in ud3DFromChangingEx: with the shallow limit at 7, moving this one
    // to 5 takes it to 4, or 40 metres. Moving to 1 takes it to 0, so it becomes automatic.
    if (d.DepthTo3D != 0 && shallow != 0 && newPosition <= shallow && ud3DFromChangingEx(newPosition - 1)) {
        ud3DFrom->SetPosition(newPosition - 1);
    }
    Link3DDelay = kLink3DOptionDelay;
    return true;
}

void TForm1::ck3DContClick() {
    DisplayStateRecord.ContoursShown3D = ck3DCont->isChecked() ? 1 : 0;
    Link3DDelay = kLink3DOptionDelay;
}

void TForm1::cmb3DContChange() {
    DisplayStateRecord.ContourColour3D = std::max(0, cmb3DCont->currentIndex());
    Link3DDelay = kLink3DOptionDelay;
}

bool TForm1::ud3DContChangingEx(int newPosition) {
    if (newPosition < kContourPosMin || newPosition > kContourPosMax) return false;
    DisplayStateRecord.ContourPos3D = static_cast<std::int16_t>(newPosition);
    // Position 3 gives 5 metres. Entry 0 of the table is a filler, kept out of reach by the range
    // check above.
    DisplayStateRecord.ContourInterval3D = kContourIntervals[static_cast<std::size_t>(newPosition)];
    ed3DCont->setText(QString::number(DisplayStateRecord.ContourInterval3D));
    Link3DDelay = kLink3DOptionDelay;
    return true;
}

void TForm1::ck3DMarkClick() {
    DisplayStateRecord.MarkCells3D = ck3DMark->isChecked() ? 1 : 0;
    btn3DCheck->setEnabled(ck3DMark->isChecked());
    Link3DDelay = kLink3DOptionDelay;
}

void TForm1::ck3DReliefClick() {
    DisplayStateRecord.Relief3D = ck3DRelief->isChecked() ? 1 : 0;
    Link3DDelay = kLink3DOptionDelay;
}

// Only leaves a request behind; the check itself is not done in this handler.
void TForm1::btn3DCheckClick() {
    Coverage3DCheckPending = true;
    ChartPictureReady = true;
}

// The up-down matters beyond the page here: UpdateLink3D sends its position, not the value stored
// in the display state.
bool TForm1::ud3DDepthChangingEx(int newPosition) {
    if (newPosition < kExaggerationMin || newPosition > kExaggerationMax) return false;
    DisplayStateRecord.Exaggeration3D = static_cast<std::int16_t>(newPosition);
    ed3DDepth->setText(QString::number(newPosition));
    Link3DDelay = kLink3DOptionDelay;
    return true;
}

// Starts no delay, because the correction is not among the fields UpdateLink3D writes.
bool TForm1::ud3DTideChangingEx(int newPosition) {
    if (newPosition < -kTideCorrectionLimit || newPosition > kTideCorrectionLimit) return false;
    DisplayStateRecord.TideCorrection3D = static_cast<std::int16_t>(newPosition);
    ed3DTide->setText(TenthsText(newPosition));
    return true;
}

void TForm1::rb3DDot5Click() {
    const std::array<QRadioButton*, 3> dots = {rb3DDot5, rb3DDot10, rb3DDot20};
    for (std::size_t i = 0; i < dots.size(); ++i) {
        // Nothing is sent from here: ExportClip3D reads the depth, so a new choice counts from the
        // next clip.
        if (dots[i]->isChecked()) DisplayStateRecord.DottedLineDepth3D = kDottedLineDepths[i];
    }
}

// Works as a switch: an open tide window is closed, otherwise the station nearest the chart centre
// is looked up and shown.
void TForm1::btn3DTideClick(QObject* sender) {
    if (TideWin != nullptr && TideWin->isVisible()) {
        TideWin->hide();
        btnTide->setChecked(false);
        return;
    }
    std::int32_t lon = 0, lat = 0;
    std::string name;
    TMapGeoObject station;
    // The tests run from left to right and stop at the first failure, so name and station may be
    // used only when found is true; chart_ is then known to be there for the update below.
    const bool found = TideWin != nullptr && chart_ && chart_->ViewCentre(ChartViewId::Main, lon, lat) &&
                       chart_->NearestTideStation(geodesy::UnitPoint{lon, lat}, name, station);
    if (!found) {
        platform::Trace("<TForm1::btn3DTideClick> No tide station near the chart centre");
        // The tide button is down only while the tide window shows.
        btnTide->setChecked(false);
        return;
    }
    btn3DTide->setText(QString::fromStdString(name));
    TideWin->ShowTideInfo(station);
    // A call without a sender shows the station but leaves the chart update out.
    if (sender != nullptr) {
        chart_->BeginUpdate(ChartViewId::Main);
        chart_->EndUpdate(ChartViewId::Main, false);
    }
    // Down exactly while the tide window shows (a station without its time offset is not
    // shown).
    btnTide->setChecked(TideWin->isVisible());
}
