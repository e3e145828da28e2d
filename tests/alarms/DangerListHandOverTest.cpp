/*
 * Exercises the hand-over of danger and caution lists from a producer to a taker. The first test
 * runs on one thread and pins how a publish, an append, an empty pass and a repeated take behave.
 * The second publishes from a worker while the test thread takes. The helper stamps the pass
 * number into legIndex, so lists mixed from two passes show as unequal numbers.
 */
#include "alarms/DangerListHandOver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

DangerList Pass(int pass, int count) {
    DangerList list(static_cast<std::size_t>(count));
    for (auto& object : list) object.legIndex = pass;
    return list;
}

TEST(DangerListHandOverTest, PublishReplacesAndAppendAccumulates) {
    DangerListHandOver handOver;
    DangerList dangers = Pass(99, 3), cautions = Pass(99, 3);
    EXPECT_FALSE(handOver.Take(dangers, cautions));
    EXPECT_TRUE(dangers.empty());  // the out lists are emptied even when nothing waits
    EXPECT_TRUE(cautions.empty());

    handOver.Publish(Pass(1, 2), Pass(1, 1));
    handOver.Publish(Pass(2, 1), Pass(2, 0));
    ASSERT_TRUE(handOver.Take(dangers, cautions));
    ASSERT_EQ(dangers.size(), 1u);
    EXPECT_EQ(dangers[0].legIndex, 2);
    EXPECT_TRUE(cautions.empty());

    // An empty pass is news too: the dangers have gone.
    handOver.Publish({}, {});
    EXPECT_TRUE(handOver.Take(dangers, cautions));
    EXPECT_FALSE(handOver.Take(dangers, cautions));

    handOver.Append(Pass(1, 1), Pass(1, 1));
    handOver.Append(Pass(2, 2), {});
    ASSERT_TRUE(handOver.Take(dangers, cautions));
    ASSERT_EQ(dangers.size(), 3u);
    EXPECT_EQ(dangers[0].legIndex, 1);
    EXPECT_EQ(dangers[2].legIndex, 2);
    EXPECT_EQ(cautions.size(), 1u);
}

TEST(DangerListHandOverTest, GuiThreadAlwaysTakesOneConsistentPass) {
    DangerListHandOver handOver;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Both lists get pass % 7 objects, so sizes run from 0 to 6 and a pair taken from two
        // different passes can show as unequal sizes. Pass 7 is empty, pass 8 has one object each.
        for (int pass = 1; pass <= 2000; ++pass) handOver.Publish(Pass(pass, pass % 7), Pass(pass, pass % 7));
        done = true;
    });
    DangerList dangers, cautions;
    int lastPass = 0;
    bool finished = false;
    while (!finished) {
        // The flag is read before the take, so one more take follows the worker's last publish.
        // Read afterwards, the loop could end with pass 2000 still waiting.
        finished = done;
        if (!handOver.Take(dangers, cautions)) continue;
        ASSERT_EQ(dangers.size(), cautions.size());
        for (const auto& list : {dangers, cautions})
            for (const auto& object : list) {
                // The call to front() is reached only with a non-empty list, and the size check
                // above makes dangers non-empty then too.
                EXPECT_EQ(object.legIndex, dangers.front().legIndex);
                EXPECT_GE(object.legIndex, lastPass);
            }
        if (!dangers.empty()) lastPass = dangers.front().legIndex;
    }
    worker.join();
}

}  // namespace
