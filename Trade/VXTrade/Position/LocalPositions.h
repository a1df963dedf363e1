#pragma once
// One account's positions: generated from its detail positions and live
// closing orders, moved by closing trades, order freezes, combination
// changes and exercise orders, linked to the broker's position answer, and
// listed for the grids (all, non-option and option positions).
//
// Names ending in Unsafe, and changeFrozenByOrder, expect lock() held
// exclusively; the others lock for themselves.

#include <memory>
#include <optional>
#include <shared_mutex>
#include <tuple>
#include <vector>

#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "VXQuotation/VXQuoteHandler.h"

class AccountBase;
class AccPosInfo;
class CombDPosInfo;
class CombPosInfo;
class ExecOrderInfo;
class LocalDPosInfo;
class OrderInfo;

class LocalPositions {
public:
    enum ListType { kAll = 0, kNonOption = 1, kOption = 2 };
    using BrokerList = std::vector<std::shared_ptr<AccPosInfo>>;

    explicit LocalPositions(AccountBase& account) : account_(account) {}

    void generateUnsafe(const std::vector<std::shared_ptr<LocalDPosInfo>>& details,
                        const std::vector<std::shared_ptr<OrderInfo>>& orders);
    void addDPosInfoUnsafe(const std::shared_ptr<LocalDPosInfo>& detail, uint32_t volume);
    // An opening trade's new detail joins its position.
    void onOpenTraded(const std::shared_ptr<LocalDPosInfo>& detail, uint32_t volume);
    LocalPosInfoPtr getPosInfoUnsafe(const PosKey& key) const;
    LocalPosInfoPtr getLocalPosInfoUnsafe(const PosKey& key);
    // The combination position of the key; a plain entry found there (a
    // freeze came first) is replaced, its frozen counters carried over.
    std::shared_ptr<CombPosInfo> getCombPosInfoUnsafe(const PosKey& key);
    void changeFrozenUnsafe(const PosKey& key, char offset, int32_t change);
    void changeFrozenByOrder(const OrderInfo& order, int32_t change);
    void onCloseTraded(const TradedInfoClose& trade);
    void onCombDPosInfoUpdated(const std::shared_ptr<CombDPosInfo>& comb, int32_t change);
    void onExecOrder(const ExecOrderInfo& rec, int32_t change);
    void onPositionReceived(const std::shared_ptr<const BrokerList>& list);

    LocalPosInfoPtr getPosInfo(const PosKey& key) const;
    // Every position of the instrument (both directions); with a hedge flag
    // other than 0 only those of that flag.
    std::vector<LocalPosInfoPtr> getPosInfoBases(const CodeKey& code, char hedgeFlag) const;
    LocalPosInfoPtr getPosInfoByIndex(int listType, size_t index) const;
    size_t getCount(int listType) const;
    // A copy of list 0, 1 or 2 taken under the shared lock (empty for another number).
    std::vector<LocalPosInfoPtr> getPosInfos(int listType) const;
    // The index of the key in list 0, 1 or 2; -1 when absent.
    int getIndex(int listType, const PosKey& key) const;
    void getCodeKeys(CodeKeySet& keys) const;
    // (option market value, floating profit, position profit) under the
    // shared lock: group money recalculation reaches it from other threads.
    std::tuple<double, double, double> calcMoneyInfo() const;
    // The orders that close every position of the list but spreads and
    // combinations; the caller starts them after the lock is released.
    std::vector<InsertOrderInfoEx> closeAll(int listType, PriceType priceType) const;
    void clear();
    std::shared_mutex& lock() const { return lock_; }

    // The entry of a sorted vector with the same position key, or the end.
    static std::vector<LocalPosInfoPtr>::iterator findSame(std::vector<LocalPosInfoPtr>& list, const PosKey& key);

private:
    // Links every position to its record of the held answer and unlinks the
    // rest; `strict` records a record without a position (an answer matched
    // before generation may name positions closed since).
    void linkBrokerUnsafe(bool strict);
    void insertUnsafe(const LocalPosInfoPtr& pos);
    void removeUnsafe(const LocalPosInfoPtr& pos);
    std::vector<LocalPosInfoPtr>& kindListUnsafe(const PosKey& key);
    const std::vector<LocalPosInfoPtr>* listOf(int listType) const;

    AccountBase& account_;
    mutable std::shared_mutex lock_;
    std::vector<LocalPosInfoPtr> all_;
    std::vector<LocalPosInfoPtr> nonOption_;
    std::vector<LocalPosInfoPtr> option_;
    std::shared_ptr<const BrokerList> broker_;
};
