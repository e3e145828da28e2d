#pragma once
// What radarsim's antenna sees: the targets of the command line, a coast-like arc to the
// north and a little sea clutter round the antenna. The simulated ship heads north, so
// antenna angles are true bearings (8192 steps per revolution).
#include <cstdint>

#include "platform/radar/RadarProtocol.h"
#include "tools/radarsim/RadarSimOptions.h"

namespace radarsim {

constexpr int kSweepsPerRevolution = 2048;
constexpr int kAngleStep = platform::radar::kAngleSteps / kSweepsPerRevolution;

// The range of a range index (nautical miles), as the chart workstation reads it: index 1
// and 2 are long ranges (96 and 120 NM) for lines of 512 samples. -1 above 18.
double RangeOfIndex(int rangeIndex, int samples);

class RadarScene {
public:
    explicit RadarScene(const Options& options);

    // Samples per range as sent: 0 (the radar default, 496) with 512 samples, 992 with
    // 1024; the last 1/32 of each line lies beyond the range.
    int SamplesPerRange() const;
    // Range step between samples (nautical miles).
    double SpacingNm() const { return spacingNm_; }
    // The sample that lies at `rangeNm` (the workstation puts sample i at i - 1/2 spacings).
    int SampleAt(double rangeNm) const;

    // The echo strengths of the sweep at `angle` (0..8191) into `samples` (Options::samples
    // bytes).
    void Sweep(int angle, std::uint8_t* samples) const;
    platform::radar::Message SweepMessage(int angle) const;

private:
    Options options_;
    double rangeNm_;
    double spacingNm_;
};

}  // namespace radarsim
