#pragma once
// Typing as the officer types: a key press and release sent to the widget for each
// character, and the key that ends an entry (Enter or Tab). Header only; GUI thread.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>

namespace testsupport {

inline void PressKey(QWidget* widget, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Each character as its key: letters by their capital's key code, digits and signs by
// their own ("." is Qt::Key_Period, ":" Qt::Key_Colon).
inline void TypeKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text) PressKey(widget, c.isLetter() ? c.toUpper().unicode() : c.unicode(), QString(c));
}

// Ends an entry: Enter (Qt::Key_Return) or Tab to the next control.
inline void EndEntry(QWidget* widget, Qt::Key key) {
    PressKey(widget, key, key == Qt::Key_Tab ? QStringLiteral("\t") : QStringLiteral("\r"));
    QCoreApplication::processEvents();
}

// Shows the window and waits (bounded) until it is the active one, so that focus moves
// as the officer sees it.
inline bool ShowActive(QWidget* window, int boundMs = 30000) {
    window->show();
    window->raise();
    window->activateWindow();
    QElapsedTimer t;
    t.start();
    while (QApplication::activeWindow() != window) {
        if (t.elapsed() > boundMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        window->activateWindow();
    }
    return true;
}

}  // namespace testsupport
