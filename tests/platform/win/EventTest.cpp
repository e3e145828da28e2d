#include "platform/win/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using platform::Event;

// Generous bound for waits that would otherwise hang; never a timing assertion.
constexpr int kLongWaitMs = 10000;

TEST(EventTest, ManualResetStaysSetUntilReset) {
    Event event(true);
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));  // a wait does not consume it
    EXPECT_TRUE(event.IsSet());
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
    EXPECT_TRUE(Event(true, true).Wait(0));
}

TEST(EventTest, AutoResetReleasesOneWaitPerSet) {
    Event event(false, true);
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    event.Set();  // setting a set event does not count twice
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, TimeoutExpiresWhenNothingSets) {
    Event event(false);
    EXPECT_FALSE(event.Wait(20));
    EXPECT_FALSE(event.IsSet());
}

TEST(EventTest, ManualResetWakesEveryWaiter) {
    Event go(true);
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            if (go.Wait(kLongWaitMs)) ++woken;
        });
    }
    go.Set();
    for (auto& t : threads) t.join();
    EXPECT_EQ(woken.load(), 8);
}

TEST(EventTest, AutoResetWakesExactlyOneWaiterPerSet) {
    Event item(false);
    Event done(true);
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            // Each waiter takes one item; a wait forever (-1) ends when an item comes.
            item.Wait(-1);
            ++taken;
            done.Set();
        });
    }
    for (int round = 1; round <= 4; ++round) {
        item.Set();
        // Wait for the taker, then check nobody else slipped through on the same Set.
        ASSERT_TRUE(done.Wait(kLongWaitMs));
        done.Reset();
        EXPECT_EQ(taken.load(), round);
        EXPECT_FALSE(item.IsSet());
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(taken.load(), 4);
}
