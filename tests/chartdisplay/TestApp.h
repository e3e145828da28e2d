#pragma once
// Fonts and widgets need an application object; one for the whole test program. It is
// never destroyed: destroyed among the exit handlers it would run Qt's clean-up routines
// after caches they touch (the brush pattern images) are gone.
#include <QApplication>

inline void EnsureTestApplication() {
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "chartdisplay_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}
