/*
 * Keeps a map from account leg key to the spread details that hold such a leg, and moves contracts
 * into or out of those legs when the account's real position differs from their claims.
 * addDPosInfo fills the map; manual trades enter through the onAcc methods, start-up alignment
 * through adjustAccMissVol, which makes up trades for the difference. Both routes meet in
 * doAccOpenTraded and doAccCloseTraded, which walk the details of one entry and collect the volume
 * changes for the caller.
 */
#include "Trade/VXTrade/Position/ArbAccPosKeyRecorder.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/ArbCodeInfo.h"

namespace {

// Copies at most N - 1 characters and zeroes the rest, so the field is terminated even when the
// text is cut.
template <size_t N>
void put(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The date as one number, year times 10000 plus month times 100 plus day; tm counts years from
// 1900 and months from 0. A failed conversion gives 0.
uint32_t localDate() {
    const time_t now = std::time(nullptr);
    std::tm tm{};
    if (!localtime_r(&now, &tm)) return 0;
    return static_cast<uint32_t>((tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday);
}

// A trade made up for aligning a key with the account: no trade id, so it
// never collides with a booked one.
TradedInfo madeUpTrade(const AccPosKey& key, char direction, char offset, int32_t n, double price) {
    CTP_677::CThostFtdcTradeField rec{};
    put(rec.InstrumentID, key.getTradeCode());
    const std::string today = std::to_string(localDate());
    put(rec.TradeDate, today);
    // The open date of the books is the trading day; the batches keep none.
    const uint32_t day = TradeDates::getInstance().getCurTradingDay();
    // While the trading day is still unknown (0), the calendar date stands in for it.
    put(rec.TradingDay, day ? std::to_string(day) : today);
    rec.Direction = direction;
    rec.OffsetFlag = offset;
    rec.HedgeFlag = static_cast<char>(key.hedge);
    rec.Volume = n;
    rec.Price = price;
    return TradedInfo(key.getAccountID(), nullptr, rec);
}

// The trade direction that closes a position: selling '1' for a long one, buying '0' for a short
// one.
char opposite(DirectionType d) { return d == DirectionType::Buy ? '1' : '0'; }

}  // namespace

// Sums in 64 bits, because many 32-bit legs can share a key. Each leg's missing contracts are
// measured against the ceiling of its own detail.
std::pair<int64_t, int64_t> ArbAccPosKeyRecorder::ArbLegPosVolInfo::sumVol() const {
    int64_t claimed = 0, missing = 0;
    for (const FiledLeg& f : details) {
        const ArbDPosInfo::LegRef leg = f.detail->getLegInfo(f.leg);
        if (!leg) continue;
        claimed += leg->getVolume();
        missing += leg->getMissVol(f.detail->getPosVolCeil());
    }
    return {claimed, missing};
}

void ArbAccPosKeyRecorder::addDPosInfo(const ArbDPosInfoRef& detail) {
    if (!VX_ASSERT(detail)) return;
    const std::shared_ptr<ArbCodeInfo> arb = detail->getTradeCodeKey().getArbCodeInfo();
    if (!VX_ASSERT(arb)) return;
    const uint32_t count = arb->getLegCount();
    // A differing leg count is only recorded; the loop follows the instrument's count, and a leg
    // the detail lacks is skipped below.
    VX_ASSERT(count == static_cast<uint32_t>(detail->getLegCount()));
    for (uint32_t i = 0; i < count; ++i) {
        const ArbDPosInfo::LegRef leg = detail->getLegInfo(i);
        if (!VX_ASSERT(leg)) continue;
        const AccPosKey key(AccKey(leg->getAccountID()), arb->getLegKey(i), leg->direction, leg->hedge);
        // The key is passed twice: once for the map, once to construct the entry, which is an
        // AccPosKey itself and is later used as one. An existing entry keeps its details.
        auto it = map_.try_emplace(key, key).first;
        // The set compares detail ids and ignores the leg index, so filing the detail again
        // changes nothing.
        it->second.details.insert({detail, i});
    }
}

const ArbAccPosKeyRecorder::ArbLegPosVolInfo* ArbAccPosKeyRecorder::find(const AccPosKey& key) const {
    const auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
}

// No position counts as 0, so claims on a key the account no longer holds are trimmed completely.
int64_t ArbAccPosKeyRecorder::realVolume(const AccountBase& account, const AccPosKey& key) {
    const LocalPosInfoPtr pos = account.getPosInfo(key);
    return pos ? pos->getVolume() : 0;
}

ArbAccPosKeyRecorder::Changes ArbAccPosKeyRecorder::onAccOpenTraded(const AccountBase& account,
                                                                    const TradedInfo& trade, int32_t n) {
    if (!VX_ASSERT(trade.isOpen())) return {};
    const AccPosKey key(AccKey(account.getAccountID()), trade);
    const auto it = map_.find(key);
    if (it == map_.end()) return {};
    return doAccOpenTraded(it->second, trade, n);
}

ArbAccPosKeyRecorder::Changes ArbAccPosKeyRecorder::doAccOpenTraded(ArbLegPosVolInfo& entry, const TradedInfo& trade,
                                                                    int32_t n) {
    Changes out;
    // The newest details first: the latest spread is the one the user is
    // most likely completing by hand.
    for (auto it = entry.details.rbegin(); it != entry.details.rend() && n > 0; ++it) {
        const ArbDPosInfoRef& d = it->detail;
        const char status = d->getStatus();
        // An opening detail is still being filled by its own order, so a manual trade must not be
        // booked into it.
        if (status == APS_OPENING || status == APS_DELETED) continue;
        // k is the number of contracts the leg took, delta the change in whole spread units; n
        // keeps what is left for older details.
        const auto [k, delta] = d->onRepairLegOpenTraded(entry, trade, n);
        if (k == 0) continue;
        VX_ASSERT(k <= n);
        VX_ASSERT(delta >= 0);
        n -= k;
        if (delta != 0) out.emplace_back(d, delta);
    }
    return out;
}

ArbAccPosKeyRecorder::Changes ArbAccPosKeyRecorder::onAccCloseTraded(const AccountBase& account,
                                                                     const TradedInfo& trade) {
    // The trade's key carries the position's direction, not the trade's.
    const AccPosKey key(AccKey(account.getAccountID()), trade);
    const auto it = map_.find(key);
    if (it == map_.end()) return {};
    ArbLegPosVolInfo& entry = it->second;
    VX_ASSERT(entry == key);
    // The account's position must already include this close, or the shortfall comes out too
    // small. With 10 claimed, 7 held and a trade of 5, only 3 are trimmed; the other 2 were not
    // claimed by spreads.
    const int64_t real = realVolume(account, entry);
    const int64_t claimed = entry.sumVol().first;
    if (real >= claimed) return {};
    int64_t n = claimed - real;
    // One trade cannot explain a shortfall above its own volume, so the excess is recorded and
    // left alone.
    if (n > trade.volume) {
        VX_ASSERT_FAIL();
        n = trade.volume;
    }
    return doAccCloseTraded(entry, trade, static_cast<int32_t>(n));
}

ArbAccPosKeyRecorder::Changes ArbAccPosKeyRecorder::doAccCloseTraded(ArbLegPosVolInfo& entry, const TradedInfo& trade,
                                                                     int32_t n) {
    Changes out;
    // n is passed by reference, so the second pass sees only what the first left: of 5, if details
    // missing a leg give 2, the others are asked for 3.
    _doAccCloseTraded(out, entry, trade, n, true);
    _doAccCloseTraded(out, entry, trade, n, false);
    VX_ASSERT(n == 0);
    return out;
}

void ArbAccPosKeyRecorder::_doAccCloseTraded(Changes& out, ArbLegPosVolInfo& entry, const TradedInfo& trade,
                                             int32_t& n, bool missingLegOnly) {
    // Oldest first; details already missing a leg give up their contracts
    // before complete ones are broken.
    for (auto it = entry.details.begin(); it != entry.details.end() && n > 0; ++it) {
        const ArbDPosInfoRef& d = it->detail;
        if (missingLegOnly && d->getStatus() != APS_MISSING_LEG) continue;
        const ArbDPosInfo::LegRef leg = d->getLegInfo(it->leg);
        // A leg without contracts has nothing to give, and the detail would record a failure for a
        // close that takes none.
        if (!leg || leg->getVolume() <= 0) continue;
        const int32_t before = d->getPosVol();
        const int32_t closed = d->onMissLegCloseTraded(entry, trade, n).first;
        if (closed == 0) continue;
        VX_ASSERT(closed < 0);
        VX_ASSERT(-closed <= n);
        // closed is negative, so adding it shrinks n: 5 and -2 leave 3.
        n += closed;
        const int32_t delta = d->getPosVol() - before;
        VX_ASSERT(delta <= 0);
        out.emplace_back(d, delta);
    }
}

// Equal volumes need nothing. A surplus is used only as far as legs miss contracts: 7 held, 5
// claimed and 1 missing book 1, and the other stays outside the spreads. A shortfall is trimmed in
// full: 3 held against 5 claimed closes 2.
ArbAccPosKeyRecorder::Changes ArbAccPosKeyRecorder::adjustMissVol(const AccountBase& account,
                                                                  ArbLegPosVolInfo& entry) {
    const int64_t real = realVolume(account, entry);
    const auto [claimed, missing] = entry.sumVol();
    if (real == claimed) return {};
    if (real > claimed) {
        if (missing <= 0) return {};
        const int64_t n = std::min(real - claimed, missing);
        const LocalPosInfoPtr pos = account.getPosInfo(entry);
        if (!VX_ASSERT(pos)) return {};
        // No real trade gives a price here, so the contracts enter the legs at the position's
        // average open price.
        const TradedInfo trade = madeUpTrade(entry, static_cast<char>(entry.direction), '0', static_cast<int32_t>(n),
                                             pos->getOpenPrice());
        return doAccOpenTraded(entry, trade, static_cast<int32_t>(n));
    }
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(claimed - real, INT32_MAX));
    const TradedInfo trade = madeUpTrade(entry, opposite(entry.direction), '1', n, 0);
    return doAccCloseTraded(entry, trade, n);
}

ArbAccPosKeyRecorder::Changes ArbAccPosKeyRecorder::adjustAccMissVol(const AccountBase& account) {
    Changes out;
    const int32_t id = account.getAccountID();
    // Keys sort by account id first, so the account's entries are adjacent and the walk can stop
    // at the first larger id. Aligning changes details but not the map, which keeps the iterator
    // valid.
    for (auto it = map_.begin(); it != map_.end(); ++it) {
        if (it->first.getAccountID() < id) continue;
        if (it->first.getAccountID() > id) break;
        Changes part = adjustMissVol(account, it->second);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}
