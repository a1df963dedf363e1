/*
 * Sums the details of one spread key into a position and keeps the positions in a list sorted by
 * key. A position holds a running unit count, moved by the deltas that bookings report, and a
 * cached total of the units frozen by closing orders; what can still be closed is the difference.
 * The list finds a position by binary search, creates it with its first detail and drops it once
 * it has none. A position has one lock for details and volumes and another for its cached texts,
 * and the Unsafe methods expect the first to be held. The list itself relies on its caller for
 * locking.
 */
#include "Trade/VXTrade/Position/ArbPosInfo.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CatalogueServices.h"

// ---------------------------------------------------------------------------
// Closing orders

ArbPosInfo::ArbClosingOrderInfo::ArbClosingOrderInfo(const std::shared_ptr<ArbSmartOrder>& o)
    : order(o), orderId(o ? o->getID() : 0) {
    if (!o) return;
    // Asked once on creation. An order that cannot answer yet leaves known false, and
    // getFrozenVolume asks it again later.
    const FrozenVolume f = o->getArbFrozenVolume_rs();
    frozen = f.volume;
    known = f.known;
    VX_ASSERT(!known || frozen >= 0);
}

bool ArbPosInfo::ArbClosingOrderInfo::onFrozenChanged_rs() {
    // The order is held weakly, so an entry does not keep it alive. When it is gone or cannot
    // answer, false is returned and the stored values stay as they were; the caller decides what
    // that means for the total.
    const std::shared_ptr<ArbSmartOrder> o = order.lock();
    if (!o) return false;
    const FrozenVolume f = o->getArbFrozenVolume_rs();
    if (!f.known) return false;
    frozen = f.volume;
    known = true;
    return true;
}

// ---------------------------------------------------------------------------
// Volumes

ArbPosInfo::ArbPosInfo(const ArbDPosInfoRef& first) : ArbPosKey(*first), volume_(first->getPosVol()) {
    // volume_ already counts this detail, so no volume change follows the insert.
    details_.insert(first);
}

int32_t ArbPosInfo::sumPosVolUnsafe() const {
    // Added in 64 bits, so that large volumes do not overflow before the result is limited to 0
    // through INT32_MAX.
    int64_t sum = 0;
    for (const ArbDPosInfoRef& d : details_) {
        if (VX_ASSERT(d)) sum += d->getPosVol();
    }
    return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, INT32_MAX));
}

int32_t ArbPosInfo::getPosVol() const {
    std::unique_lock lock(lock_);
    // The details are counted afresh and compared with the running volume_. Callers get the fresh
    // sum, so a missed delta shows in the assertion and not in the result.
    const int32_t sum = sumPosVolUnsafe();
    VX_ASSERT(sum == volume_);
    return sum;
}

void ArbPosInfo::changePosVolUnsafe(int32_t delta) {
    volume_ += delta;
    VX_ASSERT(volume_ >= 0);
}

void ArbPosInfo::onDPosVolChangedUnsafe(const ArbDPosInfoRef& detail, int32_t delta) {
    changePosVolUnsafe(delta);
    // Only a falling volume drops a detail here. One emptied with a delta of 0 stays in the set
    // until removeDPosInfo takes it out.
    if (delta < 0 && detail && detail->isEmpty()) details_.erase(detail);
}

int32_t ArbPosInfo::getFrozenVolume() const {
    {
        std::shared_lock lock(lock_);
        if (frozenValid_) return frozen_;
    }
    // Asking the orders fills in the entries: exclusively, so two readers do
    // not write them at once.
    std::unique_lock lock(lock_);
    // Checked again, because another thread may have filled in the total between the two locks.
    if (frozenValid_) return frozen_;
    int64_t sum = 0;
    bool allKnown = true;
    for (const ClosingRef& c : closing_) {
        if (!c->known) c->onFrozenChanged_rs();
        if (c->known) sum += c->frozen;
        else allKnown = false;
    }
    // While one order cannot answer, the last total is returned and the cache stays invalid, so
    // the next call asks again.
    if (!allKnown) return frozen_;
    // Two closing orders with 3 and 2 units frozen give 5, kept until a change makes the cache
    // invalid.
    frozen_ = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, INT32_MAX));
    frozenValid_ = true;
    return frozen_;
}

int32_t ArbPosInfo::getAvailable() const {
    // Both calls take the position's lock themselves, so this must not be called with the lock
    // held. With 10 units and 3 frozen the result is 7; with 12 frozen it is 0, not -2.
    const int32_t total = getPosVol();
    const int32_t frozen = getFrozenVolume();
    VX_ASSERT(frozen >= 0 && frozen <= total);
    return frozen < total ? total - std::max(frozen, 0) : 0;
}

void ArbPosInfo::onCloseOrder_rs(const std::shared_ptr<ArbSmartOrder>& order) {
    if (!VX_ASSERT(order)) return;
    std::unique_lock lock(lock_);
    const auto found = closing_.find(order->getID());
    if (found == closing_.end()) {
        // The entry asks the order for its frozen volume in its constructor, so a valid total only
        // has to grow by that amount.
        auto entry = std::make_shared<ArbClosingOrderInfo>(order);
        if (frozenValid_) {
            // An order not yet known leaves the value as it was: shown until
            // the order answers, rather than 0, which would offer its
            // contracts to another closing order.
            if (entry->known) frozen_ += entry->frozen;
            else frozenValid_ = false;
        }
        closing_.insert(std::move(entry));
        return;
    }
    if (!frozenValid_) return;
    const ClosingRef& entry = *found;
    if (!entry->known) {
        frozenValid_ = false;
        return;
    }
    // Only the difference is applied, which saves asking the other orders: a total of 8 in which
    // this order goes from 5 to 2 becomes 5.
    const int32_t before = entry->frozen;
    if (entry->onFrozenChanged_rs()) {
        frozen_ += entry->frozen - before;
        if (!VX_ASSERT(frozen_ >= 0)) frozen_ = 0;
    } else {
        VX_ASSERT_FAIL();
        // The entry has to be marked unknown together with the total, since getFrozenVolume asks
        // only unknown entries and would otherwise add the old amount.
        entry->known = false;
        frozenValid_ = false;
    }
}

// ---------------------------------------------------------------------------
// Status and values

char ArbPosInfo::getStatus() const {
    std::shared_lock lock(lock_);
    if (details_.empty()) return APS_DELETED;
    // One opening detail makes the whole position opening. Otherwise the smallest status among the
    // details wins, and CHAR_MAX remains only if no detail supplied a smaller one.
    char lowest = CHAR_MAX;
    for (const ArbDPosInfoRef& d : details_) {
        if (!VX_ASSERT(d)) continue;
        const char s = d->getStatus();
        if (s == APS_OPENING) return APS_OPENING;
        lowest = std::min(lowest, s);
    }
    return lowest == CHAR_MAX ? APS_DELETED : lowest;
}

std::vector<std::pair<int32_t, int32_t>> ArbPosInfo::getLegPosMissVolUnsafe() const {
    std::vector<std::pair<int32_t, int32_t>> out;
    const std::shared_ptr<ArbCodeInfo> arb = code.getArbCodeInfo();
    if (!VX_ASSERT(arb)) return out;
    // One pair per leg: contracts held, then contracts missing, both summed over the details. The
    // number of legs comes from the spread's catalogue entry; without it the result stays empty.
    out.resize(arb->getLegCount());
    for (const ArbDPosInfoRef& d : details_) {
        // Each detail's legs are measured against that detail's own ceiling, not against the total
        // of the position.
        const int32_t ceiling = d->getPosVolCeil();
        for (size_t i = 0; i < out.size(); ++i) {
            const ArbDPosInfo::LegRef leg = d->getLegInfo(i);
            if (!leg) continue;
            out[i].first += leg->getVolume();
            out[i].second += static_cast<int32_t>(leg->getMissVol(ceiling));
        }
    }
    return out;
}

double ArbPosInfo::getAvgOpenPriceUnsafe() const {
    double amount = 0;
    int64_t volume = 0;
    for (const ArbDPosInfoRef& d : details_) {
        const int32_t v = d->getPosVol();
        // Skipped before its price is asked for: a detail without units has no weight, and an
        // invalid price from it would spoil the average.
        if (v == 0) continue;
        const double avg = d->getAvgOpenPrice();
        if (!isValidNumber(avg)) return INVALID_VALUE;
        // The average is weighted by units: 2 at 10 and 3 at 20 give 80 / 5 = 16. One invalid
        // price makes the whole result invalid, instead of an average over the rest.
        amount += v * avg;
        volume += v;
    }
    if (volume == 0 || !isValidNumber(amount)) return INVALID_VALUE;
    return amount / static_cast<double>(volume);
}

double ArbPosInfo::getPFPLUnsafe() const {
    double sum = 0;
    for (const ArbDPosInfoRef& d : details_) {
        const double term = d->getPFPL();
        // One unknown term makes the sum invalid, because a partial total would look like a
        // complete one. Without details the result is 0.
        if (!isValidNumber(term)) return INVALID_VALUE;
        sum += term;
        if (!isValidNumber(sum)) return INVALID_VALUE;
    }
    return sum;
}

uint8_t ArbPosInfo::priceDecimals() const {
    const std::shared_ptr<ArbCodeInfo> arb = code.getArbCodeInfo();
    return arb ? arb->priceDecimals : 2;
}

std::shared_ptr<const std::wstring> ArbPosInfo::getHedgeText() const {
    // Built on the first call and shared afterwards, with entries lettered by their index, "A:"
    // then "B:". The separate text lock means this does not depend on the position's lock.
    std::lock_guard lock(textLock_);
    if (!hedgeText_) {
        std::wstring text;
        for (size_t i = 0; i < hedges.size(); ++i) {
            if (i) text += L", ";
            text += fmt::format(L"{}:{}", static_cast<wchar_t>(L'A' + i),
                                CatalogueServices::getHedgeText(static_cast<char>(hedges[i])));
        }
        hedgeText_ = std::make_shared<const std::wstring>(std::move(text));
    }
    return hedgeText_;
}

std::shared_ptr<const std::wstring> ArbPosInfo::getAccountsText() const {
    std::lock_guard lock(textLock_);
    if (!accountsText_) {
        std::wstring text;
        for (size_t i = 0; i < accounts.size(); ++i)
            ArbAccountsText::addAccKey(text, static_cast<char>('A' + i), accountIdOf(accounts[i]));
        // The string is const once stored, so callers can go on reading it after the text lock is
        // released.
        accountsText_ = std::make_shared<const std::wstring>(std::move(text));
    }
    return accountsText_;
}

FieldValue ArbPosInfo::getValue(int fieldId) const {
    switch (fieldId) {
    case 64:
    case 8013:
    case 8014:
    case 8023: {
        const std::shared_ptr<ArbCodeInfo> arb = code.getArbCodeInfo();
        // These fields belong to the spread and not to the position, so its catalogue entry
        // answers them; without one the value is empty.
        return arb ? arb->getValue(fieldId) : FieldValue();
    }
    case 101: {
        // The Unsafe helper does not lock, so the lock is taken here. The cases 135, 137 and 8020
        // call methods that lock for themselves and must not be wrapped in the same way.
        std::shared_lock lock(lock_);
        return FieldValue::ofDouble(FVT_MONEY, getPFPLUnsafe(), priceDecimals());
    }
    case 135: return FieldValue::ofInt(FVT_INT, getPosVol());
    case 136: {
        std::shared_lock lock(lock_);
        return FieldValue::ofDouble(FVT_PRICE, getAvgOpenPriceUnsafe(), priceDecimals());
    }
    case 137: return FieldValue::ofUInt(FVT_UINT, static_cast<uint32_t>(getAvailable()));
    case 348: return FieldValue::ofWText(getHedgeText());
    case 8020: return FieldValue::ofByte(FVT_ARB_POS_STATE, static_cast<uint8_t>(getStatus()));
    case 8021: return FieldValue::ofChar(FVT_DIRECTION, static_cast<char>(direction));
    case 8024: return FieldValue::ofWText(getAccountsText());
    case 8123: {
        std::wstring text;
        {
            std::shared_lock lock(lock_);
            // Legs holding 3 and 2 contracts, with 1 missing on the second, are shown as "3 :
            // 2(-1)".
            const auto legs = getLegPosMissVolUnsafe();
            for (size_t i = 0; i < legs.size(); ++i) {
                if (i) text += L" : ";
                text += fmt::format(L"{}", legs[i].first);
                if (legs[i].second != 0) text += fmt::format(L"(-{})", legs[i].second);
            }
        }
        return FieldValue::ofWText(std::make_shared<const std::wstring>(std::move(text)));
    }
    default: return {};
    }
}

// ---------------------------------------------------------------------------
// RC trades

std::pair<int32_t, std::vector<ArbDPosInfoRef>> ArbPosInfo::onRCTrade_rs(const TradedInfo& trade) {
    std::unique_lock lock(lock_);
    std::pair<int32_t, std::vector<ArbDPosInfoRef>> result{0, {}};
    if (details_.empty()) return result;

    // The trade's leg among the legs of the oldest detail.
    const ArbDPosInfoRef& oldest = *details_.begin();
    // The details of a position share one spread key, so the index found in the oldest is used for
    // the others too. If no leg matches, b ends at the leg count.
    size_t b = 0;
    for (; b < static_cast<size_t>(oldest->getLegCount()); ++b) {
        const ArbDPosLegInfo& leg = *oldest->getLegInfo(b);
        if (leg.getAccountID() == trade.accountId && CodeKey::isSameCode(leg.code, trade.code) &&
            leg.hedge == trade.hedge && leg.direction == trade.direction)
            break;
    }

    // Volume changes are applied after the walk: an emptied detail leaves
    // the set being walked.
    Changes changes;
    int32_t remaining = trade.volume;
    for (const ArbDPosInfoRef& d : details_) {
        if (remaining <= 0) break;
        const ArbDPosInfo::LegRef leg = d->getLegInfo(b);
        if (!leg) continue;
        ArbDPosInfo::Booking booked;
        if (trade.isOpen()) {
            // An opening trade goes only to details that lack contracts on this leg; complete ones
            // are passed over, and what nobody books is left to the caller.
            if (leg->getMissVol(d->getPosVolCeil()) <= 0) continue;
            booked = d->onRCOpenTrade_rs(b, trade, remaining);
            if (booked.first == 0) continue;
            remaining -= booked.first;
        } else {
            // A closing trade is taken only from broken spreads: the detail must be marked as
            // missing a leg, and the traded leg must be exactly at its ceiling.
            if (d->getStatus() != APS_MISSING_LEG || leg->getMissVol(d->getPosVolCeil()) != 0) continue;
            booked = d->onRCCloseTrade_rs(b, trade, remaining);
            if (booked.first == 0) continue;
            VX_ASSERT(booked.first < 0);
            // Booked volume is negative on a close: with 5 remaining and -2 booked, 3 remain.
            remaining += booked.first;
        }
        // booked.first counts contracts of the leg and keeps its sign, so the caller can compare
        // it with the trade's volume; booked.second is the change in the detail's spread units.
        result.first += booked.first;
        result.second.push_back(d);
        changes.emplace_back(d, booked.second);
    }
    for (const auto& [d, delta] : changes) onDPosVolChangedUnsafe(d, delta);
    return result;
}

void ArbPosInfo::onNewTradingDayUnsafe() {
    // The closing entries are cleared below, so 0 is the exact total and can be marked valid at
    // once.
    frozen_ = 0;
    frozenValid_ = true;
    for (auto it = details_.begin(); it != details_.end();) {
        if (!*it || (*it)->isEmpty() || (*it)->getLegCount() == 0) {
            VX_ASSERT_FAIL();
            it = details_.erase(it);
        } else {
            ++it;
        }
    }
    closing_.clear();
}

// ---------------------------------------------------------------------------
// The list

std::vector<ArbPosInfoRef>::const_iterator ArbPosInfos::lowerBound(const ArbPosKeyView& key) const {
    // The binary search needs list_ sorted by LessArbPosKey, which is why insert looks up the
    // place for each new position.
    return std::lower_bound(list_.begin(), list_.end(), key, LessArbPosKey());
}

ArbPosInfoRef ArbPosInfos::find(const ArbPosKeyView& key) const {
    const auto it = lowerBound(key);
    // The search gives the place where the key would stand, so the comparison is needed to tell a
    // hit from a gap.
    if (it == list_.end() || !*it || compareArbPosKey(**it, key) != 0) return nullptr;
    return *it;
}

void ArbPosInfos::insert(const ArbDPosInfoRef& detail) {
    // The new position already counts the detail's units. Callers therefore return after insert;
    // applying a delta as well would count them twice.
    auto pos = std::make_shared<ArbPosInfo>(detail);
    const auto it = std::lower_bound(list_.begin(), list_.end(), *pos, LessArbPosKey());
    VX_ASSERT(it == list_.end() || compareArbPosKey(**it, *pos) != 0);
    list_.insert(it, std::move(pos));
}

// Removes by pointer. The callers release the position's lock first, and their own reference keeps
// the position alive until they return.
void ArbPosInfos::erase(const ArbPosInfoRef& pos) { std::erase(list_, pos); }

void ArbPosInfos::addDPosInfo(const ArbDPosInfoRef& detail) {
    if (!VX_ASSERT(detail)) return;
    const ArbPosInfoRef pos = find(*detail);
    if (!pos) {
        insert(detail);
        return;
    }
    std::unique_lock lock(pos->lock());
    // The units are added only if the detail was new to the set, so filing it twice does not
    // double them.
    if (pos->addDetailUnsafe(detail)) pos->changePosVolUnsafe(detail->getPosVol());
}

void ArbPosInfos::onDPosOpenTraded(const ArbDPosInfoRef& detail, int32_t delta) {
    if (!VX_ASSERT(detail) || delta == 0) return;
    VX_ASSERT(delta > 0);
    const ArbPosInfoRef pos = find(*detail);
    if (!pos) {
        // A position created only now takes over the detail's whole volume, so that volume must
        // equal the delta just booked.
        VX_ASSERT(delta == detail->getPosVol());
        insert(detail);
        return;
    }
    std::unique_lock lock(pos->lock());
    // The detail may already be in the set, so only the growth is added: going from 2 to 3 units
    // adds 1, not 3.
    pos->addDetailUnsafe(detail);
    pos->changePosVolUnsafe(delta);
}

void ArbPosInfos::onDPosCloseTraded(const ArbDPosInfoRef& detail, int32_t delta) {
    if (!VX_ASSERT(detail)) return;
    // A close can empty a detail without changing its units, and such a detail must still leave
    // the set.
    if (delta == 0 && !detail->isEmpty()) return;
    VX_ASSERT(delta <= 0);
    const ArbPosInfoRef pos = find(*detail);
    if (!VX_ASSERT(pos)) return;
    bool gone;
    {
        std::unique_lock lock(pos->lock());
        if (detail->isEmpty()) pos->removeDetailUnsafe(detail);
        if (delta != 0) pos->changePosVolUnsafe(delta);
        gone = pos->getDetailsUnsafe().empty();
    }
    if (gone) erase(pos);
}

void ArbPosInfos::removeDPosInfo(const ArbDPosInfoRef& detail) {
    if (!VX_ASSERT(detail)) return;
    const ArbPosInfoRef pos = find(*detail);
    if (!pos) return;
    bool gone;
    {
        std::unique_lock lock(pos->lock());
        // A detail that has already been dropped is not subtracted again, as its units went with
        // its delta.
        if (pos->getDetailsUnsafe().count(detail)) {
            pos->removeDetailUnsafe(detail);
            pos->changePosVolUnsafe(-detail->getPosVol());
        }
        gone = pos->getDetailsUnsafe().empty();
    }
    if (gone) erase(pos);
}

void ArbPosInfos::onRepairOrMissTraded(const ArbPosInfo::Changes& changes) {
    for (const auto& [detail, delta] : changes) {
        if (!detail || delta == 0) continue;
        const ArbPosInfoRef pos = find(*detail);
        if (!VX_ASSERT(pos)) return;
        std::unique_lock lock(pos->lock());
        // A position left without details here stays in the list until the registry's
        // removeDPosUnsafe takes it off.
        pos->onDPosVolChangedUnsafe(detail, delta);
    }
}

void ArbPosInfos::onDPosCloseOrder_rw(const std::shared_ptr<ArbSmartOrder>& order) {
    if (!VX_ASSERT(order)) return;
    VX_ASSERT(!order->isOpen());
    // An order whose position is no longer in the list is ignored.
    if (const ArbPosInfoRef pos = find(order->arbPosKeyView())) pos->onCloseOrder_rs(order);
}

void ArbPosInfos::onNewTradingDay() {
    for (auto it = list_.begin(); it != list_.end();) {
        bool gone;
        {
            std::unique_lock lock((*it)->lock());
            (*it)->onNewTradingDayUnsafe();
            gone = (*it)->getDetailsUnsafe().empty();
        }
        // The lock's scope has ended before this line, because erasing may destroy the position
        // together with its mutex.
        it = gone ? list_.erase(it) : it + 1;
    }
}
