#pragma once
// The order records of one account, newest first, with the records that can
// still be cancelled kept apart so scans for them skip finished orders.
//
// onRtnOrder runs on the account's library thread under the suit's mutex and
// holds the collection's lock exclusively for the whole booking (statistics
// and sound included); lookups take it shared and return shared pointers.
// Lock order: suit mutex, this lock, the statistic's lock.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "Trade/VXTrade/PosKey.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/OrderStatistic.h"

class AccountBase;

class OrderInfos {
public:
    struct Booked {
        // Change of the untraded volume the order holds live.
        int32_t frozenChange = 0;
        bool isNew = false;
        OrderInfoPtr record;
    };

    // `account` owns the collection (through its suit) and outlives it.
    explicit OrderInfos(AccountBase& account);

    Booked onRtnOrder(const CTP_677::CThostFtdcOrderField& rec);

    OrderInfoPtr getOrderInfo(int32_t orderKey) const;
    OrderInfoPtr getOrderInfoUnsafe(int32_t orderKey) const;
    std::vector<OrderInfoPtr> getRevocableOrderInfos(const CodeKey& code, char direction) const;
    std::vector<OrderKey> getRevocableOrderKeys(const CodeKey& code) const;
    OrderKey getFirstRevocableOrderKey(const CodeKey& code) const;
    // Live closing orders of a position: same trade code and hedge flag, and
    // closing its side (a sell closes long '0', a buy short '1').
    std::vector<OrderInfoPtr> getCloseOrderInfos(const PosKey& pos) const;
    // Every record, newest first.
    std::vector<OrderInfoPtr> getOrderInfos() const;
    size_t size() const;

    const std::shared_ptr<OrderStatistic>& statistic() const { return statistic_; }
    // A new trading day: records, cancellable records and statistics go.
    void clear();

private:
    AccountBase& account_;
    mutable std::shared_mutex lock_;
    std::vector<OrderInfoPtr> all_;        // by order key, ascending (read newest first)
    std::vector<OrderInfoPtr> revocable_;  // the same order, revocable only
    // The revocable closing orders, so that fitting a close reads a
    // position's few pending closes, not every working opening of the day.
    std::vector<OrderInfoPtr> revocableCloses_;
    std::shared_ptr<OrderStatistic> statistic_ = std::make_shared<OrderStatistic>();
};
