// The hub's application-wide reactions: the trading-day switch and a change of
// an exchange trading status. They climb above the hub's library on purpose:
// the day switch resets the stores of the catalogue, the log and the accounts,
// and a status change fires the shell's triggers and sounds (the declared
// cycle of CMakeLists.txt).

#include "Halvane/AudioPlayer.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Halvane/Triggers/Triggers.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData/OptionInfoManager.h"
#include "VXQuotation/VXQuotation.h"

namespace {

// The trade-code key of a status code, looked up without interning: a code
// the catalogue does not know has no triggers waiting.
CodeKey findStatusKey(const std::string& code) {
    if (code.empty()) return {};
    const uint8_t kind = code.rfind("!A", 0) == 0 ? CKT_ARB : code.rfind("!B", 0) == 0 ? CKT_CUSTOM : CKT_TRADE;
    CodeInfos& catalogue = CodeInfos::getInstance();
    std::shared_lock lock(catalogue.keyLock());
    return catalogue.getTradeCodeKeyUnsafe(kind, code);
}

}  // namespace

void CompanyMsgCenter::installReactions() {
    TradeDates::getInstance().setDaySwitchHandler([this](uint32_t newDay) { onTradingDayChanged(newDay); });
}

void CompanyMsgCenter::onTradingDayChanged(uint32_t newDay) {
    // Spread orders end with their day; spread detail positions start over
    // with their trade ids, the empty ones leave; condition orders valid for
    // the day that ended go.
    ArbPositions& arb = ArbPositions::getInstance();
    arb.clearOrders();
    arb.details().onNewTradingDay();
    _post(kMsgSpreadOrdersChanged);
    ConditionRules::getInstance().onNewTradingDay();
    Logs::getInstance().onTradingDayChanged(static_cast<int32_t>(newDay));
    LastOrderInfos::getInstance().clear();
    OptionInfoManager::getInstance().reset();
    VXQuotation::getInstance().getQuoteServer().requestGlobalParam();
}

void CompanyMsgCenter::onTradeStatusChanged(const std::string& varietyCode, char oldStatus, char newStatus,
                                            std::optional<bool> trading) {
    if (oldStatus == newStatus) VX_ASSERT_FAIL();
    if (CodeKey key = findStatusKey(varietyCode))
        Triggers::getInstance().onTradeStatusChanged(key, oldStatus, newStatus, trading);
    if (trading) AudioPlayer::getInstance().play(*trading ? kSoundMarketOpen : kSoundMarketClose);
    std::shared_ptr<TradeStatusFn> observer;
    {
        std::lock_guard lock(m_statusLock);
        observer = m_tradeStatus;
    }
    if (observer) (*observer)(varietyCode, oldStatus, newStatus, trading);
}

void CompanyMsgCenter::setTradeStatusHandler(TradeStatusFn fn) {
    auto shared = fn ? std::make_shared<TradeStatusFn>(std::move(fn)) : nullptr;
    std::lock_guard lock(m_statusLock);
    m_tradeStatus = std::move(shared);
}
