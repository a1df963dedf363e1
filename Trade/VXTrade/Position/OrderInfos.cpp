/*
 * Books an account's order reports into three vectors sorted by order key: every record, those
 * still revocable, and the revocable closing ones. onRtnOrder finds or creates the record, takes
 * it out of the revocable vectors once it can no longer be cancelled, plays the sound, feeds the
 * statistic and returns the change in live volume. The lookups walk the vectors from the back, so
 * the newest order comes first. The vectors point to the same record objects, so a change made to
 * a record found in all_ shows in the other two as well.
 */
#include "Trade/VXTrade/Position/OrderInfos.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Position/CombOrderInfo.h"
#include "Trade/VXTrade/Position/EventSound.h"
#include "Trade/VXTrade/Position/RecordFields.h"

namespace {

// Kept ascending, so the usual report (of the newest order) appends; readers
// get the records newest first.
auto findKey(const std::vector<OrderInfoPtr>& v, int32_t key) {
    // A new order's key is past the newest, the usual case: no search.
    if (v.empty() || v.back()->orderKey < key) return v.end();
    // The result is the first record whose key is not below the asked one, which may be another
    // order, so callers compare the key before using it. With keys 3, 5 and 9, asking for 6 gives
    // the record of 9, which is also the place where 6 belongs.
    return std::lower_bound(v.begin(), v.end(), key, [](const OrderInfoPtr& o, int32_t k) { return o->orderKey < k; });
}

void insertSorted(std::vector<OrderInfoPtr>& v, const OrderInfoPtr& rec) {
    auto at = findKey(v, rec->orderKey);
    if (at != v.end() && (*at)->orderKey == rec->orderKey) VX_ASSERT_FAIL();
    v.insert(at, rec);
}

// A key that is not listed is passed over, so a further report of an order taken out earlier does
// nothing here.
void eraseKey(std::vector<OrderInfoPtr>& v, int32_t key) {
    auto at = findKey(v, key);
    if (at != v.end() && (*at)->orderKey == key) v.erase(at);
}

// Whether a report says the order was cancelled; 'a' is only expected before
// the exchange has the order.
bool isCanceledOrder(const CTP_677::CThostFtdcOrderField& rec) {
    switch (rec.OrderStatus) {
    case '5': return true;
    case '0':
    case '1':
    case '3': return false;
    case 'a':
        if (rec.OrderSysID[0] != 0) VX_ASSERT_FAIL();
        return false;
    default: VX_ASSERT_FAIL(); return false;
    }
}

// An empty code matches nothing, not even another empty code.
bool sameCode(const CodeKey& a, const CodeKey& b) { return a && a == b; }

// An order's offset never changes with its reports.
bool isClosing(const OrderInfo& o) { return o.offsetFlag > '0'; }

}  // namespace

OrderInfos::OrderInfos(AccountBase& account) : account_(account) {}

OrderInfos::Booked OrderInfos::onRtnOrder(const CTP_677::CThostFtdcOrderField& rec) {
    if (rec.BrokerOrderSeq == 0) VX_ASSERT_FAIL();
    std::unique_lock lock(lock_);
    Booked out;
    int32_t liveBefore = 0;
    bool notify;
    auto at = findKey(all_, rec.BrokerOrderSeq);
    if (at != all_.end() && (*at)->orderKey == rec.BrokerOrderSeq) {
        out.record = *at;
        // A status CTP does not have says nothing about the order: the
        // record stays as it was, after one record of the fault.
        if (rec.OrderStatus == 0 || !std::strchr("012345abc", rec.OrderStatus)) {
            // The zero byte is tested apart from the list because strchr would find it as the
            // list's own terminator.
            VX_ASSERT_FAIL();
            return {0, false, out.record};
        }
        // The live volume and the old status must be read before changeTo overwrites the record:
        // the first is needed for the difference returned at the end, the second decides whether
        // this report is the one that makes a sound.
        liveBefore = out.record->getLiveVolume();
        notify = out.record->status == OrderStatus::StatusUnknown;
        const bool cancel = isCanceledOrder(rec);
        if (!notify) notify = cancel;
        // When changeTo returns false, the revocable vectors, the sound and the statistic are all
        // left alone and the change is 0.
        if (!out.record->changeTo(rec)) return {0, false, out.record};
        if (!out.record->isRevocable()) {
            // Reports of a known order only ever take it out of these vectors; nothing in this
            // branch puts it back.
            eraseKey(revocable_, out.record->orderKey);
            if (isClosing(*out.record)) eraseKey(revocableCloses_, out.record->orderKey);
        }
    } else {
        // An ampersand in the instrument code marks a combination order, which gets its own record
        // type.
        const std::string_view code = records::text(rec.InstrumentID);
        if (!code.empty() && code.find('&') != std::string_view::npos)
            out.record = std::make_shared<CombOrderInfo>(rec);
        else
            out.record = std::make_shared<OrderInfo>(rec);
        // The position found at the top still holds, since all_ has not been touched since under
        // the exclusive lock, so no second search is needed to keep the order.
        all_.insert(at, out.record);
        if (out.record->isRevocable()) {
            insertSorted(revocable_, out.record);
            if (isClosing(*out.record)) insertSorted(revocableCloses_, out.record);
        }
        notify = true;
        out.isNew = true;
    }
    const OrderInfo& order = *out.record;
    // While the suit is not generated, reports are booked in silence. An order whose status is
    // still unknown is silent too; the later report that settles it sounds, because notify is then
    // set from the old status.
    if (account_.positionSuit().isGenerated() && notify && order.status != OrderStatus::StatusUnknown) {
        if (order.status == OrderStatus::Canceled) event_sound::play(event_sound::kOrderCancelled);
        else if (order.status == OrderStatus::Rejected) event_sound::play(event_sound::kOrderRefused);
        else event_sound::play(event_sound::kOrderReported);
    }
    statistic_->addOrderInfo(std::dynamic_pointer_cast<AccountBase>(account_.weak_from_this().lock()), order);
    // A new order counts from 0, so its whole live volume is the change. A known order with 10
    // live before and 6 after gives -4.
    out.frozenChange = order.getLiveVolume() - liveBefore;
    return out;
}

// Takes no lock itself, so the caller must make sure that no report is being booked meanwhile. An
// unknown key gives null.
OrderInfoPtr OrderInfos::getOrderInfoUnsafe(int32_t orderKey) const {
    auto at = findKey(all_, orderKey);
    return at != all_.end() && (*at)->orderKey == orderKey ? *at : nullptr;
}

OrderInfoPtr OrderInfos::getOrderInfo(int32_t orderKey) const {
    std::shared_lock lock(lock_);
    return getOrderInfoUnsafe(orderKey);
}

std::vector<OrderInfoPtr> OrderInfos::getRevocableOrderInfos(const CodeKey& code, char direction) const {
    std::shared_lock lock(lock_);
    std::vector<OrderInfoPtr> out;
    for (auto it = revocable_.rbegin(); it != revocable_.rend(); ++it)
        if (sameCode((*it)->codeKey, code) && (*it)->direction == direction && (*it)->isRevocable()) out.push_back(*it);
    return out;
}

std::vector<OrderKey> OrderInfos::getRevocableOrderKeys(const CodeKey& code) const {
    std::shared_lock lock(lock_);
    std::vector<OrderKey> out;
    for (auto it = revocable_.rbegin(); it != revocable_.rend(); ++it)
        if (sameCode((*it)->codeKey, code)) out.emplace_back((*it)->orderKey);
    return out;
}

OrderKey OrderInfos::getFirstRevocableOrderKey(const CodeKey& code) const {
    // sameCode would reject every record for an empty code, so the lock and the walk are spared.
    if (!code) return OrderKey();
    std::shared_lock lock(lock_);
    for (auto it = revocable_.rbegin(); it != revocable_.rend(); ++it)
        if (sameCode((*it)->codeKey, code)) return OrderKey((*it)->orderKey);
    return OrderKey();
}

std::vector<OrderInfoPtr> OrderInfos::getCloseOrderInfos(const PosKey& pos) const {
    const std::string code = pos.getTradeCode();
    // The walk passes the day's resting closes of every instrument: an order
    // on the position's own (interned) key matches at once, the others
    // compare their code in place instead of making a text of it each.
    const CodeKeyBase* own = pos.code.get();
    std::shared_lock lock(lock_);
    std::vector<OrderInfoPtr> out;
    for (auto it = revocableCloses_.rbegin(); it != revocableCloses_.rend(); ++it) {
        const OrderInfoPtr& o = *it;
        if (o->hedgeFlag != static_cast<char>(pos.hedge)) continue;
        const char closedSide = o->direction == '1' ? '0' : '1';
        if (closedSide != static_cast<char>(pos.direction)) continue;
        if (o->codeKey.get() != own) {
            // Different key objects can stand for the same trade code, so unequal pointers do not
            // settle the matter and the texts are compared.
            const TradeCodeKey* trade = o->codeKey.asTradeCodeKey();
            if (trade ? trade->text() != code : tradeCodeOf(o->codeKey) != code) continue;
        }
        out.push_back(o);
    }
    return out;
}

std::vector<OrderInfoPtr> OrderInfos::getOrderInfos() const {
    std::shared_lock lock(lock_);
    // The caller gets its own list of pointers and can walk it after the lock is released, but the
    // records are shared and may still change with later reports.
    return {all_.rbegin(), all_.rend()};
}

size_t OrderInfos::size() const {
    std::shared_lock lock(lock_);
    return all_.size();
}

void OrderInfos::clear() {
    std::unique_lock lock(lock_);
    all_.clear();
    revocable_.clear();
    revocableCloses_.clear();
    // Emptied while lock_ is still held, so no report can be booked between the two. The statistic
    // object itself stays, so pointers handed out by statistic() remain good.
    statistic_->clear();
}
