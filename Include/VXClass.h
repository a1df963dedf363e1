#pragma once
// Containers that keep an order the user arranges and still find an element
// quickly: a vector holds the order, a balanced ordered index holds uniqueness
// and lookup. No locks: the owner of an instance locks it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Include/VXLog.h"

// Unique keys in the arranged order; the index maps every key to its position.
template <typename K, typename Less = std::less<K>>
class VectorMap {
public:
    using Index = std::map<K, uint32_t, Less>;
    using IndexIterator = typename Index::const_iterator;
    using const_iterator = typename std::vector<K>::const_iterator;

    // Appends the key; false when it is present.
    bool add(const K& key) {
        auto [it, inserted] = index_.emplace(key, uint32_t(keys_.size()));
        if (!inserted) return false;
        keys_.push_back(key);
        return true;
    }

    // Moves the key at `from` to `to`, shifting the keys between.
    bool move(size_t from, size_t to) {
        const size_t n = keys_.size();
        if (from == to || from >= n || to >= n) return false;
        auto moved = index_.find(keys_[from]);
        if (moved == index_.end()) {
            VX_ASSERT_FAIL();
            return false;
        }
        if (from < to) {
            for (size_t p = from + 1; p <= to; ++p) renumber(p, p - 1);
            moved->second = uint32_t(to);
            std::rotate(keys_.begin() + from, keys_.begin() + from + 1, keys_.begin() + to + 1);
        } else {
            for (size_t p = from; p-- > to;) renumber(p, p + 1);
            moved->second = uint32_t(to);
            std::rotate(keys_.begin() + to, keys_.begin() + from, keys_.begin() + from + 1);
        }
        return true;
    }

    // Swaps positions i and i + 1.
    bool down(size_t i) {
        if (i >= keys_.size() || i + 1 >= keys_.size()) return false;
        return swapAt(i, i + 1);
    }

    // Swaps positions i and i - 1.
    bool up(size_t i) {
        if (i == 0 || i >= keys_.size()) return false;
        return swapAt(i, i - 1);
    }

    // Puts newKey in oldKey's place: 0 done, 1 oldKey absent, 2 newKey already
    // present, 3 the index held a position outside the vector.
    int replace(const K& oldKey, const K& newKey) {
        if (index_.find(newKey) != index_.end()) {
            VX_ASSERT_FAIL();
            return 2;
        }
        auto it = index_.find(oldKey);
        if (it == index_.end()) {
            VX_ASSERT_FAIL();
            return 1;
        }
        const uint32_t pos = it->second;
        index_.erase(it);
        if (pos >= keys_.size()) {
            // The index was broken already; keep it consistent with the vector.
            VX_ASSERT_FAIL();
            return 3;
        }
        index_.emplace(newKey, pos);
        keys_[pos] = newKey;
        return 0;
    }

    // Removes the key of an index entry and closes the gap (renumbering the
    // index: for several keys use eraseAll).
    void erase(IndexIterator entry) {
        if (entry == index_.end()) {
            VX_ASSERT_FAIL();
            return;
        }
        const size_t p = entry->second;
        if (p >= keys_.size() || !equivalent(keys_[p], entry->first)) {
            VX_ASSERT_FAIL();
            return;
        }
        index_.erase(entry);
        keys_.erase(keys_.begin() + p);
        for (auto& [key, pos] : index_)
            if (pos > p) --pos;
    }

    // The same for a key; an absent key changes nothing.
    void erase(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) {
            VX_ASSERT_FAIL();
            return;
        }
        erase(IndexIterator(it));
    }

    // Removes every listed key that is present, closing all gaps with one pass
    // over the vector and one over the index: removing many keys one by one
    // would renumber the whole index per key. Absent and repeated keys change
    // nothing. Returns how many keys were removed.
    template <typename Range>
    size_t eraseAll(const Range& keys) {
        std::vector<uint8_t> gone(keys_.size(), 0);
        size_t removed = 0;
        for (const K& key : keys) {
            auto it = index_.find(key);
            if (it == index_.end()) continue;
            const size_t p = it->second;
            if (p >= keys_.size() || !equivalent(keys_[p], it->first)) {
                VX_ASSERT_FAIL();
                continue;
            }
            index_.erase(it);
            gone[p] = 1;
            ++removed;
        }
        if (removed == 0) return 0;
        // newPos[p]: the position of the key now at p once the gaps close.
        std::vector<uint32_t> newPos(keys_.size());
        size_t kept = 0;
        for (size_t p = 0; p < keys_.size(); ++p) {
            newPos[p] = uint32_t(kept);
            if (gone[p]) continue;
            if (kept != p) keys_[kept] = std::move(keys_[p]);
            ++kept;
        }
        keys_.resize(kept);
        for (auto& [key, pos] : index_) pos = newPos[pos];
        return removed;
    }

    void clear() {
        keys_.clear();
        index_.clear();
    }
    void reserve(size_t n) { keys_.reserve(n); }

    // The index entry of a key, or index().end().
    IndexIterator find(const K& key) const { return index_.find(key); }
    bool contains(const K& key) const { return index_.find(key) != index_.end(); }
    // The position of a key, or -1 when absent.
    int indexOf(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? -1 : int(it->second);
    }

    const std::vector<K>& keys() const { return keys_; }
    const Index& index() const { return index_; }
    size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    const K& operator[](size_t i) const { return keys_[i]; }
    const_iterator begin() const { return keys_.begin(); }
    const_iterator end() const { return keys_.end(); }

private:
    bool equivalent(const K& a, const K& b) const { return !less_(a, b) && !less_(b, a); }

    // Sets the entry of the key at position p to newPos; a wrong old position is
    // reported and overwritten.
    void renumber(size_t p, size_t newPos) {
        auto it = index_.find(keys_[p]);
        if (it == index_.end()) {
            VX_ASSERT_FAIL();
            index_.emplace(keys_[p], uint32_t(newPos));
            return;
        }
        if (it->second != p) VX_ASSERT_FAIL();
        it->second = uint32_t(newPos);
    }

    bool swapAt(size_t i, size_t j) {
        auto a = index_.find(keys_[i]);
        auto b = index_.find(keys_[j]);
        if (a == index_.end() || b == index_.end()) {
            VX_ASSERT_FAIL();
            return false;
        }
        if (a->second != i || b->second != j) VX_ASSERT_FAIL();
        a->second = uint32_t(j);
        b->second = uint32_t(i);
        std::swap(keys_[i], keys_[j]);
        return true;
    }

    std::vector<K> keys_;
    Index index_;
    Less less_{};
};

// Unique elements in insertion order; the index decides equivalence by Less.
template <typename T, typename Less = std::less<T>>
class VectorSet {
public:
    using const_iterator = typename std::vector<T>::const_iterator;
    using Index = std::set<T, Less>;

    // Appends the element and returns it; an equivalent element already present
    // writes one "assert" record, changes nothing and gives the last element
    // (the set is not empty then).
    T& emplace_back(T element) {
        if (index_.find(element) != index_.end()) {
            VX_ASSERT_FAIL();
            return items_.back();
        }
        index_.insert(element);
        items_.push_back(std::move(element));
        return items_.back();
    }

    bool contains(const T& element) const { return index_.find(element) != index_.end(); }
    typename Index::const_iterator find(const T& element) const { return index_.find(element); }

    void clear() {
        items_.clear();
        index_.clear();
    }

    const std::vector<T>& items() const { return items_; }
    const Index& index() const { return index_; }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const T& operator[](size_t i) const { return items_[i]; }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

private:
    std::vector<T> items_;
    Index index_;
};

// The strict order of a three-way key comparison `Cmp` (negative, 0,
// positive), ascending or descending.
template <typename Cmp>
struct LessKey {
    template <typename T>
    bool operator()(const T& a, const T& b) const { return Cmp()(a, b) < 0; }
};
template <typename Cmp>
struct GreaterKey {
    template <typename T>
    bool operator()(const T& a, const T& b) const { return Cmp()(a, b) > 0; }
};

// A deque kept sorted by `Order` (LessKey or GreaterKey over a three-way
// comparison); equal keys are a broken invariant, recorded and kept. Appends
// at either end are the common case (new elements sort last or first) and
// cost nothing more than the deque's own; anything else falls back to the
// sorted insert with a record.
template <typename T, typename Order>
class ContainerOrderBase {
public:
    using Items = std::deque<T>;

    // The first position whose element does not sort before `v`.
    size_t lowerBound(const T& v) const {
        return static_cast<size_t>(std::lower_bound(items_.begin(), items_.end(), v, Order()) - items_.begin());
    }
    // The position of the element with the key of `v`, or size() when none.
    size_t find(const T& v) const {
        const size_t at = lowerBound(v);
        return at < items_.size() && !Order()(v, items_[at]) ? at : items_.size();
    }
    bool contains(const T& v) const { return find(v) < items_.size(); }

    // After the last element that does not sort after `v`.
    void insert(const T& v) {
        auto at = std::upper_bound(items_.begin(), items_.end(), v, Order());
        if (at != items_.begin() && !Order()(*(at - 1), v)) VX_ASSERT_FAIL();  // an equal key
        items_.insert(at, v);
    }
    void insert_back(const T& v) {
        if (items_.empty() || Order()(items_.back(), v)) return items_.push_back(v);
        VX_ASSERT_FAIL();
        insert(v);
    }
    void insert_front(const T& v) {
        if (items_.empty() || Order()(v, items_.front())) return items_.push_front(v);
        VX_ASSERT_FAIL();
        insert(v);
    }
    void erase(size_t pos) {
        if (pos < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
        else VX_ASSERT_FAIL();
    }
    // Removes the element with the key of `v`; false when there is none.
    bool eraseKey(const T& v) {
        const size_t at = find(v);
        if (at == items_.size()) return false;
        erase(at);
        return true;
    }

    bool isSorted() const { return std::is_sorted(items_.begin(), items_.end(), Order()); }
    void sort() { std::stable_sort(items_.begin(), items_.end(), Order()); }
    std::vector<T> copy() const { return std::vector<T>(items_.begin(), items_.end()); }
    void clear() { items_.clear(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const T& operator[](size_t i) const { return items_[i]; }
    // The elements themselves: whoever edits them keeps the order.
    Items& items() { return items_; }
    const Items& items() const { return items_; }

private:
    Items items_;
};

// The same container read newest first (GreaterKey orders).
template <typename T, typename Cmp>
using DequeOrder = ContainerOrderBase<T, GreaterKey<Cmp>>;
