// The tradability check: each refusal in its order, and the trading day an
// instrument trades for, moved to its market's next trading day when its
// sessions are over for today.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/TradeCodes/CTPTradeStatuses.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/Holiday.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/QuoteMarket.h"
#include "support/TestSupport.h"

namespace {

constexpr int32_t kMarket = 41;

class CheckTradeCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LOCALAPPDATA", dir.str().c_str(), 1);
        ASSERT_TRUE(PathConfig::getInstance().chooseDataRoot());
        ASSERT_TRUE(PathConfig::getInstance().setDataRoot());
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
    void TearDown() override { CTPTradeStatusesGlobal::getInstance().reset(); }

    // An exchange instrument of product "rb"; without a quote key its market is unknown.
    CodeKey instrument(const std::string& code, bool withGroup, bool withMarket) {
        CodeInfos& infos = CodeInfos::getInstance();
        CodeKey trade = infos.getTradeCodeKey(code);
        auto info = std::make_shared<CodeInfo>(CIS_QUOTE);
        info->tradeCodeKey = trade;
        info->productKey = infos.getTradeCodeKey("rb");
        if (withGroup) info->groupInfo = m_group;
        if (withMarket) info->vxCodeKey = infos.getVXCodeKey(kMarket, code);
        std::unique_lock lock(infos.keyLock());
        infos.linkCodeInfoUnsafe(trade, info);
        return trade;
    }
    // The product's status as the source account reported it, entered at that time.
    void status(const std::string& enterTime) {
        auto& global = CTPTradeStatusesGlobal::getInstance();
        if (!m_source) {
            m_source = std::make_shared<Account>(9, "src", L"", "pw");
            global.onTradeAccLogined(m_source->getSelf());
        }
        global.onStatus(m_source.get(), TradeStatusReport{"SHFE", "SG01", "rb", "rb", enterTime, '2'});
    }

    vxtest::TempDir dir;
    std::shared_ptr<QuoteGroupInfo> m_group;
    std::shared_ptr<Account> m_source;
};

TEST_F(CheckTradeCodeTest, RefusalsComeInOrderWithDayZero) {
    struct Case {
        CodeKey code;
        const wchar_t* text;
    };
    const Case cases[] = {
        {CodeKey(), L"交易代码为空"},
        {CodeInfos::getInstance().getTradeCodeKey("zz9999"), L"没有找到合约信息"},
        {instrument("rb2401", false, true), L"没有找到合约组信息"},
        {instrument("rb2402", true, false), L"没有找到市场信息"},
        {instrument("rb2403", true, true), L"没有找到品种状态信息"},  // no status reported yet
    };
    for (const Case& c : cases) {
        const auto [text, day] = checkTradeCode(c.code);
        ASSERT_NE(text, nullptr) << c.code.getType();
        EXPECT_EQ(std::wstring(text), c.text);
        EXPECT_EQ(day, 0);
    }
}

TEST_F(CheckTradeCodeTest, DayAfterTheSessionsEndIsTheMarketsNextTradingDay) {
    TradeDates::getInstance().startNewTradingDayUnsafe(20241011);  // a Friday
    CodeKey code = instrument("rb2410", true, true);
    struct Case {
        const char* enterTime;
        int32_t day;
    };
    // Entered before the sessions end: today; after: Monday, past the weekend.
    for (const Case c : {Case{"08:30:00", 20241011}, Case{"15:10:00", 20241014}}) {
        status(c.enterTime);
        const auto [text, day] = checkTradeCode(code);
        EXPECT_EQ(text, nullptr) << c.enterTime;
        EXPECT_EQ(day, c.day) << c.enterTime;
    }
    m_source->setLogined(false);
}

}  // namespace
