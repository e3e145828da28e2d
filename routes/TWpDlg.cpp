// The route table window: its controls, showing and hiding, the table filled from the
// route calculation, the row colours, the default and zone editors and the on-screen
// keyboards. The cell editing is in TWpDlg_Edit.cpp.
#include "routes/TWpDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QWheelEvent>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "platform/widgets/FramedCellDelegate.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "platform/widgets/WrappingRowLayout.h"
#include "routes/RouteCalculation.h"
#include "routes/TWpDlgHost.h"
#include "routes/UpDownBox.h"

namespace {

constexpr int kColumnWidths[kRouteTableColumns] = {26, 26, 111, 108, 63, 54, 60, 66, 65, 64, 73, 53, 62, 64};
// Until the language file gives them, the header texts of columns 4..12.
const char* const kHeaders[kRouteTableColumns] = {"wp",   "GC",   "Lat.", "Lon.", "Dist.", "Course", "Speed",
                                                  "Lane", "Turn", "ROT",  "ETA",  "Stop",  "Text",   ""};
constexpr int kStripRowHeight = 25;  // a row of the controls above the table
constexpr int kDefaultHeight = 230;
constexpr int kRowsAlwaysShown = 3;

// The defaults' box is one control high: its title (which the language file sets) stands
// left of its editors, in the room the window gives it as the layout's left margin, and is
// drawn as the labels beside it are, in the palette of the scheme in use. The style is told
// of no title, so that it makes no title row above the editors.
class InlineTitleBox : public QGroupBox {
public:
    explicit InlineTitleBox(QWidget* parent) : QGroupBox(parent) { setContentsMargins({}); }

protected:
    void initStyleOption(QStyleOptionGroupBox* option) const override {
        QGroupBox::initStyleOption(option);
        option->text.clear();
        option->subControls = QStyle::SC_None;
    }
    // No title row and no frame: the editors have the box's whole height, whatever
    // margins the style would keep for them.
    bool event(QEvent* event) override {
        const bool handled = QGroupBox::event(event);
        if (event->type() == QEvent::ContentsRectChange && contentsMargins() != QMargins()) setContentsMargins({});
        return handled;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int room = layout() != nullptr ? layout()->contentsMargins().left() : width();
        style()->drawItemText(&painter, QRect(0, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, palette(),
                              isEnabled(), title(), QPalette::WindowText);
    }
};

IWpDlgHost& NullHost() {
    static IWpDlgHost host;
    return host;
}

int WaypointCount() { return CurrentRoute != nullptr ? std::clamp<int>(CurrentRoute->count, 0, MaxWaypoints) : 0; }

QString Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return QString::fromLatin1(text);
}

}  // namespace

// The column an open cell editor edits.
constexpr const char* kColumnProperty = "gridColumn";

// Cells drawn framed (the selected one also inside), edited through a line edit with the
// column's mask; the window decides which cells may be edited.
class TWpDlg::CellDelegate : public FramedCellDelegate {
public:
    explicit CellDelegate(TWpDlg* owner) : FramedCellDelegate(owner), owner_(owner) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int row = index.row() + 1;
        if (!owner_->CellEditable(row, index.column())) return nullptr;
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("GridEditor"));
        edit->setProperty(kColumnProperty, index.column());
        const QString mask = TWpDlg::EditMask(index.column());
        if (!mask.isEmpty()) edit->setInputMask(mask);
        edit->installEventFilter(owner_);
        owner_->editorOpen_ = true;
        owner_->Typing = false;
        for (platform::OnScreenKeyboard* k : {owner_->iKeyBoard1, owner_->iKeyBoard2}) k->TieTo(edit);
        return edit;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        FramedCellDelegate::setModelData(editor, model, index);
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (edit == nullptr) return;
        owner_->EditColumn = index.column();
        owner_->EditRow = index.row() + 1;
        owner_->EditText = edit->text();
        owner_->EditPending = true;
    }
    bool eventFilter(QObject* object, QEvent* event) override {
        // This filter sees the editor's keys first and ends the entry on Enter.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
            auto* edit = qobject_cast<QLineEdit*>(object);
            // A masked cell typed only in part: the view would keep its editor open
            // without a word. It is refused aloud and the cell keeps its value.
            if ((enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) && edit != nullptr &&
                !edit->inputMask().isEmpty() && !edit->hasAcceptableInput()) {
                TWpDlg::RefuseCellEntry(edit->property(kColumnProperty).toInt(), edit->text());
                emit closeEditor(edit, QAbstractItemDelegate::RevertModelCache);
                return true;
            }
            if (enter) owner_->enterPressed_ = true;
        }
        return FramedCellDelegate::eventFilter(object, event);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        FramedCellDelegate::paint(painter, option, index);
        if (index.row() + 1 == owner_->SelectedRow && index.column() == owner_->SelectedColumn) {
            painter->save();
            painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
            painter->restore();
        }
    }

private:
    TWpDlg* owner_;
};

TWpDlg::TWpDlg(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TWpDlg"));
    BuildControls();
    RouteCalculation& calc = Calc();
    calc.rowsChanged = [this] { FillGrid(); };
    calc.storeEditedDefaults = [this] { StoreEditedDefaults(); };
}

TWpDlg::~TWpDlg() {
    RouteCalculation& calc = Calc();
    calc.rowsChanged = nullptr;
    calc.storeEditedDefaults = nullptr;
}

void TWpDlg::SetHost(IWpDlgHost* host) { host_ = host; }

IWpDlgHost& TWpDlg::Host() const { return host_ != nullptr ? *host_ : NullHost(); }

RouteCalculation& TWpDlg::Calc() const { return RouteTableCalculation(); }

void TWpDlg::BuildControls() {
    // The narrow display face where it is installed, else the condensed face the
    // workstation ships, one pixel smaller: the column widths are made for the narrow
    // face, and positions and times must show whole.
    QFont font;
    font.setFamilies({QStringLiteral("Haettenschweiler"), QStringLiteral("DejaVu Sans Condensed")});
    font.setPixelSize(15);
    if (QFontInfo(font).family() != QStringLiteral("Haettenschweiler")) font.setPixelSize(14);
    setFont(font);
    resize(1000, kDefaultHeight);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("pnStrip"));
    strip->setGeometry(0, 0, width(), kStripRowHeight);
    // As many rows as its controls need at the window's width: on a narrow screen the
    // controls wrap instead of being cut at the window's edge.
    auto* row = new WrappingRowLayout(strip, kStripRowHeight, 4);
    row->setContentsMargins(2, 0, 2, 0);

    gbDefault = new InlineTitleBox(strip);
    gbDefault->setObjectName(QStringLiteral("gbDefault"));
    gbDefault->setTitle(QStringLiteral("Default"));
    // No frame; the title's room is set on the strip's layout requests (eventFilter).
    gbDefault->setFlat(true);
    auto* defaults = new QHBoxLayout(gbDefault);
    defaults->setContentsMargins(2, 0, 2, 0);
    defaults->setSpacing(1);
    // Each value with its unit after it, as the side panel's readouts show theirs.
    auto makeEditor = [&](const char* labelName, const char* labelText, const char* editName, const char* upDownName,
                          const char* text, const char* unit, int minimum, int maximum, QLineEdit*& edit,
                          UpDownBox*& upDown, QWidget* owner, QHBoxLayout* into) {
        if (labelName != nullptr) {
            auto* label = new QLabel(QString::fromLatin1(labelText), owner);
            label->setObjectName(QString::fromLatin1(labelName));
            label->setTextFormat(Qt::PlainText);
            into->addWidget(label);
        }
        edit = new QLineEdit(QString::fromLatin1(text), owner);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setFixedWidth(48);
        upDown = new UpDownBox(owner, minimum, maximum);
        upDown->setObjectName(QString::fromLatin1(upDownName));
        into->addWidget(edit);
        into->addWidget(upDown);
        auto* unitLabel = new QLabel(QString::fromLatin1(unit), owner);
        unitLabel->setObjectName(QString::fromLatin1(editName) + QStringLiteral("Unit"));
        unitLabel->setTextFormat(Qt::PlainText);
        into->addWidget(unitLabel);
        into->addSpacing(4);
    };
    makeEditor("txSpd", "Speed", "edSpd", "udSpd", "23.5", "kn", 1, 500, edSpd, udSpd, gbDefault, defaults);
    makeEditor("txLane", "Lane", "edIdx", "udIdx", "0.15", "NM", 1, 32767, edIdx, udIdx, gbDefault, defaults);
    makeEditor("txTurn", "Turn", "edTurn", "udTurn", "0.85", "NM", 1, 32767, edTurn, udTurn, gbDefault, defaults);
    row->addWidget(gbDefault);
    // The zone's name, editor and unit stay together on one row.
    auto* zone = new QWidget(strip);
    zone->setObjectName(QStringLiteral("pnZone"));
    auto* zoneRow = new QHBoxLayout(zone);
    zoneRow->setContentsMargins(0, 0, 0, 0);
    zoneRow->setSpacing(1);
    txZone = new QLabel(QStringLiteral("Zone"), zone);
    txZone->setObjectName(QStringLiteral("txZone"));
    txZone->setTextFormat(Qt::PlainText);
    zoneRow->addWidget(txZone);
    zoneRow->addSpacing(3);
    makeEditor(nullptr, nullptr, "edEta", "udEta", " +0", "h", -12, 12, edEta, udEta, zone, zoneRow);
    row->addWidget(zone);

    ckEditWp = new QCheckBox(QStringLiteral(" Edit wayp."), strip);
    ckEditWp->setObjectName(QStringLiteral("ckEditWp"));
    ckShowLanes = new QCheckBox(QStringLiteral("Lane"), strip);
    ckShowLanes->setObjectName(QStringLiteral("ckShowLanes"));
    ckShowLanes->setChecked(true);
    ckShowInfo = new QCheckBox(QStringLiteral("Info"), strip);
    ckShowInfo->setObjectName(QStringLiteral("ckShowInfo"));
    ckShowInfo->setChecked(true);
    for (QCheckBox* b : {ckEditWp, ckShowLanes, ckShowInfo}) row->addWidget(b);
    // The keyboard's buttons stand at the right end of their row.
    row->SetTrailingFrom(row->count());
    btnKbd = new QPushButton(QStringLiteral("Keyboard"), strip);
    btnKbd->setObjectName(QStringLiteral("btnKbd"));
    btnKbd->setFocusPolicy(Qt::NoFocus);
    btnX = new QPushButton(QStringLiteral("X"), strip);
    btnX->setObjectName(QStringLiteral("btnX"));
    btnX->setFocusPolicy(Qt::NoFocus);
    btnX->hide();
    row->addWidget(btnKbd);
    row->addWidget(btnX);

    Grid = new QTableWidget(0, kRouteTableColumns, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(22);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    Grid->setIconSize(QSize(20, 20));
    QStringList headers;
    for (const char* h : kHeaders) headers << QString::fromUtf8(h);
    Grid->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < kRouteTableColumns; ++c) Grid->setColumnWidth(c, kColumnWidths[c]);
    // The row code only tells the table how to draw a row: hidden, not 2 pixels of cut digits.
    Grid->setColumnWidth(kColRowCode, 2);
    Grid->setColumnHidden(kColRowCode, true);
    delegate_ = new CellDelegate(this);
    Grid->setItemDelegate(delegate_);
    Grid->installEventFilter(this);
    Grid->viewport()->installEventFilter(this);
    Grid->setMouseTracking(true);
    LayOutStrip();

    iKeyBoard1 = new platform::OnScreenKeyboard(this, platform::KeyboardLayout::UkEnglish);
    iKeyBoard1->setObjectName(QStringLiteral("iKeyBoard1"));
    iKeyBoard2 = new platform::OnScreenKeyboard(this, platform::KeyboardLayout::Norwegian);
    iKeyBoard2->setObjectName(QStringLiteral("iKeyBoard2"));
    iKeyBoard1->hide();
    iKeyBoard2->hide();

    udSpd->onChanging = [this](int p, UpDownDirection d) { udSpdChangingEx(p, d); };
    udIdx->onChanging = [this](int p, UpDownDirection d) { udIdxChangingEx(p, d); };
    udTurn->onChanging = [this](int p, UpDownDirection d) { udTurnChangingEx(p, d); };
    udEta->onChanging = [this](int p, UpDownDirection d) { udEtaChangingEx(p, d); };
    for (QLineEdit* e : {edSpd, edIdx, edTurn, edEta}) e->installEventFilter(this);
    // The strip's minimum width (new captions, another language) is the window's.
    strip->installEventFilter(this);
    connect(ckEditWp, &QCheckBox::toggled, this, [this] { ckEditWpClick(); });
    connect(ckEditWp, &QCheckBox::clicked, this, [this] { ckEditWpMouseUp(); });
    connect(ckShowInfo, &QCheckBox::clicked, this, [this] { ckShowInfoClick(); });
    connect(ckShowLanes, &QCheckBox::clicked, this, [this] { ckShowLanesClick(); });
    connect(btnKbd, &QPushButton::clicked, this, [this] { btnKbdClick(); });
    connect(btnX, &QPushButton::clicked, this, [this] { btnXClick(); });
    connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (!filling_ && row >= 0) GridSelectCell(row + 1, column);
    });
    connect(delegate_, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                editorOpen_ = false;
                // A cancelled or refused entry stores nothing: the keys typed into it marked an
                // edit, and the last committed cell's text would be stored again.
                if (hint == QAbstractItemDelegate::RevertModelCache) {
                    EditPending = false;
                    Typing = false;
                    enterPressed_ = false;
                }
                for (platform::OnScreenKeyboard* k : {iKeyBoard1, iKeyBoard2}) k->TieTo(Grid);
                // After the view has let the editor go: storing refills the table.
                QTimer::singleShot(0, this, [this] {
                    if (enterPressed_) {
                        enterPressed_ = false;
                        GridEnterPressed();
                    } else if (EditPending) {
                        CommitCellEdit();
                    }
                });
            });
    FillGrid();
}

QString TWpDlg::EditMask(int column) {
    switch (column) {
        case kColLatitude:
            return QStringLiteral(" 09\u00B0 09.000' >A;_");
        case kColLongitude:
            return QStringLiteral("009\u00B0 09.000' >A;_");
        case kColEta:
            return QStringLiteral("00.  00:00;_");
        default:
            return QString();
    }
}

void TWpDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
    // The officer types into the selected cell as soon as the table opens, the control
    // keyboard's keypad too: the table takes the keys from the chart window.
    activateWindow();
    Grid->setFocus(Qt::OtherFocusReason);
}

void TWpDlg::hideEvent(QHideEvent* event) {
    // Closed while it had the keys, the table gives them back to the chart window.
    if (!event->spontaneous() && windowHandle() != nullptr && QGuiApplication::focusWindow() == windowHandle() &&
        parentWidget() != nullptr)
        parentWidget()->window()->activateWindow();
    FormHide();
    QDialog::hideEvent(event);
}

void TWpDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TWpDlg::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (keysOverRows_) PlaceKeys();
}

void TWpDlg::FormShow() {
    SelectedColumn = ckEditWp->isChecked() ? kColLatitude : kColEta;
    int fixed = 0;
    for (int c = 0; c < kColText; ++c) fixed += Grid->columnWidth(c);
    Grid->setColumnWidth(kColText, std::max(62, width() - fixed - 32));
    Grid->setColumnWidth(kColRowCode, 2);
    LoadDefaultEditors();
    if (Host().RouteEditToolDown()) {
        ckEditWp->setChecked(true);
        SelectedColumn = kColLatitude;
        Host().SetChartPickMode(3);
    }
    // Showing the table gives no turn warning: the present state counts as told.
    if (CurrentRoute != nullptr) {
        bool unusable = false;
        for (int i = 0; i < WaypointCount(); ++i) {
            if (CurrentRoute->wp[i].invalidTurn && CurrentRoute->wp[i].stopTime == 0) unusable = true;
        }
        Calc().turnWarningShown = unusable;
    }
    if (!Calc().RecalculateRoute(true)) FillGrid();
    const int count = WaypointCount();
    int row = 1;
    if (CurrentRoute != nullptr && CurrentRoute->mode == kRouteDrawing)
        row = count + 1;
    else if (CurrentRoute != nullptr && CurrentRoute->mode == kRouteReady)
        row = std::min(ActiveWaypoint + 4, count);
    SelectCell(std::max(row, 1), SelectedColumn);
    Shown = true;
    TakeKeypadFor(SelectedColumn);
    FormResize();
    Host().LayOutPanels();
}

void TWpDlg::FormHide() {
    if (EditPending) CommitCellEdit();
    SelectCell(1, kColEta);
    Host().ReleaseTableButton();
    Shown = false;
    btnXClick();
    Host().LayOutPanels();
    Host().SetChartPickMode(0);
    Host().SetKeypadMode(0);
}

void TWpDlg::LoadDefaultEditors() {
    if (CurrentRoute != nullptr) {
        const R_typ& r = *CurrentRoute;
        udSpd->SetPosition(r.defaultSpeed);
        udIdx->SetPosition(r.defaultLane);
        udTurn->SetPosition(r.defaultTurnRadius);
        edSpd->setText(Fixed(r.defaultSpeed * 0.1, 1));
        edIdx->setText(Fixed(r.defaultLane * 0.01, 2));
        edTurn->setText(Fixed(r.defaultTurnRadius * 0.01, 2));
    }
    const int zone = std::clamp<int>(SettingsRecord.wp_t_eta, -12, 12);
    udEta->SetPosition(zone);
    edEta->setText(QString::asprintf(zone < 0 ? " %d" : " +%d", zone));
}

void TWpDlg::SetFilling(bool on) {
    filling_ = on;
    Calc().fillingFromEdit = on;
}

void TWpDlg::FillGrid() {
    const std::vector<RouteTableRow>& rows = Calc().Rows();
    const int shownRows = std::max<int>(static_cast<int>(rows.size()) - 1, 0);
    SetFilling(true);
    const bool editing = editorOpen_;
    if (!editing) {
        Grid->setRowCount(shownRows);
        for (int r = 1; r <= shownRows; ++r) {
            const RouteTableRow& source = rows[static_cast<std::size_t>(r)];
            for (int c = 0; c < kRouteTableColumns; ++c) {
                QTableWidgetItem* item = Grid->item(r - 1, c);
                if (item == nullptr) {
                    item = new QTableWidgetItem;
                    Grid->setItem(r - 1, c, item);
                }
                item->setText(QString::fromStdString(source.cells[static_cast<std::size_t>(c)]));
            }
            PaintRow(r);
        }
        if (SelectedRow > shownRows && shownRows > 0) SelectedRow = shownRows;
        if (SelectedRow >= 1 && SelectedRow <= shownRows) Grid->setCurrentCell(SelectedRow - 1, SelectedColumn);
    }
    SetFilling(false);
    setWindowTitle(QString::fromStdString(Calc().Caption()));
    Grid->viewport()->update();
}

void TWpDlg::PaintRow(int row) {
    if (CurrentRoute == nullptr) return;
    const R_typ& route = *CurrentRoute;
    const int count = WaypointCount();
    const bool drawing = route.mode == kRouteDrawing;
    const int w = row - 1;
    const bool hasWaypoint = drawing ? row <= count : row < count;
    const std::vector<RouteTableRow>& rows = Calc().Rows();
    if (QTableWidgetItem* icon = Grid->item(row - 1, 1)) {
        if (hasWaypoint && static_cast<std::size_t>(row) < rows.size()) {
            icon->setText(QString());
            icon->setIcon(
                LegTypeIcons()[static_cast<std::size_t>(LegTypeIconIndex(rows[static_cast<std::size_t>(row)].code))]);
        } else {
            icon->setIcon(QIcon());
            icon->setText(QStringLiteral("---"));
        }
    }
    int highlighted = -1;
    if (route.mode == kRouteReady)
        highlighted = ActiveWaypoint + 1;
    else if (drawing)
        highlighted = count + 1;
    else if (route.mode == kRouteEditing && MovingPointIndex > 0)
        highlighted = MovingPointIndex;
    const QColor rowColour = OverlayColour(Host().DayColours() ? 2 : 7);
    // Values the route's default stands in for are in the scheme's grey text.
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    for (int c = 0; c < kRouteTableColumns; ++c) {
        QTableWidgetItem* item = Grid->item(row - 1, c);
        if (item == nullptr) continue;
        QColor colour = palette().color(QPalette::Text);
        if (w < count) {
            const WP_typ& wp = route.wp[w];
            const bool defaulted = (c == kColSpeed && wp.speed == 0) || (c == kColLane && wp.lane == 0) ||
                                   (c == kColTurnRadius && wp.turnRadius == 0) || (c == kColStop && wp.stopTime == 0);
            if (defaulted) colour = grey;
        }
        if (row == highlighted) colour = rowColour;
        if (c == kColTurnRadius && w < count && route.wp[w].invalidTurn && route.wp[w].stopTime == 0)
            colour = OverlayColour(1);
        if (c == kColEta && row == Calc().requiredArrivalWaypoint) colour = OverlayColour(1);
        item->setForeground(colour);
    }
}

void TWpDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A new colour scheme recolours the rows at once, not at the next refresh.
    if (event->type() == QEvent::PaletteChange && Grid != nullptr && !filling_ && !editorOpen_) {
        for (int r = 1; r <= Grid->rowCount(); ++r) PaintRow(r);
    }
}

void TWpDlg::SelectRow(int row) {
    if (isVisible() && !editorOpen_ && row >= 1)
        SelectCell(std::min(row, std::max(Grid->rowCount(), 1)), SelectedColumn);
}

void TWpDlg::SelectCell(int row, int column) {
    SelectedRow = row;
    SelectedColumn = column;
    if (row >= 1 && row <= Grid->rowCount()) {
        const bool was = filling_;
        SetFilling(true);
        Grid->setCurrentCell(row - 1, column);
        SetFilling(was);
    }
    if (Shown) TakeKeypadFor(column);
    Grid->viewport()->update();
}

void TWpDlg::TakeKeypadFor(int column) {
    // Positions take their hemisphere letters from a key pressed twice, the text takes
    // letters by multi-tap, the other columns digits.
    int mode = 1;
    if (column == kColLatitude || column == kColLongitude)
        mode = 3;
    else if (column == kColText)
        mode = 2;
    Host().SetKeypadMode(mode);
}

// --- default and zone editors ----------------------------------------------------------

void TWpDlg::DefaultChanging(UpDownBox* box, QLineEdit* edit, int newPosition, int decimals, double unit,
                             std::int16_t& routeValue, std::int16_t* setting, bool checkPending) {
    // Only a change inside the editor's range is taken.
    if (newPosition < box->Minimum() || newPosition > box->Maximum()) return;
    box->SetPosition(newPosition);
    routeValue = static_cast<std::int16_t>(newPosition);
    if (setting != nullptr) *setting = static_cast<std::int16_t>(newPosition);
    edit->setText(Fixed(newPosition * unit, decimals));
    if (!Shown) return;
    DefaultsChanged = true;
    Calc().defaultsEdited = true;
    Host().RouteChanged();
    Host().SetTableRefreshDelay(2);
    if (checkPending && CurrentRoute != nullptr) CurrentRoute->checkPending = 1;
}

void TWpDlg::udSpdChangingEx(int newPosition, UpDownDirection) {
    if (CurrentRoute == nullptr) return;
    DefaultChanging(udSpd, edSpd, newPosition, 1, 0.1, CurrentRoute->defaultSpeed,
                    CurrentRoute == &PrimaryRoute ? &SettingsRecord.wp_spd_std : nullptr, false);
}

void TWpDlg::udIdxChangingEx(int newPosition, UpDownDirection) {
    if (CurrentRoute == nullptr) return;
    DefaultChanging(udIdx, edIdx, newPosition, 2, 0.01, CurrentRoute->defaultLane,
                    CurrentRoute == &PrimaryRoute ? &SettingsRecord.wp_index_std : nullptr, true);
}

void TWpDlg::udTurnChangingEx(int newPosition, UpDownDirection) {
    if (CurrentRoute == nullptr) return;
    DefaultChanging(udTurn, edTurn, newPosition, 2, 0.01, CurrentRoute->defaultTurnRadius,
                    CurrentRoute == &PrimaryRoute ? &SettingsRecord.wp_turn_std : nullptr, true);
}

void TWpDlg::udEtaChangingEx(int newPosition, UpDownDirection) {
    if (newPosition < udEta->Minimum() || newPosition > udEta->Maximum()) return;
    udEta->SetPosition(newPosition);
    SettingsRecord.wp_t_eta = static_cast<std::int16_t>(newPosition);
    edEta->setText(QString::asprintf(newPosition < 0 ? " %d" : " +%d", newPosition));
    Host().SetTableRefreshDelay(2);
}

// A typed default is taken like a step of its up-down (within the range), so that what
// the box shows is what the route uses.
void TWpDlg::edSpdKeyUp() {
    double v = 0;
    if (ParseTableNumber(edSpd->text(), v)) udSpdChangingEx(static_cast<int>(v * 10), UpDownDirection::None);
}

void TWpDlg::edIdxKeyUp() {
    double v = 0;
    if (ParseTableNumber(edIdx->text(), v)) udIdxChangingEx(static_cast<int>(v * 100), UpDownDirection::None);
}

void TWpDlg::edTurnKeyUp() {
    double v = 0;
    if (ParseTableNumber(edTurn->text(), v)) udTurnChangingEx(static_cast<int>(v * 100), UpDownDirection::None);
}

void TWpDlg::edEtaKeyUp() {
    double v = 0;
    if (ParseTableNumber(edEta->text(), v)) udEtaChangingEx(static_cast<int>(v), UpDownDirection::None);
}

void TWpDlg::StoreEditedDefaults() {
    if (!DefaultsChanged) return;
    EditRow = 1;
    EditColumn = 0;
    WriteStoredPoint(0);
    DefaultsChanged = false;
}

void TWpDlg::wheelEvent(QWheelEvent* event) {
    const int direction = event->angleDelta().y() > 0 ? 1 : -1;
    const std::pair<QLineEdit*, UpDownBox*> editors[] = {
        {edSpd, udSpd}, {edIdx, udIdx}, {edTurn, udTurn}, {edEta, udEta}};
    for (const auto& [edit, box] : editors) {
        if (edit->hasFocus()) {
            box->stepBy(direction);
            event->accept();
            return;
        }
    }
    QDialog::wheelEvent(event);
}

// --- keyboards, resizing and the check boxes ---------------------------------------------

void TWpDlg::btnKbdClick() {
    // On a narrower screen the keys would cover the chart: never shown there.
    if (!platform::OnScreenKeyboardFitsScreen(Host().ScreenWidth())) return;
    const platform::KeyboardLayout layout =
        platform::KeyboardLayoutForLanguage(QString::fromStdString(Host().LanguageEntry()));
    // The layout is the panel's own key table: the system's keyboard layout stays as it is.
    platform::OnScreenKeyboard* shown = layout == platform::KeyboardLayout::Norwegian ? iKeyBoard2 : iKeyBoard1;
    platform::OnScreenKeyboard* other = shown == iKeyBoard1 ? iKeyBoard2 : iKeyBoard1;
    other->hide();
    KeysBesideRows();
    // The keys are judged where they are shown: at their own place above the table, not
    // where they stood when last closed.
    PlaceKeys();
    QWidget* target = editorOpen_ ? Grid->findChild<QLineEdit*>(QStringLiteral("GridEditor")) : nullptr;
    shown->ShowFor(target != nullptr ? target : Grid);
    btnX->show();
    FormResize();
}

void TWpDlg::btnXClick() {
    iKeyBoard1->hide();
    iKeyBoard2->hide();
    btnX->hide();
    KeysBesideRows();
}

void TWpDlg::KeysOverRows() {
    const platform::OnScreenKeyboard* keys = iKeyBoard1->isVisible() ? iKeyBoard1 : iKeyBoard2;
    if (!keys->isVisible()) return;
    keysOverRows_ = true;
    // Over the rows, the keys stand within the table: never wider than it.
    const int keysWidth = keys->frameGeometry().width() - (frameGeometry().width() - width());
    if (minimumWidth() < keysWidth) setMinimumWidth(keysWidth);
    const int row = std::clamp(Grid->currentRow(), 0, std::max(0, Grid->rowCount() - 1));
    const int rowHeight = Grid->rowCount() > 0 ? Grid->rowHeight(row) : Grid->verticalHeader()->defaultSectionSize();
    const int needed = StripHeight() + 2 * Grid->frameWidth() + Grid->horizontalHeader()->height() + rowHeight +
                       keys->frameGeometry().height();
    if (height() < needed) {
        if (heightBeforeKeys_ == 0) heightBeforeKeys_ = height();
        const QRect now = geometry();
        setGeometry(now.x(), now.bottom() + 1 - needed, now.width(), needed);
    }
    if (Grid->rowCount() > 0) Grid->scrollTo(Grid->model()->index(row, 0), QAbstractItemView::PositionAtTop);
    PlaceKeys();
}

void TWpDlg::KeysBesideRows() {
    keysOverRows_ = false;
    if (const QLayout* row = findChild<QWidget*>(QStringLiteral("pnStrip"))->layout())
        setMinimumWidth(row->minimumSize().width());
    if (heightBeforeKeys_ == 0) return;
    const QRect now = geometry();
    const int before = heightBeforeKeys_;
    heightBeforeKeys_ = 0;
    setGeometry(now.x(), now.bottom() + 1 - before, now.width(), before);
}

void TWpDlg::PlaceKeys() {
    // Above the right end of the table, frame on frame, or over its lowest rows there.
    const QRect table = frameGeometry();
    for (platform::OnScreenKeyboard* k : {iKeyBoard1, iKeyBoard2}) {
        const QSize frame = k->frameGeometry().size();
        // Wider than the table, the keys start at its left end instead.
        const QPoint at = keysOverRows_ ? mapToGlobal(QPoint(std::max(frame.width(), width()), height())) -
                                              QPoint(frame.width(), frame.height())
                                        : QPoint(table.right() + 1 - frame.width(), table.top() - frame.height());
        k->move(at);
    }
}

int TWpDlg::StripHeight() const {
    const auto* strip = findChild<QWidget*>(QStringLiteral("pnStrip"));
    const QLayout* row = strip != nullptr ? strip->layout() : nullptr;
    return row != nullptr ? std::max(kStripRowHeight, row->heightForWidth(width())) : kStripRowHeight;
}

void TWpDlg::LayOutStrip() {
    const int strip = StripHeight();
    if (auto* pn = findChild<QWidget*>(QStringLiteral("pnStrip"))) pn->setGeometry(0, 0, width(), strip);
    Grid->setGeometry(0, strip, width(), std::max(0, height() - strip));
    // Never squeezed below its strip, the column captions and a few waypoints: a window
    // giving way to another may shrink it, but never to a table without rows.
    setMinimumHeight(strip + Grid->horizontalHeader()->sizeHint().height() +
                     kRowsAlwaysShown * Grid->verticalHeader()->defaultSectionSize() + 2 * Grid->frameWidth());
}

void TWpDlg::FormResize() {
    LayOutStrip();
    const bool fits = platform::OnScreenKeyboardFitsScreen(Host().ScreenWidth());
    btnKbd->setVisible(fits);
    if (!fits) {
        btnXClick();
        return;
    }
    PlaceKeys();
}

void TWpDlg::ckEditWpClick() { SelectCell(SelectedRow, ckEditWp->isChecked() ? kColLatitude : 1); }

void TWpDlg::ckEditWpMouseUp() {
    if (ckEditWp->isChecked())
        Host().EditRoute();
    else
        Host().FinishRoute();
}

void TWpDlg::ckShowInfoClick() {
    Host().SetWaypointInfoShown(ckShowInfo->isChecked());
    Host().RequestOverlayRedraw();
}

void TWpDlg::ckShowLanesClick() {
    Host().RequestOverlayRedraw();
    Host().SetRouteLanesShown(ckShowLanes->isChecked());
}

void TWpDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}
