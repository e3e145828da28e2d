#pragma once
// Waiting for an event in a test with a Qt event loop: the loop runs until `done` holds
// or the generous bound passes, so a loaded machine only takes longer. Header only.
#include <QCoreApplication>
#include <QElapsedTimer>

namespace testsupport {

template <typename Pred>
bool WaitFor(Pred done, int boundMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < boundMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace testsupport
