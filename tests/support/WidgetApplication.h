#pragma once
// The one QApplication of a test program with widgets, created on first use. Call from
// the main thread; the object lives until the process ends.
#include <QApplication>

namespace testsupport {

// True when the program's application can show widgets: false when a test made a
// GUI-less application first (the caller then skips).
inline bool EnsureWidgetApplication() {
    static int argc = 1;
    static char name[] = "zavivu_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace testsupport
