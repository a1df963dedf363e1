/*
 * Finds, files and drops rows by index across the blocks. insert and erase locate the block, edit
 * it and then bring sums_ back in line before the next lookup: resized suffices when one block's
 * size changed, while a split or removed block renumbers those behind it and needs rebuild.
 */
#include "Trade/VXTrade/Position/DetailRows.h"

#include <bit>

#include "Include/VXLog.h"

std::pair<size_t, size_t> DetailRows::locate(size_t i) const {
    // Needs at least one block; insert creates it first when the list is empty.
    if (i >= size_) return {blocks_.size() - 1, blocks_.back().size()};
    // The last block whose start is at or before i: the sizes are positive,
    // so the descent stops inside the block that holds i.
    size_t block = 0;
    // Sizes 256, 100, 50 give sums 256, 356, 50. For index 300, step 2 fails as 356 > 300, then
    // step 1 takes 256, which leaves block 1, offset 44.
    for (size_t step = std::bit_floor(blocks_.size()); step > 0; step >>= 1) {
        if (block + step <= blocks_.size() && sums_[block + step] <= i) {
            block += step;
            i -= sums_[block];
        }
    }
    return {block, i};
}

size_t DetailRows::startOf(size_t b) const {
    size_t start = 0;
    // Clearing the lowest set bit walks the tree: block 3 starts at sums_[3] + sums_[2].
    for (; b > 0; b &= b - 1) start += sums_[b];
    return start;
}

void DetailRows::resized(size_t b, std::ptrdiff_t delta) {
    // Adding the lowest set bit reaches each sum that covers the block: block 0 updates 1, 2, 4
    // and so on.
    for (size_t at = b + 1; at < sums_.size(); at += at & (~at + 1))
        sums_[at] = static_cast<size_t>(static_cast<std::ptrdiff_t>(sums_[at]) + delta);
}

void DetailRows::rebuild() {
    sums_.assign(blocks_.size() + 1, 0);
    for (size_t at = 1; at < sums_.size(); ++at) {
        sums_[at] += blocks_[at - 1].size();
        const size_t parent = at + (at & (~at + 1));
        // A parent has a higher index, so each sum is complete before it is passed up.
        if (parent < sums_.size()) sums_[parent] += sums_[at];
    }
}

DetailRows::Row DetailRows::operator[](size_t i) const {
    if (i >= size_) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    const auto [b, at] = locate(i);
    return blocks_[b][at];
}

void DetailRows::insert(size_t at, Row row) {
    if (at > size_) {
        VX_ASSERT_FAIL();
        at = size_;
    }
    if (blocks_.empty()) {
        blocks_.emplace_back();
        rebuild();
    }
    const auto [b, offset] = locate(at);
    std::vector<Row>& block = blocks_[b];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(offset), row);
    ++size_;
    if (block.size() >= 2 * kBlock) {
        // The lower half is cut before the new block goes in, because that insertion may move the
        // vectors and leave the reference dangling.
        std::vector<Row> upper(block.begin() + kBlock, block.end());
        block.resize(kBlock);
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
        rebuild();
    } else {
        resized(b, 1);
    }
}

void DetailRows::erase(size_t at) {
    if (at >= size_) {
        VX_ASSERT_FAIL();
        return;
    }
    const auto [b, offset] = locate(at);
    std::vector<Row>& block = blocks_[b];
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(offset));
    --size_;
    // An empty block must go, since the binary searches read the last row of the blocks they
    // probe.
    if (block.empty()) {
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
        rebuild();
    } else {
        resized(b, -1);
    }
}

void DetailRows::clear() {
    blocks_.clear();
    sums_.clear();
    size_ = 0;
}

std::vector<DetailRows::Row> DetailRows::flat() const {
    std::vector<Row> rows;
    rows.reserve(size_);
    for (const auto& block : blocks_) rows.insert(rows.end(), block.begin(), block.end());
    return rows;
}

void DetailRows::assign(const std::vector<Row>& rows) {
    clear();
    // 600 rows become blocks of 256, 256 and 88.
    for (size_t i = 0; i < rows.size(); i += kBlock)
        blocks_.emplace_back(rows.begin() + static_cast<std::ptrdiff_t>(i),
                             rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), i + kBlock)));
    size_ = rows.size();
    rebuild();
}
