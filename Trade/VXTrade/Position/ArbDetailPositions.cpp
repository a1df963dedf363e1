/*
 * Keeps the spread details, loaded from the store or created by opening leg trades, in two sorted
 * lists, and feeds the summed positions and the recorder from the same objects. A leg trade enters
 * through onLegTraded_rs, which finds or creates the detail, books the trade on it, queues its row
 * and passes the change in units to the sums. Trades that no spread order booked go to the
 * recorder, whose changes come back through applyChangesUnsafe. Methods with Unsafe in their name
 * expect the caller to hold the registry lock, exclusively if they change anything, because lists,
 * sums and recorder have to change together.
 */
#include "Trade/VXTrade/Position/ArbDetailPositions.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/Order/ArbSmartOrderParts.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "VXUtility/Json/Json.h"

namespace {

// Spread key, then ascending id: the details of one spread position are
// contiguous, oldest first.
struct LessArbDPosKey {
    bool operator()(const ArbDPosInfoRef& a, const ArbDPosInfoRef& b) const {
        const int c = compareArbPosKey(*a, *b);
        return c != 0 ? c < 0 : a->getID() < b->getID();
    }
};

// Strict order for the descending id list; std::lower_bound with it stops at the first detail
// whose id is not greater than the one sought.
bool greaterId(const ArbDPosInfoRef& a, const ArbDPosInfoRef& b) { return a->getID() > b->getID(); }

}  // namespace

// ---------------------------------------------------------------------------
// Loading and saving

void ArbDetailPositions::queueSave(const ArbDPosInfoRef& detail) {
    if (!VX_ASSERT(detail)) return;
    // Without a store nothing is queued and the registry in memory carries on.
    if (LocalData* store = AccountMgr::getStore()) store->addArbDPosRef(detail);
}

ArbDPosInfoRef ArbDetailPositions::fromRow(const JDoc& doc) {
    // A null result is allowed: loadDetails skips null rows, so one unreadable row does not stop
    // the others from loading.
    if (!doc.isValid() || !doc.root().isObj()) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    return std::make_shared<ArbDPosInfo>(doc.root());
}

void ArbDetailPositions::load(LocalData& store) {
    const int32_t counter = store.loadArbDPosID();
    loadDetails(counter, store.loadArbDPosInfos([](const JDoc& doc) { return fromRow(doc); }));
}

void ArbDetailPositions::loadDetails(int32_t counter, std::vector<ArbDPosInfoRef> rows) {
    // The rebuild runs under one exclusive lock, so a reader that takes the lock sees the old
    // registry or the finished new one, not a half-filled list.
    std::unique_lock lock(lock_);
    details_.clear();
    byKey_.clear();
    positions_ = ArbPosInfos();
    recorder_.clear();

    std::set<int32_t> ids;
    int32_t largest = 0;
    bool ordered = true;
    for (ArbDPosInfoRef& d : rows) {
        // A row that cannot be counted in units, has no id or repeats one is
        // left in the store as it is, for inspection; it is never rewritten.
        if (!d) continue;
        if (!d->isUsable()) continue;
        // insert().second is false for an id seen before, so the first of two rows with the same
        // id wins. Ids must be unique: the lookup by id returns a single match, and byKey_ uses
        // the id to break ties.
        if (d->getID() <= 0 || !ids.insert(d->getID()).second) {
            VX_ASSERT_FAIL();
            continue;
        }
        // Rows should arrive newest first. With ids 9, 4, 7 the step from 4 to 7 clears the flag,
        // and the list is sorted after the loop, because the lookups by id are binary searches
        // over descending ids.
        if (!details_.empty() && details_.back()->getID() < d->getID()) ordered = false;
        // A leg of an account deleted since (or never known) keeps the
        // detail, shown and reconciled with nothing.
        for (int i = 0; i < d->getLegCount(); ++i) {
            const int32_t acc = d->getLegInfo(static_cast<size_t>(i))->getAccountID();
            if (acc <= 0 || !AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(acc))) {
                VX_ASSERT_FAIL();
                // Leaves only the loop over the legs; the detail itself is still added below.
                break;
            }
        }
        // Read before the move on the next line, which leaves d null.
        largest = std::max(largest, d->getID());
        details_.push_back(std::move(d));
    }
    if (!ordered) {
        VX_ASSERT_FAIL();
        std::stable_sort(details_.begin(), details_.end(), greaterId);
    }
    // New ids go on above every stored one, whatever the counter row says.
    if (counter < largest) {
        VX_ASSERT_FAIL();
        // With a stored counter of 5 and details 9 and 7, the counter becomes 9.
        counter = largest;
    }
    LocalIds::ArbDPosID.store(counter);
    // A second pass, once the order is settled. The first detail of a spread key creates the
    // summed position, and later ones with the same key are added to it.
    for (const ArbDPosInfoRef& d : details_) {
        byKey_.insert(std::upper_bound(byKey_.begin(), byKey_.end(), d, LessArbDPosKey()), d);
        recorder_.addDPosInfo(d);
        positions_.addDPosInfo(d);
    }
}

void ArbDetailPositions::save(JObjMut& obj) const {
    std::shared_lock lock(lock_);
    obj.addInt("ID", LocalIds::ArbDPosID.load());
    JArrMut arr = obj.addArr("adp0");
    for (const ArbDPosInfoRef& d : details_) {
        JObjMut o = arr.addObj();
        d->save(o);
    }
}

// ---------------------------------------------------------------------------
// Adding, removing, looking up

void ArbDetailPositions::addDPosUnsafe(const ArbDPosInfoRef& detail) {
    if (!VX_ASSERT(detail)) return;
    // With ids 9, 7, 4 a detail 8 goes in before 7; a detail with the highest id lands at the
    // front.
    auto at = std::lower_bound(details_.begin(), details_.end(), detail, greaterId);
    if (at != details_.end() && (*at)->getID() == detail->getID()) VX_ASSERT_FAIL();  // insert
    details_.insert(at, detail);
    byKey_.insert(std::upper_bound(byKey_.begin(), byKey_.end(), detail, LessArbDPosKey()), detail);
    recorder_.addDPosInfo(detail);
    positions_.addDPosInfo(detail);
}

void ArbDetailPositions::removeByKeyUnsafe(const ArbDPosInfoRef& detail) {
    // The range holds the entries with this key and id, and the search inside it compares
    // pointers, so another object with the same id is not removed instead. This works only while
    // the detail still has the key and id it was filed under.
    auto [from, to] = std::equal_range(byKey_.begin(), byKey_.end(), detail, LessArbDPosKey());
    const auto it = std::find(from, to, detail);
    if (it != to) byKey_.erase(it);
}

void ArbDetailPositions::removeDPosUnsafe(const ArbDPosInfoRef& detail) {
    if (!VX_ASSERT(detail)) return;
    const auto at = std::lower_bound(details_.begin(), details_.end(), detail, greaterId);
    if (at != details_.end() && *at == detail) {
        removeByKeyUnsafe(detail);
        details_.erase(at);
    }
    // The recorder keeps it until the next rebuild.
    positions_.removeDPosInfo(detail);
}

size_t ArbDetailPositions::getDPosCount() const {
    std::shared_lock lock(lock_);
    return details_.size();
}

ArbDPosInfoRef ArbDetailPositions::getDPosInfoByIndex(size_t index) const {
    std::shared_lock lock(lock_);
    // Index 0 is the newest detail; an index past the end gives null.
    return index < details_.size() ? details_[index] : nullptr;
}

ArbDPosInfoRef ArbDetailPositions::getDPosInfoByID(int32_t id) const {
    std::shared_lock lock(lock_);
    return getDPosInfoByIDUnsafe(id);
}

ArbDPosInfoRef ArbDetailPositions::getDPosInfoByIDUnsafe(int32_t id) const {
    // Skips the details that are newer than the id sought. Among 9, 7, 4 a search for 6 stops at
    // 4, and the equality check below turns that into null.
    const auto at = std::lower_bound(details_.begin(), details_.end(), id,
                                     [](const ArbDPosInfoRef& d, int32_t v) { return d->getID() > v; });
    return at != details_.end() && (*at)->getID() == id ? *at : nullptr;
}

ArbPosInfoRef ArbDetailPositions::getPosInfoUnsafe(const ArbPosKeyView& key) const { return positions_.find(key); }

int32_t ArbDetailPositions::getAvailable(const CodeKey& code, DirectionType direction, const HedgeTypes& hedges,
                                         const AccKeys& accounts) const {
    const ArbCodePosKeyView key(code, direction, hedges, accounts);
    ArbPosInfoRef pos;
    {
        std::shared_lock lock(lock_);
        // The registry lock covers only the lookup. The shared pointer keeps the position alive
        // afterwards, and its volumes are read under the position's own lock, which may involve
        // asking closing orders.
        pos = positions_.find(key);
    }
    return pos ? pos->getAvailable() : 0;
}

ArbDPosInfoRef ArbDetailPositions::_getAvailableDPosInfoUnsafe_rs(const ArbSmartOrder& order,
                                                                  const ArbLegSmartOrder& part) const {
    const ArbSmartOrder::KeyView key = order.arbPosKeyView();
    // Lands on the oldest detail of the key, so closing trades use up the details oldest first.
    auto it = std::lower_bound(
        byKey_.begin(), byKey_.end(), key,
        [](const ArbDPosInfoRef& d, const ArbPosKeyView& k) { return compareArbPosKey(*d, k) < 0; });
    for (; it != byKey_.end() && compareArbPosKey(**it, key) == 0; ++it) {
        const ArbDPosInfo::LegRef leg = (*it)->getLegInfo(part.getLegIndex());
        if (!leg) {
            VX_ASSERT_FAIL();  // ArbDPosInfo::getLegAvailable
            continue;
        }
        // Only the traded leg counts: a detail whose other legs still hold contracts is passed
        // over once this leg is at zero.
        if (leg->getVolume() != 0) return *it;
    }
    VX_ASSERT_FAIL();
    return nullptr;
}

std::vector<int32_t> ArbDetailPositions::getIdsByKey() const {
    std::shared_lock lock(lock_);
    std::vector<int32_t> ids;
    for (const ArbDPosInfoRef& d : byKey_) ids.push_back(d->getID());
    return ids;
}

// ---------------------------------------------------------------------------
// Routes of spread orders

bool ArbDetailPositions::onLegTraded_rs(ArbSmartOrder& order, const ArbLegSmartOrder& leg, const TradedInfo& trade) {
    std::unique_lock lock(lock_);
    if (order.isOpen()) {
        // The order remembers the id of its detail, so its later trades are booked on the same
        // one; 0 means that none has been created yet.
        const int32_t id = order.getOpenArbDPosID_rs();
        ArbDPosInfoRef detail;
        if (id != 0) {
            detail = getDPosInfoByIDUnsafe(id);
            if (!VX_ASSERT(detail)) return false;
        } else {
            // Filed before its first booking: the spread position then learns
            // the booked units once, from the delta below.
            detail = std::make_shared<ArbDPosInfo>(order);
            order.setOpenArbDPosID_rs(detail->getID());
            addDPosUnsafe(detail);
        }
        const auto [booked, delta] = detail->onLegOpenTraded_rs(order, leg, trade);
        if (id == 0) VX_ASSERT(booked);
        queueSave(detail);
        // A leg trade can be booked without changing the number of spread units; delta is then 0
        // and the sums stay as they are.
        if (booked && delta != 0) positions_.onDPosOpenTraded(detail, delta);
        return booked;
    }
    if (order.getOffsetFlag() < '0') VX_ASSERT_FAIL();
    int32_t remaining = trade.volume;
    bool bookedAny = false;
    // One trade may span several details. A trade of 5 against details holding 2 and 4 on this leg
    // takes 2 from the older one and 3 from the next. If the details run out, the result tells
    // whether any part was booked.
    while (remaining > 0) {
        const ArbDPosInfoRef detail = _getAvailableDPosInfoUnsafe_rs(order, leg);
        if (!detail) return bookedAny;
        const int32_t v = detail->getLegInfo(leg.getLegIndex())->getVolume();
        if (v < 1) VX_ASSERT_FAIL();
        // At least 1 is taken, so remaining falls on each pass and the loop ends even if the leg's
        // volume is not positive.
        const int32_t take = std::min(remaining, std::max(v, 1));
        const int32_t delta = detail->onLegCloseTraded_rs(order, leg, trade, take);
        // The spread position first: it drops the emptied detail and leaves
        // the list when nothing is left, then the registry lets it go.
        positions_.onDPosCloseTraded(detail, delta);
        if (detail->isEmpty()) removeDPosUnsafe(detail);
        // The local shared pointer still holds a detail that was just removed, so its emptied
        // state is queued as well.
        queueSave(detail);
        remaining -= take;
        bookedAny = true;
    }
    return true;
}

void ArbDetailPositions::onLegOrder_rs(ArbSmartOrder& order, const ArbLegSmartOrder& leg, const OrderInfo& record) {
    if (record.offsetFlag == '0') {
        // The opening settles when the order ends: on a cancelled leg, whose
        // missing contracts will not come any more, or on the last report,
        // which the broker may send after the trades it reports.
        if (!record.isCanceled() && !order.isEnd()) return;
        const int32_t id = order.getOpenArbDPosID_rs();
        if (id == 0) {
            // An order that ended without a trade never opened a detail.
            if (record.isCanceled()) VX_ASSERT_FAIL();
            return;
        }
        std::unique_lock lock(lock_);
        const ArbDPosInfoRef detail = getDPosInfoByIDUnsafe(id);
        if (!VX_ASSERT(detail)) return;
        // A cancelled leg alone only queues the row; the status is worked out again once the whole
        // order has ended.
        if (order.isEnd()) detail->updateStatus();
        queueSave(detail);
        return;
    }
    if (record.offsetFlag < '0') VX_ASSERT_FAIL();
    std::unique_lock lock(lock_);
    // The position first asks the order again for its frozen volume, then the details the order
    // lists get the report. shared_from_this is needed because the position keeps a weak pointer
    // to the order beyond this call.
    positions_.onDPosCloseOrder_rw(std::static_pointer_cast<ArbSmartOrder>(order.shared_from_this()));
    for (int32_t id : order.getArbDPosIDs_s()) {
        const ArbDPosInfoRef detail = getDPosInfoByIDUnsafe(id);
        if (!detail) break;
        detail->onLegCloseOrder_rs(order, leg, record);
        queueSave(detail);
    }
}

void ArbDetailPositions::onCloseOrder_rs(const std::shared_ptr<ArbSmartOrder>& order) {
    if (!VX_ASSERT(order)) return;
    if (order->isOpen()) VX_ASSERT_FAIL();
    ArbPosInfoRef pos;
    {
        std::shared_lock lock(lock_);
        pos = positions_.find(order->arbPosKeyView());
    }
    // Runs after the registry lock is released; the position takes its own lock and asks the order
    // for its frozen volume under it.
    if (pos) pos->onCloseOrder_rs(order);
    else VXLOG_WARN("ArbDetailPositions::onCloseOrder_rs: no spread position for order {}", order->getID());
}

void ArbDetailPositions::onRCTrade_rs(const RCArbSmartOrder& order, const TradedInfo& trade) {
    int32_t rest = trade.volume;
    {
        std::unique_lock lock(lock_);
        if (const ArbPosInfoRef pos = positions_.find(order.getArbPosKey())) {
            const auto [booked, touched] = pos->onRCTrade_rs(trade);
            for (const ArbDPosInfoRef& d : touched) queueSave(d);
            if (!trade.isOpen()) {
                for (const ArbDPosInfoRef& d : touched)
                    if (d->isEmpty()) removeDPosUnsafe(d);
            }
            // Booked is negative for a closing trade. If 5 are closed and booked is -3, placed is
            // 3 and the other 2 go on to the account's reconciliation.
            const int32_t placed = booked < 0 ? -booked : booked;
            if (placed >= trade.volume) return;
            rest = trade.volume - placed;
        } else {
            // The position went away (closed by hand, or a new day): the
            // account's reconciliation gets the whole trade.
            VX_ASSERT_FAIL();
        }
    }
    const std::shared_ptr<AccountBase> account = order.getAccRef();
    if (!VX_ASSERT(account)) return;
    // The registry lock has been released by now, and must be: onAccTraded_rs takes it again, and
    // one thread may not lock a std::shared_mutex twice.
    onAccTraded_rs(*account, trade, rest);
}

// ---------------------------------------------------------------------------
// Reconciliation with the accounts

void ArbDetailPositions::applyChangesUnsafe(const ArbAccPosKeyRecorder::Changes& changes) {
    for (const auto& [detail, delta] : changes) {
        if (!VX_ASSERT(detail)) continue;
        queueSave(detail);
    }
    // The deltas first: the position of an emptied detail must still be there.
    positions_.onRepairOrMissTraded(changes);
    // This pass looks at emptiness, not at the delta: a detail emptied with a delta of 0 was
    // skipped by onRepairOrMissTraded and still has to leave here.
    for (const auto& [detail, delta] : changes)
        if (detail && detail->isEmpty()) removeDPosUnsafe(detail);
}

bool ArbDetailPositions::onAccTraded_rs(const AccountBase& account, const TradedInfo& trade, int32_t volume) {
    std::unique_lock lock(lock_);
    ArbAccPosKeyRecorder::Changes changes;
    if (trade.isOpen()) {
        changes = recorder_.onAccOpenTraded(account, trade, volume);
    } else {
        if (trade.offsetFlag < '0') VX_ASSERT_FAIL();
        changes = recorder_.onAccCloseTraded(account, trade);
    }
    if (changes.empty()) return false;
    applyChangesUnsafe(changes);
    return true;
}

bool ArbDetailPositions::onAccPositionsInitialized(const AccountBase& account) {
    std::unique_lock lock(lock_);
    const ArbAccPosKeyRecorder::Changes changes = recorder_.adjustAccMissVol(account);
    applyChangesUnsafe(changes);
    return !changes.empty();
}

// ---------------------------------------------------------------------------
// Day switch and checks

void ArbDetailPositions::onNewTradingDay() {
    std::unique_lock lock(lock_);
    for (auto it = details_.begin(); it != details_.end();) {
        // A copy, not a reference into the list, because erase moves the later elements into this
        // slot.
        const ArbDPosInfoRef d = *it;
        d->onNewTradingDay();
        if (!d->isEmpty()) {
            ++it;
            continue;
        }
        // Its row becomes DELETED.
        queueSave(d);
        removeByKeyUnsafe(d);
        it = details_.erase(it);
    }
    // The sums are reset after the emptied details have left details_. The recorder is not told of
    // single removals, so it is cleared and filled again from the details that remain.
    positions_.onNewTradingDay();
    recorder_.clear();
    for (const ArbDPosInfoRef& d : details_) recorder_.addDPosInfo(d);
}

bool ArbDetailPositions::hasAccount(int32_t accountId) const {
    std::shared_lock lock(lock_);
    return std::any_of(details_.begin(), details_.end(),
                       [accountId](const ArbDPosInfoRef& d) { return d->hasAccount(accountId); });
}

bool ArbDetailPositions::hasArbCode(const CodeKey& code) const {
    // A key that is not a trade code gives an empty text, and the answer is false without taking
    // the lock.
    const char* text = code.asTradeCodeKey() ? code.asTradeCodeKey()->getTradeCode() : "";
    if (!*text) return false;
    std::shared_lock lock(lock_);
    // The by-key list is ordered by the spread's code text first.
    const auto it = std::lower_bound(byKey_.begin(), byKey_.end(), text, [](const ArbDPosInfoRef& d, const char* t) {
        return std::strcmp(d->getTradeCode(), t) < 0;
    });
    // The search stops at the first code that is not smaller, so equality must be checked: looking
    // for "b" among "a" and "c" stops at "c".
    return it != byKey_.end() && std::strcmp((*it)->getTradeCode(), text) == 0;
}
