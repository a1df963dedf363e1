/*
 * Sorts the leg fills of a combination order into pairs and works out the spread price each pair
 * traded at. A fill joins the newest pair; once that one is complete, the next fill opens another.
 * initCombLeg has to set a fill's leg before pairing, as that leg decides which side it counts on.
 */
#include "Trade/VXTrade/Position/CombOrderInfo.h"

#include <mutex>
#include <shared_mutex>

#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/RecordFields.h"
#include "Trade/VXTrade/Position/CombTradedInfo.h"

bool CombTradedInfoPair::isComplete() const { return !isNotYetValue(spreadPrice); }

void CombTradedInfoPair::addTradedInfoUnsafe(const std::shared_ptr<TradedInfo>& trade) {
    Leg& leg = trade->isFirstLegTrade() ? first : second;
    // A repeated trade ID within a leg is reported and dropped before it can count its volume
    // twice.
    if (!leg.ids.insert(trade->tradeID).second) {
        VX_ASSERT_FAIL();
        return;
    }
    leg.trades.push_back(trade);
    leg.volume += trade->volume;
    leg.amount += double(trade->volume) * trade->price;
    trade->setCombTradedInfoPair(shared_from_this());
    // The spread is the first leg's average price less the second's: 2 at 100 and 1 at 103 against
    // 3 at 90 give 303/3 - 270/3 = 11.
    if (first.volume != 0 && first.volume == second.volume)
        spreadPrice = first.amount / double(first.volume) - second.amount / double(second.volume);
}

CombOrderInfo::CombOrderInfo(const CTP_677::CThostFtdcOrderField& rec)
    : OrderInfo(rec), account_(AccountMgr::getInstance().getAccRefByUserID(records::text(rec.InvestorID))) {}

void CombOrderInfo::addTradedInfo(const std::shared_ptr<TradedInfo>& trade) {
    std::shared_ptr<AccountBase> acc = account_.lock();
    if (!acc || !trade) return;
    std::unique_lock lock(acc->positionSuit().combTradeLock());
    if (pairs_.empty() || pairs_.back()->isComplete()) pairs_.push_back(std::make_shared<CombTradedInfoPair>());
    pairs_.back()->addTradedInfoUnsafe(trade);
}

std::vector<std::shared_ptr<CombTradedInfoPair>> CombOrderInfo::getPairs() const {
    std::shared_ptr<AccountBase> acc = account_.lock();
    if (!acc) return pairs_;
    std::shared_lock lock(acc->positionSuit().combTradeLock());
    return pairs_;
}

void initCombLeg(const std::shared_ptr<OrderInfo>& order, const CTP_677::CThostFtdcTradeField& rec, CodeKey& combKey,
                 int32_t& leg) {
    // A missing order record was recorded by the booking; the fill stays unpaired.
    if (!order) return;
    // The key is set before the check below, so it stays set even when the leg does not.
    combKey = order->codeKey;
    const std::string combo = tradeCodeOf(combKey);
    // An order that is no combination was recorded by the booking as well.
    if (combo.find('&') == std::string::npos) return;
    leg = isFirstLeg(combo, records::text(rec.InstrumentID)) ? 0 : 1;
}
