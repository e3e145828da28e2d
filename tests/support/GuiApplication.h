#pragma once
// The one QGuiApplication of a test program, created on first use: text needs a font
// database and the chart drawing needs Qt's image plug-ins, both of which need it.
// Call from the main thread; the object lives until the process ends.
#include <QGuiApplication>

namespace testsupport {

inline void EnsureGuiApplication() {
    static int argc = 1;
    static char name[] = "zavivu_tests";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
}

}  // namespace testsupport
