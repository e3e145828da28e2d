// Process entry of the chart workstation: the real chart core, then the program.
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/ProgramEntry.h"
#include "sensors/SystemClock.h"

int main(int argc, char** argv) {
    SetChartCoreFactory([] { return std::make_unique<ChartCoreAdapter>(); });
    // Received UTC is compared with the computer clock at each fix; the clock itself is
    // set only from the configured serial source (and never without the privilege).
    static PosixSystemClock computerClock;
    SensorSystemClock = &computerClock;
    return WinMain(argc, argv);
}
