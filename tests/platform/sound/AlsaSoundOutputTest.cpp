#include "platform/sound/AlsaSoundOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "platform/sound/AlarmSoundPlayer.h"
#include "platform/win/Trace.h"
#include "tests/platform/sound/WaveBytes.h"
#include "tests/platform/win/TempFolder.h"

// No sound card is needed: ALSA's "null" device takes frames and discards them, which
// runs the real open, format, write and drain calls.

TEST(AlsaSoundOutputTest, UnknownDeviceFailsWithAReason) {
    platform::AlsaSoundOutput output("zavivu_no_such_pcm");
    std::string error;
    EXPECT_FALSE(output.Open({1, 22050, 16}, error));
    EXPECT_NE(error.find("zavivu_no_such_pcm"), std::string::npos) << error;
    // Calls on a device that is not open are refused or harmless.
    const std::uint8_t frames[4] = {};
    EXPECT_EQ(output.Write(frames, 2, 10, error), -1);
    EXPECT_TRUE(output.WaitPlayed(10));
    output.Drop();
    output.Close();
}

TEST(AlsaSoundOutputTest, NullDeviceTakesEveryFrameAndFinishes) {
    for (const platform::WaveFormat format : {platform::WaveFormat{1, 22050, 16}, platform::WaveFormat{2, 8000, 8}}) {
        SCOPED_TRACE(format.bitsPerSample);
        platform::AlsaSoundOutput output("null");
        std::string error;
        ASSERT_TRUE(output.Open(format, error)) << error;
        const std::vector<std::uint8_t> samples(std::size_t(format.sampleRate / 5 * format.BytesPerFrame()), 0x80);
        const std::size_t total = samples.size() / std::size_t(format.BytesPerFrame());
        std::size_t done = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (done < total && std::chrono::steady_clock::now() < deadline) {
            const long taken =
                output.Write(samples.data() + done * std::size_t(format.BytesPerFrame()), total - done, 50, error);
            ASSERT_GE(taken, 0) << error;
            done += std::size_t(taken);
        }
        EXPECT_EQ(done, total);
        bool played = false;
        while (!played && std::chrono::steady_clock::now() < deadline) played = output.WaitPlayed(50);
        EXPECT_TRUE(played);
        output.Close();
    }
}

TEST(AlsaSoundOutputTest, PlayerOnTheNullDeviceCompletesTheSound) {
    testing_win::TempFolder folder;
    const auto file = folder / "alarm.wav";
    { std::ofstream(file, std::ios::binary) << soundtest::SimpleWave({1, 22050, 16}, soundtest::Ramp16(4410, 1)); }
    platform::AlarmSoundPlayer player([] { return std::make_unique<platform::AlsaSoundOutput>("null"); });
    ASSERT_TRUE(player.Play(file));
    ASSERT_TRUE(player.WaitUntilIdle(std::chrono::seconds(10)));
    const auto counters = player.Counters();
    EXPECT_EQ(counters.completed, 1u) << counters.lastError;
    EXPECT_EQ(counters.deviceFailures, 0u);
}
