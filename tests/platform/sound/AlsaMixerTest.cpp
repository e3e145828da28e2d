// The ALSA mixer on a machine without a sound card (the test machines): every call fails
// quietly and the volume managers above it stay inactive.
#include "platform/sound/AlsaMixer.h"

#include <gtest/gtest.h>

namespace {

TEST(AlsaMixerTest, WithoutSoundCardEveryCallFailsQuietly) {
    platform::AlsaMixer mixer;
    if (mixer.DevicePresent()) GTEST_SKIP() << "this machine has a sound card";
    // The managers stop at DevicePresent; the rest must still be safe to call.
    EXPECT_FALSE(mixer.FindLine(platform::MixerLine::Speakers));
    platform::MixerControl control;
    EXPECT_FALSE(mixer.VolumeControl(control));
    std::vector<long> values;
    EXPECT_FALSE(mixer.GetValues(values));
    EXPECT_NE(mixer.SetAllValues(10), 0);
    mixer.SetChangeHandler([](std::uint32_t) {});
    EXPECT_TRUE(mixer.Close());
}

TEST(AlsaMixerTest, OpenedMixerFindsOrRefusesLinesWithoutCrashing) {
    platform::AlsaMixer mixer;
    if (!mixer.DevicePresent() || !mixer.Open()) GTEST_SKIP() << "no sound card to open";
    for (const auto line : {platform::MixerLine::Speakers, platform::MixerLine::Wave}) {
        if (!mixer.FindLine(line)) continue;
        platform::MixerControl control;
        ASSERT_TRUE(mixer.VolumeControl(control));
        EXPECT_LE(control.minimum, control.maximum);
        EXPECT_GE(control.channels, 1);
    }
    mixer.Close();
}

}  // namespace
