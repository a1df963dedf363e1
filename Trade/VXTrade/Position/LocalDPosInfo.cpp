/*
 * Tracks what one opening trade still holds and splits closing trades over it. The volume held by
 * combination legs is summed on demand, and the remainder is free. onCloseTraded takes free volume
 * first and then the legs' part, returns the pieces and files the amount under the closing trade's
 * id; calcCloseAmount later looks those ids up in the account's trades. Legs and close records
 * share legsLock_, which is not recursive, so it must be released before calling a method that
 * takes it.
 */
#include "Trade/VXTrade/Position/LocalDPosInfo.h"

#include <algorithm>
#include <cstring>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/Position/TradedInfos.h"
#include "VXQuotation/CodeInfos.h"

// An empty leg is recorded and ordered by address instead of being dereferenced.
bool LocalDPosInfo::LessCombLegDPosInfo_byCombTradeID::operator()(const LegPtr& a, const LegPtr& b) const {
    if (!a || !b) {
        VX_ASSERT_FAIL();
        return a < b;
    }
    return a->combTradeID < b->combTradeID;
}

std::shared_ptr<AccountBase> LocalDPosInfo::getAccount() const {
    return AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(accountId_));
}

void LocalDPosInfo::addCombDPosInfo(const LegPtr& leg) {
    if (!leg) {
        VX_ASSERT_FAIL();
        return;
    }
    std::lock_guard lock(legsLock_);
    // The set holds one leg per combination trade id; a second one is recorded and dropped, and
    // the first stays.
    if (!legs_.insert(leg).second) VX_ASSERT_FAIL();
}

LocalDPosInfo::LegPtr LocalDPosInfo::getLeg(const std::string& combTradeId) const {
    std::lock_guard lock(legsLock_);
    for (const LegPtr& leg : legs_)
        if (leg && leg->combTradeID == combTradeId) return leg;
    return nullptr;
}

uint32_t LocalDPosInfo::calcCombPosVolume() const {
    std::lock_guard lock(legsLock_);
    uint32_t sum = 0;
    for (const LegPtr& leg : legs_)
        if (leg) sum += leg->getVolume();
    return sum;
}

uint32_t LocalDPosInfo::getFreeVolume() const {
    const uint32_t v = getVolume();
    const uint32_t comb = calcCombPosVolume();
    // Clamped because the subtraction is unsigned: 3 held with 5 in combinations gives 0, not a
    // huge number.
    return v > comb ? v - comb : 0;
}

std::vector<LocalDPosInfo::CloseTradedInfo> LocalDPosInfo::getCloseRecords() const {
    std::lock_guard lock(legsLock_);
    return closes_;
}

// Example: 10 held, legs of 4 and 3, a close of 8. Free volume is 10 - 7 = 3 and goes first, the
// first leg gives 4 and the second the last 1, so three pieces come back. The legs' own volumes
// are not reduced here; the pieces tell the caller what each one lost.
std::vector<LocalDPosInfo::Piece> LocalDPosInfo::onCloseTraded(const TradedInfo& trade, uint32_t volume) {
    std::vector<Piece> pieces;
    if (trade.offsetFlag <= '0') VX_ASSERT_FAIL();
    if (volume == 0 || getVolume() == 0) return pieces;
    uint32_t taken = 0;
    const uint32_t comb = calcCombPosVolume();
    if (getVolume() > comb) {
        const uint32_t e = std::min(volume, getVolume() - comb);
        pieces.emplace_back(nullptr, e);
        takeVolume(e);
        volume -= e;
        taken += e;
    }
    if (comb != 0 && volume > 0) {
        std::vector<LegPtr> legs;
        {
            // Copied in set order, so the lock is not held while the legs are asked for their
            // volumes.
            std::lock_guard lock(legsLock_);
            legs.assign(legs_.begin(), legs_.end());
        }
        for (const LegPtr& leg : legs) {
            if (volume == 0) break;
            if (!leg) {
                VX_ASSERT_FAIL();
                continue;
            }
            const uint32_t f = std::min(leg->getVolume(), std::min(volume, getVolume()));
            if (f == 0) continue;
            pieces.emplace_back(leg, f);
            takeVolume(f);
            volume -= f;
            taken += f;
        }
    }
    {
        std::lock_guard lock(legsLock_);
        auto at = std::lower_bound(closes_.begin(), closes_.end(), trade.tradeID,
                                   [](const CloseTradedInfo& c, const TradeID_t& id) { return c.tradeID < id; });
        // A trade id is filed once per detail; a repeat is recorded and the earlier entry kept.
        if (at != closes_.end() && at->tradeID == trade.tradeID) VX_ASSERT_FAIL();
        else closes_.insert(at, CloseTradedInfo{trade.tradeID, static_cast<int32_t>(taken)});
    }
    resetCaches();
    return pieces;
}

// Sums multiplier * price * volume over the closes: with a multiplier of 10, 2 at 3500 and 1 at
// 3510 give 70000 + 35100 = 105100. No closes give 0, while a single trade that cannot be found
// discards the partial sum and yields the not-yet marker.
double LocalDPosInfo::calcCloseAmount() const {
    std::shared_ptr<AccountBase> account = getAccount();
    if (!account) {
        VX_ASSERT_FAIL();
        return NOTYET_VALUE;
    }
    CodeInfoPtr info = code.getCodeInfo();
    if (!info) return NOTYET_VALUE;
    double sum = 0;
    for (const CloseTradedInfo& c : getCloseRecords()) {
        TradedInfoPtr trade = account->positionSuit().trades().getTradedInfo(c.tradeID.c_str(), info->exchangeId);
        if (!trade) {
            VX_ASSERT_FAIL();
            return NOTYET_VALUE;
        }
        sum += double(info->volumeMultiple) * trade->price * c.volume;
    }
    return sum;
}

FieldValue LocalDPosInfo::getValue(int field) const {
    switch (field) {
    // Both direction fields carry the same character and differ only in value type.
    case 270: return FieldValue::ofChar(FVT_DIRECTION, static_cast<char>(direction));
    case 8151: return FieldValue::ofChar(FVT_OPT_DIR, static_cast<char>(direction));
    case 8124: return FieldValue::ofUInt(FVT_UINT, calcCombPosVolume());
    default: return DPosInfoBase::getValue(field);
    }
}
