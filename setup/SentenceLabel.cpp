/*
 * Measures and paints a text that may break at any character. heightForWidth takes the margins off
 * the offered width, lets TextRect measure the wrapped text and adds them back, and paintEvent
 * draws with the same margins left out. Both use kTextFlags, so that the lines measured match the
 * lines drawn.
 */
#include "setup/SentenceLabel.h"

#include <algorithm>

#include <QPainter>
#include <QStyle>

namespace setup {

namespace {
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
}

SentenceLabel::SentenceLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // The label says how tall it must be for its width; the panel keeps the window's width.
    setWordWrap(true);
    // Ignored keeps a long sentence from asking the layout for more width.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(1);
}

QRect SentenceLabel::TextRect(int width) const {
    // A blank stands in for an empty text so that one line is still measured.
    const QString shown = text().isEmpty() ? QStringLiteral(" ") : text();
    return fontMetrics().boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), kTextFlags, shown);
}

int SentenceLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int room = width - m.left() - m.right() - 2 * margin();
    return std::max(fontMetrics().height(), TextRect(room).height()) + m.top() + m.bottom() + 2 * margin();
}

QSize SentenceLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return {1, fontMetrics().height() + m.top() + m.bottom() + 2 * margin()};
}

QSize SentenceLabel::minimumSizeHint() const { return sizeHint(); }

void SentenceLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, kTextFlags, palette(), isEnabled(), text(), foregroundRole());
}

}  // namespace setup
