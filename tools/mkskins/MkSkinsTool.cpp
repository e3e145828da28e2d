// mkskins <archive>: draws the docking conning skins and wind arrows and the autopilot
// panel's skins into the skin archive, keeping the entries of other names it already holds. assets/osv2.dat is this
// tool's output, kept in the tree. To regenerate it:
//   <build folder>/tools/mkskins/mkskins <source tree>/assets/osv2.dat
#include <cstdio>
#include <string>

#include <QGuiApplication>

#include "tools/mkskins/AutopilotSkins.h"
#include "tools/mkskins/ConningSkins.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkskins <archive>\n");
        return 2;
    }
    // Drawing text needs a GUI application, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    std::string error;
    if (!mkskins::AddConningSkins(argv[1], error)) {
        std::fprintf(stderr, "mkskins: %s\n", error.c_str());
        return 1;
    }
    if (!mkskins::AddAutopilotSkins(argv[1], error)) {
        std::fprintf(stderr, "mkskins: %s\n", error.c_str());
        return 1;
    }
    std::printf("mkskins: conning and autopilot skins written to %s\n", argv[1]);
    return 0;
}
