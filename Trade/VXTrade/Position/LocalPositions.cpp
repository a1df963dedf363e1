/*
 * Holds an account's positions in sorted lists: each position is in all_ and in one of the option
 * and non-option lists. A position is created by its first volume or freeze and removed as soon as
 * holdsNothing is true after a change. Methods ending in Unsafe, and changeFrozenByOrder too,
 * expect the caller to hold lock_, exclusively when they change anything; the others lock for
 * themselves. Readers get shared pointers or copied lists, so a position they hold outlives its
 * removal. The last broker answer is kept in broker_ and linked to the positions by key.
 */
#include "Trade/VXTrade/Position/LocalPositions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Position/AccPosInfo.h"
#include "Trade/VXTrade/Position/CombDPosInfo.h"
#include "Trade/VXTrade/Position/ExecOrderInfo.h"
#include "Trade/VXTrade/Position/LocalDPosInfo.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "VXQuotation/CodeInfos.h"

namespace {

// A null entry sorts before any key, so a binary search steps over it instead of dereferencing it.
struct LessPos {
    bool operator()(const LocalPosInfoPtr& a, const PosKey& b) const { return !a || PosKey::compare(*a, b) < 0; }
    bool operator()(const PosKey& a, const LocalPosInfoPtr& b) const { return b && PosKey::compare(a, *b) < 0; }
};

std::vector<LocalPosInfoPtr>::const_iterator findIn(const std::vector<LocalPosInfoPtr>& list, const PosKey& key) {
    auto it = std::lower_bound(list.begin(), list.end(), key, LessPos());
    // lower_bound gives the first entry not below the key, which may belong to another position,
    // hence the test for equality.
    return it != list.end() && *it && PosKey::compare(**it, key) == 0 ? it : list.end();
}

char opposite(char direction) { return direction == '0' ? '1' : '0'; }

}  // namespace

std::vector<LocalPosInfoPtr>::iterator LocalPositions::findSame(std::vector<LocalPosInfoPtr>& list, const PosKey& key) {
    auto it = std::lower_bound(list.begin(), list.end(), key, LessPos());
    return it != list.end() && *it && PosKey::compare(**it, key) == 0 ? it : list.end();
}

// Insertion and removal both choose the list here, so the flag must come out the same for a key as
// long as its position is listed.
std::vector<LocalPosInfoPtr>& LocalPositions::kindListUnsafe(const PosKey& key) {
    return getCodeFlag(key) ? option_ : nonOption_;
}

// The key must not be in the lists yet: the lookups return a single entry per key and would hide a
// second one. Callers search first or remove the old entry.
void LocalPositions::insertUnsafe(const LocalPosInfoPtr& pos) {
    for (auto* list : {&all_, &kindListUnsafe(*pos)}) {
        auto at = std::lower_bound(list->begin(), list->end(), static_cast<const PosKey&>(*pos), LessPos());
        list->insert(at, pos);
    }
}

// Erases only this very object, not another one with the same key. Pass a pointer of your own, not
// a reference to a list element: the erase shifts the elements, and the second round still needs
// pos.
void LocalPositions::removeUnsafe(const LocalPosInfoPtr& pos) {
    for (auto* list : {&all_, &kindListUnsafe(*pos)}) {
        auto it = findSame(*list, *pos);
        if (it != list->end() && *it == pos) list->erase(it);
        else VX_ASSERT_FAIL();
    }
}

LocalPosInfoPtr LocalPositions::getPosInfoUnsafe(const PosKey& key) const {
    auto it = findIn(all_, key);
    return it == all_.end() ? nullptr : *it;
}

// Finds the position or creates an empty one, which also registers its instrument for quotes. The
// caller is expected to add volume or a freeze next, since removal is only tested after a change.
// An empty code gives null.
LocalPosInfoPtr LocalPositions::getLocalPosInfoUnsafe(const PosKey& key) {
    if (LocalPosInfoPtr found = getPosInfoUnsafe(key)) return found;
    if (!key.code) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    auto pos = std::make_shared<LocalPosInfo>(key, account_.getAccountID());
    insertUnsafe(pos);
    account_.addRegQuote(key.code);
    return pos;
}

// Returns the combination position of the key, replacing a plain LocalPosInfo found there, because
// only a CombPosInfo can link combination details.
std::shared_ptr<CombPosInfo> LocalPositions::getCombPosInfoUnsafe(const PosKey& key) {
    LocalPosInfoPtr found = getPosInfoUnsafe(key);
    if (auto comb = std::dynamic_pointer_cast<CombPosInfo>(found)) return comb;
    auto comb = std::make_shared<CombPosInfo>(key, account_.getAccountID());
    if (found) {
        // A closing order froze the combination's own key before any
        // combination detail existed: the freezes carry over.
        comb->ydCloseFrozen = found->ydCloseFrozen;
        comb->tdCloseFrozen = found->tdCloseFrozen;
        comb->ydExecFrozen = found->ydExecFrozen;
        comb->tdExecFrozen = found->tdExecFrozen;
        comb->ydAbandonFrozen = found->ydAbandonFrozen;
        comb->tdAbandonFrozen = found->tdAbandonFrozen;
        comb->setBrokerLink(found->getBrokerLink());
        // Has to come before the insertion. The new entry would land in front of the old one with
        // the same key, findSame would return the new one, and the old would stay listed.
        removeUnsafe(found);
    }
    insertUnsafe(comb);
    return comb;
}

void LocalPositions::addDPosInfoUnsafe(const std::shared_ptr<LocalDPosInfo>& detail, uint32_t volume) {
    if (!detail || volume == 0) return;
    LocalPosInfoPtr pos = getLocalPosInfoUnsafe(*detail);
    if (!pos) {
        VX_ASSERT_FAIL();
        return;
    }
    // A mismatch is only recorded; the position takes the volume from the detail itself.
    if (volume != detail->getVolume()) VX_ASSERT_FAIL();
    pos->addDPosInfo(detail);
}

void LocalPositions::onOpenTraded(const std::shared_ptr<LocalDPosInfo>& detail, uint32_t volume) {
    std::unique_lock lock(lock_);
    addDPosInfoUnsafe(detail, volume);
}

// Builds volumes from the details first and then freezes the live volume of the closing orders, so
// that the freezes are checked against volumes already in place. Quote keys are gathered from
// details without volume and from opening orders as well.
void LocalPositions::generateUnsafe(const std::vector<std::shared_ptr<LocalDPosInfo>>& details,
                                    const std::vector<std::shared_ptr<OrderInfo>>& orders) {
    CodeKeySet keys;
    for (const auto& detail : details) {
        if (!detail) {
            VX_ASSERT_FAIL();
            continue;
        }
        keys.insert(detail->code);
        if (detail->getVolume() != 0) addDPosInfoUnsafe(detail, detail->getVolume());
    }
    for (auto it = orders.rbegin(); it != orders.rend(); ++it) {
        const auto& order = *it;
        if (!order) {
            VX_ASSERT_FAIL();
            continue;
        }
        keys.insert(order->codeKey);
        if (order->offsetFlag > '0') changeFrozenByOrder(*order, order->getLiveVolume());
    }
    // An order or detail without a known instrument leaves an empty key behind, which is dropped
    // before the quotes are registered.
    keys.erase(CodeKey());
    account_._regQuote(keys);
    // An answer that came before the positions existed links them now; until
    // the next query they would otherwise show no broker figures (margin).
    if (broker_) linkBrokerUnsafe(false);
}

// Applies one signed freeze change to one position. A positive change on a missing position is
// recorded but still creates it, so that the later release has something to act on.
void LocalPositions::changeFrozenUnsafe(const PosKey& key, char offset, int32_t change) {
    LocalPosInfoPtr pos = getPosInfoUnsafe(key);
    if (!pos) {
        VX_ASSERT_FAIL();
        // Releasing what is not there would leave a position of negative
        // frozen volume, that is phantom available lots.
        if (change < 0) return;
        pos = getLocalPosInfoUnsafe(key);
        if (!pos) return;
    }
    // An unsplit position has one counter for its closing orders whatever the offset. A split one
    // separates offset '3', today's lots, from the others.
    if (!pos->split) pos->changeFrozen(change);
    else if (offset == '3') pos->changeTdFrozen(change);
    else pos->changeYdFrozen(change);
    // A position emptied by its fills but still frozen by an order leaves the lists here, when the
    // last freeze is released.
    if (pos->holdsNothing()) removeUnsafe(pos);
}

// Turns an order into the positions it holds back. A combination order freezes its first leg, its
// second leg in the opposite direction unless swapOrder is set, and then the combination's own
// position. Takes no lock: the caller holds lock_ exclusively.
void LocalPositions::changeFrozenByOrder(const OrderInfo& order, int32_t change) {
    if (change == 0) return;
    const char offset = order.offsetFlag;
    const auto hedge = static_cast<HedgeType>(order.hedgeFlag);
    // A closing order trades against the position it closes, so a sell ('1') freezes the '0'
    // position. For a combination, leg 0 and the combination are then looked up under '0' and leg
    // 1 under '1'.
    const char dir = offset == '0' ? order.direction : opposite(order.direction);
    const std::string text = tradeCodeOf(order.codeKey);
    if (text.find('&') != std::string::npos) {
        std::string leg;
        CodeInfos& infos = CodeInfos::getInstance();
        if (getLeg0Code(text, leg))
            changeFrozenUnsafe(PosKey(infos.getTradeCodeKey(std::string_view(leg)), static_cast<DirectionType>(dir), hedge),
                               offset, change);
        else VX_ASSERT_FAIL();
        if (!order.swapOrder) {
            if (getLeg1Code(text, leg))
                changeFrozenUnsafe(PosKey(infos.getTradeCodeKey(std::string_view(leg)),
                                          static_cast<DirectionType>(opposite(dir)), hedge),
                                   offset, change);
            else VX_ASSERT_FAIL();
        }
    }
    changeFrozenUnsafe(PosKey(order.codeKey, static_cast<DirectionType>(dir), hedge), offset, change);
}

// The trade itself serves as the key. A fill without a position is logged and dropped, not booked
// into a new one, which could only go below zero.
void LocalPositions::onCloseTraded(const TradedInfoClose& trade) {
    if (trade.offsetFlag <= '0') {
        VX_ASSERT_FAIL();
        return;
    }
    std::unique_lock lock(lock_);
    LocalPosInfoPtr pos = getPosInfoUnsafe(trade);
    if (!pos) {
        VXLOG_WARN("Can't find position {}", tradeCodeOf(trade.code));
        return;
    }
    pos->onCloseTraded(trade);
    if (pos->holdsNothing()) removeUnsafe(pos);
}

void LocalPositions::onCombDPosInfoUpdated(const std::shared_ptr<CombDPosInfo>& comb, int32_t change) {
    if (!comb) {
        VX_ASSERT_FAIL();
        return;
    }
    std::unique_lock lock(lock_);
    // Creates the position if needed, even for a change of 0; in that case the test below takes it
    // out again unless something is frozen on it.
    auto pos = getCombPosInfoUnsafe(comb->getPosKey());
    pos->onCombDPosInfoUpdated(comb, change);
    if (pos->holdsNothing()) removeUnsafe(pos);
}

void LocalPositions::onExecOrder(const ExecOrderInfo& rec, int32_t change) {
    if (!rec.isExercise()) {
        VX_ASSERT_FAIL();
        return;
    }
    if (change == 0) return;
    std::unique_lock lock(lock_);
    // The key is always on the '0' side, since an option is exercised or abandoned by its holder,
    // who is long.
    LocalPosInfoPtr pos = getPosInfoUnsafe(PosKey(rec.codeKey, DirectionType('0'), static_cast<HedgeType>(rec.getHedgeFlag())));
    if (!pos) {
        VXLOG_WARN("***** not found exec pos key: {}", tradeCodeOf(rec.codeKey));
        return;
    }
    const bool today = rec.getOffsetFlag() == '3';
    // Action '2' goes to the abandon counters and the rest to the exercise ones; the offset picks
    // today's or yesterday's. The change is signed, so a finished request comes back as a negative
    // one, and the position may then leave the lists.
    if (rec.getActionType() == '2') (today ? pos->tdAbandonFrozen : pos->ydAbandonFrozen) += change;
    else (today ? pos->tdExecFrozen : pos->ydExecFrozen) += change;
    if (pos->holdsNothing()) removeUnsafe(pos);
}

void LocalPositions::onPositionReceived(const std::shared_ptr<const BrokerList>& list) {
    std::unique_lock lock(lock_);
    // Kept as well as linked, because the answer can arrive before the positions are generated;
    // generateUnsafe then links it.
    broker_ = list;
    linkBrokerUnsafe(true);
}

// Gives each position the first broker record with its key; a second record for the same key is
// skipped. With strict off, records without a position are not reported: during generation the
// booked trades are not replayed yet, so their positions can still be missing. The marks are
// indexes into all_, which must not change in between.
void LocalPositions::linkBrokerUnsafe(bool strict) {
    // Binary search per record and a mark per position: the answer of a
    // large account is matched without moving the list.
    std::vector<char> matched(all_.size(), 0);
    if (broker_) {
        for (const auto& rec : *broker_) {
            if (!rec) continue;
            auto it = findSame(all_, *rec);
            if (it == all_.end() || matched[it - all_.begin()]) {
                if (strict) VX_ASSERT_FAIL();
                continue;
            }
            (*it)->setBrokerLink(rec);
            matched[it - all_.begin()] = 1;
        }
    }
    // Positions the answer does not mention lose their old link, so getMargin does not go on
    // showing figures from an earlier answer.
    for (size_t i = 0; i < all_.size(); ++i)
        if (!matched[i] && all_[i]) all_[i]->setBrokerLink(nullptr);
}

LocalPosInfoPtr LocalPositions::getPosInfo(const PosKey& key) const {
    std::shared_lock lock(lock_);
    return getPosInfoUnsafe(key);
}

// Collects the positions of one instrument in both directions, for one hedge flag or, with 0, for
// any. It relies on all_ being ordered by trade code first: the search finds the first match and
// the loop stops at the first other code.
std::vector<LocalPosInfoPtr> LocalPositions::getPosInfoBases(const CodeKey& code, char hedgeFlag) const {
    const std::string text = tradeCodeOf(code);
    std::vector<LocalPosInfoPtr> out;
    std::shared_lock lock(lock_);
    auto it = std::lower_bound(all_.begin(), all_.end(), text, [](const LocalPosInfoPtr& p, const std::string& t) {
        return !p || std::strcmp(p->getTradeCode(), t.c_str()) < 0;
    });
    for (; it != all_.end(); ++it) {
        if (!*it) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (text != (*it)->getTradeCode()) break;
        if (hedgeFlag == 0 || static_cast<char>((*it)->hedge) == hedgeFlag) out.push_back(*it);
    }
    return out;
}

// The pointer leads into the live lists, so it may be used only while lock_ is held. An unknown
// type gives null, which the callers turn into an empty result, 0 or -1.
const std::vector<LocalPosInfoPtr>* LocalPositions::listOf(int listType) const {
    switch (listType) {
    case kAll: return &all_;
    case kNonOption: return &nonOption_;
    case kOption: return &option_;
    default: return nullptr;
    }
}

// An index from getIndex or getCount may be out of date by now, since the lock was released in
// between. One past the end gives null, but a smaller one may name another position.
LocalPosInfoPtr LocalPositions::getPosInfoByIndex(int listType, size_t index) const {
    std::shared_lock lock(lock_);
    const auto* list = listOf(listType);
    return list && index < list->size() ? (*list)[index] : nullptr;
}

size_t LocalPositions::getCount(int listType) const {
    std::shared_lock lock(lock_);
    const auto* list = listOf(listType);
    return list ? list->size() : 0;
}

std::vector<LocalPosInfoPtr> LocalPositions::getPosInfos(int listType) const {
    std::shared_lock lock(lock_);
    const auto* list = listOf(listType);
    return list ? *list : std::vector<LocalPosInfoPtr>();
}

int LocalPositions::getIndex(int listType, const PosKey& key) const {
    std::shared_lock lock(lock_);
    const auto* list = listOf(listType);
    if (!list) return -1;
    auto it = findIn(*list, key);
    return it == list->end() ? -1 : static_cast<int>(it - list->begin());
}

// Adds to the caller's set without clearing it first.
void LocalPositions::getCodeKeys(CodeKeySet& keys) const {
    std::shared_lock lock(lock_);
    for (const auto& pos : all_)
        if (pos) keys.insert(pos->code);
}

// Sums market value, profit and position profit, in that order. No positions give three
// INVALID_VALUEs, not zeros.
std::tuple<double, double, double> LocalPositions::calcMoneyInfo() const {
    std::shared_lock lock(lock_);
    if (all_.empty()) return {INVALID_VALUE, INVALID_VALUE, INVALID_VALUE};
    double sums[3] = {0, 0, 0};
    for (const auto& pos : all_) {
        if (!pos) {
            VX_ASSERT_FAIL();
            continue;
        }
        const CodeInfoPtr info = pos->code.getCodeInfo();
        const auto [pl, posPL] = pos->calcPLs(info);
        const double values[3] = {pos->getMarketValue(info), pl, posPL};
        for (int i = 0; i < 3; ++i) {
            // Each figure is skipped on its own: market values of 100, invalid and 50 add up to
            // 150, while the second position's profit still counts if it is valid.
            if (!isValidNumber(values[i])) continue;
            sums[i] += values[i];
            // Zero is let through separately because isnormal is false for it; what remains to be
            // recorded is an infinite, not-a-number or subnormal sum.
            if (sums[i] != 0 && !std::isnormal(sums[i])) VX_ASSERT_FAIL();
        }
    }
    return {sums[0], sums[1], sums[2]};
}

// Only builds the closing orders and returns them; nothing is sent here. The list is copied so
// that getCloseAllOrder runs without lock_ held.
std::vector<InsertOrderInfoEx> LocalPositions::closeAll(int listType, PriceType priceType) const {
    std::vector<LocalPosInfoPtr> copy;
    {
        std::shared_lock lock(lock_);
        const auto* list = listOf(listType);
        if (!list) return {};
        copy = *list;
    }
    std::shared_ptr<AccountBase> account = std::dynamic_pointer_cast<AccountBase>(account_.shared_from_this());
    std::vector<InsertOrderInfoEx> result;
    for (const auto& pos : copy) {
        if (!pos) {
            VX_ASSERT_FAIL();
            continue;
        }
        const std::string text = tradeCodeOf(pos->code);
        // Combination positions are left out because their legs are also booked in the legs' own
        // positions; closing both would close the same lots twice.
        if (text.rfind("!A", 0) == 0 || text.find('&') != std::string::npos) continue;
        if (auto order = pos->getCloseAllOrder(account, priceType)) result.push_back(std::move(*order));
    }
    return result;
}

void LocalPositions::clear() {
    std::unique_lock lock(lock_);
    all_.clear();
    nonOption_.clear();
    option_.clear();
    // Without this the next generateUnsafe would link the old broker answer to the new positions.
    broker_.reset();
}
