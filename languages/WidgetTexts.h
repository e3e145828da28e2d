#pragma once
// Reading and writing the texts of controls by kind, as the language switch sees them:
// a caption is a label's or button's text, a group box's title, a page's tab text or a
// window's title; a hint is the tool tip; items are the entries of a list, the buttons of
// a radio group or the column headers of a table.
#include <QString>

class QObject;
class QWidget;

namespace languages {

// The object named `name` inside `window`, not looking into other windows the window
// owns (dialogs parented to the main window carry their own controls of the same names).
QObject* FindControl(QWidget* window, const QString& name);

bool HasCaption(const QObject* target);
QString Caption(const QObject* target);
void SetCaption(QObject* target, const QString& text);

QString Hint(const QObject* target);
void SetHint(QObject* target, const QString& text);

// -1 when the target is no list; else the number of entries.
int ItemCount(const QObject* target);
QString ItemText(const QObject* target, int index);
// Replaces the text in place: the entry keeps its position, check mark, data and the
// list its selection. An index past the end is ignored.
void SetItemText(QObject* target, int index, const QString& text);

bool HasColumns(const QObject* target);
QString ColumnText(const QObject* target, int column);
// Sets the column's header only, so that a table's values stay where they are.
void SetColumnText(QObject* target, int column, const QString& text);

}  // namespace languages
