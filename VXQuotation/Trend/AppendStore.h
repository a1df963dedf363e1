#pragma once
// Append-only element store shared by successive versions of one series. A
// version publishes how many elements it owns; the store only ever writes past
// the longest published length, so a reader holding any version reads its
// prefix without a lock and without a copy. Elements are never moved: a full
// store (or one a sibling version already extended) is copied into a new one.

#include <atomic>
#include <cstddef>
#include <memory>

template <class T>
class AppendStore {
public:
    explicit AppendStore(size_t capacity) : items_(new T[capacity]), capacity_(capacity) {}

    const T& operator[](size_t i) const { return items_[i]; }
    size_t capacity() const { return capacity_; }

    // Appends `item` to the version that owns the first `owned` elements of
    // `store`; the returned store is `store` itself when the item could be
    // written in place, else a new one holding copies of those elements.
    static std::shared_ptr<AppendStore> append(std::shared_ptr<AppendStore> store, size_t owned, const T& item) {
        if (!store || store->size_.load(std::memory_order_relaxed) != owned || owned == store->capacity_) {
            auto grown = std::make_shared<AppendStore>(owned < 32 ? 64 : owned * 2);
            for (size_t i = 0; i < owned; ++i) grown->items_[i] = store->items_[i];
            grown->size_.store(owned, std::memory_order_relaxed);
            store = std::move(grown);
        }
        store->items_[owned] = item;
        store->size_.store(owned + 1, std::memory_order_release);
        return store;
    }

private:
    std::unique_ptr<T[]> items_;
    size_t capacity_;
    // Longest length any version was given; writers only (under the series lock).
    std::atomic<size_t> size_{0};
};
