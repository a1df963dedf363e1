#pragma once
// The hand-over between threads that add log records and the one thread that
// writes them. Adding costs the caller one allocation and two atomic steps, no
// lock: the queue grows as far as memory allows up to a hard cap of bytes, and
// only past the cap does a caller wait for the writer (push) or have its item
// refused (tryPush). Records come out in the order they went in. The writer
// takes everything queued at once.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

template <typename Item>
class RecordQueue {
public:
    // Past this many queued bytes a caller waits for the writer.
    static constexpr size_t kDefaultCapBytes = size_t(64) << 20;

    explicit RecordQueue(size_t capBytes = kDefaultCapBytes) : cap_(capBytes) {}
    ~RecordQueue() {
        for (Node* n = head_.exchange(nullptr); n;) delete std::exchange(n, n->next);
    }
    RecordQueue(const RecordQueue&) = delete;
    RecordQueue& operator=(const RecordQueue&) = delete;

    // Queues one item of about `bytes` bytes. True when this call began a
    // period in which callers waited at the cap (the caller says so once, in
    // a record of its own); the period ends when the queue drains to half.
    bool push(Item item, size_t bytes) {
        bool began = false;
        const size_t before = bytes_.fetch_add(bytes);
        if (before + bytes > cap_ && before > 0) {
            bytes_.fetch_sub(bytes);  // a waiting caller holds no room
            began = waitForRoom(bytes);
        }
        link(std::move(item));
        return began;
    }

    // Queues one item unless it would pass the cap; never waits. False when
    // refused (the item is dropped).
    bool tryPush(Item item, size_t bytes) {
        const size_t before = bytes_.fetch_add(bytes);
        if (before + bytes > cap_ && before > 0) {
            bytes_.fetch_sub(bytes);
            return false;
        }
        link(std::move(item));
        return true;
    }

    // Writer: waits up to `wait` for items, then moves all of them to `out`
    // (cleared first), oldest first. False once stopped with nothing left.
    bool takeAll(std::vector<Item>& out, std::chrono::milliseconds wait) {
        out.clear();
        std::unique_lock<std::mutex> guard(lock_);
        if (!head_.load() && !stopped_ && !woken_) {
            writerSleeping_.store(true);
            work_.wait_for(guard, wait, [&] { return head_.load() || stopped_ || woken_; });
            writerSleeping_.store(false);
        }
        woken_ = false;
        Node* n = head_.exchange(nullptr);
        if (n) ++taken_;
        const bool stopped = stopped_;
        guard.unlock();
        for (; n; delete std::exchange(n, n->next)) out.push_back(std::move(n->item));
        std::reverse(out.begin(), out.end());
        return !(out.empty() && stopped);
    }

    // Writer: the items of the last takeAll (count > 0), or `bytes` bytes
    // taken earlier, are finished with (written, or kept by the writer); their
    // bytes go back to callers.
    void done(uint64_t count, size_t bytes) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (count > 0) ++finished_;
            bytes_.fetch_sub(std::min(bytes, bytes_.load()));
            if (capped_ && bytes_.load() <= cap_ / 2) capped_ = false;
        }
        room_.notify_all();
        finishedCv_.notify_all();
    }

    // Returns once every item queued before the call is finished with.
    void waitDone() {
        std::unique_lock<std::mutex> guard(lock_);
        // Items still queued go with the next take.
        const uint64_t target = taken_ + (head_.load() ? 1 : 0);
        if (head_.load()) {
            woken_ = true;
            work_.notify_one();
        }
        finishedCv_.wait(guard, [&] { return finished_ >= target || stopped_; });
    }

    // Wakes the writer (its takeAll returns what is left, then false) and
    // every waiting caller.
    void stop() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopped_ = true;
        }
        work_.notify_all();
        room_.notify_all();
        finishedCv_.notify_all();
    }

    // Wakes the writer without an item (a flush request, a retry).
    void wake() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            woken_ = true;
        }
        work_.notify_one();
    }

    size_t queuedBytes() const { return bytes_.load(); }

private:
    struct Node {
        Item item;
        Node* next;
    };

    void link(Item item) {
        Node* n = new Node{std::move(item), nullptr};
        n->next = head_.load(std::memory_order_relaxed);
        while (!head_.compare_exchange_weak(n->next, n)) {
        }
        if (writerSleeping_.load()) {
            // Taking the lock orders this wake-up after the writer's check.
            { std::lock_guard<std::mutex> guard(lock_); }
            work_.notify_one();
        }
    }

    bool waitForRoom(size_t bytes) {
        std::unique_lock<std::mutex> guard(lock_);
        const bool began = !capped_;
        capped_ = true;
        room_.wait(guard, [&] {
            const size_t queued = bytes_.load();
            return queued == 0 || queued + bytes <= cap_ || stopped_;
        });
        bytes_.fetch_add(bytes);
        return began;
    }

    std::atomic<Node*> head_{nullptr};  // newest first
    std::atomic<size_t> bytes_{0};      // queued and not yet finished with
    std::atomic<bool> writerSleeping_{false};
    const size_t cap_;

    mutable std::mutex lock_;
    std::condition_variable work_;
    std::condition_variable room_;
    std::condition_variable finishedCv_;
    uint64_t taken_ = 0;     // non-empty takes
    uint64_t finished_ = 0;  // takes finished with
    bool capped_ = false;
    bool woken_ = false;
    bool stopped_ = false;
};
