#pragma once
// What the frame benchmarks share: AIS vessels spread over a 1920 x 1080 chart of
// LinearBenchView(1657), and the main function of a benchmark that draws with Qt.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include <QGuiApplication>

#include "BenchMachine.h"
#include "LinearBenchView.h"
#include "chartdisplay/ChartFrame.h"
#include "frame/core/Arpa_typ.h"

// Fills the first `count` slots with activated AIS vessels in a fixed pseudo-random
// pattern (the other slots free); with `turning` each also gets a rate
// of turn.
inline void SpreadAisTargets(std::span<Arpa_typ> table, int count, std::uint32_t seed, bool turning) {
    std::memset(static_cast<void*>(table.data()), 0, table.size_bytes());
    for (Arpa_typ& t : table) t.key = -1;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int slot = 0; slot < count && slot < static_cast<int>(table.size()); ++slot) {
        Arpa_typ& t = table[static_cast<std::size_t>(slot)];
        t.key = 200000000 + slot;
        t.kind = 4;
        t.status = 'T';
        t.activated = 1;
        t.trackColour = 3;
        t.pixel = {static_cast<std::int32_t>(next(1920)), static_cast<std::int32_t>(next(1080))};
        t.pos = {(t.pixel.x - 960) * 1657, (540 - t.pixel.y) * 1657};
        t.cog = static_cast<float>(next(3600)) / 10.0f;
        t.sog = 5.0f + static_cast<float>(next(150)) / 10.0f;
        t.distance = 3.0f;
        t.ais.cogRaw = static_cast<std::uint16_t>(t.cog * 10.0f);
        t.ais.heading = static_cast<std::uint16_t>(t.cog);
        if (turning) t.ais.rot = static_cast<std::int8_t>(static_cast<int>(next(60)) - 30);
    }
}

// Puts a plain sea-coloured chart picture into the view and sets the frame up over it at
// 1:30 000 (scale step 7) with the own ship's position known and its sign on.
inline void SetUpBenchFrame(ChartFrame& frame, LinearBenchView& view) {
    view.picture = QImage(1920, 1080, kFrameFormat);
    view.picture.fill(QColor(180, 210, 230));
    frame.SetMainView(&view);
    frame.scaleDenominator = 30000.0f;
    frame.scaleStep = 7;
    frame.items.ownPositionKnown = true;
    frame.items.shipSign = true;
}

// Runs the registered benchmarks with an application object (fonts of the labels need
// one; no screen is needed); `goal` is printed with the machine's cores and load.
inline int RunQtBenchmarks(int argc, char** argv, const std::string& goal = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!goal.empty()) AddBenchMachineContext(goal);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
