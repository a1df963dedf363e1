#pragma once
// A long sorted list of detail rows kept in blocks of a few hundred, so that
// filing or dropping one row moves at most one block instead of the tens of
// thousands of rows behind it. The block sizes are summed in a Fenwick tree:
// a filing updates log(blocks) sums instead of every block start after it,
// which made a day's filings grow as the square of its details, and access by
// index (the grids' rows) descends the same tree. The caller keeps the order.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

class LocalDPosInfo;

class DetailRows {
public:
    using Row = LocalDPosInfo*;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Row operator[](size_t i) const;
    Row back() const { return blocks_.back().back(); }

    void push_back(Row row) { insert(size_, row); }
    void insert(size_t at, Row row);
    void erase(size_t at);
    void clear();
    // Every row in order; assign files a flat list's rows in blocks.
    std::vector<Row> flat() const;
    void assign(const std::vector<Row>& rows);

    // The index of the first row r with !less(r, key), as std::lower_bound.
    template <class Key, class Less>
    size_t lowerBound(const Key& key, Less less) const {
        auto b = std::partition_point(blocks_.begin(), blocks_.end(),
                                      [&](const std::vector<Row>& block) { return less(block.back(), key); });
        if (b == blocks_.end()) return size_;
        const size_t n = static_cast<size_t>(b - blocks_.begin());
        return startOf(n) + static_cast<size_t>(std::lower_bound(b->begin(), b->end(), key, less) - b->begin());
    }
    // The index of the first row r with less(key, r), as std::upper_bound.
    template <class Key, class Less>
    size_t upperBound(const Key& key, Less less) const {
        auto b = std::partition_point(blocks_.begin(), blocks_.end(),
                                      [&](const std::vector<Row>& block) { return !less(key, block.back()); });
        if (b == blocks_.end()) return size_;
        const size_t n = static_cast<size_t>(b - blocks_.begin());
        return startOf(n) + static_cast<size_t>(std::upper_bound(b->begin(), b->end(), key, less) - b->begin());
    }

private:
    static constexpr size_t kBlock = 256;
    // (block, offset) of index i; i == size() is the end of the last block.
    std::pair<size_t, size_t> locate(size_t i) const;
    // The index of block b's first row.
    size_t startOf(size_t b) const;
    // Block b's size changed by delta.
    void resized(size_t b, std::ptrdiff_t delta);
    // The sums afresh, after blocks came or went (once in hundreds of filings).
    void rebuild();

    std::vector<std::vector<Row>> blocks_;  // none empty
    std::vector<size_t> sums_;              // Fenwick tree of the block sizes, 1-based
    size_t size_ = 0;
};
