#pragma once
// Answers the modal windows that come up during a test, in order: each step gets the
// window (a message box, a dialog) and answers it, for instance by clicking a button
// where it is seen. Unexpected windows are rejected so that a test never hangs on one.
// Header only; needs a widget application.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

namespace testsupport {

class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget*)>;
    ModalScript() {
        // Each showing counts, also of a window shown again straight after it closed (a
        // message window asked twice in a row) or of a new one at the old one's address.
        qApp->installEventFilter(this);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    ~ModalScript() override { qApp->removeEventFilter(this); }
    void Then(Step step) { steps_.push_back(std::move(step)); }
    // Texts of the messages shown so far: a message box's text, or that of a window's
    // label "LabelMessage".
    QStringList messages;
    bool Done() const { return steps_.empty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            shown_.push_back(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void Poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        const auto fresh = std::find(shown_.begin(), shown_.end(), w);
        if (fresh == shown_.end()) return;  // answered already
        // The officer's keys go to the active window: a step runs once its window has taken
        // the focus, which a busy machine may give it some polls after it was shown (one that
        // never takes it is answered after a while all the same).
        if (QApplication::activeWindow() != w) {
            if (waitingFor_ != w) {
                waitingFor_ = w;
                waited_.start();
            }
            if (waited_.elapsed() < 5000) return;
        }
        waitingFor_ = nullptr;
        shown_.clear();
        if (auto* box = qobject_cast<QMessageBox*>(w))
            messages << box->text();
        else if (auto* label = w->findChild<QLabel*>(QStringLiteral("LabelMessage")))
            messages << label->text();
        if (steps_.empty()) {
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        // A finished script leaves the windows of later steps to the next one.
        if (steps_.empty()) timer_.stop();
        QPointer<QWidget> window(w);
        step(w);
        // A step stopped by a failed assertion leaves its window open: it is closed, so that
        // the test fails instead of waiting on it for ever.
        if (::testing::Test::HasFatalFailure() && window && window->isVisible()) {
            if (auto* d = qobject_cast<QDialog*>(window.data())) d->reject();
        }
    }
    QTimer timer_;
    QPointer<QWidget> waitingFor_;
    QElapsedTimer waited_;
    std::deque<Step> steps_;
    std::vector<QPointer<QWidget>> shown_;
};

}  // namespace testsupport
