#include "Trade/VXTrade/Position/DetailRows.h"

#include "Include/VXLog.h"

std::pair<size_t, size_t> DetailRows::locate(size_t i) const {
    if (i >= size_) return {blocks_.size() - 1, blocks_.back().size()};
    const size_t b = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin()) - 1;
    return {b, i - starts_[b]};
}

void DetailRows::restart(size_t fromBlock) {
    starts_.resize(blocks_.size());
    size_t start = fromBlock == 0 ? 0 : starts_[fromBlock - 1] + blocks_[fromBlock - 1].size();
    for (size_t b = fromBlock; b < blocks_.size(); ++b) {
        starts_[b] = start;
        start += blocks_[b].size();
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
        starts_.push_back(0);
    }
    const auto [b, offset] = locate(at);
    std::vector<Row>& block = blocks_[b];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(offset), row);
    ++size_;
    if (block.size() >= 2 * kBlock) {
        std::vector<Row> upper(block.begin() + kBlock, block.end());
        block.resize(kBlock);
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
    }
    restart(b);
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
    if (block.empty()) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    if (b < blocks_.size()) restart(b);
    else starts_.resize(blocks_.size());
}

void DetailRows::clear() {
    blocks_.clear();
    starts_.clear();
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
    for (size_t i = 0; i < rows.size(); i += kBlock)
        blocks_.emplace_back(rows.begin() + static_cast<std::ptrdiff_t>(i),
                             rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), i + kBlock)));
    size_ = rows.size();
    restart(0);
}
