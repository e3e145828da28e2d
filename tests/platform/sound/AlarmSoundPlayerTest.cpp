#include "platform/sound/AlarmSoundPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound/FakeSoundDevice.h"
#include "platform/win/Trace.h"
#include "tests/platform/sound/WaveBytes.h"
#include "tests/platform/win/TempFolder.h"

using namespace std::chrono_literals;
using namespace soundtest;
using platform::AlarmSoundPlayer;
using platform::FakeSoundSession;
using Sessions = std::vector<FakeSoundSession>;

namespace {

// Bound on every wait for the worker: generous for a loaded machine, never reached when
// the player works.
constexpr auto kWait = 10s;

class AlarmSoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetTraceToStderr(false);
        platform::SetTraceSink([this](std::string_view line) {
            std::lock_guard lock(traceMutex_);
            traces_.emplace_back(line);
        });
    }
    void TearDown() override {
        platform::SetTraceSink({});
        platform::SetTraceToStderr(true);
    }

    // Writes a 16-bit file of `frames` frames; `seed` makes its samples differ from others'.
    std::filesystem::path WriteWave(const std::string& name, std::size_t frames, int channels = 1, int seed = 0) {
        const auto path = folder_ / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << SimpleWave({channels, 22050, 16}, Ramp16(frames, channels, seed));
        return path;
    }

    std::vector<std::string> Traces() {
        std::lock_guard lock(traceMutex_);
        return traces_;
    }

    testing_win::TempFolder folder_;
    platform::FakeSoundDevice device_;

private:
    std::mutex traceMutex_;
    std::vector<std::string> traces_;
};

bool HasFrames(const Sessions& s, std::size_t index, std::size_t frames) {
    return s.size() > index && s[index].FramesWritten() >= frames;
}

}  // namespace

TEST_F(AlarmSoundPlayerTest, PlaysEveryFrameOfTheFileThenClosesTheDevice) {
    AlarmSoundPlayer player(device_.Factory());
    const auto file = WriteWave("alarm.wav", 30000, 2);
    ASSERT_TRUE(player.Play(file));
    ASSERT_TRUE(player.WaitUntilIdle(kWait));

    const Sessions sessions = device_.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].format, (platform::WaveFormat{2, 22050, 16}));
    EXPECT_EQ(Text(sessions[0].written), Ramp16(30000, 2));
    EXPECT_TRUE(sessions[0].played);
    EXPECT_FALSE(sessions[0].dropped);
    EXPECT_TRUE(sessions[0].closed);
    const auto counters = player.Counters();
    EXPECT_EQ(counters.started, 1u);
    EXPECT_EQ(counters.completed, 1u);
    EXPECT_EQ(counters.interrupted + counters.deviceFailures + counters.rejectedFiles, 0u);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(Traces().empty());
}

TEST_F(AlarmSoundPlayerTest, SecondPlayCutsOffTheFirstAndPlaysTheNewFileWhole) {
    AlarmSoundPlayer player(device_.Factory());
    player.SetStallTimeout(10min);
    const auto first = WriteWave("first.wav", 20000, 1, 1);
    const auto second = WriteWave("second.wav", 5000, 1, 2);
    device_.Hold(1000);  // the first sound is still playing
    ASSERT_TRUE(player.Play(first));
    ASSERT_TRUE(device_.WaitUntil([](const Sessions& s) { return HasFrames(s, 0, 1000); }, kWait));
    EXPECT_TRUE(player.IsPlaying());

    ASSERT_TRUE(player.Play(second));
    ASSERT_TRUE(device_.WaitUntil([](const Sessions& s) { return s.size() == 2 && s[0].closed; }, kWait));
    device_.Release();
    ASSERT_TRUE(player.WaitUntilIdle(kWait));

    const Sessions sessions = device_.Sessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_TRUE(sessions[0].dropped);
    EXPECT_FALSE(sessions[0].played);
    EXPECT_EQ(sessions[0].FramesWritten(), 1000u);
    EXPECT_EQ(Text(sessions[1].written), Ramp16(5000, 1, 2));
    EXPECT_TRUE(sessions[1].played);
    EXPECT_TRUE(sessions[1].closed);
    const auto counters = player.Counters();
    EXPECT_EQ(counters.started, 2u);
    EXPECT_EQ(counters.interrupted, 1u);
    EXPECT_EQ(counters.completed, 1u);
}

TEST_F(AlarmSoundPlayerTest, StopCutsOffTheSoundAndABadFileLeavesItPlaying) {
    AlarmSoundPlayer player(device_.Factory());
    player.SetStallTimeout(10min);
    device_.Hold(500);
    ASSERT_TRUE(player.Play(WriteWave("alarm.wav", 20000)));
    ASSERT_TRUE(device_.WaitUntil([](const Sessions& s) { return HasFrames(s, 0, 500); }, kWait));

    // A failed Play is not a new sound: the one playing goes on.
    EXPECT_FALSE(player.Play(folder_ / "missing.wav"));
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_FALSE(device_.Sessions()[0].dropped);

    player.Stop();
    ASSERT_TRUE(player.WaitUntilIdle(kWait));
    const Sessions sessions = device_.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].dropped);
    EXPECT_TRUE(sessions[0].closed);
    EXPECT_FALSE(sessions[0].played);
    EXPECT_EQ(player.Counters().interrupted, 1u);
    player.Stop();  // nothing playing: harmless
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(AlarmSoundPlayerTest, UnplayableFileReturnsFalseWithoutTouchingTheDevice) {
    std::ofstream(folder_ / "text.wav") << "this is not a sound";
    std::ofstream(folder_ / "float.wav", std::ios::binary)
        << Riff(Chunk("fmt ", FmtBody(3, 1, 22050, 32)) + Chunk("data", std::string(8, '\0')));
    const struct {
        const char* name;
        std::filesystem::path file;
        const char* reason;
    } cases[] = {
        {"missing file", folder_ / "missing.wav", "No such file"},
        {"a folder", folder_.Path(), "cannot read"},
        {"not a WAVE file", folder_ / "text.wav", "not a RIFF/WAVE"},
        {"not PCM", folder_ / "float.wav", "not PCM"},
    };
    AlarmSoundPlayer player(device_.Factory());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t tracesBefore = Traces().size();
        EXPECT_FALSE(player.Play(c.file));
        EXPECT_FALSE(player.IsPlaying());
        const auto counters = player.Counters();
        EXPECT_NE(counters.lastError.find(c.file.string()), std::string::npos) << counters.lastError;
        EXPECT_NE(counters.lastError.find(c.reason), std::string::npos) << counters.lastError;
        const auto traces = Traces();
        ASSERT_EQ(traces.size(), tracesBefore + 1);
        EXPECT_EQ(traces.back(), "<AlarmSoundPlayer::Play> " + counters.lastError);
    }
    // The same failure again, as at every blink of the banner: counted, not traced again.
    const std::size_t tracesBefore = Traces().size();
    EXPECT_FALSE(player.Play(folder_ / "float.wav"));
    EXPECT_EQ(Traces().size(), tracesBefore);
    EXPECT_EQ(player.Counters().rejectedFiles, std::size(cases) + 1);
    EXPECT_EQ(device_.OpenAttempts(), 0);
}

TEST_F(AlarmSoundPlayerTest, DeviceFailuresAreTracedOnceAndCounted) {
    const struct {
        const char* name;
        std::function<void(platform::FakeSoundDevice&, AlarmSoundPlayer&)> breakIt;
        bool nullFactory;
        const char* reason;
        bool deviceOpened;
    } cases[] = {
        {"open refused", [](auto& d, auto&) { d.SetOpenError("no sound card"); }, false, "no sound card", false},
        {"no output made", [](auto&, auto&) {}, true, "no sound output", false},
        {"write fails mid-sound", [](auto& d, auto&) { d.SetWriteError("device unplugged", 300); }, false,
         "device unplugged", true},
        {"device takes nothing",
         [](auto& d, auto& p) {
             d.Hold(0);
             p.SetStallTimeout(100ms);
         },
         false, "took no frames", true},
        {"device never finishes",
         [](auto& d, auto& p) {
             d.Hold(1000000);
             p.SetStallTimeout(100ms);
         },
         false, "did not finish", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FakeSoundDevice device;
        platform::SoundOutputFactory factory = device.Factory();
        if (c.nullFactory) factory = [] { return std::unique_ptr<platform::ISoundOutput>(); };
        AlarmSoundPlayer player(factory);
        c.breakIt(device, player);
        const std::size_t tracesBefore = Traces().size();
        const auto file = WriteWave("alarm.wav", 2000);

        // Play still says yes: the file is fine, and the caller's visual alarm goes on.
        ASSERT_TRUE(player.Play(file));
        ASSERT_TRUE(player.WaitUntilIdle(kWait));
        ASSERT_TRUE(player.Play(file));
        ASSERT_TRUE(player.WaitUntilIdle(kWait));

        const auto counters = player.Counters();
        EXPECT_EQ(counters.deviceFailures, 2u);
        EXPECT_EQ(counters.completed, 0u);
        EXPECT_EQ(counters.started, c.deviceOpened ? 2u : 0u);
        EXPECT_EQ(counters.lastError.rfind("alarm.wav: ", 0), 0u) << counters.lastError;
        EXPECT_NE(counters.lastError.find(c.reason), std::string::npos) << counters.lastError;
        const auto traces = Traces();
        ASSERT_EQ(traces.size(), tracesBefore + 1) << "the repeated failure is traced once";
        EXPECT_EQ(traces.back(), "<AlarmSoundPlayer::PlayOnDevice> " + counters.lastError);
        for (const FakeSoundSession& s : device.Sessions()) {
            EXPECT_TRUE(s.dropped);
            EXPECT_TRUE(s.closed);
        }
    }
}

TEST_F(AlarmSoundPlayerTest, DeviceThatRecoversPlaysAndAFailureAfterThatIsTracedAgain) {
    AlarmSoundPlayer player(device_.Factory());
    const auto file = WriteWave("alarm.wav", 1000);
    device_.SetOpenError("busy");
    ASSERT_TRUE(player.Play(file));
    ASSERT_TRUE(player.WaitUntilIdle(kWait));
    device_.SetOpenError("");
    ASSERT_TRUE(player.Play(file));
    ASSERT_TRUE(player.WaitUntilIdle(kWait));
    device_.SetOpenError("busy");
    ASSERT_TRUE(player.Play(file));
    ASSERT_TRUE(player.WaitUntilIdle(kWait));

    const auto counters = player.Counters();
    EXPECT_EQ(counters.completed, 1u);
    EXPECT_EQ(counters.deviceFailures, 2u);
    EXPECT_EQ(Traces(), (std::vector<std::string>{"<AlarmSoundPlayer::PlayOnDevice> alarm.wav: busy",
                                                  "<AlarmSoundPlayer::PlayOnDevice> alarm.wav: busy"}));
}

TEST_F(AlarmSoundPlayerTest, ChangedFileIsReadAgain) {
    AlarmSoundPlayer player(device_.Factory());
    const auto file = WriteWave("alarm.wav", 1000, 1, 1);
    ASSERT_TRUE(player.Play(file));
    ASSERT_TRUE(player.WaitUntilIdle(kWait));
    WriteWave("alarm.wav", 1500, 1, 2);
    ASSERT_TRUE(player.Play(file));
    ASSERT_TRUE(player.WaitUntilIdle(kWait));
    std::filesystem::remove(file);
    EXPECT_FALSE(player.Play(file)) << "a file gone since the last Play is not played from memory";

    const Sessions sessions = device_.Sessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(Text(sessions[0].written), Ramp16(1000, 1, 1));
    EXPECT_EQ(Text(sessions[1].written), Ramp16(1500, 1, 2));
}

TEST_F(AlarmSoundPlayerTest, DestroyingThePlayerWhilePlayingCutsTheSoundAndReturns) {
    device_.Hold(100);  // the sound never ends by itself
    std::atomic<bool> destroyed{false};
    {
        auto player = std::make_unique<AlarmSoundPlayer>(device_.Factory());
        player->SetStallTimeout(10min);
        ASSERT_TRUE(player->Play(WriteWave("alarm.wav", 20000)));
        ASSERT_TRUE(device_.WaitUntil([](const Sessions& s) { return HasFrames(s, 0, 100); }, kWait));
        std::thread destroyer([&] {
            player.reset();
            destroyed = true;
        });
        // A hang here would be the destructor waiting for a sound that never ends.
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!destroyed && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
        if (!destroyed) {
            destroyer.detach();
            FAIL() << "the player's destructor did not return";
        }
        destroyer.join();
    }
    const Sessions sessions = device_.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].dropped);
    EXPECT_TRUE(sessions[0].closed);
}

// The GUI thread hammering the player while the worker plays: nothing is left open, every
// sound started is accounted for, and the last request is the one that plays to the end.
TEST_F(AlarmSoundPlayerTest, BurstOfPlaysAndStopsEndsWithTheLastSound) {
    AlarmSoundPlayer player(device_.Factory());
    const auto a = WriteWave("a.wav", 3000, 1, 1);
    const auto b = WriteWave("b.wav", 4000, 1, 2);
    for (int i = 0; i < 300; ++i) {
        if (i % 7 == 3)
            player.Stop();
        else
            EXPECT_TRUE(player.Play(i % 2 == 0 ? a : b));
        (void)player.IsPlaying();
        (void)player.Counters();
    }
    ASSERT_TRUE(player.Play(b));
    ASSERT_TRUE(player.WaitUntilIdle(kWait));

    const Sessions sessions = device_.Sessions();
    ASSERT_FALSE(sessions.empty());
    for (const FakeSoundSession& s : sessions) EXPECT_TRUE(s.closed);
    EXPECT_EQ(Text(sessions.back().written), Ramp16(4000, 1, 2));
    EXPECT_TRUE(sessions.back().played);
    const auto counters = player.Counters();
    EXPECT_EQ(counters.started, sessions.size());
    EXPECT_EQ(counters.started, counters.completed + counters.interrupted);
    EXPECT_EQ(counters.deviceFailures, 0u);
}
