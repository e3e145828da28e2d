// The sweep queue (growth in order, cut-back when found empty, no record without a
// buffer) and the sweep reception of the radar manager: revolutions, hold-back, gap
// fill, dropping unconsumed revolutions and the queue's cap.
#include <gtest/gtest.h>

#include <thread>

#include "RadarTestSupport.h"
#include "sensors/SweepQueue.h"

using namespace radartest;

namespace {

SweepRecord RecordOf(std::uint32_t revolution, std::uint16_t angle) {
    SweepRecord r;
    r.revolution = revolution;
    r.angle = angle;
    return r;
}

TEST(SweepQueueTest, AFullRingGrowsToTwiceItsSizeAndKeepsItsRecordsInOrder) {
    SweepQueue queue;
    ASSERT_EQ(queue.Capacity(), 4096u);
    // Move the read index off 0 first, so that the grown copy has to wrap.
    for (std::uint16_t i = 0; i < 100; ++i) ASSERT_TRUE(queue.Push(RecordOf(0, i)));
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(queue.Pop(nullptr));
    for (std::uint16_t i = 0; i < 4095; ++i) ASSERT_TRUE(queue.Push(RecordOf(1, i)));
    EXPECT_EQ(queue.Capacity(), 4096u);
    EXPECT_EQ(queue.Size(), 4095u);
    ASSERT_TRUE(queue.Push(RecordOf(1, 4095)));
    EXPECT_EQ(queue.Capacity(), 8192u);
    EXPECT_EQ(queue.Size(), 4096u);
    SweepRecord out;
    for (std::uint16_t i = 0; i < 4096; ++i) {
        ASSERT_TRUE(queue.Pop(&out));
        ASSERT_EQ(+out.angle, i);
    }
    EXPECT_FALSE(queue.Pop(&out));
}

TEST(SweepQueueTest, AnEmptyRingAbove1024IsCutBackByThePopThatFindsItEmpty) {
    SweepQueue queue(8192);
    ASSERT_TRUE(queue.Push(RecordOf(0, 1)));
    ASSERT_TRUE(queue.Pop(nullptr));
    EXPECT_EQ(queue.Capacity(), 8192u);  // not empty when that pop looked
    EXPECT_FALSE(queue.Pop(nullptr));
    EXPECT_EQ(queue.Capacity(), 1024u);
    ASSERT_TRUE(queue.Push(RecordOf(0, 7)));
    EXPECT_EQ(queue.Peek(), 0u);
}

SweepRecord* NoMemory(std::uint32_t) { return nullptr; }

TEST(SweepQueueTest, WithoutABufferARecordIsDroppedAndCountedNeverWritten) {
    SweepQueue queue(4);
    queue.SetAllocatorForTest(NoMemory);
    for (std::uint16_t i = 0; i < 3; ++i) ASSERT_TRUE(queue.Push(RecordOf(0, i)));
    EXPECT_FALSE(queue.Push(RecordOf(0, 3)));  // full, and no grown buffer
    EXPECT_EQ(queue.DroppedRecords(), 1u);
    EXPECT_EQ(queue.Size(), 3u);
    EXPECT_EQ(queue.Capacity(), 4u);

    SweepQueue none(0);
    EXPECT_EQ(none.Capacity(), 0u);
    EXPECT_FALSE(none.Push(RecordOf(0, 0)));
    EXPECT_FALSE(none.Pop(nullptr));
    EXPECT_EQ(none.DroppedRecords(), 1u);
}

TEST(SweepQueueTest, PushAndPopOnTwoThreadsLoseNothing) {
    SweepQueue queue(16);
    constexpr int kCount = 20000;
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i) queue.Push(RecordOf(static_cast<std::uint32_t>(i), 0));
    });
    int next = 0;
    SweepRecord out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (next < kCount && std::chrono::steady_clock::now() < until) {
        if (queue.Pop(&out)) {
            ASSERT_EQ(+out.revolution, static_cast<std::uint32_t>(next));
            ++next;
        }
    }
    producer.join();
    EXPECT_EQ(next, kCount);
}

// ---------------------------------------------------------------------------------------
// Sweep reception.

class RadarSweepsTest : public ::testing::Test {
protected:
    void SetUp() override { manager.AttachForTest(&projection); }
    // Angles of the queued records, oldest first (the queue is emptied).
    std::vector<std::pair<std::uint32_t, int>> Drain() {
        std::vector<std::pair<std::uint32_t, int>> out;
        SweepRecord r;
        while (manager.Queue().Pop(&r)) out.emplace_back(r.revolution, r.angle);
        return out;
    }
    FlatProjection projection{QSize(200, 200), geodesy::LatLon{-40.5, -19.98}, 10.0};
    RadarManager3 manager;
};

TEST_F(RadarSweepsTest, TheFirstSweepsAreDroppedUntilALowerAngleStartsTheReception) {
    for (int a : {100, 200, 300}) Feed(manager, a);
    EXPECT_EQ(manager.Queue().Size(), 0u);
    Feed(manager, 50);
    Feed(manager, 60);
    const auto queued = Drain();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].second, 50);
    EXPECT_EQ(queued[1].second, 60);
}

TEST_F(RadarSweepsTest, Angle8193IsIgnoredAnd8192GoesToSlot0) {
    Feed(manager, 5000);
    Feed(manager, 10);  // started
    Drain();
    Feed(manager, 8193, {9});
    EXPECT_EQ(manager.Queue().Size(), 0u);
    Feed(manager, 8192, {77});
    const auto queued = Drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].second, 8192);
    // The store's slot 0 carried revolution 0 from the start: a new revolution fills it.
    Feed(manager, 4);
    Feed(manager, 5);  // second lower angle: revolution 1 begins
    Feed(manager, 8192, {88});
    EXPECT_EQ(+manager.StoreSlot(0).revolution, 1u);
    EXPECT_EQ(+manager.StoreSlot(0).angle, 8192);
    EXPECT_EQ(manager.StoreSlot(0).samples[0], 88);
}

TEST_F(RadarSweepsTest, ASingleLowerAngleIsHeldBackAndQueuedAheadOfTheNextTwoInARowEndTheRevolution) {
    Feed(manager, 5000);
    Feed(manager, 100);  // started, highest 100
    Feed(manager, 200);
    Drain();
    Feed(manager, 150);  // lower: held back
    EXPECT_EQ(manager.Queue().Size(), 0u);
    Feed(manager, 210);  // at least the highest: no revolution end
    auto queued = Drain();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0], (std::pair<std::uint32_t, int>{0, 150}));
    EXPECT_EQ(queued[1], (std::pair<std::uint32_t, int>{0, 210}));
    EXPECT_EQ(manager.PendingRevolutions(), 0u);

    Feed(manager, 8);   // held back
    Feed(manager, 12);  // two lower angles in a row: the revolution ends
    EXPECT_EQ(manager.Revolution(), 1u);
    EXPECT_EQ(manager.PendingRevolutions(), 1u);
    queued = Drain();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0], (std::pair<std::uint32_t, int>{1, 8}));
    EXPECT_EQ(queued[1], (std::pair<std::uint32_t, int>{1, 12}));
}

// Ends the current revolution: a sweep at the top, then two lower angles in a row.
void EndRevolution(RadarManager3& m, int) {
    Feed(m, 8100);
    Feed(m, 0);
    Feed(m, 1);
}

// The gap-filled records with echoes (the queue is emptied).
std::vector<SweepRecord> FadedWithEchoes(RadarManager3& m, int arrivingAngle) {
    std::vector<SweepRecord> out;
    SweepRecord r;
    while (m.Queue().Pop(&r))
        if (r.angle != arrivingAngle && r.sampleCount > 0) out.push_back(r);
    return out;
}

TEST_F(RadarSweepsTest, AGapOf31StepsRequeuesSkippedSlotsFadedByTheirAgeAndPassesOverOldOnes) {
    Feed(manager, 8000);
    Feed(manager, 0);  // started in revolution 0
    // Revolution 1: slots 10 and 11 (angles 114..136) get echoes.
    EndRevolution(manager, 0);
    Feed(manager, 114, {100, 100});
    Feed(manager, 126, {100, 100});
    Feed(manager, 1000);
    // Revolution 3 (two ends later): the same sweeps would fill slot 10 and 11 again; instead
    // a jump from angle 100 to 140 (gap 41) walks slots 9..12.
    EndRevolution(manager, 0);
    EndRevolution(manager, 0);
    ASSERT_EQ(manager.Revolution(), 3u);
    Feed(manager, 100);
    Drain();
    Feed(manager, 140);
    const std::vector<SweepRecord> faded = FadedWithEchoes(manager, 140);
    ASSERT_EQ(faded.size(), 2u);
    for (const SweepRecord& f : faded) {
        EXPECT_EQ(+f.revolution, 3u);
        EXPECT_EQ(f.samples[0], 100 - 40);  // two revolutions old: 2 x 2 x 10
    }
    // Six revolutions later (360) they are passed over.
    for (int i = 0; i < 4; ++i) EndRevolution(manager, 0);
    ASSERT_EQ(manager.Revolution(), 7u);
    Feed(manager, 100);
    Drain();
    Feed(manager, 140);
    EXPECT_TRUE(FadedWithEchoes(manager, 140).empty());
}

TEST_F(RadarSweepsTest, AfterAngle8191AGapWalksTheSlotsFromSlot0) {
    Feed(manager, 8100);
    Feed(manager, 0);
    EndRevolution(manager, 0);  // revolution 1
    Feed(manager, 2, {50});     // slot 0
    EndRevolution(manager, 0);  // revolution 2
    Feed(manager, 8191);
    Drain();
    // 8191 -> 60 (held back, then taken with the next sweep at the top): gap 62, the
    // walk starts past the last slot, at slot 0.
    Feed(manager, 60);
    Feed(manager, 8192);
    const std::vector<SweepRecord> faded = FadedWithEchoes(manager, 8192);
    ASSERT_EQ(faded.size(), 1u);
    EXPECT_EQ(+faded[0].angle, 2);
    EXPECT_EQ(faded[0].samples[0], 50 - 10);
}

TEST_F(RadarSweepsTest, AnUnconsumedRevolutionIsDroppedWhenTheNextEndsAndCountsAsSkipped) {
    Feed(manager, 8000);
    Feed(manager, 0);
    for (int a = 10; a < 8000; a += 500) Feed(manager, a);
    EndRevolution(manager, 0);
    EXPECT_EQ(manager.PendingRevolutions(), 1u);
    for (int a = 10; a < 8000; a += 500) Feed(manager, a);
    EndRevolution(manager, 0);
    EXPECT_EQ(manager.PendingRevolutions(), 1u);
    EXPECT_EQ(manager.SkippedRevolutions(), 1u);
    // What is left begins with the revolution that just ended.
    const auto queued = Drain();
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.front().first, 1u);
}

TEST_F(RadarSweepsTest, TheQueueNeverHoldsMoreThanItsCap) {
    manager.SetQueueCapForTest(100);
    Feed(manager, 8000);
    Feed(manager, 0);
    // An antenna angle that never falls: one revolution that never ends.
    for (int i = 0; i < 1000; ++i) Feed(manager, 1 + i * 8);
    EXPECT_LE(manager.Queue().Size(), 100u);
    EXPECT_GE(manager.SkippedRevolutions(), 1u);
}

TEST_F(RadarSweepsTest, OversizedSweepsAndSweepsAfterStopAreRefused) {
    Feed(manager, 8000);
    Feed(manager, 0);
    Drain();
    Feed(manager, 10, std::vector<std::uint8_t>(1025, 200));
    EXPECT_EQ(manager.Queue().Size(), 0u);
    EXPECT_EQ(manager.DroppedSweeps(), 1u);
    Feed(manager, 20, std::vector<std::uint8_t>(1024, 200));
    EXPECT_EQ(manager.Queue().Size(), 1u);
    manager.AttachForTest(nullptr);  // the gate closes
    Feed(manager, 30, {1});
    EXPECT_EQ(manager.Queue().Size(), 1u);
}

}  // namespace
