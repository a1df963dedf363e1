#pragma once
// The hand-over between the threads that add diagnostic records and the one
// thread that writes them: a ring of a fixed number of slots, used again lap
// after lap, so that a record costs no allocation and the ring's memory is
// touched once. While there is room, adding costs the caller one
// compare-and-swap and no lock. At a full ring push waits for the writer and
// tryPush refuses. Items come out in the order they went in.
//
// An item may own bytes outside its slot (a long text); those count against
// a cap of their own, past which push waits as well (an item alone may pass
// it), so that a run of long records cannot take all memory.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

template <typename Item>
class RecordRing {
public:
    static constexpr size_t kDefaultSlots = 8192;
    static constexpr size_t kDefaultCapBytes = size_t(64) << 20;

    // The number of slots is rounded up to a power of two.
    explicit RecordRing(size_t slots = kDefaultSlots, size_t capBytes = kDefaultCapBytes)
        : size_(roundUp(slots)), mask_(size_ - 1), capBytes_(capBytes), slots_(new Slot[size_]) {
        for (uint64_t i = 0; i < size_; ++i) slots_[i].seq.store(i, std::memory_order_relaxed);
    }
    RecordRing(const RecordRing&) = delete;
    RecordRing& operator=(const RecordRing&) = delete;

    size_t slots() const { return size_; }

    // Adds the item, which owns `extraBytes` bytes outside its slot; waits
    // while the ring is full or those bytes would pass their cap.
    void push(Item&& item, size_t extraBytes = 0) {
        reserveBytes(extraBytes, true);
        fill(claim(true), std::move(item));
    }

    // As push, but never waits: false, the item not added, when it would.
    bool tryPush(Item&& item, size_t extraBytes = 0) {
        if (!reserveBytes(extraBytes, false)) return false;
        const uint64_t pos = claim(false);
        if (pos == kNone) {
            releaseBytes(extraBytes);
            return false;
        }
        fill(pos, std::move(item));
        return true;
    }

    // Writer: waits up to `wait` for an item, then hands the items there are
    // to `use`, oldest first, at most one lap of them; each slot is free for
    // callers again once used. Returns the number of items.
    template <typename Use>
    size_t takeEach(Use&& use, std::chrono::milliseconds wait) {
        if (!ready()) {
            std::unique_lock<std::mutex> guard(lock_);
            if (!ready() && !woken_) {
                writerSleeping_.store(true);
                work_.wait_for(guard, wait, [&] { return ready() || woken_; });
                writerSleeping_.store(false);
            }
            woken_ = false;
        }
        size_t count = 0;
        while (count < size_ && ready()) {
            Slot& s = slots_[tail_ & mask_];
            use(s.item);
            s.seq.store(tail_ + size_, std::memory_order_release);
            ++tail_;
            // Callers waiting at a full ring go on while the lap is written.
            if ((++count & 1023) == 0) wakeCallers();
        }
        wakeCallers();
        return count;
    }

    // Writer: the items taken so far are finished with (written, or kept by
    // the writer).
    void done() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            finished_ = tail_;
        }
        finishedCv_.notify_all();
    }

    // Writer: bytes outside the slots of items finished with.
    void releaseBytes(size_t bytes) {
        if (bytes == 0) return;
        bytes_.fetch_sub(bytes);
        wakeCallers();
    }

    // Returns once every item added before the call is finished with.
    void waitDone() {
        std::unique_lock<std::mutex> guard(lock_);
        const uint64_t target = head_.load();
        if (finished_ >= target) return;
        woken_ = true;
        work_.notify_one();
        finishedCv_.wait(guard, [&] { return finished_ >= target; });
    }

    // Wakes the writer without an item.
    void wake() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            woken_ = true;
        }
        work_.notify_one();
    }

    size_t extraBytes() const { return bytes_.load(); }

private:
    // A slot is free for the item of position p when seq == p, and holds
    // that item, ready for the writer, when seq == p + 1.
    struct Slot {
        std::atomic<uint64_t> seq{0};
        Item item{};
    };
    static constexpr uint64_t kNone = ~uint64_t(0);

    static size_t roundUp(size_t n) {
        size_t p = 1;
        while (p < n) p <<= 1;
        return p;
    }

    bool ready() const { return slots_[tail_ & mask_].seq.load() == tail_ + 1; }

    // A position whose slot is free, or kNone when the ring is full and
    // `wait` is false. A caller that may wait takes the next position
    // outright (one step however many callers there are) and waits, if need
    // be, until the writer has taken that slot's item of the lap before.
    uint64_t claim(bool wait) {
        if (wait) {
            const uint64_t pos = head_.fetch_add(1, std::memory_order_relaxed);
            if (slots_[pos & mask_].seq.load(std::memory_order_acquire) != pos)
                waitFor([&] { return slots_[pos & mask_].seq.load() == pos; });
            return pos;
        }
        uint64_t pos = head_.load(std::memory_order_relaxed);
        for (;;) {
            const uint64_t seq = slots_[pos & mask_].seq.load(std::memory_order_acquire);
            const int64_t lap = int64_t(seq - pos);
            if (lap == 0) {
                if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) return pos;
            } else if (lap < 0) {
                return kNone;  // the slot still holds the item of the lap before: full
            } else {
                pos = head_.load(std::memory_order_relaxed);
            }
        }
    }

    void fill(uint64_t pos, Item&& item) {
        Slot& s = slots_[pos & mask_];
        s.item = std::move(item);
        // Ordered before the look at writerSleeping_ below (both sequentially
        // consistent), as the writer's flag is before its look at the slot.
        s.seq.store(pos + 1);
        if (writerSleeping_.load()) {
            { std::lock_guard<std::mutex> guard(lock_); }  // orders this wake-up after the writer's check
            work_.notify_one();
        }
    }

    bool reserveBytes(size_t bytes, bool wait) {
        if (bytes == 0) return true;
        const size_t before = bytes_.fetch_add(bytes);
        if (before == 0 || before + bytes <= capBytes_) return true;
        bytes_.fetch_sub(bytes);
        if (!wait) return false;
        waitFor([&] {
            const size_t queued = bytes_.load();
            return queued == 0 || queued + bytes <= capBytes_;
        });
        bytes_.fetch_add(bytes);
        return true;
    }

    // A caller waits until `room` holds; the writer, having made room, wakes
    // it (wakeCallers), seeing the count of waiting callers.
    template <typename Room>
    void waitFor(Room&& room) {
        std::unique_lock<std::mutex> guard(lock_);
        waiting_.fetch_add(1);
        room_.wait(guard, room);
        waiting_.fetch_sub(1);
    }

    void wakeCallers() {
        // The slots and bytes given back are seen by a caller that counted
        // itself in before looking at them, or it is seen here.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (waiting_.load() == 0) return;
        { std::lock_guard<std::mutex> guard(lock_); }
        room_.notify_all();
    }

    const size_t size_;
    const uint64_t mask_;
    const size_t capBytes_;
    std::unique_ptr<Slot[]> slots_;
    std::atomic<uint64_t> head_{0};  // the next position to claim
    std::atomic<size_t> bytes_{0};   // outside the slots, not yet given back
    std::atomic<bool> writerSleeping_{false};
    std::atomic<int> waiting_{0};
    uint64_t tail_ = 0;  // writer only: the next position to take

    std::mutex lock_;
    std::condition_variable work_;
    std::condition_variable room_;
    std::condition_variable finishedCv_;
    uint64_t finished_ = 0;
    bool woken_ = false;
};
