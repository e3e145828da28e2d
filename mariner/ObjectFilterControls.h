#pragma once
// Controls that the past tracks window and the mariner objects window share: the colour
// check list ("red" .. "black", bit colour - 1 of a mask), the three date pickers with
// their labels, clickable colour panels, a small up-down, and the conversions between
// the pickers' dates and the settings' date values (days since 30 December 1899).
// GUI thread only.
#include <cstdint>
#include <functional>

#include <QDate>
#include <QString>

class QColor;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

// A push button that is never the default by accident (Enter belongs to "Show").
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text);
// A plain-text label.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text);
// A framed panel that shows a colour; a left click runs `onClick` (may be empty).
QLabel* MakeColourPanel(QWidget* parent, const char* name, std::function<void()> onClick);
void PaintPanel(QLabel* panel, const QColor& colour);

// The colour check list: six checkable entries, entry i for colour i + 1.
QListWidget* MakeColourList(QWidget* parent, const char* name);
std::uint32_t ColourMaskOf(const QListWidget* list);
// Ticks the entries from the mask's six low bits without running the list's handler.
void SetColourMask(QListWidget* list, std::uint32_t mask);

// The labels "From:", "To:", "After:" (txFrom, txTo, txAfter) and the date pickers
// TimeFrom, TimeTo, TimeAfter in rows 0..2, columns 0 and 1 of `grid`, a layout of `box`.
struct DateSelection {
    QGridLayout* grid = nullptr;
    QLabel* txFrom = nullptr;
    QLabel* txTo = nullptr;
    QLabel* txAfter = nullptr;
    QDateEdit* from = nullptr;
    QDateEdit* to = nullptr;
    QDateEdit* after = nullptr;
};
DateSelection MakeDateSelection(QGroupBox* box);

// Days since 30 December 1899 of a date (its start) and back; a value outside the
// pickers' range gives today.
double DateValueOf(const QDate& date);
// The stored date that sets no limit (1 January 1980, days since 30 December 1899): the
// pickers show it as "no limit", never as a date, and keep it until one is picked.
constexpr double kNoLimitDateValue = 29221.0;
constexpr const char* kNoLimitText = "no limit";
void ShowNoLimitDate(QDateEdit* picker);
// Words the "no limit" of every such picker inside `window` in the language in use.
void WordNoLimitDates(QWidget* window);
QDate DateOfValue(double value);

// Two arrow buttons ("up", "down") in a widget named `name`; each click runs `step`
// with +1 or -1.
QWidget* MakeUpDown(QWidget* parent, const char* name, std::function<void(int)> step);

// Sizes the window to its contents the first time and puts it in the middle of its
// screen.
void CentreOnScreen(QWidget* window);
