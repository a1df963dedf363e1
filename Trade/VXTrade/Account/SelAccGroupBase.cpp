/*
 * Provides typed access to an account or group behind the common base, an instrument-key form of
 * the order volume query, and a check that an instrument can be resolved for trading.
 * checkTradeCode follows code, contract, contract group, market and product status in turn, and
 * stops at the first one it cannot find.
 */
#include "Trade/VXTrade/Account/SelAccGroupBase.h"

#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeCodes/CTPTradeStatuses.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/QuoteMarket.h"

std::shared_ptr<Account> SelAccGroupBase::toAccount() {
    // The type tag is tested before the cast, so another kind gives an empty pointer.
    // shared_from_this() requires that a shared_ptr already owns the object.
    return getType() == kAccount ? std::dynamic_pointer_cast<Account>(shared_from_this()) : nullptr;
}

std::shared_ptr<AccGroup> SelAccGroupBase::toAccGroup() {
    return getType() == kGroup ? std::dynamic_pointer_cast<AccGroup>(shared_from_this()) : nullptr;
}

bool SelAccGroupBase::queryMaxOrderVolume(const CodeKey& code, char direction, char hedgeFlag) {
    // The overload below takes plain text, so a code that has no trade code form is refused here.
    const CodeKey trade = code.getTradeCodeKey();
    const TradeCodeKey* key = trade.asTradeCodeKey();
    if (!key) {
        VX_ASSERT_FAIL();
        return false;
    }
    return queryMaxOrderVolume(std::string(key->text()), direction, '0', hedgeFlag);
}

// Returns an error text with day 0, or a null text with the trading day. Callers must test the
// text, since the day can also be 0 on success when no current trading day is known.
std::pair<const wchar_t*, int32_t> checkTradeCode(const CodeKey& code, uint32_t sessionFlags) {
    if (!code) return {L"交易代码为空", 0};
    CodeInfoPtr info = code.getCodeInfo();
    // A combination trades on the sessions of its first leg.
    if (code.isComboCode()) info = CodeKey::parseComboCode(code).first.getCodeInfo();
    if (!info) return {L"没有找到合约信息", 0};
    const std::shared_ptr<const QuoteGroupInfo> group = info->groupInfo;
    if (!group) return {L"没有找到合约组信息", 0};
    const VXCodeKey* quoteKey = info->vxCodeKey.asVXCodeKey();
    QuoteMarketPtr market;
    // Without a quote key the market stays empty and ends in the missing-market answer below.
    if (quoteKey) {
        QuoteDataMgr& markets = QuoteDataMgr::getInstance();
        std::shared_lock lock(markets.marketLock());
        market = markets.getMarket(quoteKey->getMarketId());
    }
    if (!market) return {L"没有找到市场信息", 0};
    const VarietyTradeStatusPtr status = CTPTradeStatusesGlobal::getInstance().getVarietyStatus(info->productKey);
    if (!status) return {L"没有找到品种状态信息", 0};
    auto day = static_cast<int32_t>(TradeDates::getInstance().getCurTradingDay());
    // Without a current trading day there is none to move on from.
    if (day > 0 && !group->alsoHasTradingToday(sessionFlags, status->enterTime)) {
        // At most a year ahead: a market without trading days ends the search.
        for (int i = 0; i < 366; ++i) {
            // Steps by calendar day: from a Friday, with Saturday and Sunday closed, the third
            // step stops at Monday.
            addDays(day, 1);
            if (market->isTradingDay(static_cast<uint32_t>(day))) break;
        }
    }
    return {nullptr, day};
}
