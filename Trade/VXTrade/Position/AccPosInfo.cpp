/*
 * Turns investor-position records into positions that hold volumes, costs, margin and frozen
 * contracts. addPosInfo looks a record's key up in the account's lists under their lock, then
 * either builds a position through the constructor or adds the record to the one found. Both ways
 * go through addFrozen, which needs the direction and split flag already set. The price getters
 * divide nothing themselves: they hand the summed costs and total volume to TradeAlgorithm.
 */
#include "Trade/VXTrade/Position/AccPosInfo.h"

#include <mutex>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Position/RecordFields.h"
#include "Trade/VXTrade/TradeAlgorithm.h"

namespace {

// "SHFE " is SHFE: a trailing blank must not lose the today/yesterday split.
bool splitExchange(const CTP_677::CThostFtdcInvestorPositionField& rec) {
    const std::string exchange = records::exchangeId(records::text(rec.ExchangeID));
    return exchange == "SHFE" || exchange == "INE";
}

// Saturates instead of wrapping: the sum is made in 64 bits, so INT32_MAX plus 1 is recorded and
// stays INT32_MAX.
int32_t addVolume(int32_t a, int64_t b) {
    const int64_t sum = int64_t(a) + b;
    if (sum > INT32_MAX || sum < INT32_MIN) {
        VX_ASSERT_FAIL();
        return sum > 0 ? INT32_MAX : INT32_MIN;
    }
    return static_cast<int32_t>(sum);
}

}  // namespace

AccPosInfo::AccPosInfo(const AccKey& account, const CTP_677::CThostFtdcInvestorPositionField& rec)
    : PosInfoBase(fromCTP_PosDir(rec), splitExchange(rec)),
      accountId(account.getAccountID()),
      openCost(rec.OpenCost),
      positionCost(rec.PositionCost) {
    // Yesterday's part is what is left of the total: Position 5 with TodayPosition 2 gives
    // ydVolume 3 and tdVolume 2.
    ydVolume = addVolume(0, int64_t(rec.Position) - rec.TodayPosition);
    tdVolume = rec.TodayPosition;
    margin = rec.UseMargin;
    addFrozen(rec);
}

double AccPosInfo::getOpenPrice() const {
    return TradeAlgorithm(code.getCodeInfo()).calcAvgPrice(openCost, static_cast<uint32_t>(getVolume()));
}

double AccPosInfo::getPosPrice() const {
    return TradeAlgorithm(code.getCodeInfo()).calcAvgPrice(positionCost, static_cast<uint32_t>(getVolume()));
}

void AccPosInfo::addFrozen(const CTP_677::CThostFtdcInvestorPositionField& rec) {
    // PositionDate chooses between the today and yesterday counters, but only split exchanges use
    // it; the others book on the yesterday counters.
    const bool yesterdayRecord = rec.PositionDate == '2';
    if (direction == DirectionType::Buy) {
        if (split) {
            if (rec.YdStrikeFrozen != 0) VX_ASSERT_FAIL();
            int32_t& close = yesterdayRecord ? ydCloseFrozen : tdCloseFrozen;
            int32_t& exec = yesterdayRecord ? ydExecFrozen : tdExecFrozen;
            int32_t& abandon = yesterdayRecord ? ydAbandonFrozen : tdAbandonFrozen;
            // A long position is closed by selling, so its close freeze comes from ShortFrozen; a
            // short one below takes LongFrozen.
            close = addVolume(close, rec.ShortFrozen);
            exec = addVolume(exec, rec.StrikeFrozen);
            abandon = addVolume(abandon, rec.AbandonFrozen);
        } else {
            // One record per key is expected here, so counters already filled point to a second
            // one; it is recorded and still added.
            if (ydCloseFrozen != 0 || ydExecFrozen != 0) VX_ASSERT_FAIL();
            ydCloseFrozen = addVolume(ydCloseFrozen, rec.ShortFrozen);
            ydExecFrozen = addVolume(ydExecFrozen, rec.StrikeFrozen);
            ydAbandonFrozen = addVolume(ydAbandonFrozen, rec.AbandonFrozen);
        }
    } else if (direction == DirectionType::Sell) {
        if (rec.StrikeFrozen != 0 || rec.YdStrikeFrozen != 0 || rec.AbandonFrozen != 0) VX_ASSERT_FAIL();
        if (split) {
            int32_t& close = yesterdayRecord ? ydCloseFrozen : tdCloseFrozen;
            close = addVolume(close, rec.LongFrozen);
        } else {
            if (ydCloseFrozen != 0) VX_ASSERT_FAIL();
            ydCloseFrozen = addVolume(ydCloseFrozen, rec.LongFrozen);
        }
    } else {
        VXLOG_WARN("PosInfoBase unknown direction type: {}", static_cast<char>(direction));
    }
}

std::shared_ptr<AccPosInfo> AccPosInfo::addPosInfo(positions::PositionLists<AccPosInfo>& lists, const AccKey& account,
                                                   const CTP_677::CThostFtdcInvestorPositionField& rec) {
    if (rec.Position == 0) return nullptr;
    const PosKey key = fromCTP_PosDir(rec);
    // Held from the lookup to the insert, so two records of one key cannot both create a position.
    std::unique_lock lock(lists.lock());
    auto& all = lists.listUnsafe(0);
    auto found = positions::find(all, key);
    if (found == all.end()) {
        auto pos = std::make_shared<AccPosInfo>(account, rec);
        if (pos->getVolume() > 0) {
            const int kind = getCodeFlag(*pos) ? 2 : 1;
            // Both lists share one object, so a later merge found through list 0 shows in the
            // other list too.
            for (int n : {0, kind}) {
                auto& list = lists.listUnsafe(n);
                // lower_bound relies on the list being in PosKey order, and inserting at its
                // result keeps that order.
                auto at = std::lower_bound(list.begin(), list.end(), key, [](const auto& e, const PosKey& k) {
                    return PosKey::compare(*e, k) < 0;
                });
                list.insert(at, pos);
            }
        }
        return pos;
    }
    AccPosInfo& pos = **found;
    if (!pos.split) VX_ASSERT_FAIL();
    if (rec.LongFrozen != 0 && rec.ShortFrozen != 0) VX_ASSERT_FAIL();
    // Records of 3 (all today's) and 2 (none today's) merge into tdVolume 3 and ydVolume 2.
    pos.tdVolume = addVolume(pos.tdVolume, rec.TodayPosition);
    pos.ydVolume = addVolume(pos.ydVolume, int64_t(rec.Position) - rec.TodayPosition);
    pos.addFrozen(rec);
    pos.openCost += rec.OpenCost;
    pos.margin += rec.UseMargin;
    pos.positionCost += rec.PositionCost;
    return *found;
}
