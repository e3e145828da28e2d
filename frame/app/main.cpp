// Process entry of the chart workstation.
#include "frame/app/ProgramEntry.h"

int main(int argc, char** argv) {
    return WinMain(argc, argv);
}
