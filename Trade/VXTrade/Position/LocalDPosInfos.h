#pragma once
// The detail positions of one account: loaded from the broker's detail answer,
// added to by opening trades, matched oldest first by closing trades, and
// listed for the report grids (all, non-option and option details).
//
// Writers run under the suit's mutex on the trader thread and take the detail
// lock exclusively; readers take it shared.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "Trade/VXTrade/Position/DetailRows.h"
#include "Trade/VXTrade/Position/LocalDPosInfo.h"

class AccountBase;
class TradedInfo;

// Detail order: instrument code text, direction, hedge flag, open date, then
// the opening trade id text; within a position the oldest comes first.
struct LessDPosIndex {
    bool operator()(const LocalDPosInfo* a, const LocalDPosInfo* b) const;
    bool operator()(const LocalDPosInfo* a, const PosKey& b) const;
    bool operator()(const PosKey& a, const LocalDPosInfo* b) const;
};

class LocalDPosInfos {
public:
    enum ListType { kAll = 3, kNonOption = 4, kOption = 5 };
    // (volume, leg or none, detail) of one matched piece of a close.
    struct ClosedPiece {
        uint32_t volume;
        LocalDPosInfo::LegPtr leg;
        LocalDPosInfoPtr detail;
    };

    explicit LocalDPosInfos(AccountBase& account) : account_(account) {}

    void onQryData(const CTP_677::CThostFtdcInvestorPositionDetailField& rec);
    // After the answer's last record: sorts the list once.
    void onReceiveFinishing();
    // The new detail of an opening trade; empty when it is booked already or
    // the trade opens nothing.
    LocalDPosInfoPtr onOpenTraded(const TradedInfo& trade);
    // Matches a closing trade against the details; forced closes count as closes.
    std::vector<ClosedPiece> onCloseTraded(TradedInfo& trade);
    // The oldest detail of the position that has free volume.
    LocalDPosInfoPtr findLocalDPosInfo(const PosKey& key) const;
    // The detail of exactly this key among the listed ones.
    LocalDPosInfoPtr findExact(const DPosKey& key) const;
    LocalDPosInfoPtr getDPosInfoByIndex(int listType, size_t index) const;
    size_t getDPosInfoCount(int listType) const;
    // A copy of the all-details list.
    std::vector<LocalDPosInfoPtr> getAll() const;
    void clear();
    std::shared_mutex& lock() const { return lock_; }

private:
    using IndexKey = std::tuple<const void*, uint32_t, std::string>;
    // Hashed, not ordered: a day's hundreds of thousands of details made each
    // fill's lookup a walk of a tree spread over the whole day's memory.
    struct HashIndexKey {
        size_t operator()(const IndexKey& k) const;
    };
    // The index owns every detail; the lists hold plain pointers into it in
    // blocks, so that keeping them sorted moves one block of machine words —
    // an account of tens of thousands of details books a trade in microseconds.
    using Row = LocalDPosInfo*;
    void _emplace_back_unsafe(const LocalDPosInfoPtr& detail);
    // Files a new detail in the index; false (with a record) when its key is there already.
    bool indexUnsafe(const LocalDPosInfoPtr& detail);
    void insertSortedUnsafe(DetailRows& list, Row detail);
    void eraseUnsafe(DetailRows& list, Row detail);
    // Sorts the list of all rows and gives them back in their new order.
    std::vector<Row> sortUnsafe();
    DetailRows& kindListUnsafe(const LocalDPosInfo& detail);
    std::vector<ClosedPiece> _onCloseTradedUnsafe(TradedInfo& trade, bool todayOnly);
    const DetailRows* listOf(int listType) const;

    AccountBase& account_;
    mutable std::shared_mutex lock_;
    bool sorted_ = true;
    DetailRows all_;
    DetailRows nonOption_;
    DetailRows option_;
    std::unordered_map<IndexKey, LocalDPosInfoPtr, HashIndexKey> index_;
};
