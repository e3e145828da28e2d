// The volume managers over a fake mixer: which steps leave them inactive, what they log,
// the bounds, the scaling to the card's range and the change notices.
#include "alarms/VolumeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeMixer.h"

namespace {

// One call of the manager's callback; of its three numbers only the first is kept.
struct Event {
    int code;
    std::int32_t value;
    std::string text;
};
// Shared by the whole file because Record is a plain function with no state of its own. Tests that
// look at later events clear it after building the manager, since the constructor already logs.
std::vector<Event> events;

std::int32_t Record(int code, std::int32_t v1, std::int32_t, std::int32_t, std::string text) {
    events.push_back({code, v1, std::move(text)});
    return 0;
}

// Keeps the order of the calls and leaves out the change notices, which arrive through the same
// callback under other codes.
std::vector<std::string> Logged() {
    std::vector<std::string> texts;
    for (const Event& e : events)
        if (e.code == OutputVolumeControl::kLogEvent) texts.push_back(e.text);
    return texts;
}

// Logged once the mixer is open and before its line is looked up, so it is missing when there is
// no device or opening fails.
const std::string kStart = ".MasterOutputVolume: Initializing for Source MasterOut Line ..";

// The mixer state belongs to the fixture and so outlives the managers built in a test body. That
// matters because a manager still closes its mixer when it is destroyed, and the fake records this
// in the state.
class VolumeManagerTest : public ::testing::Test {
protected:
    void SetUp() override { events.clear(); }
    FakeMixerState mixer;
};

TEST_F(VolumeManagerTest, SetUpStepsDecideWhatWorksAndWhatIsLogged) {
    struct Case {
        const char* name;
        void (*arrange)(FakeMixerState&);
        bool opened, initialised, adopted;
        std::vector<std::string> logged;
    };
    // The cases follow the set-up step by step, each failing one step later. Without a line the
    // mixer does not stay open. Without a usable control it stays open and initialised, but the
    // control is not adopted.
    const Case cases[] = {
        {"no mixer device: inactive and silent", [](FakeMixerState& s) { s.device = false; }, false, false, false, {}},
        {"mixer cannot be opened",
         [](FakeMixerState& s) { s.openOk = false; },
         false,
         false,
         false,
         {".MasterOutputVolume: FAILURE: Could not open Mixer."}},
        {"no speakers line: mixer closed again",
         [](FakeMixerState& s) { s.lineOk = false; },
         false,
         false,
         false,
         {kStart,
          ".MasterOutputVolume: FAILURE: Could not get Speakers Destionation Line for the MasterOut Source "
          "Line while initilaizing."}},
        {"line without volume control",
         [](FakeMixerState& s) { s.controlOk = false; },
         true,
         true,
         false,
         {kStart,
          ".MasterOutputVolume: WARNING: Could not get the Speakers Source line Volume Control while "
          "initilaizing."}},
        {"disabled control: line set up, control not adopted",
         [](FakeMixerState& s) { s.control.disabled = true; },
         true,
         true,
         false,
         {kStart, ".MasterOutputVolume: WARNING: The Volume Control is disabled."}},
        {"usable control adopted",
         [](FakeMixerState&) {},
         true,
         true,
         true,
         {kStart, ".MasterOutputVolume: \"Master\" Volume control for the Speakers Source Line adopted."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        FakeMixerState state;
        // The state must be arranged first, because the constructor runs every set-up step.
        c.arrange(state);
        VolumeManager volume(FakeMixerFactory(state), Record);
        EXPECT_EQ(volume.IsOpened(), c.opened);
        EXPECT_EQ(volume.IsInitialised(), c.initialised);
        EXPECT_EQ(volume.IsControlAdopted(), c.adopted);
        EXPECT_EQ(Logged(), c.logged);
        // A line is requested only after the mixer has been opened, so the earlier failures have
        // nothing to compare here.
        if (state.device && state.openOk) {
            EXPECT_EQ(state.line, platform::MixerLine::Speakers);
        }
        // An initialised line is not enough: without an adopted control, reading gives -1 and
        // setting writes nothing.
        if (!c.adopted) {
            EXPECT_EQ(volume.GetVolume(), -1);
            volume.SetVolume(30000);
            EXPECT_TRUE(state.written.empty()) << "set does nothing without a usable control";
        }
    }
}

TEST_F(VolumeManagerTest, ValuesOutsideTheRangeChangeAndLogNothing) {
    VolumeManager volume(FakeMixerFactory(mixer), Record);
    events.clear();
    // One past the top of the range is refused, not clamped; a clamped value would show up as a
    // write of 65535.
    volume.SetVolume(65536);
    EXPECT_TRUE(mixer.written.empty());
    EXPECT_TRUE(events.empty());
    volume.SetVolume(65535);
    EXPECT_EQ(mixer.written, std::vector<long>{65535});
    EXPECT_EQ(volume.GetVolume(), 65535);
}

TEST_F(VolumeManagerTest, VolumesScaleToTheCardsOwnRange) {
    // Callers keep using 0 to 65535 whatever the card's range. 32768 becomes 32768 * 87 / 65535 =
    // 43.5007, which is rounded to 44 where cutting off would give 43. Reading goes the other way,
    // from 87 back to 65535.
    mixer.control.minimum = 0;
    mixer.control.maximum = 87;
    VolumeWaveManager wave(FakeMixerFactory(mixer), Record);
    EXPECT_EQ(wave.GetMinimum(), 0);
    EXPECT_EQ(wave.GetMaximum(), 65535);
    wave.SetVolume(65535);
    wave.SetVolume(0);
    wave.SetVolume(32768);
    EXPECT_EQ(mixer.written, (std::vector<long>{87, 0, 44}));
    mixer.values = {87, 0};
    EXPECT_EQ(wave.GetVolume(), 65535) << "the first channel is read";
}

TEST_F(VolumeManagerTest, StartUpSetsTheWaveLineToTheMiddle) {
    SetWaveVolumeToMiddle(FakeMixerFactory(mixer));
    EXPECT_EQ(mixer.line, platform::MixerLine::Wave);
    // The middle is 65535 / 2 in whole numbers, hence 32767.
    EXPECT_EQ(mixer.written, std::vector<long>{32767});
    EXPECT_TRUE(mixer.closed) << "the wave manager lives only for the start-up step";

    FakeMixerState disabled;
    disabled.control.disabled = true;
    SetWaveVolumeToMiddle(FakeMixerFactory(disabled));
    EXPECT_TRUE(disabled.written.empty());
}

// The bounds are -1 and not 0 to 65535, so a caller can tell a missing control from a usable
// range.
TEST_F(VolumeManagerTest, WaveManagerBoundsAreUnknownWithoutControl) {
    mixer.control.disabled = true;
    VolumeWaveManager wave(FakeMixerFactory(mixer), Record);
    EXPECT_EQ(wave.GetMinimum(), -1);
    EXPECT_EQ(wave.GetMaximum(), -1);
    EXPECT_EQ(Logged().back(), ".WaveOutputVolume: WARNING: The Volume Control is disabled.");
}

TEST_F(VolumeManagerTest, ControlChangesReachTheCallbackWithTheirCode) {
    {
        VolumeManager master(FakeMixerFactory(mixer), Record);
        // Drops the set-up messages, so that the count below covers change notices only.
        events.clear();
        mixer.values = {40000, 1};
        // Stops the test here if the manager has registered no handler, before an empty one is
        // called.
        ASSERT_TRUE(mixer.handler);
        mixer.handler(mixer.control.id);
        mixer.handler(mixer.control.id + 1);  // another control of the card: not ours
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, 0);
        EXPECT_EQ(events[0].value, 40000);
        EXPECT_TRUE(events[0].text.empty());
    }
    FakeMixerState waveMixer;
    VolumeWaveManager wave(FakeMixerFactory(waveMixer), Record);
    events.clear();
    waveMixer.values = {1234, 0};
    waveMixer.handler(waveMixer.control.id);
    ASSERT_EQ(events.size(), 1u);
    // The code tells the two managers apart when they share one callback: 0 for the master volume,
    // 1 for the wave volume.
    EXPECT_EQ(events[0].code, 1);
    EXPECT_EQ(events[0].value, 1234);
}

// The read failure is expected twice: once from GetVolume and once from the handler, which reads
// the volume itself when a change arrives. The set failure carries both the requested volume and
// the mixer's result code.
TEST_F(VolumeManagerTest, FailedReadsAndWritesAreLogged) {
    VolumeManager volume(FakeMixerFactory(mixer), Record);
    events.clear();
    mixer.getOk = false;
    EXPECT_EQ(volume.GetVolume(), -1);
    mixer.handler(mixer.control.id);  // a change that cannot be read is not reported
    mixer.setResult = -5;
    volume.SetVolume(100);
    EXPECT_EQ(Logged(),
              (std::vector<std::string>{".MasterOutputVolume: FAILURE: Could not get volume.",
                                        ".MasterOutputVolume: FAILURE: Could not get volume.",
                                        ".MasterOutputVolume: FAILURE: Could not set volume(100) mmResult=-5"}));
}

TEST_F(VolumeManagerTest, ClosingFailureIsAWarning) {
    // The mixer is closed by the destructor, so the manager lives in its own block and the warning
    // is already recorded when the log is read.
    mixer.closeOk = false;
    { VolumeManager volume(FakeMixerFactory(mixer), Record); }
    EXPECT_EQ(Logged().back(), ".MasterOutputVolume: WARNING: Could not close Mixer.");
}

}  // namespace
