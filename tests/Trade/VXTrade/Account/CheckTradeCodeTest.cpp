// The tradability check: each refusal in its order, and the trading day an
// instrument trades for, moved to its market's next trading day when its
// sessions are over for today.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "Account/TradableCodes.h"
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

class CheckTradeCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LOCALAPPDATA", dir.str().c_str(), 1);
        ASSERT_TRUE(PathConfig::getInstance().chooseDataRoot());
        ASSERT_TRUE(PathConfig::getInstance().setDataRoot());
        codes.setUpMarket();
    }
    void TearDown() override { codes.tearDown(); }

    CodeKey instrument(const std::string& code, bool withGroup, bool withMarket) {
        return codes.instrument(code, withGroup, withMarket);
    }
    void status(const std::string& enterTime) { codes.status(enterTime); }

    vxtest::TempDir dir;
    vxtest::TradableCodes codes;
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
}

// The conversion of an order into a call-auction condition order asks for
// the last auction window instead: past it (and past the session start), a
// Friday moves to Monday, or to Tuesday when Monday is a holiday of the market.
TEST_F(CheckTradeCodeTest, TheCallAuctionDayPassesWeekendAndHoliday) {
    TradeDates::getInstance().startNewTradingDayUnsafe(20241011);  // a Friday
    CodeKey code = instrument("rb2410", true, true);
    status("08:30:00");
    EXPECT_EQ(checkTradeCode(code, 1).second, 20241011) << "the auction before 09:00 lies ahead";
    status("10:00:00");
    EXPECT_EQ(checkTradeCode(code, 1).second, 20241014);
    auto calendar = std::make_shared<HolidayInfo>("CN-2024", 2024);
    calendar->_addDay(20241014);
    auto holidays = std::make_shared<MarketHolidayInfos>("SHFE");
    holidays->add(calendar);
    {
        QuoteDataMgr& mgr = QuoteDataMgr::getInstance();
        std::shared_lock lock(mgr.marketLock());
        mgr.getMarket(vxtest::TradableCodes::kMarket)->setHolidays(holidays);
    }
    EXPECT_EQ(checkTradeCode(code, 1).second, 20241015);
}

// A combination has no sessions of its own: it trades on its first leg's,
// for the continuous session (the conversion's item 6) as for the auction;
// a first leg without a record refuses it, whatever the second leg has.
TEST_F(CheckTradeCodeTest, ACombinationTradesOnItsFirstLegsSessions) {
    TradeDates::getInstance().startNewTradingDayUnsafe(20241011);  // a Friday
    const CodeKey leg = instrument("rb2410", true, true);
    instrument("rb2501", false, false);
    const CodeKey combo = CodeInfos::getInstance().getTradeCodeKey("SP rb2410&rb2501");
    const CodeKey orphan = CodeInfos::getInstance().getTradeCodeKey("SP zz2410&rb2410");
    ASSERT_TRUE(combo.isComboCode());
    struct Case {
        const char* enterTime;
        uint32_t sessions;
        int32_t day;
    } cases[] = {{"08:30:00", 2, 20241011}, {"15:10:00", 2, 20241014}, {"10:00:00", 1, 20241014}};
    for (const Case& c : cases) {
        status(c.enterTime);
        const auto [text, day] = checkTradeCode(combo, c.sessions);
        EXPECT_EQ(text, nullptr) << c.enterTime << " " << c.sessions;
        EXPECT_EQ(day, c.day) << c.enterTime << " " << c.sessions;
        EXPECT_EQ(day, checkTradeCode(leg, c.sessions).second) << c.enterTime << " " << c.sessions;
    }
    const auto [text, day] = checkTradeCode(orphan, 2);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text), L"没有找到合约信息");
    EXPECT_EQ(day, 0);
}

}  // namespace
