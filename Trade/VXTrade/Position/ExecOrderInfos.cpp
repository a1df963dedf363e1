/*
 * Keeps the latest report of each exercise or self-close order in a list sorted by descending key.
 * A new report goes through bookUnsafe, which replaces the entry with the same key or inserts one,
 * and onExecOrder turns the exchange of records into a change of frozen volume. Writers hold lock_
 * exclusively and readers share it, getting copies.
 */
#include "Trade/VXTrade/Position/ExecOrderInfos.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Include/VXLog.h"

namespace {

// The size limits end the comparison at the field's edge even if no terminator is there.
int compareKeys(const OrderKey_t& a, const OrderKey_t& b) {
    if (int c = std::strncmp(a.exchangeID, b.exchangeID, sizeof(a.exchangeID))) return c;
    return std::strncmp(a.localID, b.localID, sizeof(a.localID));
}

}  // namespace

bool ExecOrderInfos::GreaterExecOrderID::operator()(const ExecOrderInfoPtr& a, const ExecOrderInfoPtr& b) const {
    if (!a || !b) {
        VX_ASSERT_FAIL();
        // A null sorts behind any record and two nulls count as equal, which keeps the ordering
        // strict.
        return a && !b;
    }
    return compareKeys(a->getKey(), b->getKey()) > 0;
}

ExecOrderInfoPtr ExecOrderInfos::bookUnsafe(const ExecOrderInfoPtr& record) {
    auto at = std::lower_bound(records_.begin(), records_.end(), record, GreaterExecOrderID());
    // lower_bound stops at the first entry not greater than the record; if the record is not
    // greater either, the keys are equal.
    if (at != records_.end() && !GreaterExecOrderID()(record, *at)) {
        ExecOrderInfoPtr old = *at;
        if (old->codeKey != record->codeKey || old->getHedgeFlag() != record->getHedgeFlag()) VX_ASSERT_FAIL();
        *at = record;
        return old;
    }
    records_.insert(at, record);
    return nullptr;
}

std::pair<ExecOrderInfoPtr, int32_t> ExecOrderInfos::onExecOrder(const CTP_677::CThostFtdcExecOrderField& rec) {
    auto record = std::make_shared<ExecOrderInfo>(rec);
    std::unique_lock lock(lock_);
    ExecOrderInfoPtr old = bookUnsafe(record);
    // The caller gets the difference to the earlier report: a new revocable order for 5 gives +5,
    // an unchanged repeat 0, and its final result -5.
    return {record, record->getFrozenVolume() - (old ? old->getFrozenVolume() : 0)};
}

ExecOrderInfoPtr ExecOrderInfos::onOptSelfClose(const CTP_677::CThostFtdcOptionSelfCloseField& rec) {
    auto record = std::make_shared<ExecOrderInfo>(rec);
    std::unique_lock lock(lock_);
    bookUnsafe(record);
    // Each self-close report is appended here, so one order can appear several times, unlike in
    // records_.
    selfCloses_.push_back(record);
    return record;
}

std::vector<ExecOrderInfoPtr> ExecOrderInfos::getRevocableExecOrderInfos() const {
    std::shared_lock lock(lock_);
    std::vector<ExecOrderInfoPtr> out;
    for (const auto& r : records_) {
        if (!r) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (r->isRevocable()) out.push_back(r);
    }
    return out;
}

std::vector<ExecOrderInfoPtr> ExecOrderInfos::getExecOrderInfos() const {
    std::shared_lock lock(lock_);
    return {records_.begin(), records_.end()};
}

size_t ExecOrderInfos::getCount() const {
    std::shared_lock lock(lock_);
    return records_.size();
}

ExecOrderInfoPtr ExecOrderInfos::getAt(size_t index) const {
    std::shared_lock lock(lock_);
    // getCount and getAt lock separately, so an index may be out of range by now and then yields
    // null.
    return index < records_.size() ? records_[index] : nullptr;
}

std::vector<ExecOrderInfoPtr> ExecOrderInfos::getSelfCloseList() const {
    std::shared_lock lock(lock_);
    return selfCloses_;
}

void ExecOrderInfos::clear() {
    std::unique_lock lock(lock_);
    records_.clear();
}
