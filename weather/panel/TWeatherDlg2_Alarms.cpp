// The weather panel's Alarms page: the alarm sets with their check marks, the terms of
// one set and the editor of one term. Every change goes straight into the manager's
// alarm condition; the page writes Weather.ini when it closes.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "weather/panel/TWeatherDlg2.h"
#include "weather/panel/TWeatherDlg2_DataText.h"

namespace {

// The rows hold their joining words inside their own text, so handlers that rewrite a description
// test for this prefix and put it back, and MendSetPrefixes strips it before deciding anew.
const QString kOr = QStringLiteral("OR: ");
// Stands at the end of every term row but the last. WAbtnCondOkClick looks for it to know whether
// a rewritten row must keep it.
const QString kAnd = QStringLiteral(" AND");
constexpr int kTermPanelWidth = 244;
// Pixels of the threshold box beside its text: frame and the line edit's own margins.
constexpr int kValueBoxPadding = 12;
// The check mark the navigator last saw, to tell check changes from text changes.
constexpr int kShownCheckRole = Qt::UserRole + 1;

// A checkable button stands for a mode. Qt toggles it before emitting clicked, so its handler
// reads isChecked(): true means the mode begins, false means it ends.
QToolButton* ModeButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    b->setCheckable(true);
    return b;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// An empty description becomes one space, the same text that a newly added row starts with.
QString OrBlank(const std::string& text) { return text.empty() ? QStringLiteral(" ") : QString::fromStdString(text); }

bool Checked(const QListWidgetItem* item) { return item->checkState() == Qt::Checked; }

// At most three decimals, a point as decimal mark, no trailing zeros.
QString ThreeDecimals(double value) {
    // The loop below strips only while a point is left: "12.500" becomes "12.5", "12.000" loses
    // its zeros and then the point to give "12", and "100.000" stops at "100" with its own zeros
    // kept.
    QString s = QString::number(value, 'f', 3);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.')))) s.chop(1);
    // A tiny negative such as -0.0004 is rounded to "-0.000" and stripped to "-0", so the sign is
    // dropped here.
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// The condition editor's strip: its controls on one row where the page is wide enough for
// each of them whole, else on two (the quantity with its operator, then the threshold, its
// unit and the button), the strip twice as high.
class ConditionStrip : public QWidget {
public:
    explicit ConditionStrip(QWidget* parent) : QWidget(parent) {}
    // The order of the list is the order on screen, and the first four controls form the upper of
    // two rows. The grid layout must already be installed, since Arrange does nothing without it.
    // The controls stay owned by their parent widget.
    void SetControls(std::vector<QWidget*> controls) {
        controls_ = std::move(controls);
        Arrange();
    }

protected:
    // The base class handles the event first. A resize changes the room there is, and a layout
    // request is posted when a control is shown, hidden or changes its size hint, so both may call
    // for the other arrangement.
    bool event(QEvent* event) override {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) Arrange();
        return handled;
    }

private:
    // Adds up the width that the controls need on one row, compares it with the strip's width and
    // regrids only when the answer changes.
    void Arrange() {
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (grid == nullptr || controls_.empty()) return;
        const QMargins m = grid->contentsMargins();
        int oneRow = m.left() + m.right();
        int shown = 0;
        for (const QWidget* c : controls_) {
            // isHidden() asks about the control itself. isVisible() would be false for all of them
            // while the strip is hidden, and the sum would come out empty.
            if (c->isHidden()) continue;
            const bool fixed = c->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed;
            // A Fixed control counts with its full size hint, another one with the least it can
            // shrink to. minimumWidth() brings in the threshold box, whose width is set by
            // setFixedWidth.
            oneRow += std::max(c->minimumWidth(), fixed ? c->sizeHint().width() : c->minimumSizeHint().width());
            ++shown;
        }
        // One gap fewer than there are controls: seven shown at a spacing of 2 add 12 pixels. The
        // outer clamps cover a negative spacing, which Qt uses for "not set", and a strip with
        // nothing shown.
        oneRow += std::max(0, grid->horizontalSpacing()) * std::max(0, shown - 1);
        const bool twoRows = oneRow > width();
        // Regridding and the new height cause further layout and resize events that come back
        // here. This return ends that cycle, and arranged_ lets the very first call through even
        // when one row is the answer.
        if (arranged_ && twoRows == twoRows_) return;
        arranged_ = true;
        twoRows_ = twoRows;
        // removeWidget takes a control out of the grid without deleting or hiding it, so it can be
        // added again at its new cell.
        for (QWidget* c : controls_) grid->removeWidget(c);
        const int firstRow = 4;  // quantity and operator
        for (int i = 0; i < static_cast<int>(controls_.size()); ++i) {
            const bool second = twoRows && i >= firstRow;
            // With two rows, control 4 goes to row 1, column 0 and control 7 to row 1, column 3.
            // With one row the index is the column.
            grid->addWidget(controls_[i], second ? 1 : 0, second ? i - firstRow : i);
        }
        setFixedHeight(twoRows ? 2 * kStripHeight : kStripHeight);
    }

    // Height of one row, equal to the height BuildAlarmsPage gives the strip at first.
    static constexpr int kStripHeight = 36;
    std::vector<QWidget*> controls_;
    bool arranged_ = false;
    bool twoRows_ = false;
};

}  // namespace

// Builds the page as two columns over the editor strip: the sets on the left, the terms of one set
// on the right. The term panel and the strip start hidden and are shown by the mode buttons. The
// signals are connected last, so filling in the widgets here runs no handler.
void TWeatherDlg2::BuildAlarmsPage() {
    auto* page = new QVBoxLayout(TabSheetAlarms);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* columns = new QHBoxLayout;
    page->addLayout(columns, 1);

    auto* left = new QVBoxLayout;
    WApnlLeftTop = new QWidget(TabSheetAlarms);
    WApnlLeftTop->setObjectName(QStringLiteral("WApnlLeftTop"));
    WApnlLeftTop->setFixedHeight(31);
    // 14 px as the editor strip below: beside the term list on a 1280-pixel screen the set
    // buttons and the title keep their whole texts.
    QFont smallTop = font();
    smallTop.setPixelSize(14);
    WApnlLeftTop->setFont(smallTop);
    auto* top = new QHBoxLayout(WApnlLeftTop);
    top->setContentsMargins(0, 0, 0, 0);
    WAsbtAddSet = ModeButton(WApnlLeftTop, "WAsbtAddSet", "Add");
    WAsbtEditSet = ModeButton(WApnlLeftTop, "WAsbtEditSet", "Edit");
    // Editing and deleting need a selected row, so both buttons wait until WAclbSetsClick finds
    // one.
    WAsbtEditSet->setEnabled(false);
    WAbtnDeleteSet = Button(WApnlLeftTop, "WAbtnDeleteSet", "Delete");
    WAbtnDeleteSet->setEnabled(false);
    LabelAlarmsTitle = new QLabel(QStringLiteral("Alarm Conditions"), WApnlLeftTop);
    LabelAlarmsTitle->setObjectName(QStringLiteral("LabelAlarmsTitle"));
    LabelAlarmsTitle->setTextFormat(Qt::PlainText);
    LabelAlarmsTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(WAsbtAddSet);
    top->addWidget(WAsbtEditSet);
    top->addWidget(WAbtnDeleteSet);
    top->addWidget(LabelAlarmsTitle, 1);
    left->addWidget(WApnlLeftTop);
    WAclbSets = new QListWidget(TabSheetAlarms);
    WAclbSets->setObjectName(QStringLiteral("WAclbSets"));
    left->addWidget(WAclbSets, 1);
    columns->addLayout(left, 1);

    WApnlRight = new QWidget(TabSheetAlarms);
    WApnlRight->setObjectName(QStringLiteral("WApnlRight"));
    WApnlRight->setFixedWidth(kTermPanelWidth);
    auto* right = new QVBoxLayout(WApnlRight);
    right->setContentsMargins(0, 0, 0, 0);
    auto* termButtons = new QHBoxLayout;
    WAsbtAddTerm = ModeButton(WApnlRight, "WAsbtAddTerm", "Add");
    WAsbtEditTerm = ModeButton(WApnlRight, "WAsbtEditTerm", "Edit");
    WAsbtEditTerm->setEnabled(false);
    WAbtnDeleteTerm = Button(WApnlRight, "WAbtnDeleteTerm", "Delete");
    WAbtnDeleteTerm->setEnabled(false);
    termButtons->addWidget(WAsbtAddTerm);
    termButtons->addWidget(WAsbtEditTerm);
    termButtons->addWidget(WAbtnDeleteTerm);
    right->addLayout(termButtons);
    WAlstTerms = new QListWidget(WApnlRight);
    WAlstTerms->setObjectName(QStringLiteral("WAlstTerms"));
    right->addWidget(WAlstTerms, 1);
    // The terms appear only while a set is being added or edited.
    WApnlRight->hide();
    columns->addWidget(WApnlRight);

    auto* strip = new ConditionStrip(TabSheetAlarms);
    WApnlBottom = strip;
    WApnlBottom->setObjectName(QStringLiteral("WApnlBottom"));
    WApnlBottom->setFixedHeight(36);
    // 14 px as the main page's bar: the editor's longest quantity, unit and threshold fit
    // in the page beside the main page at every screen width the panel is laid out for.
    QFont small = font();
    small.setPixelSize(14);
    WApnlBottom->setFont(small);
    auto* editor = new QGridLayout(WApnlBottom);
    editor->setContentsMargins(2, 0, 2, 0);
    editor->setSpacing(2);
    WAchbCondAllParams = new QCheckBox(QStringLiteral("Allow Missing"), WApnlBottom);
    WAchbCondAllParams->setObjectName(QStringLiteral("WAchbCondAllParams"));
    WAcmbCondParam = new QComboBox(WApnlBottom);
    WAcmbCondParam->setObjectName(QStringLiteral("WAcmbCondParam"));
    WArbtCondAbove = new QRadioButton(QStringLiteral("Above"), WApnlBottom);
    WArbtCondAbove->setObjectName(QStringLiteral("WArbtCondAbove"));
    WArbtCondBelow = new QRadioButton(QStringLiteral("Below"), WApnlBottom);
    WArbtCondBelow->setObjectName(QStringLiteral("WArbtCondBelow"));
    WAedtCondValue = new QLineEdit(WApnlBottom);
    WAedtCondValue->setObjectName(QStringLiteral("WAedtCondValue"));
    WAcmbCondUnit = new QComboBox(WApnlBottom);
    WAcmbCondUnit->setObjectName(QStringLiteral("WAcmbCondUnit"));
    WAlblCondUnit = new QLabel(WApnlBottom);
    WAlblCondUnit->setObjectName(QStringLiteral("WAlblCondUnit"));
    WAlblCondUnit->setTextFormat(Qt::PlainText);
    WAbtnCondOk = Button(WApnlBottom, "WAbtnCondOk", "Set");
    WAbtnCondOk->setText(weatherdata::PanelQText("al8", "Set"));
    // The strip decides between one row and two from these policies, so they have to be set before
    // SetControls is called below.
    for (QWidget* w :
         std::initializer_list<QWidget*>{WAchbCondAllParams, WAcmbCondParam, WArbtCondAbove, WArbtCondBelow,
                                         WAedtCondValue, WAcmbCondUnit, WAlblCondUnit, WAbtnCondOk}) {
        // Never narrower than its text; the label and the button take what is left.
        if (w != WAlblCondUnit && w != WAbtnCondOk)
            w->setSizePolicy(QSizePolicy::Fixed, w->sizePolicy().verticalPolicy());
    }
    // The lists are refilled for other quantities and units. With this policy the size hint
    // follows the new entries, where Qt's default would keep the width of the first showing.
    for (QComboBox* c : {WAcmbCondParam, WAcmbCondUnit}) c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Room for a threshold such as "-12345.678" (the editor keeps three decimals).
    const QMargins frame = WAedtCondValue->textMargins();
    // setFixedWidth also sets the minimum width, which is the figure ConditionStrip::Arrange takes
    // for this box.
    WAedtCondValue->setFixedWidth(WAedtCondValue->fontMetrics().horizontalAdvance(QStringLiteral("-12345.678")) +
                                  frame.left() + frame.right() + kValueBoxPadding);
    // The first four are the check box, the quantity and the two operators. Changing their number
    // here means changing firstRow in Arrange as well.
    strip->SetControls({WAchbCondAllParams, WAcmbCondParam, WArbtCondAbove, WArbtCondBelow, WAedtCondValue,
                        WAcmbCondUnit, WAlblCondUnit, WAbtnCondOk});
    WApnlBottom->hide();
    page->addWidget(WApnlBottom);

    // clicked comes from the user's click and not from setChecked. Code that flips a mode button
    // itself must therefore call the handler too, as the double-click handlers do.
    connect(WAsbtAddSet, &QToolButton::clicked, this, [this] { WAsbtAddSetClick(); });
    connect(WAsbtEditSet, &QToolButton::clicked, this, [this] { WAsbtEditSetClick(); });
    connect(WAbtnDeleteSet, &QPushButton::clicked, this, [this] { WAbtnDeleteSetClick(); });
    connect(WAsbtAddTerm, &QToolButton::clicked, this, [this] { WAsbtAddTermClick(); });
    connect(WAsbtEditTerm, &QToolButton::clicked, this, [this] { WAsbtEditTermClick(); });
    connect(WAbtnDeleteTerm, &QPushButton::clicked, this, [this] { WAbtnDeleteTermClick(); });
    // itemClicked is not emitted by setCurrentRow, so code that moves the selection has to set the
    // Edit and Delete buttons itself.
    connect(WAclbSets, &QListWidget::itemClicked, this, [this] { WAclbSetsClick(); });
    connect(WAclbSets, &QListWidget::itemDoubleClicked, this, [this] { WAclbSetsDblClick(); });
    // itemChanged reports every change of a row, whether text, colour, flags or check mark. The
    // handler is meant for check marks alone.
    connect(WAclbSets, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Changes made by the page's own code are held off by alarmListUpdating_. For the rest,
        // the check state is compared with the one last recorded in the row, and an equal one
        // means that something else changed.
        if (alarmListUpdating_ || item->data(kShownCheckRole).toInt() == item->checkState()) return;
        WAclbSetsClickCheck();
    });
    connect(WAlstTerms, &QListWidget::itemClicked, this, [this] { WAlstTermsClick(); });
    connect(WAlstTerms, &QListWidget::itemDoubleClicked, this, [this] { WAlstTermsDblClick(); });
    connect(WAchbCondAllParams, &QCheckBox::clicked, this, [this] { WAchbCondAllParamsClick(); });
    // activated is emitted for the user's choice only, so refilling the list or setting its index
    // from code does not run the handler.
    connect(WAcmbCondParam, &QComboBox::activated, this, [this] { WAcmbCondParamChange(); });
    connect(WArbtCondAbove, &QRadioButton::clicked, this, [this] { UpdateConditionOkButton(); });
    connect(WArbtCondBelow, &QRadioButton::clicked, this, [this] { UpdateConditionOkButton(); });
    // textChanged also fires when code sets or clears the text. SetupConditionEditor therefore
    // settles the button's state as its last step.
    connect(WAedtCondValue, &QLineEdit::textChanged, this, [this] { UpdateConditionOkButton(); });
    connect(WAcmbCondUnit, &QComboBox::activated, this, [this] { UpdateConditionOkButton(); });
    connect(WAbtnCondOk, &QPushButton::clicked, this, [this] { WAbtnCondOkClick(); });
}

// Returns true for a finite number and stores it. On failure the caller's value is left as it was,
// which WAbtnCondOkClick relies on to keep the old threshold.
bool TWeatherDlg2::ReadAlarmNumber(const QString& text, double* value) {
    QString t = text.trimmed();
    // Either decimal mark is accepted: "12,5" is read as 12.5. Text with both, such as "1.234,5",
    // turns into "1.234.5" and is refused.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);  // "C" rules whatever the regional settings
    if (!ok || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// Brings a threshold into the range of its quantity, chosen by the quantity code. Codes that are
// not listed pass through unchanged.
double TWeatherDlg2::LimitAlarmValue(std::int32_t quantity, double v) {
    switch (quantity) {
        case 5:
        case 15:
        case 18:
        case 25:
        case 28:
            // No negative values: -3 becomes 0, and there is no upper bound.
            return v < 0.0 ? 0.0 : v;
        case 21:
        case 32:
            // Kept within 0 to 100, so 120 becomes 100.
            return v < 0.0 ? 0.0 : v > 100.0 ? 100.0 : v;
        case 14:
        case 24:
            // Whole turns are taken off: 725 becomes 365 and then 5. At most ten are removed, so
            // that a huge number cannot keep the loop going; what is still 360 or more after that
            // becomes 359.9.
            for (int i = 0; i < 10 && v >= 360.0; ++i) v -= 360.0;
            if (v >= 360.0) v = 359.9;
            // Negative values are turned upwards in the same way: -90 becomes 270. What is still
            // below zero after ten turns becomes 0.
            for (int i = 0; i < 10 && v < 0.0; ++i) v += 360.0;
            if (v < 0.0) v = 0.0;
            return v;
        default:
            return v;
    }
}

// Writes the "OR: " prefixes anew from the check marks. With nothing checked no row has one;
// otherwise every row has one except the first checked row. With three rows and only the second
// checked, the first and third get the prefix.
void TWeatherDlg2::MendSetPrefixes() {
    // setText emits itemChanged, so the list's signals are blocked until the function returns.
    const QSignalBlocker block(WAclbSets);
    bool first = true;
    for (int i = 0; i < WAclbSets->count(); ++i) {
        QListWidgetItem* item = WAclbSets->item(i);
        QString text = item->text();
        // Taking the old prefix off first lets this run any number of times without prefixes
        // piling up.
        if (text.startsWith(kOr)) text.remove(0, kOr.size());
        const bool checked = Checked(item);
        bool anyChecked = false;
        // The whole list is looked at, not just the rows above, because an unchecked row takes a
        // prefix even when the first check mark stands below it.
        for (int j = 0; j < WAclbSets->count(); ++j) anyChecked = anyChecked || Checked(WAclbSets->item(j));
        if (anyChecked && !(checked && first)) text.prepend(kOr);
        if (checked) first = false;
        item->setText(text);
    }
}

// Rebuilds the list from the manager's sets. Row i stands for sets[i], and the handlers use the
// current row as an index on that ground.
void TWeatherDlg2::FillAlarmSets() {
    if (g_WeatherManager == nullptr) return;
    // Count and selection are noted before clear() loses them. They are used again further down.
    const int count = WAclbSets->count();
    const int selected = WAclbSets->currentRow();
    alarmListUpdating_ = true;
    WAclbSets->clear();
    const auto& sets = g_WeatherManager->GetAlarmCondition().sets;
    for (const TWAlarmSet& set : sets) {
        auto* item = new QListWidgetItem(OrBlank(set.Describe()));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // An invalid set is greyed and cannot be checked.
        if (set.valid) flags |= Qt::ItemIsUserCheckable;
        item->setFlags(flags);
        const Qt::CheckState state = set.enabled ? Qt::Checked : Qt::Unchecked;
        // The mark is drawn from set.enabled for an invalid set too. Without ItemIsUserCheckable
        // the user just cannot change it.
        item->setCheckState(state);
        // Records the state as already seen, so that a later change of text or colour is not taken
        // for a click on the check mark.
        item->setData(kShownCheckRole, int(state));
        WAclbSets->addItem(item);
    }
    ColourAlarmSets();
    // Needs all rows with their check marks in place, so it follows the loop.
    MendSetPrefixes();
    // The old row is restored only when the number of sets is the same. After a deletion the
    // indices have shifted, and the caller decides which row comes next.
    if (WAclbSets->count() == count) WAclbSets->setCurrentRow(selected);
    alarmListUpdating_ = false;
}

void TWeatherDlg2::ColourAlarmSets() {
    if (WAclbSets == nullptr) return;
    // FillAlarmSets and others call this in the middle of their own update. Restoring the old
    // value at the end, instead of writing false, keeps their guard up.
    const bool updating = alarmListUpdating_;
    alarmListUpdating_ = true;
    for (int i = 0; i < WAclbSets->count(); ++i) {
        QListWidgetItem* item = WAclbSets->item(i);
        // Only a valid set can be checked. A valid one keeps no colour of its own, so that
        // it takes the list's text colour of the scheme in use.
        if (item->flags() & Qt::ItemIsUserCheckable)
            item->setData(Qt::ForegroundRole, QVariant());
        else
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    }
    alarmListUpdating_ = updating;
}

// Makes the term panel wide enough for the given text plus 10 pixels, but no narrower than
// kTermPanelWidth. A text of 300 pixels gives 310; one of 200, or an empty one, gives 244.
void TWeatherDlg2::SetTermPanelWidth(const QString& longest) {
    QFont measuring(QStringLiteral("DejaVu Sans Condensed"));
    measuring.setPointSize(14);
    const int width = QFontMetrics(measuring).horizontalAdvance(longest) + 10;
    WApnlRight->setFixedWidth(std::max(kTermPanelWidth, width));
}

// Rebuilds the term list for the current set. Row j stands for terms[j]. Without a valid current
// set the list is left empty.
void TWeatherDlg2::FillAlarmTerms() {
    if (g_WeatherManager == nullptr) return;
    const int count = WAlstTerms->count();
    const int selected = WAlstTerms->currentRow();
    WAlstTerms->clear();
    const auto& sets = g_WeatherManager->GetAlarmCondition().sets;
    const int set = WAclbSets->currentRow();
    if (set < 0 || set >= static_cast<int>(sets.size())) return;
    const auto& terms = sets[set].terms;
    // A set without terms has no text to measure, so the panel goes back to its base width.
    if (terms.empty()) {
        WApnlRight->setFixedWidth(kTermPanelWidth);
        return;
    }
    QString longest;
    for (std::size_t j = 0; j < terms.size(); ++j) {
        const std::string text = terms[j].Describe();
        QString item = text.empty() ? QStringLiteral(" ") : QString::fromStdString(text);
        if (j + 1 < terms.size()) item += kAnd;
        // The longest row is picked by its number of characters. Its width in pixels is measured
        // afterwards in SetTermPanelWidth.
        if (item.size() > longest.size()) longest = item;
        WAlstTerms->addItem(item);
    }
    // As with the sets, the selection comes back only if no row was added or removed.
    if (WAlstTerms->count() == count) WAlstTerms->setCurrentRow(selected);
    SetTermPanelWidth(longest);
}

// The attribute list that the quantity box's index refers to: the present ones while "Allow
// Missing" is unticked and there are any, else the whole catalogue. The pointer leads into the
// manager's condition and is not the caller's to free. The caller must have checked
// g_WeatherManager.
const std::vector<TWAttribute>* TWeatherDlg2::EditorAttributes() const {
    const TWAlarmCondition& c = g_WeatherManager->GetAlarmCondition();
    return !WAchbCondAllParams->isChecked() && !c.presentAttributes.empty() ? &c.presentAttributes : &c.catalogue;
}

void TWeatherDlg2::FillAttributeList(const std::vector<TWAttribute>& list) {
    WAcmbCondParam->clear();
    for (const TWAttribute& a : list) WAcmbCondParam->addItem(QString::fromStdString(a.name));
    // Adding the first entry to an empty combo box selects it. Setting -1 leaves the choice open,
    // and the callers then look for the entry they want.
    WAcmbCondParam->setCurrentIndex(-1);
}

// Two or more units give a choice, a single one is shown as plain text, and with none both
// controls are hidden.
void TWeatherDlg2::ShowUnitChoice() {
    WAcmbCondUnit->setVisible(FAlarmUnitBits.size() > 1);
    WAlblCondUnit->setVisible(FAlarmUnitBits.size() == 1);
}

// Prepares the strip for a new term when term is null, or loads an existing one. It leaves the
// strip's own visibility to the caller. FAlarmUnitBits is kept in step with the entries of
// WAcmbCondUnit, so one index serves both.
void TWeatherDlg2::SetupConditionEditor(const TWAlarmTerm* term) {
    if (g_WeatherManager == nullptr) return;
    TWAlarmCondition& c = g_WeatherManager->GetAlarmCondition();
    const bool havePresent = !c.presentAttributes.empty();
    if (term == nullptr) {
        // Without present attributes only the catalogue can be offered, so the box is ticked and
        // locked.
        WAchbCondAllParams->setChecked(!havePresent);
        WAchbCondAllParams->setEnabled(havePresent);
        FillAttributeList(havePresent ? c.presentAttributes : c.catalogue);
        // Qt does not let the checked button of an exclusive group be unchecked. With Above taken
        // out of the group, Below is alone in it, and both can be cleared before exclusiveness is
        // restored.
        WArbtCondAbove->setAutoExclusive(false);
        WArbtCondAbove->setChecked(false);
        WArbtCondBelow->setChecked(false);
        WArbtCondAbove->setAutoExclusive(true);
        WAedtCondValue->clear();
        WAbtnCondOk->setText(weatherdata::PanelQText("al2", "Add"));
        for (QWidget* w : std::initializer_list<QWidget*>{WArbtCondAbove, WArbtCondBelow, WAedtCondValue, WAcmbCondUnit,
                                                          WAlblCondUnit}) {
            w->hide();
        }
        // An empty list also keeps UpdateConditionOkButton from enabling the button until a
        // quantity has been chosen.
        FAlarmUnitBits.clear();
        WAbtnCondOk->setEnabled(false);
        return;
    }
    // A term marked as present can still be met when no attributes are present. The catalogue is
    // used then, and the box is ticked to match.
    const bool usePresent = term->present && havePresent;
    WAchbCondAllParams->setChecked(!usePresent);
    const auto& list = usePresent ? c.presentAttributes : c.catalogue;
    FillAttributeList(list);
    // An entry is recognised by kind and quantity together, not by its name. If none fits, the box
    // stays without a choice.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].kind == term->kind && list[i].quantity == term->quantity) {
            WAcmbCondParam->setCurrentIndex(static_cast<int>(i));
        }
    }
    WAchbCondAllParams->setEnabled(havePresent);
    (term->op == 1 ? WArbtCondAbove : WArbtCondBelow)->setChecked(true);
    WAedtCondValue->setText(ThreeDecimals(term->value));
    WAcmbCondUnit->clear();
    FAlarmUnitBits.clear();
    std::vector<std::string> names;
    // The units are asked for by the term's own data, so they are found even when the term is not
    // in the list shown.
    const TWAttribute attribute{term->kind, term->quantity, term->name};
    c.GetAllowedUnits(&attribute, &names, &FAlarmUnitBits);
    for (const std::string& n : names) WAcmbCondUnit->addItem(QString::fromStdString(n));
    for (std::size_t i = 0; i < FAlarmUnitBits.size(); ++i) {
        if (FAlarmUnitBits[i] == term->unit) WAcmbCondUnit->setCurrentIndex(static_cast<int>(i));
    }
    WAbtnCondOk->setText(weatherdata::PanelQText("al8", "Set"));
    for (QWidget* w : std::initializer_list<QWidget*>{WArbtCondAbove, WArbtCondBelow, WAedtCondValue}) w->show();
    if (FAlarmUnitBits.size() == 1 && !names.empty()) WAlblCondUnit->setText(QString::fromStdString(names[0]));
    ShowUnitChoice();
    // Has to come after setText above, whose textChanged already ran UpdateConditionOkButton while
    // the units were not yet filled in.
    WAbtnCondOk->setEnabled(!FAlarmUnitBits.empty());
}

// Offers the units of the newly chosen quantity and shows the operator and threshold controls.
// What was typed as threshold stays.
void TWeatherDlg2::WAcmbCondParamChange() {
    if (g_WeatherManager == nullptr) return;
    const int index = WAcmbCondParam->currentIndex();
    const auto& list = *EditorAttributes();
    if (index < 0 || index >= static_cast<int>(list.size())) {
        WAcmbCondUnit->hide();
        WAlblCondUnit->hide();
        WAbtnCondOk->setEnabled(false);
        return;
    }
    const TWAttribute& attribute = list[index];
    WAcmbCondUnit->clear();
    FAlarmUnitBits.clear();
    std::vector<std::string> names;
    g_WeatherManager->GetAlarmCondition().GetAllowedUnits(&attribute, &names, &FAlarmUnitBits);
    for (const std::string& n : names) WAcmbCondUnit->addItem(QString::fromStdString(n));
    // Drops the first unit, which the box selected by itself while filling, so that a wrong unit
    // is not taken unnoticed.
    WAcmbCondUnit->setCurrentIndex(-1);
    if (FAlarmUnitBits.size() >= 2) {
        WeatherUnit display = 0;
        // The unit in use for display is proposed. If it cannot be read or is not among the
        // allowed ones, nothing is selected, and the button stays disabled until the user picks a
        // unit.
        if (SUCCEEDED(g_WeatherManager->GetUnit(attribute.kind, &display))) {
            for (std::size_t i = 0; i < FAlarmUnitBits.size(); ++i) {
                if (FAlarmUnitBits[i] == display) WAcmbCondUnit->setCurrentIndex(static_cast<int>(i));
            }
        }
    }
    for (QWidget* w : std::initializer_list<QWidget*>{WArbtCondAbove, WArbtCondBelow, WAedtCondValue}) w->show();
    if (FAlarmUnitBits.size() == 1 && !names.empty()) WAlblCondUnit->setText(QString::fromStdString(names[0]));
    ShowUnitChoice();
    UpdateConditionOkButton();
}

// Swaps the quantity list between the catalogue and the present attributes while keeping the
// chosen quantity, whose index may differ between the two.
void TWeatherDlg2::WAchbCondAllParamsClick() {
    if (g_WeatherManager == nullptr) return;
    const TWAlarmCondition& c = g_WeatherManager->GetAlarmCondition();
    const int index = WAcmbCondParam->currentIndex();
    const int count = WAcmbCondParam->count();
    const TWAttribute* remembered = nullptr;
    // The check box has already changed when this runs, so the list the index belongs to is told
    // by the number of entries.
    if (index >= 0 && count == static_cast<int>(c.presentAttributes.size())) {
        remembered = &c.presentAttributes[index];
    } else if (index >= 0 && count == static_cast<int>(c.catalogue.size())) {
        remembered = &c.catalogue[index];
    }
    const TWAttribute keep = remembered != nullptr ? *remembered : TWAttribute{};
    // Undoes the click when there are no present attributes to switch to.
    if (c.presentAttributes.empty()) {
        WAchbCondAllParams->setChecked(true);
        WAchbCondAllParams->setEnabled(false);
    } else {
        WAchbCondAllParams->setEnabled(true);
    }
    const auto& list = WAchbCondAllParams->isChecked() ? c.catalogue : c.presentAttributes;
    FillAttributeList(list);
    if (remembered != nullptr) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].kind == keep.kind && list[i].quantity == keep.quantity) {
                WAcmbCondParam->setCurrentIndex(static_cast<int>(i));
            }
        }
    }
    // The chosen quantity is missing from the new list, or none was chosen, so the unit controls
    // and the button go. Where it was found, the units already shown still apply.
    if (WAcmbCondParam->currentIndex() < 0) {
        WAcmbCondUnit->hide();
        WAlblCondUnit->hide();
        WAbtnCondOk->setEnabled(false);
    }
}

// The button needs a quantity, an operator, a readable number and a unit. A single allowed unit
// counts as chosen; two or more need a selection. The number read here is thrown away and read
// again on saving.
void TWeatherDlg2::UpdateConditionOkButton() {
    double v = 0.0;
    const bool ok = WAcmbCondParam->currentIndex() >= 0 &&
                    (WArbtCondAbove->isChecked() || WArbtCondBelow->isChecked()) &&
                    ReadAlarmNumber(WAedtCondValue->text(), &v) && !FAlarmUnitBits.empty() &&
                    (FAlarmUnitBits.size() < 2 || WAcmbCondUnit->currentIndex() >= 0);
    WAbtnCondOk->setEnabled(ok);
}

// Carries a change of the sets over to the alarm expression, the route alarms and the overlay. The
// overlay is redrawn only when one of the two routes has points. Edits and deletions call this
// only if the set was checked or has just been switched off.
void TWeatherDlg2::RefreshAlarms() {
    if (g_WeatherManager == nullptr) return;
    g_WeatherManager->UpdateAlarmExpression(true);
    RefreshRouteAlarms();
    if ((!FRoute1Points.empty() || !FRoute2Points.empty()) && host_ != nullptr) host_->RequestOverlayRedraw();
}

// Writes the editor's contents into a term. In add mode it first creates the term, and the set too
// if none is current; after that both modes share the same path. Model and list are extended
// together so that rows and indices keep matching.
void TWeatherDlg2::WAbtnCondOkClick() {
    if (g_WeatherManager == nullptr) return;
    TWAlarmCondition& c = g_WeatherManager->GetAlarmCondition();
    if (WAsbtAddTerm->isChecked()) {
        // No current row means the set itself is being added, since WAsbtAddSetClick cleared the
        // selection.
        if (WAclbSets->currentRow() < 0) {
            TWAlarmSet set;
            set.owner = &c;
            c.sets.push_back(set);
            bool anyChecked = false;
            for (int i = 0; i < WAclbSets->count(); ++i) anyChecked = anyChecked || Checked(WAclbSets->item(i));
            alarmListUpdating_ = true;
            // The new row is unchecked, so by the rule of MendSetPrefixes it takes the prefix as
            // soon as any other row is checked.
            auto* item = new QListWidgetItem(anyChecked ? kOr : QStringLiteral(" "));
            // Not checkable yet, because the set has no term and has not been validated.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setCheckState(Qt::Unchecked);
            item->setData(kShownCheckRole, int(Qt::Unchecked));
            WAclbSets->addItem(item);
            // With the new set current, the next terms added in the same mode go into it and do
            // not start another set.
            WAclbSets->setCurrentRow(WAclbSets->count() - 1);
            alarmListUpdating_ = false;
        }
        const int s = WAclbSets->currentRow();
        if (WAlstTerms->currentRow() < 0 && s >= 0 && s < static_cast<int>(c.sets.size())) {
            TWAlarmTerm term;
            term.owner = &c;
            c.sets[s].terms.push_back(term);
            WAlstTerms->addItem(QStringLiteral(" "));
            WAlstTerms->setCurrentRow(WAlstTerms->count() - 1);
            // The row that was last until now is followed by another term and so gets its " AND".
            if (WAlstTerms->count() > 1) {
                QListWidgetItem* before = WAlstTerms->item(WAlstTerms->count() - 2);
                before->setText(before->text() + kAnd);
            }
        }
    }
    // Read again, because the add branch may have moved both selections.
    const int s = WAclbSets->currentRow();
    const int t = WAlstTerms->currentRow();
    // Nothing to write to: term mode is ended, the buttons are released and the strip is closed.
    if (s < 0 || t < 0 || s >= static_cast<int>(c.sets.size()) || t >= static_cast<int>(c.sets[s].terms.size())) {
        WAlstTerms->setEnabled(true);
        WAsbtAddTerm->setEnabled(true);
        WAsbtEditTerm->setChecked(false);
        WAsbtAddTerm->setChecked(false);
        WAbtnDeleteTerm->setEnabled(true);
        WApnlBottom->hide();
        return;
    }
    // The references are taken only after the push_back calls above, which may move the elements
    // of both vectors.
    TWAlarmSet& set = c.sets[s];
    TWAlarmTerm& term = set.terms[t];
    const auto& list = WAchbCondAllParams->isChecked() ? c.catalogue : c.presentAttributes;
    const int a = WAcmbCondParam->currentIndex();
    if (a >= 0 && a < static_cast<int>(list.size())) {
        term.kind = list[a].kind;
        term.quantity = list[a].quantity;
        term.name = list[a].name;
    }
    term.op = WArbtCondAbove->isChecked() ? 1 : 2;
    double value = term.value;
    // The limits depend on the quantity, so term.quantity must be set before this. Text that
    // cannot be read leaves the old threshold.
    if (ReadAlarmNumber(WAedtCondValue->text(), &value)) term.value = LimitAlarmValue(term.quantity, value);
    if (FAlarmUnitBits.size() >= 2) {
        const int u = WAcmbCondUnit->currentIndex();
        if (u >= 0 && u < static_cast<int>(FAlarmUnitBits.size())) term.unit = FAlarmUnitBits[u];
    } else if (FAlarmUnitBits.size() == 1) {
        term.unit = FAlarmUnitBits[0];
    }
    // For this combination the threshold is cut down to a whole number, 3.7 to 3. It tests the
    // unit and so has to follow the unit's assignment.
    if (term.kind == 4 && term.quantity == 15 && term.unit == 256) term.value = std::floor(term.value);
    // set.valid is read by the lines below, so the set must be validated after the term's last
    // change.
    set.Validate();
    c.TakeSetsUnchangedFlag();

    alarmListUpdating_ = true;
    QListWidgetItem* setItem = WAclbSets->item(s);
    setItem->setFlags(set.valid ? (setItem->flags() | Qt::ItemIsUserCheckable)
                                : (setItem->flags() & ~Qt::ItemIsUserCheckable));
    // Chooses the colour from the flags just set.
    ColourAlarmSets();
    QListWidgetItem* termItem = WAlstTerms->item(t);
    // The description replaces the whole text, so the joining words are looked up first and put
    // back.
    const bool hadAnd = termItem->text().contains(kAnd);
    termItem->setText(OrBlank(term.Describe()) + (hadAnd ? kAnd : QString()));
    const bool hadOr = setItem->text().startsWith(kOr);
    setItem->setText((hadOr ? kOr : QString()) + OrBlank(set.Describe()));
    bool switchedOff = false;
    // An invalid set is switched off in the row and in the model, but only while present
    // attributes are known. One check mark fewer can move the "OR: " prefixes, hence the mending.
    if (!c.presentAttributes.empty() && !set.valid) {
        setItem->setCheckState(Qt::Unchecked);
        setItem->setData(kShownCheckRole, int(Qt::Unchecked));
        set.enabled = false;
        switchedOff = true;
        MendSetPrefixes();
    }
    alarmListUpdating_ = false;

    // Editing ends with one term: the strip closes and the list is released again.
    if (WAsbtEditTerm->isChecked()) {
        WAlstTerms->setEnabled(true);
        WAsbtAddTerm->setEnabled(true);
        WAsbtEditTerm->setChecked(false);
        WAbtnDeleteTerm->setEnabled(true);
        WApnlBottom->hide();
    }
    // Adding goes on: the selection is cleared and the editor emptied, so the next press of the
    // button appends another term to the same set.
    if (WAsbtAddTerm->isChecked()) {
        WAlstTerms->setCurrentRow(-1);
        SetupConditionEditor(nullptr);
    }
    // A set just switched off no longer shows a check mark, yet it may have counted until now, so
    // it needs the refresh as well.
    if (switchedOff || Checked(setItem)) RefreshAlarms();
    QString longest;
    for (int j = 0; j < WAlstTerms->count(); ++j) {
        if (WAlstTerms->item(j)->text().size() > longest.size()) longest = WAlstTerms->item(j)->text();
    }
    SetTermPanelWidth(longest);
}

// Copies the check marks of all rows into the sets, so it need not know which row was clicked.
// Each state is recorded in its row, or the next change of text would look like another click.
void TWeatherDlg2::WAclbSetsClickCheck() {
    if (g_WeatherManager == nullptr || WAclbSets->count() == 0) return;
    auto& sets = g_WeatherManager->GetAlarmCondition().sets;
    alarmListUpdating_ = true;
    for (int i = 0; i < WAclbSets->count() && i < static_cast<int>(sets.size()); ++i) {
        QListWidgetItem* item = WAclbSets->item(i);
        sets[i].enabled = Checked(item);
        item->setData(kShownCheckRole, int(item->checkState()));
    }
    MendSetPrefixes();
    alarmListUpdating_ = false;
    RefreshAlarms();
}

// Removes the current term, and with the last term the whole set. The bounds are checked against
// the model as well as the list.
void TWeatherDlg2::WAbtnDeleteTermClick() {
    if (g_WeatherManager == nullptr) return;
    TWAlarmCondition& c = g_WeatherManager->GetAlarmCondition();
    const int s = WAclbSets->currentRow();
    const int t = WAlstTerms->currentRow();
    if (s < 0 || t < 0 || WAlstTerms->count() == 0 || s >= static_cast<int>(c.sets.size()) ||
        t >= static_cast<int>(c.sets[s].terms.size())) {
        return;
    }
    // Read before the rows are rebuilt, since afterwards the row may be gone or belong to another
    // set.
    const bool wasChecked = Checked(WAclbSets->item(s));
    TWAlarmSet& set = c.sets[s];
    set.terms.erase(set.terms.begin() + t);
    FillAlarmTerms();
    // The selection moves to the term above: deleting row 2 selects row 1. After row 0 nothing is
    // selected, and the two buttons are disabled below.
    WAlstTerms->setCurrentRow(t > 0 ? t - 1 : -1);
    if (WAlstTerms->currentRow() < 0) {
        WAsbtEditTerm->setEnabled(false);
        WAbtnDeleteTerm->setEnabled(false);
    }
    // The remaining terms may make the set valid or invalid, so its flags and text are brought up
    // to date here.
    if (!set.terms.empty()) {
        set.Validate();
        c.TakeSetsUnchangedFlag();
        alarmListUpdating_ = true;
        QListWidgetItem* item = WAclbSets->item(s);
        item->setFlags(set.valid ? (item->flags() | Qt::ItemIsUserCheckable)
                                 : (item->flags() & ~Qt::ItemIsUserCheckable));
        const bool hadOr = item->text().startsWith(kOr);
        item->setText((hadOr ? kOr : QString()) + OrBlank(set.Describe()));
        alarmListUpdating_ = false;
    } else {
        // The reference set is dead from here on and must not be used again.
        c.sets.erase(c.sets.begin() + s);
        // setChecked emits no clicked signal, so the handler is called by hand. It finds the
        // button unchecked, leaves the mode and hides the term panel.
        if (WAsbtAddSet->isChecked()) {
            WAsbtAddSet->setChecked(false);
            WAsbtAddSetClick();
        }
        if (WAsbtEditSet->isChecked()) {
            WAsbtEditSet->setChecked(false);
            WAsbtEditSetClick();
        }
        FillAlarmSets();
    }
    if (wasChecked) RefreshAlarms();
}

// Removes the current set from the model and then rebuilds the list from it. As with terms, the
// row above is selected, or none after row 0.
void TWeatherDlg2::WAbtnDeleteSetClick() {
    if (g_WeatherManager == nullptr) return;
    auto& sets = g_WeatherManager->GetAlarmCondition().sets;
    const int s = WAclbSets->currentRow();
    if (s < 0 || WAclbSets->count() == 0 || s >= static_cast<int>(sets.size())) return;
    const bool wasChecked = Checked(WAclbSets->item(s));
    sets.erase(sets.begin() + s);
    FillAlarmSets();
    WAclbSets->setCurrentRow(s > 0 ? s - 1 : -1);
    if (WAclbSets->currentRow() < 0) {
        WAsbtEditSet->setEnabled(false);
        WAbtnDeleteSet->setEnabled(false);
    }
    if (wasChecked) RefreshAlarms();
}

// Common way out of adding and editing a set: closes the term panel and the editor and releases
// the set list. The term buttons are unchecked without running their handlers, so their state is
// set here directly.
void TWeatherDlg2::LeaveSetMode(bool addMode) {
    WApnlRight->hide();
    WAclbSets->setEnabled(true);
    WAsbtAddSet->setEnabled(true);
    // After adding, edit and delete of sets wait for a selection; after editing they stay.
    WAsbtEditSet->setEnabled(!addMode);
    WAbtnDeleteSet->setEnabled(!addMode);
    WAsbtEditTerm->setChecked(false);
    WAsbtAddTerm->setChecked(false);
    WAlstTerms->setEnabled(true);
    WAsbtAddTerm->setEnabled(true);
    const bool selected = WAclbSets->currentRow() >= 0;
    WAsbtEditTerm->setEnabled(addMode && selected);
    WAbtnDeleteTerm->setEnabled(addMode && selected);
    WApnlBottom->hide();
    WAlstTerms->clear();
}

// Runs for both directions of the button. On entry it opens the term panel and goes straight on to
// the editor of the first term; the set itself is created when that term is confirmed.
void TWeatherDlg2::WAsbtAddSetClick() {
    if (g_WeatherManager == nullptr) return;
    if (!WAsbtAddSet->isChecked()) {
        LeaveSetMode(true);
        return;
    }
    WAlstTerms->clear();
    WApnlRight->setFixedWidth(kTermPanelWidth);
    WApnlRight->show();
    // A current row of -1 is what tells WAbtnCondOkClick to create a new set.
    WAclbSets->setCurrentRow(-1);
    WAclbSets->clearSelection();
    WAclbSets->setEnabled(false);
    WAsbtEditSet->setEnabled(false);
    WAbtnDeleteSet->setEnabled(false);
    WAsbtAddTerm->setChecked(true);
    // Called by hand, as setChecked does not emit clicked.
    WAsbtAddTermClick();
}

// Opens the terms of the current set. The set list is locked meanwhile, because the term handlers
// go on using its current row as the set's index.
void TWeatherDlg2::WAsbtEditSetClick() {
    if (g_WeatherManager == nullptr) return;
    if (!WAsbtEditSet->isChecked()) {
        LeaveSetMode(false);
        return;
    }
    FillAlarmTerms();
    WApnlRight->show();
    WAclbSets->setEnabled(false);
    WAsbtAddSet->setEnabled(false);
    WAbtnDeleteSet->setEnabled(false);
}

void TWeatherDlg2::WAclbSetsClick() {
    const bool selected = WAclbSets->currentRow() >= 0;
    WAsbtEditSet->setEnabled(selected);
    WAbtnDeleteSet->setEnabled(selected);
}

// A double click acts like pressing Edit. The button must be checked before the call, or the
// handler would leave the mode instead of entering it.
void TWeatherDlg2::WAclbSetsDblClick() {
    if (WAsbtEditSet->isEnabled() && !WAsbtEditSet->isChecked()) {
        WAsbtEditSet->setChecked(true);
        WAsbtEditSetClick();
    }
}

// Closes the editor. After adding no term is selected, so Edit and Delete wait for a click; after
// editing the selection is still there and Delete is released.
void TWeatherDlg2::LeaveTermMode(bool addMode) {
    WAlstTerms->setEnabled(true);
    if (addMode) {
        WAsbtEditTerm->setEnabled(false);
        WAbtnDeleteTerm->setEnabled(false);
    } else {
        WAsbtAddTerm->setEnabled(true);
        WAbtnDeleteTerm->setEnabled(true);
    }
    WApnlBottom->hide();
}

// Clears the selection so that the confirm button appends a new term, locks the list while the
// editor is open, and empties the editor before showing it.
void TWeatherDlg2::WAsbtAddTermClick() {
    if (g_WeatherManager == nullptr) return;
    if (!WAsbtAddTerm->isChecked()) {
        LeaveTermMode(true);
        return;
    }
    WAlstTerms->setCurrentRow(-1);
    WAlstTerms->clearSelection();
    WAlstTerms->setEnabled(false);
    WAsbtEditTerm->setEnabled(false);
    WAbtnDeleteTerm->setEnabled(false);
    SetupConditionEditor(nullptr);
    WApnlBottom->show();
}

void TWeatherDlg2::WAsbtEditTermClick() {
    if (g_WeatherManager == nullptr) return;
    if (!WAsbtEditTerm->isChecked()) {
        LeaveTermMode(false);
        return;
    }
    const auto& sets = g_WeatherManager->GetAlarmCondition().sets;
    const int s = WAclbSets->currentRow();
    const int t = WAlstTerms->currentRow();
    // Without a valid term the button is released again, so that it does not show a mode that was
    // never entered.
    if (s < 0 || t < 0 || s >= static_cast<int>(sets.size()) || t >= static_cast<int>(sets[s].terms.size())) {
        WAsbtEditTerm->setChecked(false);
        return;
    }
    // The editor copies the values into its controls; the term changes only when the button in the
    // strip is pressed.
    SetupConditionEditor(&sets[s].terms[t]);
    WAlstTerms->setEnabled(false);
    WAsbtAddTerm->setEnabled(false);
    WAbtnDeleteTerm->setEnabled(false);
    WApnlBottom->show();
}

void TWeatherDlg2::WAlstTermsClick() {
    const bool selected = WAlstTerms->currentRow() >= 0;
    WAsbtEditTerm->setEnabled(selected);
    WAbtnDeleteTerm->setEnabled(selected);
}

// The same shortcut as for sets. While a term is being edited, the checked button keeps a second
// double click from toggling the mode.
void TWeatherDlg2::WAlstTermsDblClick() {
    if (WAsbtEditTerm->isEnabled() && !WAsbtEditTerm->isChecked()) {
        WAsbtEditTerm->setChecked(true);
        WAsbtEditTermClick();
    }
}
