#pragma once
// The registry of spread detail positions: every detail newest first, the
// same details by spread position key (oldest first within a key), the
// spread positions summing them and the recorder that reconciles their legs
// with the accounts. Spread orders route their leg trades and reports here,
// RC orders their trades, accounts the trades no spread order explains.
//
// Lock order: the owner's orders lock, this registry's lock, one spread
// position's lock, one leg's lock. A spread order's root lock is taken inside
// the registry lock only briefly; spread orders call in here only after
// releasing their root locks. Every changed detail is queued for the
// write-behind save of "local.db" (its row is DELETED once it is empty).

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "Trade/VXTrade/ArbPosKey.h"
#include "Trade/VXTrade/Position/ArbAccPosKeyRecorder.h"
#include "Trade/VXTrade/Position/ArbPosInfo.h"

class AccountBase;
class ArbPositions;
class ArbSmartOrder;
class ArbLegSmartOrder;
class JDoc;
class JObjMut;
class LocalData;
class OrderInfo;
class RCArbSmartOrder;
class TradedInfo;

class ArbDetailPositions {
public:
    explicit ArbDetailPositions(ArbPositions* owner) : owner_(owner) {}
    ArbDetailPositions(const ArbDetailPositions&) = delete;
    ArbDetailPositions& operator=(const ArbDetailPositions&) = delete;

    std::shared_mutex& lock() const { return lock_; }

    // Start-up, after the catalogue and before the stored orders: the counter
    // and the rows not DELETED of the store.
    void load(LocalData& store);
    // A detail from its stored row; empty (with a record) when the row is
    // not a JSON object.
    static ArbDPosInfoRef fromRow(const JDoc& doc);
    // Builds the registry from the stored details, newest first, and the
    // stored counter (also the fuzzer's entry).
    void loadDetails(int32_t counter, std::vector<ArbDPosInfoRef> rows);
    // {"ID": counter, "adp0": [every detail, newest first]}.
    void save(JObjMut& obj) const;

    void addDPosUnsafe(const ArbDPosInfoRef& detail);
    void removeDPosUnsafe(const ArbDPosInfoRef& detail);

    size_t getDPosCount() const;
    ArbDPosInfoRef getDPosInfoByIndex(size_t index) const;
    ArbDPosInfoRef getDPosInfoByID(int32_t id) const;
    ArbDPosInfoRef getDPosInfoByIDUnsafe(int32_t id) const;
    ArbPosInfoRef getPosInfoUnsafe(const ArbPosKeyView& key) const;
    const ArbPosInfos& getPosInfosUnsafe() const { return positions_; }
    // Closable spread units of the position the spread order panel is about to close.
    int32_t getAvailable(const CodeKey& code, DirectionType direction, const HedgeTypes& hedges,
                         const AccKeys& accounts) const;
    ArbDPosInfoRef _getAvailableDPosInfoUnsafe_rs(const ArbSmartOrder& order, const ArbLegSmartOrder& leg) const;

    // --- routes (each takes the registry lock itself) ---
    // A leg trade of a spread order; true when booked (the caller posts 1041).
    bool onLegTraded_rs(ArbSmartOrder& order, const ArbLegSmartOrder& leg, const TradedInfo& trade);
    // A leg order report of a spread order (the caller posts 1040).
    void onLegOrder_rs(ArbSmartOrder& order, const ArbLegSmartOrder& leg, const OrderInfo& record);
    // A closing spread order started, reloaded, cancelled or finished.
    void onCloseOrder_rs(const std::shared_ptr<ArbSmartOrder>& order);
    // A trade of an RC order (the caller posts 1041).
    void onRCTrade_rs(const RCArbSmartOrder& order, const TradedInfo& trade);
    // A trade of the account no spread order explains; true when spread
    // positions changed.
    bool onAccTraded_rs(const AccountBase& account, const TradedInfo& trade, int32_t volume);
    // The account's positions are generated: align its leg keys with them;
    // true when spread positions changed.
    bool onAccPositionsInitialized(const AccountBase& account);
    // Trade ids start over, empty details leave, the recorder is rebuilt.
    void onNewTradingDay();

    bool hasAccount(int32_t accountId) const;
    bool hasArbCode(const CodeKey& code) const;
    // Tests and diagnostics: the by-key list's ids in order.
    std::vector<int32_t> getIdsByKey() const;
    const ArbAccPosKeyRecorder& recorderUnsafe() const { return recorder_; }

private:
    // Queues the detail's row for the next save.
    static void queueSave(const ArbDPosInfoRef& detail);
    // Queues, removes the emptied and applies the deltas of reconciliation.
    void applyChangesUnsafe(const ArbAccPosKeyRecorder::Changes& changes);
    void fileUnsafe(const ArbDPosInfoRef& detail);
    void removeByKeyUnsafe(const ArbDPosInfoRef& detail);

    ArbPositions* owner_;  // the one owner, which outlives it
    mutable std::shared_mutex lock_;
    std::vector<ArbDPosInfoRef> details_;  // descending id
    std::vector<ArbDPosInfoRef> byKey_;    // spread key, then ascending id
    ArbPosInfos positions_;
    ArbAccPosKeyRecorder recorder_;
};
