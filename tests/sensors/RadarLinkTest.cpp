// The radar link: simulator mode against a scripted simulator and against radarsim,
// library mode against the scripted fake library and against the substitute, and Stop.
#include "sensors/RadarLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/radar/FakeRadarLibrary.h"
#include "platform/radar/RadarProtocol.h"
#include "platform/radar/SimulatorRadarLibrary.h"
#include "tests/platform/net/LoopbackPeer.h"
#include "tests/sensors/RadarSimProcess.h"

namespace radar = platform::radar;

namespace {

// Upper limit of a wait. The waits end as soon as their condition holds, so a passing test does
// not spend this time.
constexpr auto kWait = std::chrono::seconds(30);

// Owns a copy of the samples, because the descriptor hands them over as a pointer and a count and
// the tests look at them after AddSweep has returned.
struct SweepSeen {
    std::uint16_t type, sampleCount, samplesPerRange, angle, heading, rangeIndex;
    std::vector<std::uint8_t> samples;
};

// Records every call; counts calls that come after the test shut it out and calls that
// overlap another call.
class FakeOwner : public IRadarLinkOwner {
public:
    std::atomic<bool> wantsSweeps{true};
    // Set by a test once Stop has returned. From then on each call that passes through Enter adds
    // to callsAfterShutOut.
    std::atomic<bool> shutOut{false};
    std::atomic<int> callsAfterShutOut{0};
    std::atomic<int> overlappingCalls{0};
    // Mutable because WantsSweeps is const and still has to count how often it was asked.
    mutable std::atomic<int> wantsAsked{0};

    void AddSweep(const RadarSweepDescriptor& sweep) override {
        // Comes before the mutex on purpose. Under the mutex the calls would already be in single
        // file and an overlap could not be seen.
        Enter guard(*this);
        SweepSeen seen{sweep.type,
                       sweep.sampleCount,
                       sweep.samplesPerRange,
                       sweep.angle,
                       sweep.heading,
                       sweep.rangeIndex,
                       std::vector<std::uint8_t>(sweep.samples, sweep.samples + sweep.sampleCount)};
        std::lock_guard<std::mutex> lock(mutex_);
        sweeps_.push_back(std::move(seen));
        changed_.notify_all();
    }
    void OnConnected() override { Note(connected_); }
    void OnDisconnected() override { Note(disconnected_); }
    void ReportText(const std::string& text) override {
        Enter guard(*this);
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.push_back(text);
        changed_.notify_all();
    }
    void OnTransmitState(int state) override {
        Enter guard(*this);
        std::lock_guard<std::mutex> lock(mutex_);
        states_.push_back(state);
        changed_.notify_all();
    }
    // Takes neither the guard nor the mutex, so these questions count neither as overlapping calls
    // nor as calls after the shut out.
    bool WantsSweeps() const override {
        ++wantsAsked;
        return wantsSweeps;
    }

    // Tests the predicate under mutex_, at once and again after each notification, and returns
    // false if it still does not hold after kWait. The predicate reads the plain accessors, since
    // a locking one would take mutex_ a second time on the same thread.
    template <class Predicate>
    bool WaitFor(Predicate predicate) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kWait, [&] { return predicate(*this); });
    }
    // Under the owner's lock (inside WaitFor; Count, SweepCount and Texts take it
    // themselves) or after the link stopped.
    const std::vector<SweepSeen>& sweeps() const { return sweeps_; }
    const std::vector<std::string>& texts() const { return texts_; }
    const std::vector<int>& states() const { return states_; }
    int connected() const { return connected_; }
    int disconnected() const { return disconnected_; }

    // Returns a copy made under the lock. A reference could dangle as soon as another sweep makes
    // the vector grow. An index past the end throws.
    SweepSeen SweepAt(std::size_t index) {
        std::lock_guard<std::mutex> lock(mutex_);
        return sweeps_.at(index);
    }
    int SweepCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return int(sweeps_.size());
    }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    int Count(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        return int(std::count(texts_.begin(), texts_.end(), text));
    }

private:
    // Marks a call as running for the guard's lifetime. The callers create it before their
    // lock_guard, so it is destroyed after the mutex is released, and a call still waiting for the
    // mutex counts as inside too.
    struct Enter {
        explicit Enter(FakeOwner& o) : owner(o) {
            if (owner.shutOut) ++owner.callsAfterShutOut;
            // The first call in raises inside_ to 1 and is fine. A second one arriving before the
            // first has left raises it to 2 and is counted as an overlap.
            if (++owner.inside_ > 1) ++owner.overlappingCalls;
            // Widen the window in which an overlapping call would be seen.
            std::this_thread::yield();
        }
        ~Enter() { --owner.inside_; }
        FakeOwner& owner;
    };
    // The counters are plain ints, so they are changed under mutex_. The notification wakes a
    // WaitFor that is waiting for the new value.
    void Note(int& counter) {
        Enter guard(*this);
        std::lock_guard<std::mutex> lock(mutex_);
        ++counter;
        changed_.notify_all();
    }

    // Atomic because Enter changes it without holding mutex_.
    std::atomic<int> inside_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SweepSeen> sweeps_;
    std::vector<std::string> texts_;
    std::vector<int> states_;
    int connected_ = 0, disconnected_ = 0;
};

// Passes the length explicitly, since a message is binary and may hold zero bytes that would end a
// C string early.
std::string Bytes(const radar::Message& m) { return std::string(reinterpret_cast<const char*>(m.data()), m.size()); }

// Builds an encoded sweep whose samples count up from the seed and wrap at 256: with seed 250,
// sample 6 is 0. The buffer has kMaxSamples entries whatever the count says, and heading 17 and
// range index 8 are fixed values that the tests check for.
radar::Message Sweep(std::uint16_t angle, std::uint16_t count = 512, std::uint8_t seed = 0) {
    std::vector<std::uint8_t> samples(radar::kMaxSamples);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::uint8_t(seed + i);
    radar::EchoLine line;
    line.samples = samples.data();
    line.sampleCount = count;
    line.samplesPerRange = 0;
    line.angle = angle;
    line.heading = 17;
    line.rangeIndex = 8;
    return radar::EncodeSweep(line);
}

// Takes the message by value, so the caller's copy stays as it was and only the type word of the
// returned one differs.
radar::Message WithType(radar::Message m, std::uint16_t type) {
    radar::WriteWord(m.data(), radar::kTypeOffset, type);
    return m;
}

// A link in simulator mode connected to a scripted simulator.
class RadarLinkSimulatorTest : public ::testing::Test {
protected:
    void Connect() {
        ASSERT_TRUE(server_.listening());
        // The link is the side that connects, so it is configured first with the port of the
        // listening server, and the server accepts afterwards.
        link_.Configure("127.0.0.1", std::to_string(server_.port()), "RADAR1", true);
        ASSERT_TRUE(server_.Accept(30000));
        // Accepting is not enough: the link reports the connection on its own, so the test waits
        // for that call before it looks at IsRunning.
        ASSERT_TRUE(owner_.WaitFor([](FakeOwner& o) { return o.connected() == 1; }));
        EXPECT_TRUE(link_.IsRunning());
    }
    FakeOwner owner_;
    LoopbackTcpServer server_;
    // Declared last and so destroyed first, while the owner it holds on to and the server still
    // exist.
    RadarLink link_{owner_};
};

// Installs a library for one test and puts the process's own back afterwards.
class ScopedLibrary {
public:
    // InstallRadarLibrary returns the library that was installed before, which is kept for the
    // destructor.
    explicit ScopedLibrary(std::shared_ptr<radar::IRadarLibrary> library)
        : previous_(radar::InstallRadarLibrary(std::move(library))) {}
    ~ScopedLibrary() { radar::InstallRadarLibrary(previous_); }

private:
    std::shared_ptr<radar::IRadarLibrary> previous_;
};

class RadarLinkLibraryTest : public ::testing::Test {
protected:
    // Starts the link in library mode and waits until it runs.
    void Start() {
        link_.Configure("127.0.0.1", "4567", "RADAR3", false);
        const auto end = std::chrono::steady_clock::now() + kWait;
        // Library mode makes no connected call that WaitFor could wait for, so the running state
        // is polled every 5 ms up to the limit.
        while (!link_.IsRunning() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(link_.IsRunning());
    }
    std::shared_ptr<radar::FakeRadarLibrary> library_ = std::make_shared<radar::FakeRadarLibrary>();
    // The order of the members matters: the link is destroyed first, then the previous library is
    // put back, and the fake library's own pointer goes last.
    ScopedLibrary installed_{library_};
    FakeOwner owner_;
    RadarLink link_{owner_};
};

}  // namespace

TEST_F(RadarLinkSimulatorTest, MessagesSplitAnywhereArriveWhole) {
    Connect();
    std::vector<radar::Message> sent;
    // Two pieces at the field boundaries and next to them.
    const std::size_t cuts[] = {1, 2, 3, 1025, 1026, 1027, 2049, 2050, 2051, 2054, 2058, 2059};
    for (const std::size_t cut : cuts) {
        // The size is read before the message is appended, so the twelve messages get the angles
        // 0, 4, 8 and so on up to 44.
        sent.push_back(Sweep(std::uint16_t(sent.size() * 4), 512, std::uint8_t(cut)));
        const std::string bytes = Bytes(sent.back());
        ASSERT_TRUE(server_.Send(bytes.substr(0, cut)));
        ASSERT_TRUE(server_.Send(bytes.substr(cut)));
    }
    // Three messages dribbled in pieces of 7 bytes.
    std::string stream;
    for (int i = 0; i < 3; ++i) {
        // Takes the full 1024 samples and angles from 8000, so these three differ clearly from the
        // 512 sample messages before them.
        sent.push_back(Sweep(std::uint16_t(8000 + i), 1024, std::uint8_t(50 + i)));
        stream += Bytes(sent.back());
    }
    // The messages are joined first and cut afterwards, so a piece may hold the end of one message
    // and the start of the next. The last piece may be shorter than 7 bytes.
    for (std::size_t at = 0; at < stream.size(); at += 7) ASSERT_TRUE(server_.Send(stream.substr(at, 7)));

    // Nothing more is sent once this count is reached, so the loop below can read sweeps() without
    // the lock.
    ASSERT_TRUE(owner_.WaitFor([&](FakeOwner& o) { return o.sweeps().size() == sent.size(); }));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        // The expected values come from decoding the very bytes that were sent, and the order of
        // arrival must match the order of sending.
        const radar::EchoLine expected = radar::DecodeSweep(sent[i].data());
        const SweepSeen& got = owner_.sweeps()[i];
        EXPECT_EQ(got.type, 1);
        EXPECT_EQ(got.angle, expected.angle);
        EXPECT_EQ(got.sampleCount, expected.sampleCount);
        EXPECT_EQ(got.heading, 17);
        EXPECT_EQ(got.rangeIndex, 8);
        EXPECT_EQ(got.samplesPerRange, 0);
        EXPECT_TRUE(std::equal(got.samples.begin(), got.samples.end(), expected.samples));
    }
    EXPECT_EQ(link_.DroppedMessages(), 0u);
    EXPECT_EQ(owner_.overlappingCalls, 0);
}

// Each case is followed by a good sweep, so that its outcome is known once that arrives.
TEST_F(RadarLinkSimulatorTest, BadSweepsAreDroppedAndCountedOtherMessagesIgnored) {
    Connect();
    struct Case {
        const char* name;
        radar::Message message;
        bool delivered;
        // A running total, not the number for this case: the ignored messages keep it at 2, which
        // the two dropped sweeps before them have reached.
        std::uint64_t dropped;  // after the case
    };
    const Case cases[] = {
        {"1024 samples taken", Sweep(100, 1024), true, 0},
        {"1025 samples dropped", Sweep(104, 1025), false, 1},
        {"angle 8192 taken", Sweep(8192), true, 1},
        {"angle 8193 dropped", Sweep(8193), false, 2},
        {"status message ignored", radar::EncodeStatus(1), false, 2},
        {"unknown type ignored", WithType(Sweep(108), 7), false, 2},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both messages go out in one send and arrive in order, so the good sweep at angle 4000
        // cannot overtake the outcome of the case.
        ASSERT_TRUE(server_.Send(Bytes(c.message) + Bytes(Sweep(4000))));
        // Two sweeps if the case itself is delivered, otherwise just the good one. Over the six
        // cases the total runs 2, 3, 5, 6, 7, 8.
        expected += c.delivered ? 2 : 1;
        // Waits for at least the expected number, so a surplus sweep shows in the comparison below
        // and does not hold the wait until its limit.
        ASSERT_TRUE(owner_.WaitFor([&](FakeOwner& o) { return int(o.sweeps().size()) >= expected; }));
        EXPECT_EQ(owner_.SweepCount(), expected);
        EXPECT_EQ(link_.DroppedMessages(), c.dropped);
    }
    EXPECT_EQ(owner_.sweeps()[3].angle, 8192);  // after 100, 4000 and 4000
    // In simulator mode neither dropped nor ignored messages are reported as texts; the counter is
    // the only trace of a drop.
    EXPECT_TRUE(owner_.Texts().empty());
}

TEST_F(RadarLinkSimulatorTest, SweepsWaitForAnOverlayThatWantsThem) {
    owner_.wantsSweeps = false;
    Connect();
    ASSERT_TRUE(server_.Send(Bytes(Sweep(200))));
    const auto end = std::chrono::steady_clock::now() + kWait;
    // A sweep nobody wants leaves nothing in the owner's list, so the question itself is what the
    // test waits for. Setting wantsSweeps before the link has asked could let the first sweep
    // through.
    while (owner_.wantsAsked == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(owner_.wantsAsked, 1);
    owner_.wantsSweeps = true;
    ASSERT_TRUE(server_.Send(Bytes(Sweep(204))));
    ASSERT_TRUE(owner_.WaitFor([](FakeOwner& o) { return !o.sweeps().empty(); }));
    // The sweep that was refused is not kept for later: just the second one, angle 204, arrives.
    EXPECT_EQ(owner_.SweepCount(), 1);
    EXPECT_EQ(owner_.sweeps()[0].angle, 204);
}

TEST_F(RadarLinkSimulatorTest, AClosedConnectionEndsTheLink) {
    Connect();
    EXPECT_EQ(link_.GetTransmitState(), -1);  // simulator mode
    server_.DropClient();
    ASSERT_TRUE(owner_.WaitFor([](FakeOwner& o) { return o.disconnected() == 1; }));
    // Checked right after the disconnected call has been seen, so the link must have stopped
    // running before it makes that call.
    EXPECT_FALSE(link_.IsRunning());
    // Stopping a link that has already ended succeeds and must not report a second disconnection,
    // which the counts below check.
    EXPECT_TRUE(link_.Stop());
    EXPECT_EQ(owner_.connected(), 1);
    EXPECT_EQ(owner_.disconnected(), 1);
}

TEST_F(RadarLinkSimulatorTest, ARefusedConnectionReportsOnlyTheEnd) {
    // The port is read while the server still listens. After Stop nobody answers there, so the
    // connection attempt fails.
    const int port = server_.port();
    server_.Stop();
    link_.Configure("127.0.0.1", std::to_string(port), "RADAR1", true);
    ASSERT_TRUE(owner_.WaitFor([](FakeOwner& o) { return o.disconnected() == 1; }));
    EXPECT_EQ(owner_.connected(), 0);
    EXPECT_FALSE(link_.IsRunning());
    // A port text that is no port, the same.
    link_.Configure("127.0.0.1", "45 67", "RADAR1", true);
    ASSERT_TRUE(owner_.WaitFor([](FakeOwner& o) { return o.disconnected() == 2; }));
    EXPECT_EQ(owner_.connected(), 0);
}

TEST_F(RadarLinkSimulatorTest, StopJoinsWhileSweepsPourInAndNothingReachesTheOwnerAfter) {
    Connect();
    std::atomic<bool> pouring{true};
    std::thread simulator([&] {
        // Three messages in one send, so that the link is likely to have more waiting whenever it
        // has handled one.
        const std::string burst = Bytes(Sweep(1)) + Bytes(Sweep(5)) + Bytes(Sweep(9));
        while (pouring && server_.Send(burst)) {
        }
    });
    // Thirty sweeps are ten bursts, enough to know that the stream is flowing when Stop is called.
    ASSERT_TRUE(owner_.WaitFor([](FakeOwner& o) { return o.sweeps().size() >= 30; }));
    EXPECT_TRUE(link_.Stop(3000));
    // Set only after Stop has returned: calls made while it was still waiting are allowed, later
    // ones are not.
    owner_.shutOut = true;
    EXPECT_FALSE(link_.IsRunning());
    pouring = false;
    // The join comes before the checks, so the whole stream lies behind them, and before the next
    // Accept, since the thread uses the same server.
    simulator.join();  // its sends fail once the link closed the connection
    EXPECT_EQ(owner_.callsAfterShutOut, 0);
    EXPECT_EQ(owner_.disconnected(), 0);  // a stop is no lost connection
    EXPECT_EQ(owner_.overlappingCalls, 0);
    // Started again on the same link.
    ASSERT_TRUE(server_.listening());
    // Has to be cleared before Configure, or the connected call of the new run would count as one
    // after the shut out.
    owner_.shutOut = false;
    link_.Configure("127.0.0.1", std::to_string(server_.port()), "RADAR1", true);
    ASSERT_TRUE(server_.Accept(30000));
    // The second connected call of this owner, as the count from the first run is kept.
    ASSERT_TRUE(owner_.WaitFor([](FakeOwner& o) { return o.connected() == 2; }));
}

TEST(RadarLinkRadarsim, SweepsOfRadarsimArriveAndItsEndIsReported) {
    RadarSimProcess radarsim;
    std::string error;
    ASSERT_TRUE(radarsim.Start({"--target", "2:90", "--range-index", "8"}, error)) << error;
    FakeOwner owner;
    RadarLink link(owner);
    link.Configure("127.0.0.1", radarsim.portText(), "RADAR1", true);
    ASSERT_TRUE(owner.WaitFor([](FakeOwner& o) { return o.connected() == 1; }));
    // The sweep through the target at 090 (angle 2048) and the ones after it.
    ASSERT_TRUE(owner.WaitFor([](FakeOwner& o) {
        // A full turn has 8192 angle steps, so 90 degrees is 90 / 360 * 8192 = 2048. A distance to
        // the end above 2 means that at least two sweeps follow the target's.
        const auto& s = o.sweeps();
        const auto at = std::find_if(s.begin(), s.end(), [](const SweepSeen& w) { return w.angle == 2048; });
        return at != s.end() && s.end() - at > 2;
    }));
    {
        std::vector<SweepSeen> sweeps;
        // Uses WaitFor just for its lock: the predicate copies the list and returns true at once.
        // The link keeps adding sweeps, so the checks below work on the copy.
        owner.WaitFor([&](FakeOwner& o) {
            sweeps = o.sweeps();
            return true;
        });
        // Successive sweeps are 4 steps apart and wrap at the full turn: after 8188 comes (8188 +
        // 4) % 8192 = 0. A lost or repeated sweep breaks this chain.
        for (std::size_t i = 1; i < sweeps.size(); ++i)
            ASSERT_EQ(sweeps[i].angle, (sweeps[i - 1].angle + 4) % 8192) << "sweep " << i;
        const auto at = std::find_if(sweeps.begin(), sweeps.end(), [](const SweepSeen& w) { return w.angle == 2048; });
        EXPECT_EQ(at->sampleCount, 1024);
        EXPECT_EQ(at->samplesPerRange, 992);
        EXPECT_EQ(at->rangeIndex, 8);
        // 2 NM of 4 NM over 992 samples: sample 497.
        EXPECT_EQ(at->samples[497], 255);
        // Samples 430 and 560 lie more than 60 samples before and behind the target, where no echo
        // may appear.
        EXPECT_EQ(at->samples[430], 0);
        EXPECT_EQ(at->samples[560], 0);
    }
    EXPECT_EQ(link.DroppedMessages(), 0u);

    radarsim.Kill();
    ASSERT_TRUE(owner.WaitFor([](FakeOwner& o) { return o.disconnected() == 1; }));
    EXPECT_FALSE(link.IsRunning());
}

TEST_F(RadarLinkLibraryTest, AFailedNetworkInitialisationEndsTheLink) {
    // A result other than 0 counts as a failure. The link then skips the radar initialisation and
    // reports the disconnection.
    library_->initRivlinkResult = -1;
    link_.Configure("10.0.0.5", "4567", "RADAR3", false);
    ASSERT_TRUE(owner_.WaitFor([](FakeOwner& o) { return o.disconnected() == 1; }));
    EXPECT_EQ(owner_.Texts(), std::vector<std::string>{"InitRivlinkFunc (ret=-1)"});
    EXPECT_EQ(library_->initRadarCalls, 0);
    EXPECT_FALSE(link_.IsRunning());
    // The fake keeps the arguments of the failed call too, so what the link passed on can be
    // checked here.
    const auto arguments = library_->LastArguments();
    EXPECT_EQ(arguments.address, "10.0.0.5");
    EXPECT_EQ(arguments.port, "4567");
    EXPECT_EQ(arguments.programName, "PCRADAR");
    EXPECT_EQ(arguments.options[0], 1);
    EXPECT_EQ(arguments.options[1], 0);
}

TEST_F(RadarLinkLibraryTest, AFailedRadarInitialisationEndsTheLink) {
    // The first step succeeds and the second returns a positive value, which ends the link just as
    // a negative one does in the test before.
    library_->initRadarResult = 5;
    link_.Configure("127.0.0.1", "4567", "", false);
    ASSERT_TRUE(owner_.WaitFor([](FakeOwner& o) { return o.disconnected() == 1; }));
    EXPECT_EQ(owner_.Texts(), (std::vector<std::string>{"InitRivlinkFunc (ret=0)", "InitRadarFunc (ret=5)"}));
    // An empty source name is handed to the library as it is, with no default put in its place.
    EXPECT_EQ(library_->LastArguments().sourceName, "");
    EXPECT_FALSE(link_.IsRunning());
    // Its events reach nobody.
    library_->FireEvent(radar::kRadarEventGain);
    EXPECT_EQ(owner_.Texts().size(), 2u);
}

TEST_F(RadarLinkLibraryTest, EventsAreReportedAsTexts) {
    Start();
    EXPECT_EQ(library_->LastArguments().sourceName, "RADAR3");
    struct Case {
        std::int16_t event;
        const char* text;  // nullptr: none
    };
    // Event 9 is not in the table because it carries the transmit state and has a test of its own.
    // Numbers without a text, -1 among them, must leave the list unchanged.
    const Case cases[] = {
        {1, "RAD_DEF_DISPMODE event"},
        {2, "RAD_DEF_RANGE event"},
        {3, "RAD_DEF_GAIN event"},
        {4, "RAD_DEF_ACSEA event"},
        {5, "RAD_DEF_ACRAIN event"},
        {6, "RAD_DEF_PICTURE event"},
        {7, "RAD_DEF_FUNCTION event"},
        {8, "RAD_DEF_PULSE event"},
        {10, "RAD_DEF_ARPMODE event"},
        {11, "RAD_DEF_MODEL event"},
        {12, "RAD_DEF_TUNE event"},
        {13, nullptr},
        {14, "RAD_DEF_BLIND event"},
        {15, "RAD_DEF_ANT_POS event"},
        {16, nullptr},
        {-1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        const std::size_t before = owner_.Texts().size();
        // The texts are read straight after this call without a wait, so the link has to report
        // from within the event callback.
        ASSERT_TRUE(library_->FireEvent(c.event));
        const auto texts = owner_.Texts();
        if (c.text == nullptr) {
            EXPECT_EQ(texts.size(), before);
        } else {
            ASSERT_EQ(texts.size(), before + 1);
            EXPECT_EQ(texts.back(), c.text);
        }
    }
}

TEST_F(RadarLinkLibraryTest, TransmitStateEventReachesTheOwner) {
    Start();
    struct Case {
        std::int32_t state;
        std::int16_t queryResult;
        int reported;
    };
    // The reported state is the low 16 bits of the library's value: 0x10003 gives 3. In the last
    // case the query fails, and -1 is reported although the stored state is 2.
    const Case cases[] = {{1, 0, 1}, {0, 0, 0}, {2, 0, 2}, {0x10003, 0, 3}, {2, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        library_->transmitState = c.state;
        library_->getTransmitResult = c.queryResult;
        // Asks the library afresh each time, so the changed state shows before any event has been
        // fired.
        EXPECT_EQ(link_.GetTransmitState(), c.reported);
        // Read without the lock, which is fine here: the state of the round before has arrived and
        // no event is under way.
        const std::size_t before = owner_.states().size();
        ASSERT_TRUE(library_->FireEvent(radar::kRadarEventTransmitStandby));
        ASSERT_TRUE(owner_.WaitFor([&](FakeOwner& o) { return o.states().size() == before + 1; }));
        EXPECT_EQ(owner_.states().back(), c.reported);
        EXPECT_EQ(owner_.Texts().back(), "RAD_DEF_TXSTBY (txstby=" + std::to_string(c.reported) + ")");
    }
    link_.Stop();
    EXPECT_EQ(link_.GetTransmitState(), -1);  // not running
}

TEST_F(RadarLinkLibraryTest, EchoesAreRequestedOncePerProcessAlsoAcrossRestarts) {
    // One sample more than a record takes, so that the last part of the test can raise the count
    // to 1025 and stay inside the buffer.
    std::vector<std::uint8_t> samples(1025, 200);
    radar::EchoLine line;
    line.samples = samples.data();
    line.sampleCount = 1024;
    line.angle = 96;
    line.rangeIndex = 4;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        Start();
        ASSERT_TRUE(library_->FireEvent(radar::kRadarEventConnect));
        // Stays at 1 in every round, while the connect query and the transmit request below are
        // made again for each new run.
        EXPECT_EQ(library_->initEchoCalls, 1);
        EXPECT_EQ(library_->getConnectCalls, round);
        EXPECT_EQ(library_->putTransmitCalls, round);
        EXPECT_EQ(library_->LastArguments().putUnit, 1);
        EXPECT_EQ(library_->LastArguments().putState, 2);
        // The echo callback of the first round serves every later one.
        ASSERT_TRUE(library_->DeliverEcho(line));
        EXPECT_EQ(owner_.SweepCount(), round);
        ASSERT_TRUE(link_.Stop());
        // The library still has the callback and delivers, hence true. It is the link that
        // discards the line, so the count does not move.
        ASSERT_TRUE(library_->DeliverEcho(line));  // after the stop: reaches nobody
        EXPECT_EQ(owner_.SweepCount(), round);
    }
    EXPECT_EQ(owner_.Count("InitRadarEchoFunc (ret=0)"), 1);
    EXPECT_EQ(owner_.Count("RivlinkPutImoTxStby(1,2) (ret=0)"), 3);
    EXPECT_EQ(owner_.Count("RAD_DEF_CONNECT event"), 3);
    const std::vector<std::string> first = {"InitRivlinkFunc (ret=0)", "InitRadarFunc (ret=0)", "RAD_DEF_CONNECT event",
                                            "InitRadarEchoFunc (ret=0)", "RivlinkPutImoTxStby(1,2) (ret=0)"};
    const auto texts = owner_.Texts();
    ASSERT_GE(texts.size(), first.size());
    // Fixes the order of the first run: both initialisations, then the connect event, and within
    // it the echo set-up before the transmit request.
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5), first);
    EXPECT_EQ(owner_.sweeps()[0].angle, 96);
    EXPECT_EQ(owner_.sweeps()[0].rangeIndex, 4);
    EXPECT_EQ(owner_.sweeps()[0].samples.size(), 1024u);

    // A line too long for a record is dropped and counted.
    Start();
    // No connect event is fired after this start, so the line comes in through the callback
    // registered in the first round. The count of sweeps stays at 3 and the drop counter reads 1.
    line.sampleCount = 1025;
    ASSERT_TRUE(library_->DeliverEcho(line));
    EXPECT_EQ(owner_.SweepCount(), 3);
    EXPECT_EQ(link_.DroppedMessages(), 1u);
}

TEST_F(RadarLinkLibraryTest, StopShutsOutEchoesOfTheLibrarysThreads) {
    Start();
    ASSERT_TRUE(library_->FireEvent(radar::kRadarEventConnect));
    std::atomic<bool> delivering{true};
    std::atomic<int> delivered{0};
    std::vector<std::thread> threads;
    // Two library threads at once: the owner still sees one call at a time.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            std::vector<std::uint8_t> samples(512, std::uint8_t(t));
            radar::EchoLine line;
            line.samples = samples.data();
            line.sampleCount = 512;
            // The angle goes up in steps of 4 and returns to 0 after 8188, which keeps it in the
            // range the link accepts.
            for (std::uint16_t angle = 0; delivering; angle = std::uint16_t((angle + 4) % 8192)) {
                line.angle = angle;
                library_->DeliverEcho(line);
                // Events and echoes reach the owner by different callbacks, so mixing them checks
                // that both share the same exclusion.
                library_->FireEvent(radar::kRadarEventPulse);
                ++delivered;
            }
        });
    ASSERT_TRUE(owner_.WaitFor([](FakeOwner& o) { return o.sweeps().size() >= 200; }));
    EXPECT_TRUE(link_.Stop(3000));
    owner_.shutOut = true;
    // Taken after Stop, so any sweep that gets through later makes the final count differ.
    const int before = owner_.SweepCount();
    // The library goes on delivering for a while.
    const int deliveredAtStop = delivered;
    // Waits for 200 more deliveries, so that the stopped link is really put to the test. The time
    // limit keeps the loop from running on if the threads stall.
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (delivered < deliveredAtStop + 200 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    delivering = false;
    // The threads use local variables of this test by reference, so they have to be joined before
    // it returns.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(owner_.SweepCount(), before);
    EXPECT_EQ(owner_.callsAfterShutOut, 0);
    EXPECT_EQ(owner_.overlappingCalls, 0);
}

// The owner stops the link from inside one of its calls, as a manager answering a lost
// link might: the link shuts the owner out and a later Stop joins.
TEST_F(RadarLinkLibraryTest, AStopFromInsideAnOwnerCallDoesNotHang) {
    struct StoppingOwner : FakeOwner {
        RadarLink* link = nullptr;
        // Starts as true, so the false expected at the end can only come from the Stop inside the
        // owner call.
        std::atomic<bool> stopResult{true};
        void OnDisconnected() override {
            // Records the disconnection first, which wakes the test. Its own Stop may therefore
            // begin while the one on the next line is still running.
            FakeOwner::OnDisconnected();
            stopResult = link->Stop();
        }
    } owner;
    RadarLink link(owner);
    // Has to be set before Configure, because the disconnected call uses it and can come at any
    // time after that.
    owner.link = &link;
    library_->initRivlinkResult = 3;
    link.Configure("127.0.0.1", "4567", "RADAR1", false);
    ASSERT_TRUE(owner.WaitFor([](FakeOwner& o) { return o.disconnected() == 1; }));
    // Must come before the check of stopResult: once it has joined, the owner call is over and the
    // value is final. The Stop from inside could not wait for the call it was made from and
    // returns false.
    EXPECT_TRUE(link.Stop());
    EXPECT_FALSE(owner.stopResult);
}

// The substitute library against a scripted radar: its status message arrives as event 9.
TEST(RadarLinkSubstitute, StatusMessagesArriveAsTransmitStateEvents) {
    auto substitute = std::make_shared<radar::SimulatorRadarLibrary>();
    // Keeps the substitute installed for the whole test. It is declared before the link, so the
    // link is gone when the previous library comes back.
    ScopedLibrary installed(substitute);
    LoopbackTcpServer server;
    FakeOwner owner;
    RadarLink link(owner);
    link.Configure("127.0.0.1", std::to_string(server.port()), "RADAR1", false);
    ASSERT_TRUE(server.Accept(30000));
    ASSERT_TRUE(owner.WaitFor(
        [](FakeOwner& o) { return std::count(o.texts().begin(), o.texts().end(), "RAD_DEF_CONNECT event") == 1; }));
    EXPECT_EQ(owner.connected(), 0);  // library mode knows no connected call
    // The transmit request of the connection event.
    std::string request;
    const auto end = std::chrono::steady_clock::now() + kWait;
    // The request may arrive in several pieces, so they are collected until a whole message is
    // there or the time is up.
    while (request.size() < radar::kMessageSize && std::chrono::steady_clock::now() < end)
        request += server.Receive(1000);
    ASSERT_EQ(request.size(), radar::kMessageSize);
    // The length 4 is needed because the second byte is zero; without it the string would end
    // after the first byte.
    EXPECT_EQ(request.substr(0, 4), std::string("\x03\x00\x02\x01", 4));

    for (const int state : {1, 0, 2}) {
        SCOPED_TRACE(state);
        ASSERT_TRUE(server.Send(Bytes(radar::EncodeStatus(std::uint8_t(state)))));
        ASSERT_TRUE(owner.WaitFor([&](FakeOwner& o) { return !o.states().empty() && o.states().back() == state; }));
        // The wait above is for the state, not the text, so the text must already have been
        // reported. Each state is sent once, hence a count of 1.
        EXPECT_EQ(owner.Count("RAD_DEF_TXSTBY (txstby=" + std::to_string(state) + ")"), 1);
        EXPECT_EQ(link.GetTransmitState(), state);
    }
    // Sweeps take the same connection as the status messages and must still arrive after them.
    ASSERT_TRUE(server.Send(Bytes(Sweep(300))));
    ASSERT_TRUE(owner.WaitFor([](FakeOwner& o) { return o.sweeps().size() == 1; }));
    EXPECT_EQ(owner.sweeps()[0].angle, 300);
    EXPECT_TRUE(link.Stop());
}

TEST(RadarLinkSubstitute, WithoutAReachableRadarTheLinkEnds) {
    ScopedLibrary installed(std::make_shared<radar::SimulatorRadarLibrary>());
    LoopbackTcpServer server;
    const int port = server.port();
    server.Stop();
    FakeOwner owner;
    RadarLink link(owner);
    link.Configure("127.0.0.1", std::to_string(port), "RADAR1", false);
    ASSERT_TRUE(owner.WaitFor([](FakeOwner& o) { return o.disconnected() == 1; }));
    // The substitute turns the refused connection into a failed first initialisation, so this is
    // the only text and the radar initialisation is not reached.
    EXPECT_EQ(owner.Texts(), std::vector<std::string>{"InitRivlinkFunc (ret=-1)"});
    EXPECT_FALSE(link.IsRunning());
}

TEST(RadarLinkSubstitute, RadarsimTransmitsOnRequestAndItsSweepsArrive) {
    RadarSimProcess radarsim;
    std::string error;
    ASSERT_TRUE(radarsim.Start({"--samples", "512", "--range-index", "1"}, error)) << error;
    ScopedLibrary installed(std::make_shared<radar::SimulatorRadarLibrary>());
    FakeOwner owner;
    RadarLink link(owner);
    link.Configure("127.0.0.1", radarsim.portText(), "RADAR1", false);
    // radarsim answers the transmit request of the connection with its new state.
    ASSERT_TRUE(owner.WaitFor([](FakeOwner& o) { return !o.states().empty() && o.states().back() == 2; }));
    ASSERT_TRUE(owner.WaitFor([](FakeOwner& o) { return o.sweeps().size() >= 10; }));
    // Copied under the owner's lock, as the list can still grow while the checks below run.
    const SweepSeen first = owner.SweepAt(0);  // more keep coming
    EXPECT_EQ(first.sampleCount, 512);
    EXPECT_EQ(first.samplesPerRange, 0);
    EXPECT_EQ(first.rangeIndex, 1);
    EXPECT_EQ(link.GetTransmitState(), 2);
    EXPECT_TRUE(link.Stop());
}
