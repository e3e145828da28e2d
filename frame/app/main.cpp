// Process entry of the chart workstation: the real chart core, then the program.
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/ProgramEntry.h"

int main(int argc, char** argv) {
    SetChartCoreFactory([] { return std::make_unique<ChartCoreAdapter>(); });
    return WinMain(argc, argv);
}
