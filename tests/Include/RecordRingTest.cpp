#include "Include/Thread/RecordRing.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Takes from the ring until `count` items came out, or a minute passed.
std::vector<int> takeUntil(RecordRing<int>& ring, size_t count) {
    std::vector<int> out;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (out.size() < count && std::chrono::steady_clock::now() < end) {
        ring.takeEach([&](int& item) { out.push_back(item); }, 10ms);
        ring.done();
    }
    return out;
}

}  // namespace

// Producers far ahead of the writer go round the ring many times: every item
// comes out once, each producer's in the order pushed.
TEST(RecordRing, ItemsOfManyProducersComeOutOnceEachInTheirOrder) {
    RecordRing<int> ring(4);
    constexpr int kProducers = 4, kEach = 2000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i) ring.push(p * kEach + i);
        });
    const std::vector<int> out = takeUntil(ring, kProducers * kEach);
    ASSERT_EQ(out.size(), size_t(kProducers * kEach));
    for (auto& t : producers) t.join();
    std::vector<int> last(kProducers, -1);
    for (int item : out) {
        const int p = item / kEach;
        ASSERT_GT(item, last[p]);
        last[p] = item;
    }
    for (int p = 0; p < kProducers; ++p) EXPECT_EQ(last[p], p * kEach + kEach - 1);
}

// At a full ring tryPush refuses and push waits: the waiting item comes out
// after the others, none of them lost or overwritten.
TEST(RecordRing, AFullRingRefusesTryPushAndKeepsTheWaitingPush) {
    RecordRing<int> ring(4);
    ASSERT_EQ(ring.slots(), 4u);
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(ring.tryPush(int(i)));
    EXPECT_FALSE(ring.tryPush(99));
    std::thread waiting([&] { ring.push(5); });
    const std::vector<int> out = takeUntil(ring, 5);
    waiting.join();
    EXPECT_EQ(out, (std::vector<int>{1, 2, 3, 4, 5}));
}

// Bytes outside the slots have their own cap: past it tryPush refuses until
// the writer gives them back; one item alone may pass it.
TEST(RecordRing, BytesOutsideTheSlotsHaveTheirOwnCap) {
    RecordRing<int> ring(16, 100);
    EXPECT_TRUE(ring.tryPush(1, 60));
    EXPECT_FALSE(ring.tryPush(2, 60));
    EXPECT_TRUE(ring.tryPush(3, 40));  // exactly at the cap
    EXPECT_TRUE(ring.tryPush(4));      // no bytes outside its slot
    std::vector<int> out;
    ring.takeEach([&](int& item) { out.push_back(item); }, 0ms);
    EXPECT_EQ(out, (std::vector<int>{1, 3, 4}));
    ring.releaseBytes(100);
    EXPECT_EQ(ring.extraBytes(), 0u);
    EXPECT_TRUE(ring.tryPush(5, 1000));  // alone past the cap
    EXPECT_FALSE(ring.tryPush(6, 1));
}

TEST(RecordRing, WaitDoneReturnsOnceEverythingEarlierIsFinished) {
    RecordRing<int> ring(4);
    std::atomic<int> finished{0};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load()) {
            finished.fetch_add(int(ring.takeEach([](int&) {}, 10ms)));
            ring.done();
        }
    });
    for (int i = 0; i < 10; ++i) ring.push(int(i));
    ring.waitDone();
    EXPECT_EQ(finished.load(), 10);
    stop.store(true);
    writer.join();
}
