/*
 * Runs the window in which the navigator lists stops, restriction lines and routing options and
 * gets a preview of the route. Changes to the stops, options or restrictions end in
 * GeneratePreview, which has RoutesManager compute the legs, and in most cases in UpdateButtons,
 * which decides what may be pressed next; ButtonGenerateClick then hands the stops to
 * CreateRouteDraft. The checkable buttons work through their toggled signals, so releasing one
 * from code runs its handler too. While filling_ is set, the handlers of the boxes and the passage
 * list stay quiet. showEvent starts from an empty draft and hideEvent discards it.
 */
#include "routes/TCRoutesDlg.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/TextPlaces.h"
#include "platform/libs/MessageBox.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "platform/win/Trace.h"
#include "routes/IRouteDraftStore.h"
#include "routes/RouteDraftCreate.h"

namespace {

// FillStopsGrid stores a stop's depth mark under this role and StopCellDelegate reads it back
// while painting. The two must use the same role, or the rows fall back to the plain palette
// colours.
constexpr int kMarkRole = Qt::UserRole + 1;

// Returns the pointer it was given with its own type, so that a control can be created, named and
// assigned in one expression. The object name set here is the one findChild and style sheets see.
template <typename W>
W* Named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Plain text is forced because Qt otherwise guesses the format of a label's text and would render
// anything that looks like markup. The labels filled from the port data (country, web, mail) are
// made here too.
QLabel* PlainLabel(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (name != nullptr) l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Being checkable, the button emits toggled both for a press and for a setChecked that changes its
// state. The handlers count on this: one button releases another and the other's own handler then
// tidies up.
QToolButton* SpeedButton(const QString& caption, QWidget* parent, const char* name) {
    auto* b = Named(new QToolButton(parent), name);
    b->setText(caption);
    b->setCheckable(true);
    return b;
}

// Mind the order: degrees go into ToUnits as latitude, longitude, while a UnitPoint is filled as
// longitude, latitude (see portPosition_ in ShowPortDetails).
geodesy::UnitPoint OwnShipUnits() { return geodesy::ToUnits({OwnShipState.position1Lat, OwnShipState.position1Lon}); }

// Exact comparison without tolerance: a stop a single unit away from the ship already counts as
// another place.
bool SamePosition(const TCRoutesStop& a, const geodesy::UnitPoint& b) { return a.lon == b.lon && a.lat == b.lat; }

// The port box shows what is typed in capitals.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Accepts whatever is typed and only rewrites it; a validator may change the text it is given,
    // and the line edit takes over the changed text. ComboBoxToPortKeyDown predicts capitals for
    // the same reason.
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

// Draws the stop rows in the colours of their depth marks.
class StopCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the whole cell without calling the base class, so selection, background and text come
    // from here alone. Column 0 is drawn as a raised button face and ignores both the mark and the
    // selection; column 1 takes its colours from StopCellColours.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect r = option.rect;
        painter->save();
        if (index.column() == 0) {
            // The number column looks like a fixed column.
            painter->fillRect(r, option.palette.color(QPalette::Button));
            painter->setPen(option.palette.color(QPalette::ButtonText));
            painter->drawText(r.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                              index.data().toString());
            painter->setPen(option.palette.color(QPalette::Light));
            painter->drawLine(r.topLeft(), r.topRight());
            painter->drawLine(r.topLeft(), r.bottomLeft());
            painter->setPen(option.palette.color(QPalette::Dark));
            painter->drawLine(r.bottomLeft(), r.bottomRight());
            painter->drawLine(r.topRight(), r.bottomRight());
        } else {
            bool ok = false;
            // An item without a mark converts to 0 with ok false. Without the check it would take
            // the colours of mark 0, a stop that is deep enough, instead of the plain ones of -1.
            int mark = index.data(kMarkRole).toInt(&ok);
            if (!ok) mark = -1;
            const bool selected = (option.state & QStyle::State_Selected) != 0;
            const TCRoutesDlg::CellColours c =
                TCRoutesDlg::StopCellColours(mark, selected, index.row(), option.palette);
            painter->fillRect(r, c.brush);
            painter->setPen(c.text);
            painter->drawText(r.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                              index.data().toString());
        }
        painter->restore();
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Texts and colours.

std::string TCRoutesDlg::PositionText(const geodesy::UnitPoint& position) {
    // Formats the size of the angle and lets the sign choose only the letter. The latitude has a
    // leading blank and two digits of degrees, the longitude three digits, so both parts come out
    // equally wide.
    const auto part = [](double degrees, bool longitude) {
        // Rounding happens once, in 1/10000 minute, and the rest is whole-number division, so the
        // minutes cannot come out as 60.0. For 59.9139 the value is 35948340: 59 degrees,
        // remainder 548340, hence 54 minutes, remainder 8340, hence 8 tenths, giving 59° 54.8' N.
        // The tenths are cut, not rounded.
        const long long value = std::llround(std::fabs(degrees) * 600000.0);
        const long long deg = value / 600000;
        const long long minutes = (value % 600000) / 10000;
        // Tenths of a minute: the value counts 1/10000 minute.
        const long long tenths = (value % 600000 % 10000) / 1000;
        char text[40];
        if (longitude)
            std::snprintf(text, sizeof text, "%03lld\u00b0 %02lld.%01lld' %c", deg, minutes, tenths,
                          degrees < 0 ? 'W' : 'E');
        else
            std::snprintf(text, sizeof text, " %02lld\u00b0 %02lld.%01lld' %c", deg, minutes, tenths,
                          degrees < 0 ? 'S' : 'N');
        return std::string(text);
    };
    return part(geodesy::UnitsToDegrees(position.lat), false) + "  " +
           part(geodesy::UnitsToDegrees(position.lon), true);
}

// Mark 0 means deep enough, 2 too shallow, and 1 either an unknown depth (-1.0) or a shallow one
// while the draught is ignored. With a draught of 8, a depth of 8.0 gives 0 and 7.5 gives 2, or 1
// when the draught does not count. The unknown depth must be tested first, since -1.0 is also less
// than the draught.
int TCRoutesDlg::DepthMark(double maxDepth, int draughtMetres, bool draughtCounts) {
    if (maxDepth == -1.0) return 1;
    if (!(maxDepth < draughtMetres)) return 0;
    return draughtCounts ? 2 : 1;
}

// The results are indexes for OverlayColour, so the row colours follow the chart's overlay
// colours. Any mark other than 0 and 2 takes the colour of mark 1.
int TCRoutesDlg::MarkColourCode(int mark) {
    switch (mark) {
        case 0:
            return 14;
        case 2:
            return 10;
        default:
            return 12;
    }
}

// Chooses background and text for one stop row. A mark of -1 bypasses the overlay colours and uses
// the palette, whether the row is selected or not.
TCRoutesDlg::CellColours TCRoutesDlg::StopCellColours(int mark, bool selected, int row, const QPalette& palette) {
    if (mark == -1) return {palette.color(QPalette::Base), palette.color(QPalette::Text)};
    QColor brush = OverlayColour(MarkColourCode(mark));
    // A selected row swaps its roles: the mark's colour becomes the text on a darkened background,
    // so the mark can still be read. Channels stop at 0: 255 becomes 127, 100 becomes 0.
    if (selected) {
        // The row's colour writes the text; the brush is darkened by half the range.
        const QColor text = brush;
        brush =
            QColor(std::max(0, brush.red() - 128), std::max(0, brush.green() - 128), std::max(0, brush.blue() - 128));
        return {brush, text};
    }
    // Rows count from 0, so the second, fourth and so on are slightly darker, which tells
    // neighbouring rows of the same mark apart. A channel of 255 becomes 242.
    if (row % 2 == 1)
        brush = QColor(std::max(0, brush.red() - 13), std::max(0, brush.green() - 13), std::max(0, brush.blue() - 13));
    return {brush, OverlayColour(16)};
}

// ---------------------------------------------------------------------------------------
// Construction.

TCRoutesDlg::TCRoutesDlg(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TCRoutesDlg"));
    setWindowTitle(QStringLiteral("Create new route with K-Routes"));
    // The controls come first: SetPageHeight measures the stop list and the layout and hides
    // PageControl, none of which exist before BuildControls.
    BuildControls();
    SetPageHeight(false);
}

// Creates the controls from top to bottom and connects most handlers at the end, so that presets
// such as the checked port choice do not run handlers that reach for controls not yet made. The
// widgets belong to their Qt parents and need no deletion here.
void TCRoutesDlg::BuildControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto* top = new QWidget(this);
    // The 12 are the upper and lower margins of 6 set on the outer layout: with the bottom page
    // hidden, top part and margins together fill exactly kTopHeight.
    top->setFixedHeight(kTopHeight - 12);
    outer->addWidget(top);
    auto* topGrid = new QGridLayout(top);
    topGrid->setContentsMargins(0, 0, 0, 0);

    // Route name and the new stop.
    auto* left = new QVBoxLayout();
    auto* nameRow = new QHBoxLayout();
    LabelRouteName = PlainLabel(QStringLiteral("Route Name"), top, "LabelRouteName");
    EditRouteName = Named(new QLineEdit(top), "EditRouteName");
    nameRow->addWidget(LabelRouteName);
    nameRow->addWidget(EditRouteName);
    left->addLayout(nameRow);

    auto* group = Named(new QGroupBox(QStringLiteral("New Stop"), top), "GroupBoxNewStop");
    auto* g = new QGridLayout(group);
    RadioButtonToCurrent =
        Named(new QRadioButton(QStringLiteral("Present Vessel Position"), group), "RadioButtonToCurrent");
    RadioButtonToSpecified =
        Named(new QRadioButton(QStringLiteral("Specified Position"), group), "RadioButtonToSpecified");
    RadioButtonToPort = Named(new QRadioButton(QStringLiteral("Country"), group), "RadioButtonToPort");
    RadioButtonToPort->setChecked(true);
    SpeedButtonToPosSet = SpeedButton(QStringLiteral("Set"), group, "SpeedButtonToPosSet");
    ComboBoxToCountry = Named(new QComboBox(group), "ComboBoxToCountry");
    LabelPort = PlainLabel(QStringLiteral("Port"), group, "LabelPort");
    ComboBoxToPort = Named(new QComboBox(group), "ComboBoxToPort");
    ComboBoxToPort->setEditable(true);
    // Port names of up to 16 letters whole in the face in use.
    ComboBoxToPort->setMinimumContentsLength(16);
    ComboBoxToPort->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Row n of the box must stay entry n of ports_, because the index is used directly to look up
    // the port. Without NoInsert, pressing Enter would add the typed text as a row that has no
    // port behind it.
    ComboBoxToPort->setInsertPolicy(QComboBox::NoInsert);
    // An editable combo box has a completer by default, which would extend the typed text by
    // itself. ComboBoxToPortKeyDown works out the coming text from the key alone and would then
    // disagree with the box.
    ComboBoxToPort->setCompleter(nullptr);
    ComboBoxToPort->setValidator(new UpperCaseValidator(ComboBoxToPort));
    ComboBoxToPort->installEventFilter(this);
    SpeedButtonToPortInfo = SpeedButton(QStringLiteral("Info"), group, "SpeedButtonToPortInfo");
    SpeedButtonToPortInfo->setEnabled(false);
    ButtonAddWP = Named(new QPushButton(QStringLiteral("\u2192"), group), "ButtonAddWP");
    ButtonAddWP->setToolTip(QStringLiteral("Add the stop"));
    g->addWidget(RadioButtonToCurrent, 0, 0, 1, 3);
    g->addWidget(RadioButtonToSpecified, 1, 0, 1, 2);
    g->addWidget(SpeedButtonToPosSet, 1, 2);
    g->addWidget(RadioButtonToPort, 2, 0);
    g->addWidget(ComboBoxToCountry, 2, 1, 1, 2);
    g->addWidget(LabelPort, 3, 0);
    g->addWidget(ComboBoxToPort, 3, 1);
    g->addWidget(SpeedButtonToPortInfo, 3, 2);
    g->addWidget(ButtonAddWP, 1, 3, 2, 1);
    left->addWidget(group);
    topGrid->addLayout(left, 0, 0);

    // The stops.
    auto* right = new QGridLayout();
    StringGridStops = Named(new QTableWidget(0, 2, top), "StringGridStops");
    StringGridStops->horizontalHeader()->hide();
    StringGridStops->verticalHeader()->hide();
    StringGridStops->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridStops->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGridStops->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridStops->setItemDelegate(new StopCellDelegate(StringGridStops));
    StringGridStops->verticalHeader()->setDefaultSectionSize(20);
    StringGridStops->setFixedWidth(180);
    // A child of the stop list that is in no layout, so it floats over the rows at a fixed place.
    // GeneratePreview shows it during the computation.
    PanelGenWait = PlainLabel(QStringLiteral("Generating Preview..."), StringGridStops, "PanelGenWait");
    PanelGenWait->setAlignment(Qt::AlignCenter);
    PanelGenWait->setAutoFillBackground(true);
    PanelGenWait->setFrameShape(QFrame::Panel);
    PanelGenWait->setGeometry(20, 40, 160, 30);
    PanelGenWait->hide();
    SpdBtnSelInfo = SpeedButton(QStringLiteral("Info"), top, "SpdBtnSelInfo");
    ButtonSelUp = Named(new QPushButton(QStringLiteral("\u25b2"), top), "ButtonSelUp");
    ButtonSelDown = Named(new QPushButton(QStringLiteral("\u25bc"), top), "ButtonSelDown");
    ButtonSelDel = Named(new QPushButton(QStringLiteral("\u2715"), top), "ButtonSelDel");
    auto* stopButtons = new QVBoxLayout();
    // These start disabled because there is no stop yet; UpdateButtons enables them once a row is
    // selected.
    for (QWidget* w : std::initializer_list<QWidget*>{SpdBtnSelInfo, ButtonSelUp, ButtonSelDown, ButtonSelDel}) {
        w->setEnabled(false);
        w->setFixedWidth(40);
        stopButtons->addWidget(w);
    }
    stopButtons->addStretch();
    right->addWidget(StringGridStops, 0, 0);
    right->addLayout(stopButtons, 0, 1);
    topGrid->addLayout(right, 0, 1);

    // Bottom row of the top part.
    auto* bottom = new QHBoxLayout();
    // Seven controls share the window's width: little space between them.
    bottom->setSpacing(2);
    bottom->addWidget(PlainLabel(QStringLiteral("Restrictions"), top, "LabelRestrictions"));
    SpdBtnNewRestrict = SpeedButton(QStringLiteral("Add"), top, "SpdBtnNewRestrict");
    BtnDelRestriction = Named(new QPushButton(QStringLiteral("Del"), top), "BtnDelRestriction");
    BtnDelRestriction->setEnabled(false);
    SpeedButtonMore = SpeedButton(QStringLiteral("More Options..."), top, "SpeedButtonMore");
    SpeedButtonKey = SpeedButton(QStringLiteral("Keyboard"), top, "SpeedButtonKey");
    ButtonGenerate = Named(new QPushButton(QStringLiteral("CREATE ROUTE"), top), "ButtonGenerate");
    ButtonGenerate->setEnabled(false);
    ButtonCancel = Named(new QPushButton(QStringLiteral("Cancel"), top), "ButtonCancel");
    for (QWidget* w : std::initializer_list<QWidget*>{SpdBtnNewRestrict, BtnDelRestriction, SpeedButtonMore,
                                                      SpeedButtonKey, ButtonGenerate, ButtonCancel})
        bottom->addWidget(w);
    topGrid->addLayout(bottom, 1, 0, 1, 2);

    // The bottom pages, one at a time.
    PageControl = Named(new QStackedWidget(this), "PageControl");
    outer->addWidget(PageControl);
    TabSheetInfo = Named(new QWidget(PageControl), "TabSheetInfo");
    auto* info = new QGridLayout(TabSheetInfo);
    GroupDetails = PlainLabel(DetailsTitle(std::string()), TabSheetInfo, "GroupDetails");
    info->addWidget(GroupDetails, 0, 0, 1, 4);
    const auto valueRow = [&](int row, const char* caption, const char* captionName, const char* name) {
        info->addWidget(PlainLabel(QString::fromLatin1(caption), TabSheetInfo, captionName), row, 0);
        QLabel* value = PlainLabel(QString(), TabSheetInfo, name);
        info->addWidget(value, row, 1);
        return value;
    };
    LabelCountryValue = valueRow(1, "Country:", "LabelCountry", "LabelCountryValue");
    LabelDepthValue = valueRow(2, "Max Depth:", "LabelDepth", "LabelDepthValue");
    LabelSizeValue = valueRow(3, "Port Size:", "LabelSize", "LabelSizeValue");
    LabelWebValue = valueRow(4, "Web:", "LabelWeb", "LabelWebValue");
    LabelMailValue = valueRow(5, "Email:", "LabelMail", "LabelMailValue");
    const char* facilities[] = {"Fixed Cranes",        "Mobile Cranes", "Floating Cranes",
                                "Pilotage Compulsory", "Assist Tugs",   "Oil Terminal"};
    // The order of these captions must match the flags array in ShowPortDetails, which shows or
    // hides label i by flag i.
    for (int i = 0; i < 6; ++i) {
        QLabel* l = PlainLabel(QString::fromLatin1(facilities[i]), TabSheetInfo);
        l->setObjectName(QStringLiteral("LabelFacility%1").arg(i + 1));
        info->addWidget(l, 1 + i, 2);
        facilityLabels_.push_back(l);
    }
    ButtonPortChart = Named(new QPushButton(QStringLiteral("Chart"), TabSheetInfo), "ButtonPortChart");
    info->addWidget(ButtonPortChart, 5, 3);
    PageControl->addWidget(TabSheetInfo);

    TabSheetMore = Named(new QWidget(PageControl), "TabSheetMore");
    auto* more = new QGridLayout(TabSheetMore);
    more->addWidget(PlainLabel(QStringLiteral("Passages Allowed"), TabSheetMore, "LabelPassages"), 0, 0);
    CheckListBoxPassages = Named(new QListWidget(TabSheetMore), "CheckListBoxPassages");
    more->addWidget(CheckListBoxPassages, 1, 0, 5, 1);
    CheckBoxInshore = Named(new QCheckBox(QStringLiteral("Allow inshore route legs"), TabSheetMore), "CheckBoxInshore");
    CheckBoxRivers = Named(new QCheckBox(QStringLiteral("Allow river route legs"), TabSheetMore), "CheckBoxRivers");
    CheckBoxDeepwater =
        Named(new QCheckBox(QStringLiteral("Prioritize deep water route legs"), TabSheetMore), "CheckBoxDeepwater");
    CheckBoxDefaultDev =
        Named(new QCheckBox(QStringLiteral("Use default lane width"), TabSheetMore), "CheckBoxDefaultDev");
    CheckBoxIgnoreDraft =
        Named(new QCheckBox(QStringLiteral("Ignore vessel draught"), TabSheetMore), "CheckBoxIgnoreDraft");
    int row = 1;
    for (QCheckBox* box :
         {CheckBoxInshore, CheckBoxRivers, CheckBoxDeepwater, CheckBoxDefaultDev, CheckBoxIgnoreDraft}) {
        more->addWidget(box, row++, 1);
        // The clicked signal comes from the user's action only, not from setChecked. That lets
        // showEvent set the boxes from RoutesManager without each one being written back as a new
        // choice.
        connect(box, &QCheckBox::clicked, this, [this, box] { OptionClicked(box); });
    }
    PageControl->addWidget(TabSheetMore);

    TabSheetKey = Named(new QWidget(PageControl), "TabSheetKey");
    auto* keys = new QVBoxLayout(TabSheetKey);
    // UK English keys, and Norwegian keys shown instead when the language is Norwegian.
    iKeyBoard1 = Named(new platform::OnScreenKeyboard(TabSheetKey, platform::KeyboardLayout::UkEnglish), "iKeyBoard1");
    iKeyBoard2 = Named(new platform::OnScreenKeyboard(TabSheetKey, platform::KeyboardLayout::Norwegian), "iKeyBoard2");
    // As plain widgets the keyboards lie inside the page and take part in its layout instead of
    // opening as windows of their own.
    iKeyBoard1->setWindowFlags(Qt::Widget);
    iKeyBoard2->setWindowFlags(Qt::Widget);
    keys->addWidget(iKeyBoard1);
    keys->addWidget(iKeyBoard2);
    iKeyBoard1->hide();
    iKeyBoard2->hide();
    for (platform::OnScreenKeyboard* k : {iKeyBoard1, iKeyBoard2}) {
        k->TieTo(ComboBoxToPort);
        // Runs after a key of the on-screen keyboard. It looks at the port box whichever box the
        // keyboard is tied to, and clears the selection there so that the next key does not
        // replace the text.
        k->onKeyTyped = [this](const QString&) {
            // A key typed into the port box leaves the caret at the end, nothing selected.
            if (QLineEdit* edit = ComboBoxToPort->lineEdit(); edit != nullptr) {
                if (edit->cursorPosition() == 0) edit->setCursorPosition(edit->text().size());
                edit->deselect();
            }
        };
    }
    PageControl->addWidget(TabSheetKey);

    // Handlers.
    connect(ComboBoxToCountry, &QComboBox::currentIndexChanged, this, [this] {
        // currentIndexChanged also fires when the list is cleared or filled from code, hence the
        // guard. showEvent calls the handler itself once the list is complete.
        if (!filling_) ComboBoxToCountryChange();
    });
    // Unlike currentIndexChanged, activated comes only from the user's choice. It does come when
    // the same port is picked again, which should still close the details and switch to the port
    // choice.
    connect(ComboBoxToPort, &QComboBox::activated, this, [this] {
        if (!filling_) ComboBoxToPortSelect();
    });
    // A port chosen with the arrow keys counts as chosen too.
    connect(ComboBoxToPort, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) UpdateButtons();
    });
    for (QRadioButton* r : {RadioButtonToCurrent, RadioButtonToSpecified, RadioButtonToPort})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // One change of the choice makes two buttons toggle, one off and one on. Acting on the
            // one that goes on updates the buttons once, after the new choice is in place.
            if (on) UpdateButtons();
        });
    connect(SpeedButtonToPosSet, &QToolButton::toggled, this, [this](bool down) { SetButtonToggled(down); });
    connect(SpeedButtonToPortInfo, &QToolButton::toggled, this, [this](bool down) { PortInfoToggled(down); });
    connect(SpdBtnSelInfo, &QToolButton::toggled, this, [this](bool down) { StopInfoToggled(down); });
    connect(SpeedButtonMore, &QToolButton::toggled, this, [this](bool down) { MoreToggled(down); });
    connect(SpeedButtonKey, &QToolButton::toggled, this, [this](bool down) { KeyToggled(down); });
    connect(SpdBtnNewRestrict, &QToolButton::toggled, this, [this](bool down) { AddToggled(down); });
    connect(ButtonAddWP, &QPushButton::clicked, this, [this] { ButtonAddWPClick(); });
    connect(ButtonSelUp, &QPushButton::clicked, this, [this] { ButtonSelUpClick(); });
    connect(ButtonSelDown, &QPushButton::clicked, this, [this] { ButtonSelDownClick(); });
    connect(ButtonSelDel, &QPushButton::clicked, this, [this] { ButtonSelDelClick(); });
    connect(ButtonGenerate, &QPushButton::clicked, this, [this] { ButtonGenerateClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { hide(); });
    connect(ButtonPortChart, &QPushButton::clicked, this, [this] { ButtonPortChartClick(); });
    connect(BtnDelRestriction, &QPushButton::clicked, this, [this] { BtnDelRestrictionClick(); });
    // This also fires from setCurrentCell and while FillStopsGrid removes rows, so UpdateButtons
    // must cope with a grid and a stop list that briefly differ in length. SelectedStopRow sees to
    // that.
    connect(StringGridStops, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });
    connect(CheckListBoxPassages, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!filling_) PassageChecked(CheckListBoxPassages->row(item));
    });
    connect(CheckListBoxPassages, &QListWidget::currentRowChanged, this, [this](int r) {
        if (!filling_) PassageClicked(r);
    });
    // The port box already has this filter from above. Qt moves a filter that is installed again
    // rather than adding a second one, so a key still reaches ComboBoxToPortKeyDown once.
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxToCountry, ComboBoxToPort, EditRouteName})
        w->installEventFilter(this);
}

// ---------------------------------------------------------------------------------------
// Showing and hiding.

void TCRoutesDlg::SetPageHeight(bool full) {
    // Comes before the measuring below: a hidden page does not count in the layout's minimum size,
    // a shown one does.
    PageControl->setVisible(full);
    // Designed for a narrow face that may be missing: the window grows to the right until
    // every caption in the face in use is whole.
    setMinimumSize(0, 0);
    // setFixedSize at the end pins both the smallest and the largest size, so the limits of the
    // previous call are released first.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The stop list shows a position stop's name whole in the face in use, beside its
    // number and with room for the scroll bar of a long list.
    const int positionName = StringGridStops->fontMetrics().horizontalAdvance(
        QString::fromStdString(PositionText(geodesy::ToUnits({-88.888, -178.888}))));
    // The 29 and the scroll bar are what FillStopsGrid later takes off the list's width; 10 is
    // spare room for the text. With a name 170 wide and a scroll bar of 14 the list becomes 29 +
    // 170 + 10 + 14 = 223. With a name of 100 the sum is 153 and the minimum of 180 holds.
    StringGridStops->setFixedWidth(
        std::max(180, 29 + positionName + 10 + StringGridStops->verticalScrollBar()->sizeHint().width()));
    const QSize need = layout() != nullptr ? layout()->minimumSize() : QSize();
    // The bottom page's keys need more than the designed height: a fixed 419 laid the
    // keyboard over the buttons of the top part.
    setFixedSize(std::max(kWidth, need.width()), full ? std::max(kFullHeight, need.height()) : kTopHeight);
}

int TCRoutesDlg::DraughtMetres() const { return SettingsRecord.draught; }

// Without a route manager the draught does not count, so DepthMark then gives a shallow port 1
// instead of 2.
bool TCRoutesDlg::DraughtCounts() const { return RoutesManager != nullptr && !RoutesManager->IgnoreDraft(); }

// Starts a new draft: resets the entries, reads options, countries and passages from RoutesManager
// and ends with the grid and the buttons. The host is told even when the manager is missing or not
// initialised; in that case the controls keep what they held.
void TCRoutesDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (host_) host_->DraftWindowShown(true);
    if (RoutesManager == nullptr || !RoutesManager->Initialised()) return;
    // Handed over at each showing, so a draught changed in the settings since the last one reaches
    // the route computation.
    RoutesManager->SetDraught(DraughtMetres());
    RoutesManager->ApplyOptions();

    // Covers the combo boxes and, further down, the passage list. The radio and checkable buttons
    // are not guarded by it, so their handlers do run during this reset.
    filling_ = true;
    SetPageHeight(false);
    EditRouteName->clear();
    // Zero in both parts means that no position has been set. It has to be cleared before the Set
    // button is released below, because that handler words the choice from this value.
    specified_ = {0, 0};
    // With -1 the later call of ComboBoxToCountryChange sees a change to the first entry, index 0,
    // and therefore empties the port list.
    lastCountryIndex_ = -1;
    typedLength_ = 0;
    lastPortIndex_ = -1;
    RadioButtonToSpecified->setText(specifiedWord_);
    RadioButtonToPort->setChecked(true);
    // Releasing a button that is still down runs its handler: it closes its page, and in the case
    // of Set it unlocks the controls again. A button that is already up does nothing.
    for (QToolButton* b : {SpeedButtonToPortInfo, SpeedButtonToPosSet, SpeedButtonMore, SpeedButtonKey})
        b->setChecked(false);

    CheckBoxInshore->setChecked(RoutesManager->UseInshore());
    CheckBoxRivers->setChecked(RoutesManager->UseRivers());
    CheckBoxDeepwater->setChecked(RoutesManager->UseDeepwater());
    // The box is the reverse of the manager's option: ticked means the default lane width, that
    // is, no use of the deviation. OptionClicked turns it round in the same way.
    CheckBoxDefaultDev->setChecked(!RoutesManager->UseDeviation());
    CheckBoxIgnoreDraft->setChecked(RoutesManager->IgnoreDraft());

    std::vector<std::string> countries;
    ComboBoxToCountry->clear();
    if (RoutesManager->GetCountries(&countries) == S_OK) {
        ComboBoxToCountry->addItem(allCountriesWord_);
        for (const std::string& c : countries) ComboBoxToCountry->addItem(QString::fromStdString(c));
    }
    typedText_.clear();
    ComboBoxToCountry->setCurrentIndex(0);
    filling_ = false;
    // Called by hand because filling_ silenced the signal of setCurrentIndex. The flag has to be
    // off by now, since FillPortItems inside that call sets and clears it itself.
    ComboBoxToCountryChange();

    filling_ = true;
    passages_.clear();
    CheckListBoxPassages->clear();
    if (RoutesManager->GetPassages(&passages_) == S_OK) {
        for (const TCRoutesPassage& p : passages_) {
            // Giving the list as parent appends the item at once, so the setCheckState below
            // already raises itemChanged; filling_ keeps PassageChecked from taking it for a
            // click. Row n of the list is entry n of passages_.
            auto* item = new QListWidgetItem(QString::fromStdString(p.name), CheckListBoxPassages);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(p.allowed ? Qt::Checked : Qt::Unchecked);
        }
    } else {
        // A failed call may have left entries behind. They are dropped so that passages_ and the
        // empty list stay in step.
        passages_.clear();
    }
    filling_ = false;

    ComboBoxToPort->setFocus();
    RoutesManager->DeleteAllRestrictions();
    FillStopsGrid();
    UpdateButtons();
    OverlayRedrawPending = true;
}

// Every way of closing ends here, Cancel and a created draft included: stops, ports, legs and
// restrictions are discarded. Whatever must outlive the window has to be taken out before hide()
// is called.
void TCRoutesDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (host_) host_->DraftWindowShown(false);
    filling_ = true;
    ports_.clear();
    ComboBoxToPort->clear();
    filling_ = false;
    // The stops go first, since FillStopsGrid builds its rows from stops_ and thereby empties the
    // grid.
    stops_.clear();
    FillStopsGrid();
    if (RoutesManager != nullptr) {
        ClearPassageOutline();
        RoutesManager->ClearLegs();
        RoutesManager->DeleteAllRestrictions();
    }
    // If the button was down, its handler already resets the pick state. The line after it covers
    // the case where the button was up and no handler ran.
    SpdBtnNewRestrict->setChecked(false);
    RestrictionPickState = -1;
    OverlayRedrawPending = true;
}

void TCRoutesDlg::ClearPassageOutline() {
    if (RoutesManager != nullptr) RoutesManager->ClearPassageGeometry();
}

// ---------------------------------------------------------------------------------------
// Country and port.

void TCRoutesDlg::FillPortItems() {
    // Refills the box from ports_ without disturbing what is being typed. It leaves filling_ false
    // at the end whatever it was before, so it must not be called in the middle of a section that
    // still needs the flag. The text is saved first because clear() also empties the edit field.
    filling_ = true;
    const QString text = ComboBoxToPort->currentText();
    QLineEdit* edit = ComboBoxToPort->lineEdit();
    const int caret = edit != nullptr ? edit->cursorPosition() : 0;
    // The officer's own selection: the key being handled (Backspace after Ctrl+A) acts on
    // it once the list is filled; dropped, it took away one letter instead of the text.
    const int selected = edit != nullptr && edit->hasSelectedText() ? edit->selectionStart() : -1;
    const int selectedLength = selected >= 0 ? static_cast<int>(edit->selectedText().size()) : 0;
    ComboBoxToPort->clear();
    for (const TCRoutesPort& p : ports_) ComboBoxToPort->addItem(QString::fromStdString(p.name));
    // Filling the items chooses none: the text, the caret and the selection stay where the
    // typing left them, and the box selects nothing of its own (its selection would be
    // replaced by the next key).
    ComboBoxToPort->setCurrentIndex(-1);
    ComboBoxToPort->setEditText(text);
    // A negative length makes the line edit select towards the left. With ABC and BC selected
    // backwards, start and caret are both 1 and the length is 2; setSelection(3, -2) marks BC
    // again and leaves the caret at 1, so Shift with an arrow key goes on from the same end.
    if (edit != nullptr) {
        edit->deselect();
        if (selected < 0)
            edit->setCursorPosition(caret);
        else if (caret == selected)  // selected backwards: the caret at its start
            edit->setSelection(selected + selectedLength, -selectedLength);
        else
            edit->setSelection(selected, selectedLength);
    }
    filling_ = false;
}

// Loads the ports in one of two ways: a chosen country gives its ports, while the first entry, all
// countries, needs exactly three characters of a name. Besides the country box,
// ComboBoxToPortKeyDown calls it when the third character is typed.
void TCRoutesDlg::ComboBoxToCountryChange() {
    const int index = ComboBoxToCountry->currentIndex();
    // The same country again needs no new look-up. Index 0 goes on, because there the typed
    // characters, not the country, decide the result.
    if (index == lastCountryIndex_ && index != 0) return;
    // On the way from one country to all countries the old country's ports are removed at once,
    // even if too little has been typed for a new look-up.
    if (index == 0 && lastCountryIndex_ != 0) {
        ports_.clear();
        FillPortItems();
    }
    // While a key is being handled the box still holds the text from before it, so the predicted
    // text takes precedence. At other times typedText_ may be empty and the box is asked.
    const QString portText = typedText_.isEmpty() ? ComboBoxToPort->currentText() : typedText_;
    if (index <= 0 && portText.size() < 3) {
        lastCountryIndex_ = 0;
        return;
    }
    SpeedButtonToPortInfo->setChecked(false);
    SetPageHeight(false);
    lastCountryIndex_ = index;
    // No port is selected afterwards: FillPortItems chooses none and keeps the typed text.
    const bool all = index <= 0;
    // With all countries only a text of exactly three characters is looked up. Going back from a
    // country with a longer name in the box leaves the list empty.
    if (all && portText.size() != 3) {
        ports_.clear();
        FillPortItems();
        return;
    }
    // Just one of the two filters is filled: the name for all countries, the country otherwise.
    const std::string nameFilter = all ? portText.toStdString() : std::string();
    const std::string country = all ? std::string() : ComboBoxToCountry->currentText().toStdString();
    ports_.clear();
    if (RoutesManager == nullptr || RoutesManager->GetPorts(&ports_, country, nameFilter) != S_OK) {
        // A failed look-up may have appended some: the box shows none of them.
        if (RoutesManager == nullptr || ports_.empty()) ports_.clear();
    }
    FillPortItems();
    UpdateButtons();
}

// Runs from the event filter before the box has acted on the key, so it works out what the text is
// going to be and keeps it in typedText_. From its length it decides whether the port list is
// emptied, kept or fetched.
void TCRoutesDlg::ComboBoxToPortKeyDown(int key, const QString& text) {
    QString ch;
    // A key without a character (a command such as Ctrl+A) types nothing: taken as its
    // letter it fetched the ports of a name never typed.
    if (!text.isEmpty()) {
        if (key == Qt::Key_Space)
            ch = QStringLiteral(" ");
        else if (key >= Qt::Key_A && key <= Qt::Key_Z)
            ch = QChar(static_cast<char16_t>(key));  // capitals
        else if (key == Qt::Key_Comma)
            ch = QStringLiteral(",");
        else if (key == Qt::Key_Minus)
            ch = QStringLiteral("-");
        else if (key == Qt::Key_Period)
            ch = QStringLiteral(".");
    }
    // The text the box will hold after this key: a deletion counts too, so that deleting
    // back below three characters empties the list as typing does.
    typedText_ = ComboBoxToPort->currentText();
    if (QLineEdit* edit = ComboBoxToPort->lineEdit()) {
        const int caret = edit->cursorPosition();
        // A selection is what the key replaces or deletes. With OSLO wholly selected, B gives B
        // and Backspace gives an empty text. The start of the selection can be read again after
        // the removal, as the edit field itself has not changed yet.
        if (edit->hasSelectedText() && (!ch.isEmpty() || key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
            typedText_.remove(edit->selectionStart(), static_cast<int>(edit->selectedText().size()));
            if (!ch.isEmpty()) typedText_.insert(edit->selectionStart(), ch);
        } else if (key == Qt::Key_Backspace) {
            // At the very start of the text Backspace has nothing to its left, so the prediction
            // stays as it is.
            if (caret > 0) typedText_.remove(caret - 1, 1);
        } else if (key == Qt::Key_Delete) {
            typedText_.remove(caret, 1);
        } else if (!ch.isEmpty()) {
            typedText_.insert(caret, ch);
        }
    } else {
        typedText_ += ch;
    }

    // A port was chosen at the last key and none is now: the details shown for it are closed just
    // as after a new choice.
    if (ComboBoxToPort->currentIndex() < 0 && lastPortIndex_ != -1) ComboBoxToPortSelect();
    lastPortIndex_ = ComboBoxToPort->currentIndex();
    // With a country chosen the list already holds that country's ports, and typing fetches
    // nothing.
    if (ComboBoxToCountry->currentIndex() > 0) return;

    const int length = static_cast<int>(typedText_.size());
    // Fewer than three characters are too few for a look-up, so ports fetched for an earlier text
    // must not stay on offer. FillPortItems keeps the typed text while it empties the list.
    if (length < 3) {
        if (!ports_.empty() || ComboBoxToPort->count() > 0) {
            ports_.clear();
            FillPortItems();
            // A letter typed over a selection goes in its place, not after the first letter.
            if (length == 1 && typedLength_ > 3) {
                if (QLineEdit* edit = ComboBoxToPort->lineEdit(); edit != nullptr && !edit->hasSelectedText())
                    edit->setCursorPosition(1);
            }
        }
        typedLength_ = length;
        return;
    }
    typedLength_ = length;
    const bool typing =
        key == Qt::Key_Space || (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z);
    // Only the key that brings the text to three characters fetches. After OSL the list is loaded;
    // a further O keeps it, and so does the Backspace back to OSL, since a deletion is not typing.
    if (!typing || length > 3) return;
    // Three characters: the ports for them.
    ports_.clear();
    FillPortItems();
    ComboBoxToCountryChange();
    // The prediction has served its purpose. Left in place, it would outrank the real text of the
    // box at the next change of country.
    typedText_.clear();
}

// Picking a port also selects the port choice, so the arrow button adds what was just picked.
// UpdateButtons is called directly because a radio button that is already checked sends no signal.
void TCRoutesDlg::ComboBoxToPortSelect() {
    if (ComboBoxToPort->count() == 0) return;
    lastPortIndex_ = ComboBoxToPort->currentIndex();
    SpeedButtonToPortInfo->setChecked(false);
    SetPageHeight(false);
    RadioButtonToPort->setChecked(true);
    UpdateButtons();
}

// Only looks on: it passes the event to the base class and does not consume it, so the box still
// receives the key after ComboBoxToPortKeyDown has seen it.
bool TCRoutesDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ComboBoxToPort && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Held with Ctrl, Alt or Meta a key is a command of the editor, not a character.
        const bool command = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
        ComboBoxToPortKeyDown(key->key(), command ? QString() : key->text());
    }
    if (event->type() == QEvent::FocusIn) {
        // The focused box takes the on-screen keyboards' keys.
        if (auto* w = qobject_cast<QWidget*>(watched);
            w == ComboBoxToCountry || w == ComboBoxToPort || w == EditRouteName) {
            // Both keyboards are tied, not just the visible one, so that a change of language does
            // not send the keys to the wrong box.
            iKeyBoard1->TieTo(w);
            iKeyBoard2->TieTo(w);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Buttons.

int TCRoutesDlg::SelectedStopRow() const {
    // The grid's row is checked against stops_, because the two can differ for a moment while rows
    // are removed. Callers may use any result other than -1 as an index without a further check.
    const int row = StringGridStops->currentRow();
    return row >= 0 && row < static_cast<int>(stops_.size()) ? row : -1;
}

// Derives the state of the buttons from the selection, the choices and the stops, so it has to run
// after any change to one of these. While Set is down it leaves the controls locked by
// SetButtonToggled alone and only switches off the port's Info and the CREATE ROUTE button.
void TCRoutesDlg::UpdateButtons() {
    const bool portSelected =
        ComboBoxToPort->currentIndex() >= 0 && ComboBoxToPort->currentIndex() < static_cast<int>(ports_.size());
    const bool setDown = SpeedButtonToPosSet->isChecked();
    if (!setDown) {
        SpeedButtonToPortInfo->setEnabled(portSelected);
        const int row = SelectedStopRow();
        const int count = static_cast<int>(stops_.size());
        if (row >= 0) {
            // Only ports, kind 2, have details to show.
            SpdBtnSelInfo->setEnabled(stops_[static_cast<std::size_t>(row)].kind == 2);
            ButtonSelUp->setEnabled(count >= 2 && row > 0);
            ButtonSelDown->setEnabled(count >= 2 && row < count - 1);
            ButtonSelDel->setEnabled(true);
        } else {
            for (QWidget* w : std::initializer_list<QWidget*>{SpdBtnSelInfo, ButtonSelUp, ButtonSelDown, ButtonSelDel})
                w->setEnabled(false);
        }
        BtnDelRestriction->setEnabled(RoutesManager != nullptr && !RoutesManager->Restrictions().empty());
        // A position of 0 in both parts stands for no position, for the ship as well as for the
        // specified point; neither can be added as a stop.
        const geodesy::UnitPoint own = OwnShipUnits();
        ButtonAddWP->setEnabled((RadioButtonToCurrent->isChecked() && (own.lon != 0 || own.lat != 0)) ||
                                (RadioButtonToPort->isChecked() && portSelected) ||
                                (RadioButtonToSpecified->isChecked() && (specified_.lon != 0 || specified_.lat != 0)));
    } else {
        SpeedButtonToPortInfo->setEnabled(false);
    }

    const bool ignoreDraft = RoutesManager != nullptr && RoutesManager->Initialised() && RoutesManager->IgnoreDraft();
    // Only ports with a known depth can be too shallow. With a draught of 8, a port of 7.5 blocks
    // the creation unless the draught is ignored; a depth of -1.0 does not block it.
    const auto tooShallow = [&](const TCRoutesStop& s) {
        return s.kind == 2 && s.maxDepth != -1.0 && s.maxDepth < DraughtMetres();
    };
    bool create = false;
    // With a single stop the ship is the other end of the route, so the stop must be neither the
    // ship's own position (kind 0) nor a place equal to it.
    if (!setDown && stops_.size() == 1) {
        const TCRoutesStop& s = stops_.front();
        create = s.kind != 0 && !SamePosition(s, OwnShipUnits()) && (!tooShallow(s) || ignoreDraft);
    } else if (!setDown && stops_.size() >= 2) {
        // With several stops, at least one has to differ from the first, or the route would have
        // no length. One port that is too shallow is enough to hold back the whole route.
        bool elsewhere = false, shallow = false;
        for (const TCRoutesStop& s : stops_) {
            if (s.lon != stops_.front().lon || s.lat != stops_.front().lat) elsewhere = true;
            if (tooShallow(s)) shallow = true;
        }
        create = elsewhere && (!shallow || ignoreDraft);
    }
    ButtonGenerate->setEnabled(create);
}

// Set is the mode in which the next chart click gives the position. Going down, it locks the
// controls in the list so that the draft cannot change meanwhile; going up, it releases them.
// Cancel is not in the list and stays usable.
void TCRoutesDlg::SetButtonToggled(bool down) {
    const std::initializer_list<QWidget*> pickLocked{
        EditRouteName,  LabelRouteName,    SpeedButtonMore,   RadioButtonToCurrent, RadioButtonToPort, LabelPort,
        ComboBoxToPort, ComboBoxToCountry, SpdBtnNewRestrict, SpdBtnSelInfo,        ButtonAddWP,       StringGridStops,
        ButtonSelUp,    ButtonSelDown,     ButtonSelDel,      BtnDelRestriction};
    // The button already has its new state here, so the wording switches to the request for a
    // click when it goes down and back to the position or the bare words when it comes up.
    WordSpecifiedChoice();
    if (down) {
        RadioButtonToSpecified->setChecked(true);
        SetPageHeight(false);
        SpeedButtonMore->setChecked(false);
        SpdBtnNewRestrict->setChecked(false);
        RestrictionPickState = -1;
        SpdBtnSelInfo->setChecked(false);
        for (QWidget* w : pickLocked) w->setEnabled(false);
        return;
    }
    // Everything in the list is enabled first and UpdateButtons then takes back what does not
    // apply, for example Up with no row selected. The other way round, the loop would undo its
    // decisions.
    for (QWidget* w : pickLocked) w->setEnabled(true);
    UpdateButtons();
}

bool TCRoutesDlg::SetDown() const { return SpeedButtonToPosSet->isChecked(); }
bool TCRoutesDlg::AddDown() const { return SpdBtnNewRestrict->isChecked(); }
// Runs AddToggled as well if the button was down, which ends the picking of a restriction line.
void TCRoutesDlg::ReleaseAdd() { SpdBtnNewRestrict->setChecked(false); }

void TCRoutesDlg::SetSpecifiedPosition(const geodesy::UnitPoint& position) {
    // A position is accepted only while Set is down; at other times the call has no effect.
    if (!SpeedButtonToPosSet->isChecked()) return;
    // Stored before the button is released: the handler that runs on release words the choice from
    // it and decides whether the stop can be added.
    specified_ = position;
    SpeedButtonToPosSet->setChecked(false);  // runs the Set handler (up)
}

// Makes these four buttons exclusive. Each release runs that button's handler, and several of
// those close the bottom page, so callers must do this before they choose and open their own page.
// The port's Info button is not among them and is released separately.
void TCRoutesDlg::ReleaseGroupExcept(QToolButton* keep) {
    for (QToolButton* b : {SpeedButtonMore, SpeedButtonKey, SpdBtnNewRestrict, SpdBtnSelInfo})
        if (b != keep && b->isChecked()) b->setChecked(false);
}

// Fills the Info page and opens it last. If the look-up fails, nothing on the page changes and it
// is not opened.
void TCRoutesDlg::ShowPortDetails(const std::string& name) {
    if (RoutesManager == nullptr || name.empty()) return;
    TCRoutesPortDetails d;
    if (RoutesManager->GetPortDetails(name, &d) < 0) return;
    shownPort_ = name;
    shownPortSize_ = d.size;
    LabelCountryValue->setText(QString::fromStdString(d.country));
    portPosition_ = {d.lon, d.lat};
    // A depth of 0 means that none is known and leaves the field blank rather than showing 0.0 m.
    LabelDepthValue->setText(d.maxDepth != 0.0 ? QString::asprintf("%.1f m.", d.maxDepth) : QString());
    WordPortDetails();
    LabelWebValue->setText(QString::fromStdString(d.web));
    LabelMailValue->setText(QString::fromStdString(d.mail));
    const bool flags[] = {d.fixedCranes,        d.mobileCranes, d.floatingCranes,
                          d.pilotageCompulsory, d.assistTugs,   d.oilTerminal};
    // Flag i belongs to label i in the order in which BuildControls made them. A facility the port
    // lacks disappears instead of being greyed.
    for (std::size_t i = 0; i < facilityLabels_.size(); ++i) facilityLabels_[i]->setVisible(flags[i]);
    SetPageHeight(true);
}

// BuildControls calls this with an empty name; trimming removes the blank left in front of the
// missing name, so the title reads Details for.
QString TCRoutesDlg::DetailsTitle(const std::string& port) {
    return QString::fromStdString(TextWithValues(LanguageFileText("CRoutesDlg", "28", "Details for %1"), {port}))
        .trimmed();
}

// Finds the word for a size class by its place in the table, since the classes are not
// consecutive: 4 is the fourth entry and gives text 44, Medium in English. The two arrays must
// keep the same order. A class not in the table, such as 3, gives an empty text.
QString TCRoutesDlg::PortSizeText(int sizeClass) {
    // The size classes of the port list, with their words' keys.
    static constexpr std::pair<int, const char*> kSizes[] = {{0, "41"}, {1, "42"}, {2, "43"}, {4, "44"}, {8, "45"}};
    static constexpr const char* kEnglish[] = {"Unknown", "Very Small", "Small", "Medium", "Large"};
    for (std::size_t i = 0; i < std::size(kSizes); ++i)
        if (kSizes[i].first == sizeClass)
            return QString::fromStdString(LanguageFileText("CRoutesDlg", kSizes[i].second, kEnglish[i]));
    return QString();
}

// Three cases in order of precedence: Set is down and a chart click is awaited, no position has
// been set yet, or the position itself. It only reads the state, so it can be called again at any
// time, as SetWords does after a change of language.
void TCRoutesDlg::WordSpecifiedChoice() {
    if (SpeedButtonToPosSet->isChecked())
        RadioButtonToSpecified->setText(
            QString::fromStdString(LanguageFileText("CRoutesDlg", "46", "--Left click in chart--")));
    else if (specified_.lon == 0 && specified_.lat == 0)
        RadioButtonToSpecified->setText(specifiedWord_);
    else
        RadioButtonToSpecified->setText(QString::fromStdString(PositionText(specified_)));
}

void TCRoutesDlg::WordPortDetails() {
    GroupDetails->setText(DetailsTitle(shownPort_));
    LabelSizeValue->setText(shownPort_.empty() ? QString() : PortSizeText(shownPortSize_));
}

void TCRoutesDlg::PortInfoToggled(bool down) {
    if (!down) {
        // When the stop's Info button takes over, it releases this one while it is down itself.
        // The page must stay open then, and closes only if neither of the two is down.
        if (!SpdBtnSelInfo->isChecked()) SetPageHeight(false);
        return;
    }
    // Releasing More closes the bottom page, so it has to come before ShowPortDetails opens the
    // page again.
    SpeedButtonMore->setChecked(false);
    SpdBtnSelInfo->setChecked(false);
    PageControl->setCurrentWidget(TabSheetInfo);
    const int index = ComboBoxToPort->currentIndex();
    if (index >= 0 && index < static_cast<int>(ports_.size()))
        ShowPortDetails(ports_[static_cast<std::size_t>(index)].name);
}

void TCRoutesDlg::StopInfoToggled(bool down) {
    if (!down) {
        if (!SpeedButtonToPortInfo->isChecked()) SetPageHeight(false);
        return;
    }
    ReleaseGroupExcept(SpdBtnSelInfo);
    SpeedButtonToPortInfo->setChecked(false);
    PageControl->setCurrentWidget(TabSheetInfo);
    const int row = SelectedStopRow();
    // Looked up by the display name, which for a port is its full name; the short name is cut at
    // 14 characters and might not be found.
    if (row >= 0 && stops_[static_cast<std::size_t>(row)].kind == 2)
        ShowPortDetails(stops_[static_cast<std::size_t>(row)].displayName);
}

void TCRoutesDlg::MoreToggled(bool down) {
    if (down) {
        ReleaseGroupExcept(SpeedButtonMore);
        SpeedButtonToPortInfo->setChecked(false);
        PageControl->setCurrentWidget(TabSheetMore);
        SetPageHeight(true);
        return;
    }
    // Going up also removes the outline of the passage picked in this page's list, since it has no
    // meaning on the chart once the list is gone.
    SetPageHeight(false);
    ClearPassageOutline();
    OverlayRedrawPending = true;
}

// The keyboard page is chosen before SpeedButtonKeyClick runs, because that method sets the height
// again only if this page is the current one.
void TCRoutesDlg::KeyToggled(bool down) {
    if (down) {
        ReleaseGroupExcept(SpeedButtonKey);
        SpeedButtonToPortInfo->setChecked(false);
        PageControl->setCurrentWidget(TabSheetKey);
        SetPageHeight(true);
    } else {
        SetPageHeight(false);
    }
    SpeedButtonKeyClick();
}

void TCRoutesDlg::SpeedButtonKeyClick() {
    // The keys are ours: the system's keyboard layout stays as the navigator set it.
    const bool norwegian = host_ != nullptr && host_->LanguageName() == "norsk";
    platform::OnScreenKeyboard* shown = norwegian ? iKeyBoard2 : iKeyBoard1;
    // The other keys hidden first: while both were shown the page took the height of both,
    // and the keys stood spread over it.
    (shown == iKeyBoard1 ? iKeyBoard2 : iKeyBoard1)->hide();
    shown->show();
    // The keys shown decide how tall the bottom page must be.
    if (SpeedButtonKey->isChecked() && PageControl->currentWidget() == TabSheetKey) SetPageHeight(true);
}

void TCRoutesDlg::SetWords(const QString& specifiedPosition, const QString& allCountries) {
    // The list's first entry is every country.
    if (ComboBoxToCountry->count() > 0 && ComboBoxToCountry->itemText(0) == allCountriesWord_)
        ComboBoxToCountry->setItemText(0, allCountries);
    // The old word must still be there for the comparison above, which recognises the list's first
    // entry by it. Only then may it be replaced.
    specifiedWord_ = specifiedPosition;
    allCountriesWord_ = allCountries;
    // The switch put the bare choice's words on the choice: it keeps a position it shows
    // and the request for a chart click while Set is down.
    WordSpecifiedChoice();
    // The port shown on the Info page keeps its title and size, in the new words.
    WordPortDetails();
}

void TCRoutesDlg::AddToggled(bool down) {
    if (down) ReleaseGroupExcept(SpdBtnNewRestrict);
    // 1 starts the picking of a line on the chart and -1 means that none is being picked. The
    // other places that end the picking use the same -1.
    RestrictionPickState = down ? 1 : -1;
}

void TCRoutesDlg::AddRestrictionLine(const geodesy::UnitPoint& start, const geodesy::UnitPoint& end) {
    if (RoutesManager == nullptr || !RoutesManager->Initialised()) return;
    // A line whose two ends coincide restricts nothing and is dropped without a new preview.
    if (start.lon == end.lon && start.lat == end.lat) return;
    RoutesManager->AddRestriction(&start, &end);
    GeneratePreview();
    UpdateButtons();
    OverlayRedrawPending = true;
}

void TCRoutesDlg::BtnDelRestrictionClick() {
    // A negative result means that nothing was removed; the legs are still right then and need no
    // new computation.
    if (RoutesManager != nullptr && RoutesManager->DeleteLastRestriction() >= 0) {
        GeneratePreview();
        OverlayRedrawPending = true;
    }
    UpdateButtons();
}

void TCRoutesDlg::ButtonPortChartClick() {
    // Goes to the port that ShowPortDetails last filled in, which need not be the one now chosen
    // in the box.
    if (host_ != nullptr) host_->CentreMainChartOn(portPosition_);
}

// ---------------------------------------------------------------------------------------
// Stops.

void TCRoutesDlg::ButtonAddWPClick() {
    // Builds a stop of kind 0 (the ship's position), 1 (the specified position) or 2 (a port),
    // appends it and selects it. If the port choice has no valid port, nothing is added.
    TCRoutesStop stop;
    if (RadioButtonToCurrent->isChecked()) {
        const geodesy::UnitPoint own = OwnShipUnits();
        // The position is copied at this moment; the stop stays there while the ship sails on.
        stop.kind = 0;
        stop.lon = own.lon;
        stop.lat = own.lat;
        stop.shortName = ShortPositionName(own);
        stop.displayName = RadioButtonToCurrent->text().toStdString();
    } else if (RadioButtonToSpecified->isChecked()) {
        stop.kind = 1;
        stop.lon = specified_.lon;
        stop.lat = specified_.lat;
        stop.shortName = ShortPositionName(specified_);
        stop.displayName = PositionText(specified_);
    } else {
        const int index = ComboBoxToPort->currentIndex();
        if (index < 0 || index >= static_cast<int>(ports_.size())) return;
        const TCRoutesPort& port = ports_[static_cast<std::size_t>(index)];
        stop.kind = 2;
        stop.lon = port.lon;
        stop.lat = port.lat;
        // The short name is cut at 14 characters, not inside a UTF-8 sequence.
        const QString name = QString::fromStdString(port.name);
        stop.shortName = name.left(14).toStdString();
        stop.displayName = port.name;
        TCRoutesPortDetails d;
        // The depth is set only if it is known, so that a missing one is not taken for 0 m, which
        // would be shallower than any draught.
        if (RoutesManager != nullptr && RoutesManager->GetPortDetails(port.name, &d) == S_OK && d.maxDepth != 0.0)
            stop.maxDepth = d.maxDepth;
    }
    stops_.push_back(stop);
    FillStopsGrid();
    StringGridStops->setCurrentCell(static_cast<int>(stops_.size()) - 1, 1);
    // Drops the chosen port but keeps its name in the box, so a second press does not add the same
    // port again. The text has to be put back because setting the index to -1 clears it.
    filling_ = true;
    const QString text = ComboBoxToPort->currentText();
    ComboBoxToPort->setCurrentIndex(-1);
    ComboBoxToPort->setEditText(text);
    filling_ = false;
    GeneratePreview();
    UpdateButtons();
}

void TCRoutesDlg::ButtonSelUpClick() {
    const int row = SelectedStopRow();
    if (row <= 0) return;
    // The selection follows the stop: with row 2 selected, the stops of rows 1 and 2 change places
    // and row 1 is selected, so repeated presses move the same stop further up. ButtonSelDownClick
    // is the mirror image.
    std::swap(stops_[static_cast<std::size_t>(row)], stops_[static_cast<std::size_t>(row - 1)]);
    FillStopsGrid();
    StringGridStops->setCurrentCell(row - 1, 1);
    GeneratePreview();
    UpdateButtons();
}

void TCRoutesDlg::ButtonSelDownClick() {
    const int row = SelectedStopRow();
    if (row < 0 || row >= static_cast<int>(stops_.size()) - 1) return;
    std::swap(stops_[static_cast<std::size_t>(row)], stops_[static_cast<std::size_t>(row + 1)]);
    FillStopsGrid();
    StringGridStops->setCurrentCell(row + 1, 1);
    GeneratePreview();
    UpdateButtons();
}

void TCRoutesDlg::ButtonSelDelClick() {
    int row = SelectedStopRow();
    // A single stop can be meant only one way, so it is deleted even if no row is selected.
    if (stops_.size() == 1) row = 0;
    if (row < 0) return;
    stops_.erase(stops_.begin() + row);
    FillStopsGrid();
    // Selects the stop before the deleted one: after deleting row 2 that is row 1, after deleting
    // row 0 the new row 0.
    if (!stops_.empty()) StringGridStops->setCurrentCell(std::max(0, row - 1), 1);
    GeneratePreview();
    UpdateButtons();
}

// Rebuilds the grid from stops_, with one entry of stopMarks_ per row. The marks are worked out
// here and not while painting, so a change of the draught setting or of the ignore option shows
// only after another call.
void TCRoutesDlg::FillStopsGrid() {
    QTableWidget* grid = StringGridStops;
    grid->setColumnWidth(0, 22);
    // From six stops on, room is kept for the scroll bar. In a list 223 wide with a bar of 14 the
    // name column gets 223 - 14 - 29 = 180, and 194 with fewer stops.
    const int scroll = stops_.size() < 6 ? 0 : grid->verticalScrollBar()->sizeHint().width();
    grid->setColumnWidth(1, std::max(10, grid->width() - scroll - 29));
    stopMarks_.clear();
    // No spare row while there is no stop: its number cell would show as an empty box.
    const int rows = static_cast<int>(stops_.size());
    grid->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const TCRoutesStop& s = stops_[static_cast<std::size_t>(r)];
        const int mark = DepthMark(s.maxDepth, DraughtMetres(), DraughtCounts());
        const QString number = QString::number(r + 1);
        const QString name = QString::fromStdString(s.displayName);
        stopMarks_.push_back(mark);
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(c == 0 ? number : name);
            item->setData(kMarkRole, mark);
            // The grid takes ownership of the item and deletes the one it replaces.
            grid->setItem(r, c, item);
        }
    }
    grid->viewport()->update();
}

// Recomputes the legs for the current stops and the ship's position. Without stops it only clears
// the legs and has the chart redrawn.
void TCRoutesDlg::GeneratePreview() {
    if (RoutesManager == nullptr || !RoutesManager->Initialised()) return;
    if (stops_.empty()) {
        RoutesManager->ClearLegs();
        OverlayRedrawPending = true;
        return;
    }
    PanelGenWait->show();
    // repaint() draws at once. The computation that follows keeps the GUI thread busy, so a note
    // merely queued for painting would not appear until it was over.
    PanelGenWait->repaint();
    const geodesy::UnitPoint own = OwnShipUnits();
    const HRESULT hr = RoutesManager->GenerateRoute(&stops_, &own);
    // Success codes other than S_OK count as failure here too, so that no legs of an incomplete
    // computation remain.
    if (FAILED(hr) || hr != S_OK) RoutesManager->ClearLegs();
    PanelGenWait->hide();
    StringGridStops->viewport()->update();
    if (hr == S_OK) OverlayRedrawPending = true;
}

void TCRoutesDlg::ButtonGenerateClick() {
    IRouteDraftStore* store = host_ != nullptr ? host_->DraftStore() : nullptr;
    if (store == nullptr) {
        platform::Trace("<TCRoutesDlg::ButtonGenerateClick> No route drawing to take the draft");
        return;
    }
    RouteDraftRequest request;
    // The request gets its own copy of the stops, independent of the list that hideEvent clears.
    request.stops = stops_;
    request.routeName = EditRouteName->text().toStdString();
    request.ownShip = OwnShipUnits();
    request.draughtMetres = DraughtMetres();
    request.defaultSpeed = SettingsRecord.wp_spd_std;
    request.defaultLane = SettingsRecord.wp_index_std;
    request.defaultTurnRadius = SettingsRecord.wp_turn_std;
    const RouteDraftResult result = CreateRouteDraft(RoutesManager, request, *store);
    // A created draft and a failed one both close the window, which discards the entries. After
    // any other result it stays open with the stops kept.
    if (result == RouteDraftResult::Failed || result == RouteDraftResult::Created) hide();
}

// ---------------------------------------------------------------------------------------
// Options and passages.

namespace {
// The option or passage is in force, but it will not outlive the program.
void TellWhenNotSaved(const CRoutesManager& manager) {
    // Called after a setting has been accepted: the choice works for now, and the message only
    // says that it could not be written to the file.
    if (!manager.SaveFailed()) return;
    ShowMessageBox(
        DraftWindowText("m10", "The routing options could not be saved to %1.", {CRoutesManager::IniPath().string()}),
        DraftWindowText("m6", "K-Routes Error"), BoxIcon::Error);
}
}  // namespace

// Runs after the box has already changed its tick, so isChecked() is the wanted state. An accepted
// option is followed by a new preview, since it can change the legs.
void TCRoutesDlg::OptionClicked(QCheckBox* box) {
    if (RoutesManager == nullptr) return;
    const bool on = box->isChecked();
    if (box == CheckBoxInshore || box == CheckBoxRivers || box == CheckBoxDeepwater) {
        const bool taken = box == CheckBoxInshore  ? RoutesManager->SetUseInshore(on)
                           : box == CheckBoxRivers ? RoutesManager->SetUseRivers(on)
                                                   : RoutesManager->SetUseDeepwater(on);
        // These three options can be refused by the manager. The tick then goes back, so that the
        // box shows what is really in force.
        if (taken) {
            TellWhenNotSaved(*RoutesManager);
            GeneratePreview();
        } else {
            const QSignalBlocker block(box);
            box->setChecked(!on);
        }
    } else if (box == CheckBoxDefaultDev) {
        RoutesManager->SetUseDeviation(!on);
        TellWhenNotSaved(*RoutesManager);
        GeneratePreview();
    } else if (box == CheckBoxIgnoreDraft) {
        RoutesManager->SetIgnoreDraft(on);
        TellWhenNotSaved(*RoutesManager);
        // Ignoring the draught changes the depth marks, which are stored in the grid's items, and
        // also whether a shallow port blocks the creation. Hence both the rows and the buttons are
        // renewed.
        FillStopsGrid();
        UpdateButtons();
        GeneratePreview();
    }
}

void TCRoutesDlg::PassageClicked(int row) {
    if (RoutesManager == nullptr || !RoutesManager->Initialised()) return;
    // The row is -1 when the list has no current entry.
    if (row < 0 || row >= static_cast<int>(passages_.size())) return;
    RoutesManager->SelectPassage(passages_[static_cast<std::size_t>(row)].number);
    OverlayRedrawPending = true;
}

void TCRoutesDlg::PassageChecked(int row) {
    if (RoutesManager == nullptr || row < 0 || row >= static_cast<int>(passages_.size())) return;
    QListWidgetItem* item = CheckListBoxPassages->item(row);
    const bool checked = item->checkState() == Qt::Checked;
    TCRoutesPassage& passage = passages_[static_cast<std::size_t>(row)];
    // itemChanged reports any change to an item, not just its tick. If the tick agrees with the
    // known state there is nothing to do.
    if (checked == passage.allowed) return;
    if (RoutesManager->SetPassageEnabled(passage.number, checked) < 0) {
        // Setting the tick back raises itemChanged again; the flag keeps that from re-entering
        // this handler.
        filling_ = true;
        item->setCheckState(passage.allowed ? Qt::Checked : Qt::Unchecked);
        filling_ = false;
        return;
    }
    // Updated only after the manager has accepted the change, so the entry keeps the state in
    // force and can serve to restore the tick next time.
    passage.allowed = checked;
    TellWhenNotSaved(*RoutesManager);
    GeneratePreview();
}
