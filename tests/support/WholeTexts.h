#pragma once
// The walk over a shown window: every caption, hint and title the officer can see is a
// word, not an internal name ("sy_draw", "OffTool", "???", a misspelling left in a file),
// and every label, button, check box, date, time and number box, tab, header and table cell
// text is whole in its rectangle in the face in use (QFontMetrics::horizontalAdvance
// against the room the style leaves for it).
// Widgets hidden, or without a text, are passed over. Needs Qt6::Widgets; GUI thread.
#include <algorithm>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace testsupport {

// Internal names and left-over texts that must never reach the screen.
inline const QRegularExpression& InternalNamePattern() {
    static const QRegularExpression pattern(QStringLiteral("^(sy|li)_|OffTool|\\?\\?\\?|Transfered"));
    return pattern;
}

inline std::string Where(const QWidget* w) {
    QString path;
    for (const QWidget* p = w; p != nullptr; p = p->isWindow() ? nullptr : p->parentWidget()) {
        const QString name =
            p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName();
        path = path.isEmpty() ? name : name + QLatin1Char('/') + path;
        if (p->isWindow()) break;
    }
    return path.toStdString();
}

// The text as shown: a button's mnemonic marker does not take room.
inline QString Shown(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

inline int WidestLine(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The room a control leaves for its text (pixels), or -1 when it is not a text control
// whose cut the walk can tell.
inline int TextRoom(QWidget* w, QString& text) {
    QStyle* style = w->style();
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull()) return -1;
        text = label->text();
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setHtml(text);
            text = document.toPlainText();
        }
        const int indent = label->indent() > 0 ? label->indent() : 0;
        return label->contentsRect().width() - 2 * label->margin() - indent;
    }
    if (auto* check = qobject_cast<QCheckBox*>(w)) {
        text = Shown(check->text());
        return check->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) -
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
    }
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        text = Shown(radio->text());
        return radio->width() - style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) -
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        text = Shown(button->text());
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        return button->width() - icon - 4;
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
        // A date, time or number box: its text in the edit field beside the arrows.
        const auto* field = spin->findChild<QLineEdit*>();
        if (field == nullptr || !field->isVisible()) return -1;
        text = spin->text();
        const QMargins margins = field->textMargins();
        // The field's frame and its own margin of two pixels each side.
        return field->width() - margins.left() - margins.right() - 4;
    }
    if (auto* tool = qobject_cast<QToolButton*>(w)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) return -1;
        text = Shown(tool->text());
        const bool beside = tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull();
        // On a tool bar the button's frame takes a few pixels each side, and a longer text
        // is shown with dots.
        const int frame = qobject_cast<QToolBar*>(tool->parentWidget()) != nullptr ? 8 : 2;
        return tool->width() - (beside ? tool->iconSize().width() + 4 : 0) - frame;
    }
    return -1;
}

// Findings in `window` and its shown children: one line each, empty when all is well.
inline std::vector<std::string> TextFindings(QWidget* window) {
    std::vector<std::string> found;
    const QRegularExpression& internal = InternalNamePattern();
    auto name = [&](const QWidget* w, const char* what, const QString& text) {
        if (!text.isEmpty() && internal.match(text).hasMatch())
            found.push_back(Where(w) + ": " + what + " \"" + text.toStdString() + "\" is an internal name");
    };
    name(window, "title", window->windowTitle());
    QList<QWidget*> all = window->findChildren<QWidget*>();
    all.prepend(window);
    for (QWidget* w : all) {
        if (!w->isVisible() || w->width() <= 0) continue;
        if (w != window && w->window() != window) continue;  // a window of its own is walked by itself
        name(w, "hint", w->toolTip());
        QString text;
        const int room = TextRoom(w, text);
        if (!text.isEmpty()) name(w, "caption", text);
        if (room >= 0 && !text.trimmed().isEmpty()) {
            const int needed = WidestLine(QFontMetrics(w->font()), text);
            if (needed > room)
                found.push_back(Where(w) + ": \"" + text.toStdString() + "\" needs " + std::to_string(needed) +
                                " px, has " + std::to_string(room));
        }
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i)) continue;
                const QString tab = Shown(tabs->tabText(i));
                name(w, "tab", tab);
                const int needed = QFontMetrics(tabs->font()).horizontalAdvance(tab);
                if (tabs->elideMode() == Qt::ElideNone && needed > tabs->tabRect(i).width())
                    found.push_back(Where(w) + ": tab \"" + tab.toStdString() + "\" needs " + std::to_string(needed) +
                                    " px, has " + std::to_string(tabs->tabRect(i).width()));
            }
        }
        if (auto* table = qobject_cast<QTableView*>(w); table != nullptr && table->model() != nullptr) {
            // Cells in sight: a text wider than its column is cut unless it wraps into the
            // lines its row has room for; a single word wider than the column does not wrap.
            const QAbstractItemModel* model = table->model();
            const int margin = 2 * (w->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1);
            const QFontMetrics metrics(table->font());
            for (int r = 0; r < model->rowCount(); ++r) {
                if (table->isRowHidden(r) || table->rowViewportPosition(r) < 0) continue;
                if (table->rowViewportPosition(r) >= table->viewport()->height()) break;
                for (int c = 0; c < model->columnCount(); ++c) {
                    if (table->isColumnHidden(c) || table->columnWidth(c) <= 0) continue;
                    const QString cell = model->index(r, c).data(Qt::DisplayRole).toString();
                    if (cell.isEmpty()) continue;
                    const int room = table->columnWidth(c) - margin;
                    if (metrics.horizontalAdvance(cell) <= room) continue;
                    const QRect wrapped = metrics.boundingRect(QRect(0, 0, room, 1 << 16), Qt::TextWordWrap, cell);
                    if (table->wordWrap() && wrapped.width() <= room && wrapped.height() <= table->rowHeight(r))
                        continue;
                    found.push_back(Where(w) + ": cell \"" + cell.toStdString() + "\" needs " +
                                    std::to_string(metrics.horizontalAdvance(cell)) + " px, has " +
                                    std::to_string(room));
                }
            }
        }
        if (auto* header = qobject_cast<QHeaderView*>(w)) {
            if (header->orientation() != Qt::Horizontal || header->model() == nullptr) continue;
            const int margin = 2 * w->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, w);
            const QFontMetrics metrics(header->font());
            for (int s = 0; s < header->count(); ++s) {
                if (header->isSectionHidden(s) || header->sectionSize(s) <= 0) continue;
                const QString title = header->model()->headerData(s, Qt::Horizontal).toString();
                if (title.isEmpty()) continue;
                name(w, "header", title);
                const int needed = WidestLine(metrics, title) + margin;
                if (needed > header->sectionSize(s))
                    found.push_back(Where(w) + ": header \"" + title.toStdString() + "\" needs " +
                                    std::to_string(needed) + " px, has " + std::to_string(header->sectionSize(s)));
            }
        }
    }
    return found;
}

inline std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += "\n  " + line;
    return all;
}

}  // namespace testsupport
