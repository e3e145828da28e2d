// Fuzz driver of the replay player: the input is a day's replay file (a file copied in,
// or one cut by a power failure). The first two bytes pick the minute to seek; every
// record is then applied to the own-ship state and the target table as a replay does,
// with the display hooks counting only. Each step moves on, so a replay ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mariner/records/ReplayFile.h"
#include "platform/win/Trace.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetTraceToStderr(false);
    if (size < 2) return 0;
    const int minute = (data[0] << 8 | data[1]) % 1500 - 30;
    const auto file = fuzz::ScratchFolder() / "261214.rpl";
    fuzz::WriteBytes(file, data + 2, size - 2);
    ReplayHooks hooks;
    int ticks = 0;
    hooks.showMinute = [](int) {};
    hooks.displayTick = [&ticks] { ++ticks; };
    hooks.followedTarget = [] { return std::int32_t{123456789}; };
    hooks.centreOnFollowed = [](const EnginePosition&) {};
    hooks.ownShipChanged = [] {};
    ReplayPlayer player;
    if (player.Seek(file, minute)) {
        const std::size_t records = (size - 2) / sizeof(ReplayRecord);
        std::size_t steps = 0;
        while (player.Step(hooks))
            if (++steps > records) std::abort();
    }
    player.Stop();
    return 0;
}
