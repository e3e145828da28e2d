/*
 * Builds small Qt filter controls and converts between their state and plain values: ticked
 * colours to and from a bit mask, picker dates to and from day numbers. The makers hand new
 * widgets to a parent, which owns them, so the returned pointers are for use, not for deletion.
 * ShowNoLimitDate marks a picker through its minimum date and special text, and WordNoLimitDates
 * later finds such pickers by those same two properties. A change to one of these functions
 * therefore needs the same change in the other.
 */
#include "mariner/ObjectFilterControls.h"

#include <cmath>

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "frame/core/DateTexts.h"
#include "frame/core/LanguageTexts.h"

namespace {

// Day 0 for DateValueOf and DateOfValue alike; moving it in one direction alone would shift the
// dates that go out and come back.
const QDate kDateEpoch(1899, 12, 30);
constexpr int kColourCount = 6;
// A name's place here is its bit in the mask: "green" at index 2 is value 4. Reordering the names
// changes what existing masks mean.
const char* const kColourNames[kColourCount] = {"red", "blue", "green", "yellow", "magenta", "black"};

class ColourPanel : public QLabel {
public:
    ColourPanel(QWidget* parent, std::function<void()> onClick) : QLabel(parent), onClick_(std::move(onClick)) {
        setTextFormat(Qt::PlainText);
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
        // Without this the label would not fill itself with the Window colour that PaintPanel
        // sets.
        setAutoFillBackground(true);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Runs on the press, not the release. The base handler still needs the panel afterwards,
        // so `onClick` must not delete it.
        if (event->button() == Qt::LeftButton && onClick_) onClick_();
        QLabel::mousePressEvent(event);
    }

private:
    std::function<void()> onClick_;
};

}  // namespace

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    // Set before the text, so that text looking like markup is shown literally.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

QLabel* MakeColourPanel(QWidget* parent, const char* name, std::function<void()> onClick) {
    auto* panel = new ColourPanel(parent, std::move(onClick));
    panel->setObjectName(QString::fromLatin1(name));
    return panel;
}

void PaintPanel(QLabel* panel, const QColor& colour) {
    if (panel == nullptr) return;
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    panel->update();
}

QListWidget* MakeColourList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    for (const char* colour : kColourNames) {
        auto* item = new QListWidgetItem(QString::fromLatin1(colour), list);
        // Entries are not selectable: a click can tick a row but never highlights it.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    list->setMaximumWidth(110);
    // All six colours in view: no scrolling in a list this short.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Six rows of font height plus 4 pixels, both frame edges and 4 spare: font height 16 and
    // frame width 1 give 6 * 20 + 2 + 4 = 126.
    list->setFixedHeight(kColourCount * (list->fontMetrics().height() + 4) + 2 * list->frameWidth() + 4);
    return list;
}

std::uint32_t ColourMaskOf(const QListWidget* list) {
    std::uint32_t mask = 0;
    // Stops at the shorter of the table and the list. Green and black ticked give 4 + 32 = 36.
    for (int i = 0; i < kColourCount && i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) mask |= 1u << i;
    return mask;
}

void SetColourMask(QListWidget* list, std::uint32_t mask) {
    // Otherwise a handler of itemChanged would run between two entries and read a half-set mask.
    const QSignalBlocker quiet(list);
    for (int i = 0; i < kColourCount && i < list->count(); ++i)
        list->item(i)->setCheckState((mask & (1u << i)) != 0 ? Qt::Checked : Qt::Unchecked);
}

namespace {

// Set on the pickers of a date selection, which its layout sizes.
constexpr const char* kFitsNoLimit = "fitsNoLimit";

// A laid-out picker wide enough for "no limit" in the language in use as well as for a
// date. The picker's own hint leaves its text no room to spare beside the calendar
// button, which cuts the words' first letter: one digit more.
void FitNoLimit(QDateEdit* picker) {
    if (!picker->property(kFitsNoLimit).toBool()) return;
    picker->setMinimumWidth(picker->sizeHint().width() +
                            QFontMetrics(picker->font()).horizontalAdvance(QLatin1Char('0')));
}

}  // namespace

DateSelection MakeDateSelection(QGroupBox* box) {
    DateSelection d;
    d.grid = new QGridLayout(box);
    d.txFrom = MakeLabel(box, "txFrom", QStringLiteral("From:"));
    d.txTo = MakeLabel(box, "txTo", QStringLiteral("To:"));
    d.txAfter = MakeLabel(box, "txAfter", QStringLiteral("After:"));
    // The three arrays run in parallel, and the index is also the grid row; keep their order the
    // same.
    QDateEdit** pickers[3] = {&d.from, &d.to, &d.after};
    const char* const names[3] = {"TimeFrom", "TimeTo", "TimeAfter"};
    QLabel* const labels[3] = {d.txFrom, d.txTo, d.txAfter};
    for (int i = 0; i < 3; ++i) {
        auto* picker = new QDateEdit(QDate::currentDate(), box);
        picker->setObjectName(QString::fromLatin1(names[i]));
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QString::fromLatin1(kDateFormat));
        // Must precede ShowNoLimitDate, whose call of FitNoLimit widens the picker only when this
        // property is set.
        picker->setProperty(kFitsNoLimit, true);
        ShowNoLimitDate(picker);
        *pickers[i] = picker;
        d.grid->addWidget(labels[i], i, 0);
        d.grid->addWidget(picker, i, 1);
    }
    return d;
}

// An invalid date becomes 0, which DateOfValue turns into today rather than back into an invalid
// date.
double DateValueOf(const QDate& date) { return date.isValid() ? static_cast<double>(kDateEpoch.daysTo(date)) : 0.0; }

namespace {

QString NoLimitText() { return QString::fromStdString(LanguageFileText("SymbolDlg", "16", kNoLimitText)); }

}  // namespace

// Leaves a date above the minimum as it is: Qt shows the special text only while the picker stands
// at its minimum. The text is set before FitNoLimit because the size hint depends on it.
void ShowNoLimitDate(QDateEdit* picker) {
    picker->setMinimumDate(kDateEpoch.addDays(static_cast<qint64>(kNoLimitDateValue)));
    picker->setSpecialValueText(NoLimitText());
    FitNoLimit(picker);
}

void WordNoLimitDates(QWidget* window) {
    if (window == nullptr) return;
    const QDate noLimit = kDateEpoch.addDays(static_cast<qint64>(kNoLimitDateValue));
    for (QDateEdit* picker : window->findChildren<QDateEdit*>())
        if (picker->minimumDate() == noLimit && !picker->specialValueText().isEmpty()) {
            picker->setSpecialValueText(NoLimitText());
            FitNoLimit(picker);
        }
}

// A fraction of a day is dropped: 29221.75 gives 1 January 1980.
QDate DateOfValue(double value) {
    // The settings hold what the file gave: a broken value shows today, not year 1752.
    if (!std::isfinite(value) || value < 1.0 || value > 100000.0) return QDate::currentDate();
    return kDateEpoch.addDays(static_cast<qint64>(std::floor(value)));
}

QWidget* MakeUpDown(QWidget* parent, const char* name, std::function<void(int)> step) {
    auto* upDown = new QWidget(parent);
    upDown->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(upDown);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const std::pair<const char*, int> arrows[2] = {{"up", 1}, {"down", -1}};
    for (const auto& [arrow, delta] : arrows) {
        auto* b = new QToolButton(upDown);
        b->setObjectName(QString::fromLatin1(arrow));
        b->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
        // A button held down keeps emitting clicked, so `step` runs repeatedly.
        b->setAutoRepeat(true);
        b->setFixedSize(18, 12);
        layout->addWidget(b);
        QObject::connect(b, &QToolButton::clicked, upDown, [step, delta = delta] {
            if (step) step(delta);
        });
    }
    return upDown;
}

void CentreOnScreen(QWidget* window) {
    // The flag lives on the window itself, so later calls keep a size the user has chosen and only
    // centre it again.
    if (!window->property("sizedOnce").toBool()) {
        window->adjustSize();
        window->setProperty("sizedOnce", true);
    }
    const QScreen* screen = window->screen();
    if (screen == nullptr) return;
    // The frame includes the title bar, and move() places the frame's corner; the bare client
    // geometry would sit off centre.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}
