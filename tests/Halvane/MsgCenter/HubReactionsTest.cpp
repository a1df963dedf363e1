// The hub's reactions: a trading-status change fires the status triggers and
// then the opening or closing sound; the trading-day switch resets the stores
// of the new day on its own thread and ends the old day's spread orders.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "Halvane/AudioPlayer.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/Logs/LogsTestSupport.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Halvane/Triggers/Triggers.h"
#include "HubFixture.h"
#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData/OptionInfoManager.h"
#include "support/TestSupport.h"

using namespace hubtest;

namespace {

TEST_F(HubTest, StatusChangesFireTriggersThenPlayTheMarketSound) {
    const CodeKey rb = CodeInfos::getInstance().getTradeCodeKey(std::string_view("rb2510"));
    // For rb2510 a change to 2 fires the continuous trigger, to 3 the auction trigger and to 6
    // none; the open trigger follows in the rows where trading is true. The trading value also
    // goes with the sound: true queues 5, false 6, and no value nothing.
    struct Case {
        const char* code;
        char from, to;
        std::optional<bool> trading;  // as the exchange-status table passes it
        std::vector<std::string> fired;
        std::optional<int32_t> sound;
        uint64_t asserts;
    } cases[] = {
        {"rb2510", '1', '2', true, {"continuous", "open"}, 5, 0},
        {"rb2510", '2', '6', false, {}, 6, 0},
        {"rb2510", '2', '3', std::nullopt, {"auction"}, std::nullopt, 0},
        {"rb2510", '0', '3', true, {"auction", "open"}, 5, 0},
        {"rb2510", '2', '2', std::nullopt, {"continuous"}, std::nullopt, 2},  // hub and triggers record
        {"zz0000", '1', '2', true, {}, 5, 0},  // unknown code: no trigger, the sound still plays
        {"", '2', '6', false, {}, 6, 0},
    };
    Triggers& triggers = Triggers::getInstance();
    AudioPlayer& player = AudioPlayer::getInstance();  // not started: sounds stay queued
    for (const Case& c : cases) {
        SCOPED_TRACE((std::string(c.code) + " " + c.from + ">" + c.to));
        std::vector<std::string> fired;
        // The three are added as open, auction, continuous, yet the rows expect open last, so the
        // firing order is not that of registration. The handlers refer to this row's fired vector
        // and are therefore deleted before the row ends.
        const int32_t ids[] = {triggers.openSet.add(rb, [&] { fired.push_back("open"); }),
                               triggers.callAuctionSet.add(rb, [&] { fired.push_back("auction"); }),
                               triggers.continuousSet.add(rb, [&] { fired.push_back("continuous"); })};
        // Nothing takes sounds from the queue, so it grows from row to row; a row checks the last
        // entry, or that the queue is unchanged.
        const std::vector<int32_t> before = player.queued();
        vxtest::AssertCounter asserts;
        hub().onTradeStatusChanged(c.code, c.from, c.to, c.trading);
        EXPECT_EQ(fired, c.fired);
        EXPECT_EQ(asserts.delta(), c.asserts);
        const std::vector<int32_t> after = player.queued();
        if (c.sound) {
            ASSERT_FALSE(after.empty());
            EXPECT_EQ(after.back(), *c.sound);
        } else {
            EXPECT_EQ(after, before);
        }
        triggers.openSet.del(ids[0]);
        triggers.callAuctionSet.del(ids[1]);
        triggers.continuousSet.del(ids[2]);
    }
}

TEST_F(HubTest, TheDaySwitchResetsTheNewDaysStoresOnItsOwnThread) {
    logstest::TestAccount account;
    Logs& logs = Logs::getInstance();
    std::wstring error;
    logs.ordinary().loadNoShared(error);
    ASSERT_EQ(error, L"");
    LastOrderInfos::getInstance().add(nullptr, CTP_677::CThostFtdcOrderField{});
    ASSERT_EQ(LastOrderInfos::getInstance().size(), 1u);
    RecWnd wnd({kMsgSpreadOrdersChanged});
    // An option whose market's information was asked for on the old day.
    constexpr int32_t kMarket = 2;
    OptionInfoManager& options = OptionInfoManager::getInstance();
    // Stands in for the real sender and reports success. No answer comes, so the request stays
    // pending until the switch clears it.
    options.setSender([](const std::shared_ptr<OptInfoRequest>&) { return true; });
    auto option = std::make_shared<CodeInfo>(CIS_QUOTE);
    option->tradeCodeKey = CodeInfos::getInstance().getTradeCodeKey("m2509-C-3000");
    option->vxCodeKey = CodeInfos::getInstance().getVXCodeKey(kMarket, "m2509-C-3000");
    option->commodityType = CT_OPTION;
    {
        // addCodeInfoUnsafe is called with the key lock held; the block gives it up before
        // getOptInfo runs.
        std::unique_lock lock(CodeInfos::getInstance().keyLock());
        CodeInfos::getInstance().addCodeInfoUnsafe(option);
    }
    options.getOptInfo(option->vxCodeKey);
    ASSERT_TRUE(options.isPending(kMarket));
    // A spread order of the old day.
    ArbInsertOrderInfoEx params;
    params.volume = 1;
    // The test keeps its own pointer, so isReleased can still be asked after ArbPositions has
    // dropped the order.
    auto spread = std::make_shared<ArbSmartOrderNoPriority>(params);
    ArbPositions::getInstance().addOrder(spread);

    // The day source changes before the switch is announced, so code that asks for the day and
    // code that is given it agree.
    logstest::TestAccount::setDay(20240103);
    std::thread worker([] { CompanyMsgCenter::getInstance().onTradingDayChanged(20240103); });
    // After the join the stores are checked without running the UI queue, so the resets must be
    // finished by the worker's call itself.
    worker.join();
    logs.ordinary().flush();

    EXPECT_EQ(LastOrderInfos::getInstance().size(), 0u);
    EXPECT_TRUE(spread->isReleased());
    EXPECT_TRUE(ArbPositions::getInstance().getOrders().empty());
    EXPECT_FALSE(options.isPending(kMarket));
    // The manager is shared by the process, so the sender is taken out again.
    options.setSender(nullptr);
    const auto oldLines = logstest::fileLines(vxtest::readFile(account.logPath(20240102)));
    ASSERT_FALSE(oldLines.empty());
    EXPECT_NE(oldLines.back().find(L"切换交易日：20240103"), std::wstring::npos);
    EXPECT_TRUE(std::filesystem::exists(account.logPath(20240103)));
    // The window's message was only queued by the switch; it is delivered here, on the UI thread,
    // and exactly once.
    run();
    EXPECT_EQ(wnd.ids(), (std::vector<uint32_t>{kMsgSpreadOrdersChanged}));
}

}  // namespace
