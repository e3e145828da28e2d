#include "tools/radarsim/RadarScene.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace radarsim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStepsPerDegree = platform::radar::kAngleSteps / 360.0;

// 0..1, the same for the same angle and sample: a steady texture, not flicker.
double Texture(int angle, int sample) {
    std::uint32_t h = std::uint32_t(angle) * 2654435761u ^ std::uint32_t(sample) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return double(h & 0xFFFF) / 65535.0;
}

// Steps from `a` to `b` the short way round (0..4096).
int AngleDistance(int a, int b) {
    const int d = std::abs(a - b) % platform::radar::kAngleSteps;
    return std::min(d, platform::radar::kAngleSteps - d);
}

}  // namespace

double RangeOfIndex(int rangeIndex, int samples) {
    static const double kRanges[] = {0.125, 0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 72, 96, 120};
    if (rangeIndex < 0 || rangeIndex > 18) return -1;
    if (samples == 512 && rangeIndex == 1) return 96;
    if (samples == 512 && rangeIndex == 2) return 120;
    return kRanges[rangeIndex];
}

RadarScene::RadarScene(const Options& options)
    : options_(options),
      rangeNm_(RangeOfIndex(options.rangeIndex, options.samples)),
      spacingNm_(rangeNm_ / (options.samples == 512 ? 496 : 992)) {}

int RadarScene::SamplesPerRange() const { return options_.samples == 512 ? 0 : 992; }

int RadarScene::SampleAt(double rangeNm) const { return int(std::lround(rangeNm / spacingNm_ + 0.5)); }

void RadarScene::Sweep(int angle, std::uint8_t* samples) const {
    const int count = options_.samples;
    std::fill(samples, samples + count, std::uint8_t(0));
    const auto raise = [&](int i, double strength) {
        if (i < 0 || i >= count) return;
        samples[i] = std::uint8_t(std::max<double>(samples[i], std::clamp(strength, 0.0, 255.0)));
    };

    // Sea clutter, fading out within 6 % of the range.
    const int clutterEnd = SampleAt(0.06 * rangeNm_);
    for (int i = 1; i < clutterEnd; ++i)
        if (Texture(angle, i) > 0.55) raise(i, 150.0 * (1.0 - double(i) / clutterEnd) * Texture(angle + 1, i));

    // A coast from 300 to 040 degrees at about three quarters of the range, land behind it.
    const double bearing = angle / kStepsPerDegree;
    const double fromStart = std::fmod(bearing - 300.0 + 360.0, 360.0);
    if (fromStart <= 100.0) {
        const double b = bearing * kPi / 180.0;
        const double shore = rangeNm_ * (0.72 + 0.06 * std::sin(3 * b) + 0.03 * std::sin(7 * b + 1));
        // The arc thins out over its last 10 degrees at either end.
        const double ends = std::min(1.0, std::min(fromStart, 100.0 - fromStart) / 10.0);
        const double depth = 0.15 * rangeNm_ * ends;
        const int first = SampleAt(shore), last = SampleAt(shore + depth);
        for (int i = first; i <= last; ++i) {
            const double inland = last > first ? double(i - first) / (last - first) : 0;
            raise(i, 230.0 - 120.0 * inland + 40.0 * (Texture(angle, i) - 0.5));
        }
    }

    // Targets: a blob 1.2 degrees either side of the bearing and at least 1.5 samples or
    // 0.02 NM either side of the range.
    const int halfWidth = int(std::lround(1.2 * kStepsPerDegree));
    for (const Target& target : options_.targets) {
        const int targetAngle = int(std::lround(target.bearingDeg * kStepsPerDegree)) % platform::radar::kAngleSteps;
        if (AngleDistance(angle, targetAngle) > halfWidth) continue;
        const double halfDepth = std::max(1.5 * spacingNm_, 0.02);
        const int first = SampleAt(target.rangeNm - halfDepth), last = SampleAt(target.rangeNm + halfDepth);
        for (int i = first; i <= last; ++i) raise(i, target.strength);
    }
}

platform::radar::Message RadarScene::SweepMessage(int angle) const {
    std::vector<std::uint8_t> samples(std::size_t(options_.samples));
    Sweep(angle, samples.data());
    platform::radar::EchoLine line;
    line.samples = samples.data();
    line.sampleCount = std::uint16_t(options_.samples);
    line.samplesPerRange = std::uint16_t(SamplesPerRange());
    line.angle = std::uint16_t(angle);
    line.heading = 0;
    line.rangeIndex = std::uint16_t(options_.rangeIndex);
    return platform::radar::EncodeSweep(line);
}

}  // namespace radarsim
