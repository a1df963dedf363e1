#pragma once
// The hand-over between threads that add log records and the one thread that
// writes them. Adding costs the caller a short lock and a move: the queue grows
// as far as memory allows up to a hard cap of bytes, and only past the cap does
// a caller wait for the writer. Records come out in the order they went in.
// The writer takes everything queued at once, so the lock is never held while
// a record is formatted or written.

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
    RecordQueue(const RecordQueue&) = delete;
    RecordQueue& operator=(const RecordQueue&) = delete;

    // Queues one item of about `bytes` bytes. True when this call began a
    // period in which callers waited at the cap (the caller says so once, in
    // a record of its own); the period ends when the queue drains to half.
    bool push(Item item, size_t bytes) {
        bool began = false;
        std::unique_lock<std::mutex> guard(lock_);
        if (bytes_ + bytes > cap_ && bytes_ > 0) {
            began = !capped_;
            capped_ = true;
            room_.wait(guard, [&] { return bytes_ + bytes <= cap_ || bytes_ == 0 || stopped_; });
        }
        items_.push_back(std::move(item));
        bytes_ += bytes;
        ++pushed_;
        const bool wake = writerWaiting_;
        writerWaiting_ = false;
        guard.unlock();
        if (wake) work_.notify_one();
        return began;
    }

    // Writer: waits up to `wait` for items, then moves all of them to `out`
    // (cleared first). False once stopped with nothing left.
    bool takeAll(std::vector<Item>& out, std::chrono::milliseconds wait) {
        out.clear();
        std::unique_lock<std::mutex> guard(lock_);
        if (items_.empty() && !stopped_) {
            writerWaiting_ = true;
            work_.wait_for(guard, wait, [&] { return !items_.empty() || stopped_ || woken_; });
            writerWaiting_ = false;
        }
        woken_ = false;
        out.swap(items_);
        return !(out.empty() && stopped_);
    }

    // Writer: `count` items of `bytes` bytes taken earlier are finished with
    // (written, or given up); their room goes back to callers.
    void done(uint64_t count, size_t bytes) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            done_ += count;
            bytes_ -= std::min(bytes, bytes_);
            if (capped_ && bytes_ <= cap_ / 2) capped_ = false;
        }
        room_.notify_all();
        finished_.notify_all();
    }

    // Returns once every item queued before the call is finished with.
    void waitDone() {
        std::unique_lock<std::mutex> guard(lock_);
        const uint64_t target = pushed_;
        finished_.wait(guard, [&] { return done_ >= target || stopped_; });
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
        finished_.notify_all();
    }

    // Wakes the writer without an item (a flush request, a retry).
    void wake() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            woken_ = true;
        }
        work_.notify_one();
    }

    size_t queuedBytes() const {
        std::lock_guard<std::mutex> guard(lock_);
        return bytes_;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable work_;
    std::condition_variable room_;
    std::condition_variable finished_;
    std::vector<Item> items_;
    const size_t cap_;
    size_t bytes_ = 0;  // queued and not yet finished with
    uint64_t pushed_ = 0;
    uint64_t done_ = 0;
    bool capped_ = false;
    bool writerWaiting_ = false;
    bool woken_ = false;
    bool stopped_ = false;
};
