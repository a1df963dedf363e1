#pragma once
// The order in which an account keeps its positions (trade code bytes, then
// direction, then hedge flag) and the lookups over such sorted lists. The
// account keeps three lists: 0 every position, 1 non-options, 2 options.

#include <cstddef>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "Trade/VXTrade/PosKey.h"

namespace positions {

// Three-way order of entries and keys: -1 less, 0 same position, 1 greater.
template <class E>
int cmp_three_way(const std::shared_ptr<E>& a, const std::shared_ptr<E>& b) {
    return PosKey::compare(*a, *b);
}
template <class E>
int cmp_three_way(const std::shared_ptr<E>& a, const PosKey& b) {
    return PosKey::compare(*a, b);
}
template <class E>
int cmp_three_way(const PosKey& a, const std::shared_ptr<E>& b) {
    return PosKey::compare(a, *b);
}

template <class E>
bool isSorted(const std::vector<std::shared_ptr<E>>& list) {
    for (size_t i = 1; i < list.size(); ++i)
        if (cmp_three_way(list[i - 1], list[i]) > 0) return false;
    return true;
}

// The entry of the key, else the end.
template <class E>
typename std::vector<std::shared_ptr<E>>::const_iterator find(const std::vector<std::shared_ptr<E>>& list,
                                                               const PosKey& key) {
    auto first = list.begin();
    size_t count = list.size();
    while (count > 0) {
        const size_t half = count / 2;
        auto mid = first + static_cast<std::ptrdiff_t>(half);
        if (cmp_three_way(*mid, key) < 0) {
            first = mid + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first != list.end() && cmp_three_way(key, *first) == 0 ? first : list.end();
}

// An account's three sorted position lists behind one lock.
template <class E>
class PositionLists {
public:
    static constexpr int kLists = 3;

    // The index of the key in list n; -1 when absent or n is not 0, 1 or 2.
    int indexOf(int n, const PosKey& key) const {
        if (n < 0 || n >= kLists) return -1;
        std::shared_lock lock(lock_);
        const auto& list = lists_[n];
        auto at = positions::find(list, key);
        return at == list.end() ? -1 : static_cast<int>(at - list.begin());
    }
    // The entry at an index of list n; empty when out of range.
    std::shared_ptr<E> at(int n, size_t index) const {
        if (n < 0 || n >= kLists) return nullptr;
        std::shared_lock lock(lock_);
        return index < lists_[n].size() ? lists_[n][index] : nullptr;
    }
    std::shared_mutex& lock() const { return lock_; }
    // The lists; the caller holds lock().
    std::vector<std::shared_ptr<E>>& listUnsafe(int n) { return lists_[n]; }

private:
    mutable std::shared_mutex lock_;
    std::vector<std::shared_ptr<E>> lists_[kLists];
};

}  // namespace positions
