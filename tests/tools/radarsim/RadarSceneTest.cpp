/*
 * Checks the simulated radar picture at the level of single samples. One test looks up ranges by
 * index and sample count. The other builds a scene from Options, lets Sweep fill a buffer for a
 * given angle and reads the echo strength at the sample SampleAt names. The same scene is then
 * encoded by SweepMessage and read back with DecodeSweep, so both ends must agree on the format.
 */
#include "tools/radarsim/RadarScene.h"

#include <gtest/gtest.h>

#include <vector>

using namespace radarsim;

TEST(RadarScene, RangeTableFollowsTheWorkstation) {
    struct Case {
        int index, samples;
        double range;
    };
    // The sample count selects the table: index 1 is 0.25 with 1024 samples but 96 with 512. An
    // index outside the table, 19 or -1, gives -1.
    const Case cases[] = {{0, 1024, 0.125}, {1, 1024, 0.25}, {1, 512, 96},   {2, 512, 120}, {2, 1024, 0.5},
                          {8, 512, 4},      {18, 1024, 120}, {19, 1024, -1}, {-1, 512, -1}};
    for (const Case& c : cases) EXPECT_EQ(RangeOfIndex(c.index, c.samples), c.range) << c.index << "/" << c.samples;
}

// A target lies where the workstation will put it: sample i at (i - 1/2) spacings.
TEST(RadarScene, TargetsShowAtTheirBearingAndRange) {
    Options options;
    options.targets = {{2.0, 90.0, 255}, {1.0, 0.0, 150}};
    options.rangeIndex = 8;  // 4 NM
    const RadarScene scene(options);
    EXPECT_EQ(scene.SamplesPerRange(), 992);
    EXPECT_DOUBLE_EQ(scene.SpacingNm(), 4.0 / 992);
    std::vector<std::uint8_t> samples(1024);
    // 2 NM divided by 4/992 NM is 496 spacings; with sample i at i - 1/2, that is 496.5, which
    // becomes sample 497.
    const int at2Nm = scene.SampleAt(2.0);
    EXPECT_EQ(at2Nm, 497);
    struct Case {
        const char* name;
        int angle, sample, strength;
    };
    // A full turn is 8192 angle steps, so 2048 is east, 22 steps are about 0.97 degrees and 40
    // about 1.76. Angle 8190 lies just short of north and must still meet the target at bearing 0.
    const Case cases[] = {
        {"target on its bearing", 2048, at2Nm, 255},
        {"target 1 degree off", 2048 + 22, at2Nm, 255},
        {"beyond the beam", 2048 + 40, at2Nm, 0},
        {"in front of the target", 2048, at2Nm - 12, 0},
        {"behind the target", 2048, at2Nm + 12, 0},
        {"north target across angle 0", 8190, scene.SampleAt(1.0), 150},
        {"nothing to the south", 4096, scene.SampleAt(2.0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.Sweep(c.angle, samples.data());
        EXPECT_EQ(samples[std::size_t(c.sample)], c.strength);
    }
    // The coast to the north: strong echoes at about three quarters of the range.
    scene.Sweep(0, samples.data());
    int coast = 0;
    for (int i = scene.SampleAt(2.4); i < scene.SampleAt(3.7); ++i) coast += samples[std::size_t(i)] >= 100;
    EXPECT_GT(coast, 50);

    const platform::radar::Message message = scene.SweepMessage(2048);
    const platform::radar::EchoLine line = platform::radar::DecodeSweep(message.data());
    EXPECT_EQ(line.type, 1);
    EXPECT_EQ(line.angle, 2048);
    EXPECT_EQ(line.sampleCount, 1024);
    EXPECT_EQ(line.samplesPerRange, 992);
    EXPECT_EQ(line.rangeIndex, 8);
    EXPECT_EQ(line.samples[at2Nm], 255);
}
