#pragma once
// Objects waiting to be written, held by strong references. The set's lock is
// always the innermost lock: it is held only for one insertion or for the
// exchange of the whole set.

#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <vector>

// Orders references by the address of the object: one entry per object.
struct ByAddress {
    template <class T>
    bool operator()(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) const {
        return std::less<const T*>()(a.get(), b.get());
    }
};

template <class T, class Less = ByAddress>
class PendingSet {
public:
    using Ptr = std::shared_ptr<T>;
    using Set = std::set<Ptr, Less>;

    // Queues the object; an equal one already pending stays.
    void add(Ptr p) {
        std::unique_lock<std::shared_mutex> guard(lock_);
        set_.insert(std::move(p));
    }
    // Queues the object in place of an equal one.
    void replace(Ptr p) {
        std::unique_lock<std::shared_mutex> guard(lock_);
        set_.erase(p);
        set_.insert(std::move(p));
    }
    // Takes every pending object out; the set starts empty again.
    Set take() {
        Set out;
        std::unique_lock<std::shared_mutex> guard(lock_);
        out.swap(set_);
        return out;
    }
    // Objects whose row was not stored: queued again unless a newer version
    // (an equal entry queued since) is already waiting.
    template <class Range>
    void requeue(const Range& items) {
        std::unique_lock<std::shared_mutex> guard(lock_);
        for (const Ptr& p : items)
            if (p) set_.insert(p);
    }
    size_t size() const {
        std::shared_lock<std::shared_mutex> guard(lock_);
        return set_.size();
    }

private:
    mutable std::shared_mutex lock_;
    Set set_;
};
