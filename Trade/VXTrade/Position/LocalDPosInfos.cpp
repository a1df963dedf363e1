/*
 * Books an account's detail positions and matches closing trades against them. index_ owns the
 * details, while three lists hold plain pointers to those with volume to show. A detail used up by
 * closes leaves the lists but stays in index_, so a repeat of its opening trade is still
 * recognised. Loading may append to all_ out of order; sorted_ remembers this, and the trade
 * methods sort before they search or insert. The methods marked unsafe, and listOf, take no lock
 * and rely on the caller holding lock_.
 */
#include "Trade/VXTrade/Position/LocalDPosInfos.h"

#include <algorithm>

#include "Include/HashCombine.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Position/RecordFields.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"

// Empty rows sort first, and two empty ones are equal. The overloads taking a PosKey ignore open
// date and trade id, so a lower and an upper bound with one key enclose all details of that
// position.
bool LessDPosIndex::operator()(const LocalDPosInfo* a, const LocalDPosInfo* b) const {
    if (!a || !b) return !a && b;
    return DPosKey::compare(*a, *b) < 0;
}
bool LessDPosIndex::operator()(const LocalDPosInfo* a, const PosKey& b) const {
    return !a || PosKey::compare(*a, b) < 0;
}
bool LessDPosIndex::operator()(const PosKey& a, const LocalDPosInfo* b) const {
    return b && PosKey::compare(a, *b) < 0;
}

size_t LocalDPosInfos::HashIndexKey::operator()(const IndexKey& k) const {
    size_t h = std::hash<std::string>()(std::get<2>(k));
    // The instrument enters by address, not by text, so a lookup must use the same shared code
    // object.
    hashCombine(h, std::hash<const void*>()(std::get<0>(k)));
    hashCombine(h, std::hash<uint32_t>()(std::get<1>(k)));
    return h;
}

namespace {

// Orders by position and then open date, leaving out the trade id. For details opened on days 5, 8
// and 8, a lower bound for day 8 lands on the second, the first opened that day.
struct LessByOpenDate {
    bool operator()(const LocalDPosInfo* a, const DPosKey& b) const {
        if (!a) return true;
        const int c = PosKey::compare(*a, b);
        return c != 0 ? c < 0 : a->openDate < b.openDate;
    }
};

}  // namespace

void LocalDPosInfos::onQryData(const CTP_677::CThostFtdcInvestorPositionDetailField& rec) {
    std::unique_lock lock(lock_);
    CodeKey key = CodeInfos::getInstance().getTradeCodeKey(records::text(rec.InstrumentID));
    const uint32_t openDate = static_cast<uint32_t>(records::readDate(records::text(rec.OpenDate)));
    if (openDate == 0) VX_ASSERT_FAIL();  // a detail always has its open day; "" or a bad text books it as the oldest
    auto found = index_.find(IndexKey(key.get(), openDate, std::string(records::text(rec.TradeID))));
    // A known detail is reloaded in place, so pointers to it stay valid.
    if (found != index_.end()) {
        found->second->loadData(rec);
        return;
    }
    _emplace_back_unsafe(std::make_shared<LocalDPosInfo>(account_.getAccountID(), rec));
}

void LocalDPosInfos::_emplace_back_unsafe(const LocalDPosInfoPtr& detail) {
    if (!detail) {
        VX_ASSERT_FAIL();
        return;
    }
    const uint32_t day = TradeDates::getInstance().getCurTradingDay();
    if (day < detail->openDate) VXLOG_WARN("OpenDate Wrong {} >= {}", detail->openDate, day);
    if (!indexUnsafe(detail)) return;
    // Checked against the last row before appending: one row out of order is enough to unset the
    // flag. The option and non-option lists need no flag, since each insertion puts the row in its
    // place.
    if (!all_.empty() && sorted_ && !LessDPosIndex()(all_.back(), detail.get())) sorted_ = false;
    all_.push_back(detail.get());
    insertSortedUnsafe(kindListUnsafe(*detail), detail.get());
}

bool LocalDPosInfos::indexUnsafe(const LocalDPosInfoPtr& detail) {
    // The index owns the detail: a row is listed only once it is there.
    if (index_.emplace(IndexKey(detail->code.get(), detail->openDate, detail->tradeID.c_str()), detail).second)
        return true;
    VX_ASSERT_FAIL();
    return false;
}

void LocalDPosInfos::onReceiveFinishing() {
    std::unique_lock lock(lock_);
    const std::vector<Row> rows = sortUnsafe();
    // Neighbours must be strictly ascending; equal ones would be two details with the same full
    // key.
    for (size_t i = 1; i < rows.size(); ++i)
        if (!LessDPosIndex()(rows[i - 1], rows[i])) VX_ASSERT_FAIL();
}

std::vector<LocalDPosInfos::Row> LocalDPosInfos::sortUnsafe() {
    std::vector<Row> rows = all_.flat();
    std::stable_sort(rows.begin(), rows.end(), LessDPosIndex());
    all_.assign(rows);
    sorted_ = true;
    return rows;
}

DetailRows& LocalDPosInfos::kindListUnsafe(const LocalDPosInfo& detail) {
    return getCodeFlag(detail) ? option_ : nonOption_;
}

// The list must already be sorted. The row goes after those not greater than it, so the row before
// it must be strictly less; an equal one is recorded and the new row is still inserted.
void LocalDPosInfos::insertSortedUnsafe(DetailRows& list, Row detail) {
    const size_t at = list.upperBound(detail, LessDPosIndex());
    if (at != 0 && !LessDPosIndex()(list[at - 1], detail)) VX_ASSERT_FAIL();  // "insert"
    list.insert(at, detail);
}

// Finds the range of equal keys and removes the row with the same address. The order does not
// depend on volume, so a detail that was just emptied is still found.
void LocalDPosInfos::eraseUnsafe(DetailRows& list, Row detail) {
    const size_t end = list.upperBound(detail, LessDPosIndex());
    for (size_t i = list.lowerBound(detail, LessDPosIndex()); i < end; ++i)
        if (list[i] == detail) {
            list.erase(i);
            return;
        }
    VX_ASSERT_FAIL();
}

LocalDPosInfoPtr LocalDPosInfos::onOpenTraded(const TradedInfo& trade) {
    std::unique_lock lock(lock_);
    if (trade.offsetFlag != '0') {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    if (trade.volume <= 0) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    // Already booked from the answer (also when it lost its volume since).
    // One lookup of the index finds it or files the new detail's place.
    const auto [at, added] = index_.try_emplace(IndexKey(trade.code.get(), trade.openDate, trade.tradeID.c_str()));
    if (!added) {
        if (!at->second || at->second->tradeID != trade.tradeID || at->second->openDate != trade.openDate)
            VX_ASSERT_FAIL();
        return nullptr;
    }
    // The insertion into all_ below is a binary search and needs the order restored first.
    if (!sorted_) sortUnsafe();
    auto detail = std::make_shared<LocalDPosInfo>(trade.getAccountID(), trade);
    // try_emplace left an empty pointer in the index; it is filled before the lists point to the
    // detail.
    at->second = detail;
    insertSortedUnsafe(kindListUnsafe(*detail), detail.get());
    insertSortedUnsafe(all_, detail.get());
    return detail;
}

std::vector<LocalDPosInfos::ClosedPiece> LocalDPosInfos::onCloseTraded(TradedInfo& trade) {
    if (trade.offsetFlag < '0') VX_ASSERT_FAIL();
    std::unique_lock lock(lock_);
    if (!sorted_) sortUnsafe();
    // A broker's forced close ('2', '5', '6') reduces the position like a close.
    switch (trade.getEffectiveOffset()) {
    // '1' and '4' begin with the oldest detail, whereas '3' is limited to details opened on the
    // trade's own day.
    case '1':
    case '4': return _onCloseTradedUnsafe(trade, false);
    case '3': return _onCloseTradedUnsafe(trade, true);
    default:
        VXLOG_WARN("LocalDPosInfos ::onCloseTraded Unknown OCType {}", trade.offsetFlag);
        return {};
    }
}

// Walks the position's details from the oldest allowed one until the trade is used up. Example: a
// close of 4 against details of 2 and 5 takes 2 from the first, which leaves the lists, and 2 from
// the second, which keeps 3.
std::vector<LocalDPosInfos::ClosedPiece> LocalDPosInfos::_onCloseTradedUnsafe(TradedInfo& trade, bool todayOnly) {
    std::vector<ClosedPiece> result;
    // Only this type can store which openings were closed, so another one is refused before any
    // volume is taken.
    auto* close = dynamic_cast<TradedInfoClose*>(&trade);
    if (!close) {
        VXLOG_WARN("TradedInfoClose failed {}", trade.tradeID.c_str());
        return result;
    }
    if (trade.volume <= 0) {
        VX_ASSERT_FAIL();
        return result;
    }
    uint32_t rest = static_cast<uint32_t>(trade.volume);
    const uint32_t day = trade.openDate;  // the trade's trading day
    size_t it = todayOnly ? all_.lowerBound(DPosKey(trade, day, ""), LessByOpenDate())
                          : all_.lowerBound(static_cast<const PosKey&>(trade), LessDPosIndex());
    while (rest > 0 && it < all_.size()) {
        if (!all_[it]) {
            VX_ASSERT_FAIL();
            ++it;
            continue;
        }
        // Shared ownership lets the returned pieces keep the detail alive after it leaves the
        // lists.
        LocalDPosInfoPtr detail = all_[it]->shared_from_this();
        if (detail->openDate > day) VX_ASSERT_FAIL();
        if (PosKey::compare(*detail, trade) != 0) break;
        if (todayOnly && detail->openDate != day) break;
        // A trade cannot close what a later trade of the same day opened.
        if (detail->openDate >= day && detail->tradeID > trade.tradeID) break;
        uint32_t sum = 0;
        for (auto& [leg, n] : detail->onCloseTraded(trade, rest)) {
            result.push_back({n, leg, detail});
            sum += n;
        }
        // A detail that gave nothing is stepped over, otherwise the loop would stay on it forever.
        if (sum == 0) {
            ++it;
            continue;
        }
        if (sum > rest) VX_ASSERT_FAIL();
        // Filed once per detail with the summed volume, even when free volume and several legs
        // contributed.
        close->addOpenInfo(static_cast<int32_t>(detail->openDate), detail->tradeID, detail->getOpenPrice(),
                           detail->getPosBasePrice(), static_cast<int32_t>(sum));
        rest -= std::min(sum, rest);
        if (detail->getVolume() == 0) {
            // The next row moves into this place, so `it` must not advance.
            all_.erase(it);
            eraseUnsafe(kindListUnsafe(*detail), detail.get());
        } else {
            // A detail with volume left must have covered the whole remainder.
            if (rest != 0) VX_ASSERT_FAIL();
            ++it;
        }
    }
    // The shortfall is only reported: pieces already taken stay booked and are returned.
    if (rest > 0) {
        VX_ASSERT_FAIL();
        VXLOG_CRITICAL("***** not find enough detail position when close traded, rest {}", rest);
    }
    return result;
}

// The rows are ordered by open date within the position, so the first hit is the oldest. Holding
// the lock only shared, this cannot sort all_ itself and expects loading to be finished.
LocalDPosInfoPtr LocalDPosInfos::findLocalDPosInfo(const PosKey& key) const {
    std::shared_lock lock(lock_);
    const size_t end = all_.upperBound(key, LessDPosIndex());
    for (size_t i = all_.lowerBound(key, LessDPosIndex()); i < end; ++i)
        if (all_[i] && all_[i]->hasFreeVolume()) return all_[i]->shared_from_this();
    return nullptr;
}

LocalDPosInfoPtr LocalDPosInfos::findExact(const DPosKey& key) const {
    std::shared_lock lock(lock_);
    auto found = index_.find(IndexKey(key.code.get(), key.openDate, key.tradeID.c_str()));
    // The index key has no direction or hedge flag, so these are compared here. A detail that
    // closes have used up can be found as well.
    if (found == index_.end() || PosKey::compare(*found->second, key) != 0) return nullptr;
    return found->second;
}

const DetailRows* LocalDPosInfos::listOf(int listType) const {
    switch (listType) {
    case kAll: return &all_;
    case kNonOption: return &nonOption_;
    case kOption: return &option_;
    default: VX_ASSERT_FAIL(); return nullptr;
    }
}

LocalDPosInfoPtr LocalDPosInfos::getDPosInfoByIndex(int listType, size_t index) const {
    std::shared_lock lock(lock_);
    const auto* list = listOf(listType);
    // The plain pointer becomes an owning one while the lock is held, so the caller may keep the
    // detail even after `clear`.
    return list && index < list->size() && (*list)[index] ? (*list)[index]->shared_from_this() : nullptr;
}

size_t LocalDPosInfos::getDPosInfoCount(int listType) const {
    std::shared_lock lock(lock_);
    const auto* list = listOf(listType);
    return list ? list->size() : 0;
}

std::vector<LocalDPosInfoPtr> LocalDPosInfos::getAll() const {
    std::shared_lock lock(lock_);
    std::vector<LocalDPosInfoPtr> copy;
    copy.reserve(all_.size());
    for (Row row : all_.flat())
        if (row) copy.push_back(row->shared_from_this());
    return copy;
}

void LocalDPosInfos::clear() {
    std::unique_lock lock(lock_);
    all_.clear();
    nonOption_.clear();
    option_.clear();
    // Emptied after the lists, because this destroys the details nobody else holds.
    index_.clear();
    // An empty list counts as sorted, ready for the next load.
    sorted_ = true;
}
