/*
 * Finds controls by object name and reads or writes their texts without the caller knowing the
 * control's kind. The functions try one Qt class after another with qobject_cast and the first
 * match decides, so the order of the tests is part of the behaviour. TabOf and GroupButtons cover
 * texts that lie outside the target itself: a page's caption belongs to its tab widget, and a
 * radio group's items are the captions of its buttons. Nothing is kept between calls. The caption
 * and hint calls need a non-null target.
 */
#include "languages/WidgetTexts.h"

#include <deque>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

namespace languages {
namespace {

// The tab widget that shows `page` as one of its pages, and the page's index.
QTabWidget* TabOf(const QObject* target, int* index) {
    auto* page = qobject_cast<const QWidget*>(target);
    // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is a page's
    // grandparent and not its parent. A page without a parent fails the same cast.
    if (page == nullptr || qobject_cast<const QStackedWidget*>(page->parent()) == nullptr) return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(page->parent()->parent());
    if (tabs == nullptr) return nullptr;
    *index = tabs->indexOf(const_cast<QWidget*>(page));
    return *index >= 0 ? tabs : nullptr;
}

// The buttons of a radio group in the order they were made.
QList<QAbstractButton*> GroupButtons(const QObject* target) {
    if (auto* group = qobject_cast<const QButtonGroup*>(target)) return group->buttons();
    // Buttons in a box nested in this one are left out. Check boxes and push buttons are
    // QAbstractButtons too and take a place in the numbering.
    if (auto* box = qobject_cast<const QGroupBox*>(target))
        return box->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    return {};
}

bool IsRadioGroup(const QObject* target) {
    if (qobject_cast<const QButtonGroup*>(target) != nullptr) return true;
    return qobject_cast<const QGroupBox*>(target) != nullptr && !GroupButtons(target).isEmpty();
}

}  // namespace

// Searches breadth first, so of two objects with the same name the one nearer to the window is
// returned. The window itself is not compared. A child that is a window is dropped before its name
// is tested and is not queued, which shuts out its whole subtree.
QObject* FindControl(QWidget* window, const QString& name) {
    if (window == nullptr) return nullptr;
    std::deque<QObject*> queue{window};
    while (!queue.empty()) {
        QObject* object = queue.front();
        queue.pop_front();
        for (QObject* child : object->children()) {
            if (auto* w = qobject_cast<QWidget*>(child); w != nullptr && w->isWindow()) continue;
            if (child->objectName() == name) return child;
            queue.push_back(child);
        }
    }
    return nullptr;
}

bool HasCaption(const QObject* target) {
    int tab = -1;
    if (auto* w = qobject_cast<const QWidget*>(target); w != nullptr && w->isWindow()) return true;
    return qobject_cast<const QAbstractButton*>(target) != nullptr || qobject_cast<const QLabel*>(target) != nullptr ||
           qobject_cast<const QGroupBox*>(target) != nullptr || qobject_cast<const QAction*>(target) != nullptr ||
           TabOf(target, &tab) != nullptr || target->metaObject()->indexOfProperty("caption") >= 0;
}

QString Caption(const QObject* target) {
    int tab = -1;
    // The page test comes first because a page may itself be a label or a group box: its tab text
    // is wanted, not its own title.
    if (auto* tabs = TabOf(target, &tab)) return tabs->tabText(tab);
    if (auto* w = qobject_cast<const QWidget*>(target); w != nullptr && w->isWindow()) return w->windowTitle();
    if (auto* b = qobject_cast<const QAbstractButton*>(target)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(target)) return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(target)) return g->title();
    if (auto* a = qobject_cast<const QAction*>(target)) return a->text();
    return target->property("caption").toString();
}

void SetCaption(QObject* target, const QString& text) {
    int tab = -1;
    if (auto* tabs = TabOf(target, &tab)) return tabs->setTabText(tab, text);
    if (auto* w = qobject_cast<QWidget*>(target); w != nullptr && w->isWindow()) return w->setWindowTitle(text);
    if (auto* b = qobject_cast<QAbstractButton*>(target)) return b->setText(text);
    if (auto* l = qobject_cast<QLabel*>(target)) {
        // Plain text stops Qt from guessing at rich text, so angle brackets in a text are shown as
        // they stand.
        l->setTextFormat(Qt::PlainText);
        return l->setText(text);
    }
    if (auto* g = qobject_cast<QGroupBox*>(target)) return g->setTitle(text);
    if (auto* a = qobject_cast<QAction*>(target)) return a->setText(text);
    // setProperty with an undeclared name would only add a dynamic property to the object, so the
    // text is dropped instead.
    if (target->metaObject()->indexOfProperty("caption") >= 0) target->setProperty("caption", text);
}

QString Hint(const QObject* target) {
    if (auto* a = qobject_cast<const QAction*>(target)) return a->toolTip();
    if (auto* w = qobject_cast<const QWidget*>(target)) return w->toolTip();
    return target->property("toolTip").toString();
}

void SetHint(QObject* target, const QString& text) {
    if (auto* a = qobject_cast<QAction*>(target)) return a->setToolTip(text);
    if (auto* w = qobject_cast<QWidget*>(target)) return w->setToolTip(text);
    if (target->metaObject()->indexOfProperty("toolTip") >= 0) target->setProperty("toolTip", text);
}

int ItemCount(const QObject* target) {
    if (auto* c = qobject_cast<const QComboBox*>(target)) return c->count();
    if (auto* l = qobject_cast<const QListWidget*>(target)) return l->count();
    if (IsRadioGroup(target)) return static_cast<int>(GroupButtons(target).size());
    return -1;
}

QString ItemText(const QObject* target, int index) {
    if (auto* c = qobject_cast<const QComboBox*>(target)) return c->itemText(index);
    if (auto* l = qobject_cast<const QListWidget*>(target)) return l->item(index) ? l->item(index)->text() : QString();
    const auto buttons = GroupButtons(target);
    return index >= 0 && index < buttons.size() ? buttons[index]->text() : QString();
}

void SetItemText(QObject* target, int index, const QString& text) {
    // ItemCount gives -1 for a target that is no list, so this test refuses every index there. It
    // also guards the unchecked item and button accesses below.
    if (index < 0 || index >= ItemCount(target)) return;
    if (auto* c = qobject_cast<QComboBox*>(target)) return c->setItemText(index, text);
    if (auto* l = qobject_cast<QListWidget*>(target)) return l->item(index)->setText(text);
    GroupButtons(target)[index]->setText(text);
}

bool HasColumns(const QObject* target) {
    return qobject_cast<const QTableView*>(target) != nullptr || qobject_cast<const QTreeWidget*>(target) != nullptr;
}

QString ColumnText(const QObject* target, int column) {
    // QTableWidget is a QTableView as well and has to be tested before it. A column without a
    // header item reads as empty.
    if (auto* t = qobject_cast<const QTableWidget*>(target))
        return t->horizontalHeaderItem(column) ? t->horizontalHeaderItem(column)->text() : QString();
    if (auto* tree = qobject_cast<const QTreeWidget*>(target)) return tree->headerItem()->text(column);
    if (auto* v = qobject_cast<const QTableView*>(target); v != nullptr && v->model() != nullptr)
        return v->model()->headerData(column, Qt::Horizontal).toString();
    return {};
}

void SetColumnText(QObject* target, int column, const QString& text) {
    if (auto* t = qobject_cast<QTableWidget*>(target)) {
        if (column < 0 || column >= t->columnCount()) return;
        // A column that was never named has no header item; the table takes ownership of the new
        // one.
        if (t->horizontalHeaderItem(column) == nullptr) t->setHorizontalHeaderItem(column, new QTableWidgetItem);
        return t->horizontalHeaderItem(column)->setText(text);
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(target)) return tree->headerItem()->setText(column, text);
    // For a plain view the model decides: one that does not support setHeaderData keeps its
    // header, and the result is not looked at.
    if (auto* v = qobject_cast<QTableView*>(target); v != nullptr && v->model() != nullptr)
        v->model()->setHeaderData(column, Qt::Horizontal, text);
}

}  // namespace languages
