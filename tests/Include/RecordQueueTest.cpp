#include "Include/Thread/RecordQueue.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(RecordQueue, ItemsComeOutInTheOrderTheyWentIn) {
    RecordQueue<int> q;
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(q.push(i, 8));
    std::vector<int> out;
    ASSERT_TRUE(q.takeAll(out, 0ms));
    ASSERT_EQ(out.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(out[i], i);
    EXPECT_EQ(q.queuedBytes(), 8000u);  // until the writer says they are done
    q.done(out.size(), 8000);
    EXPECT_EQ(q.queuedBytes(), 0u);
}

// Below the cap a caller never waits; the item that would pass it waits for
// the writer, and only the first caller of that period is told to say so.
TEST(RecordQueue, OnlyAnItemPastTheCapWaitsAndTheFirstWaiterIsTold) {
    RecordQueue<int> q(100);
    EXPECT_FALSE(q.push(1, 60));
    EXPECT_FALSE(q.push(2, 40));  // exactly at the cap
    std::atomic<int> began{0}, finished{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 2; ++i)
        callers.emplace_back([&] {
            if (q.push(3, 30)) ++began;
            ++finished;
        });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(finished.load(), 0);
    std::vector<int> out;
    q.takeAll(out, 0ms);
    q.done(out.size(), 100);
    for (auto& t : callers) t.join();
    EXPECT_EQ(began.load(), 1);
    EXPECT_EQ(q.queuedBytes(), 60u);
}

// tryPush never waits: past the cap the item is refused, and room the writer
// gives back is usable again at once.
TEST(RecordQueue, TryPushRefusesPastTheCapInsteadOfWaiting) {
    RecordQueue<int> q(100);
    EXPECT_TRUE(q.tryPush(1, 60));
    EXPECT_TRUE(q.tryPush(2, 40));   // exactly at the cap
    EXPECT_FALSE(q.tryPush(3, 1));   // one byte past it
    EXPECT_EQ(q.queuedBytes(), 100u);
    std::vector<int> out;
    q.takeAll(out, 0ms);
    EXPECT_EQ(out, (std::vector<int>{1, 2}));
    q.done(out.size(), 100);
    EXPECT_TRUE(q.tryPush(4, 1 << 20));  // an empty queue takes even an item past the cap
}

TEST(RecordQueue, OneItemLargerThanTheCapStillGoesIn) {
    RecordQueue<int> q(100);
    EXPECT_FALSE(q.push(1, 1 << 20));
    EXPECT_EQ(q.queuedBytes(), size_t(1 << 20));
}

TEST(RecordQueue, WaitDoneReturnsWhenEverythingEarlierIsFinished) {
    RecordQueue<int> q;
    for (int i = 0; i < 3; ++i) q.push(i, 1);
    std::thread writer([&] {
        std::vector<int> out;
        size_t seen = 0;
        while (seen < 3 && q.takeAll(out, 10ms)) {
            seen += out.size();
            q.done(out.size(), out.size());
        }
    });
    q.waitDone();
    EXPECT_EQ(q.queuedBytes(), 0u);
    writer.join();
}
