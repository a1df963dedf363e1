#pragma once
// What the tradability check (checkTradeCode) reads about an instrument, as
// the quote server and the trade front give it in the program: a session
// group 09:00-15:00 of product "rb" in quote market 41 ("SHFE"), the
// instrument's quote key in that market, and the product's trading status
// from a logged-in source account.

#include <memory>
#include <mutex>
#include <string>

#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/TradeCodes/CTPTradeStatuses.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/Holiday.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/QuoteMarket.h"

namespace vxtest {

class TradableCodes {
public:
    static constexpr int32_t kMarket = 41;

    TradableCodes() = default;
    ~TradableCodes() { tearDown(); }
    TradableCodes(const TradableCodes&) = delete;
    TradableCodes& operator=(const TradableCodes&) = delete;

    // Registers the market with its group; call once the data root is set.
    void setUpMarket() {
        m_group = std::make_shared<QuoteGroupInfo>(0);
        m_group->setCode("rb");
        m_group->addTradeTime(900, 1500);
        QuoteMarketFields fields;
        fields.id = kMarket;
        fields.code = "SHFE";
        QuoteDataMgr& mgr = QuoteDataMgr::getInstance();
        mgr.newUpdateMarket(fields, {m_group});
        std::shared_lock lock(mgr.marketLock());
        mgr.getMarket(kMarket)->setHolidays(std::make_shared<MarketHolidayInfos>("SHFE"));
    }
    // The statuses a source left are not the next test's.
    void tearDown() {
        CTPTradeStatusesGlobal::getInstance().reset();
        if (m_source) m_source->setLogined(false);
        m_source.reset();
    }

    // A new record of `product` for `code`, with or without its group and
    // its quote key (without one, its market is unknown).
    CodeKey instrument(const std::string& code, bool withGroup, bool withMarket, double tick = 1,
                       const char* product = "rb") {
        CodeInfos& infos = CodeInfos::getInstance();
        CodeKey trade = infos.getTradeCodeKey(code);
        auto info = std::make_shared<CodeInfo>(CIS_QUOTE);
        info->tradeCodeKey = trade;
        info->productKey = infos.getTradeCodeKey(product);
        info->priceTick = tick;
        if (withGroup) info->groupInfo = m_group;
        if (withMarket) info->vxCodeKey = infos.getVXCodeKey(kMarket, code);
        std::unique_lock lock(infos.keyLock());
        infos.linkCodeInfoUnsafe(trade, info);
        return trade;
    }
    // The record the catalogue holds for `key`, replaced by a copy that also
    // has the group and a quote key in the market.
    void addQuoteSide(const CodeKey& key) {
        const CodeInfoPtr held = key.getCodeInfo();
        if (!held) return;
        auto info = std::make_shared<CodeInfo>(*held);
        CodeInfos& infos = CodeInfos::getInstance();
        info->groupInfo = m_group;
        info->vxCodeKey = infos.getVXCodeKey(kMarket, std::string(key.asTradeCodeKey()->text()));
        std::unique_lock lock(infos.keyLock());
        infos.linkCodeInfoUnsafe(key, info);
    }
    // Product "rb" in continuous trading since `enterTime`, as a source account reported it.
    void status(const std::string& enterTime) {
        auto& global = CTPTradeStatusesGlobal::getInstance();
        if (!m_source) {
            m_source = std::make_shared<Account>(9, "src", L"", "pw");
            global.onTradeAccLogined(m_source->getSelf());
        }
        global.onStatus(m_source.get(), TradeStatusReport{"SHFE", "SG01", "rb", "rb", enterTime, '2'});
    }

private:
    std::shared_ptr<QuoteGroupInfo> m_group;
    std::shared_ptr<Account> m_source;
};

}  // namespace vxtest
