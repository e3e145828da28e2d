#pragma once
// Fonts and widgets need an application object; one for the whole test program.
#include <QApplication>

inline void EnsureTestApplication() {
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "chartdisplay_tests";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
    }
}
