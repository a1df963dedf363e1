// The demo's one instrument list: the tree's file gives every exchange's main
// varieties in the months after the trading day, main contracts, and option
// ladders a T-quote can fill; a damaged file is refused with its line.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "tools/sim/market/DemoList.h"

namespace {

using vxsim::DemoContract;
using vxsim::DemoList;

const DemoContract* find(const std::vector<DemoContract>& list, const std::string& code) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const DemoContract& c) { return c.code == code; });
    return it == list.end() ? nullptr : &*it;
}

TEST(DemoList, TheTreesListFollowsTheTradingDay) {
    ASSERT_TRUE(DemoList::builtInStatus().isOk()) << DemoList::builtInStatus().why();
    const DemoList& list = DemoList::builtIn();
    ASSERT_EQ(list.exchanges().size(), 6u);
    const std::vector<DemoContract> day = list.contracts(20261217);
    std::set<std::string> codes, exchanges;
    for (const DemoContract& c : day) {
        EXPECT_TRUE(codes.insert(c.code).second) << c.code << " twice";
        exchanges.insert(c.exchange);
    }
    EXPECT_EQ(exchanges.size(), 6u);
    // The next months after December 2026; Zhengzhou's trade codes carry one year digit.
    for (const char* code : {"rb2701", "rb2704", "SR701", "au2702", "IF2701", "T2703", "lc2704"})
        EXPECT_NE(find(day, code), nullptr) << code;
    EXPECT_EQ(find(day, "rb2612"), nullptr) << "the trading day's own month is in delivery";
    ASSERT_NE(find(day, "SR701"), nullptr);
    EXPECT_EQ(find(day, "SR701")->quoteCode, "SR2701");
    // Real ticks and decimals.
    ASSERT_NE(find(day, "au2702"), nullptr);
    EXPECT_DOUBLE_EQ(find(day, "au2702")->tick, 0.02);
    EXPECT_EQ(find(day, "au2702")->decimals, 2);
    EXPECT_EQ(find(day, "au2702")->multiple, 1000);
    // One main contract a variety, in its main months.
    std::map<std::string, std::string> mains;
    for (const DemoContract& c : day)
        if (c.main) EXPECT_TRUE(mains.emplace(c.exchange + "." + c.product, c.code).second) << c.code;
    EXPECT_EQ(mains["SHFE.rb"], "rb2701");
    EXPECT_EQ(mains["SHFE.au"], "au2706");
    EXPECT_EQ(mains["DCE.m"], "m2701");
    EXPECT_EQ(mains.size(), 23u);
    // Whatever the day of the month, what the list generates is live on it:
    // an expired month would be quoted but never trade, and its option
    // series would open empty in the T-quote.
    for (const int32_t tradingDay : {20261201, 20261215, 20261217, 20261231, 20270108}) {
        const std::vector<DemoContract> listed = list.contracts(tradingDay);
        for (const DemoContract& c : listed) {
            if (c.expireDate == 0) continue;  // the accounts' fixed contracts
            EXPECT_GE(c.expireDate, tradingDay) << c.code << " on " << tradingDay;
            if (c.kind == 'O') {
                const DemoContract* u = find(listed, c.underlying);
                ASSERT_NE(u, nullptr) << c.code;
                EXPECT_LE(c.expireDate, u->expireDate) << c.code;
            }
        }
    }
}

TEST(DemoList, OptionLaddersHaveEveryStrikeBothWaysWithPrices) {
    const std::vector<DemoContract> day = DemoList::builtIn().contracts(20261217);
    std::map<std::string, std::map<double, std::set<char>>> ladders;  // underlying -> strike -> types
    for (const DemoContract& c : day) {
        if (c.kind != 'O' || c.expireDate == 0) continue;
        ASSERT_NE(find(day, c.underlying), nullptr) << c.code;
        EXPECT_GT(c.price, 0) << c.code;
        ladders[c.underlying][c.strike].insert(c.optionType);
    }
    ASSERT_EQ(ladders.size(), 3u);
    for (const auto& [underlying, strikes] : ladders) {
        EXPECT_EQ(strikes.size(), 11u) << underlying;
        for (const auto& [strike, types] : strikes) EXPECT_EQ(types.size(), 2u) << underlying << " " << strike;
        const double price = find(day, underlying)->price;
        EXPECT_LT(strikes.begin()->first, price) << underlying;
        EXPECT_GT(strikes.rbegin()->first, price) << underlying;
    }
    EXPECT_NE(find(day, "m2701-C-3100"), nullptr);
    EXPECT_NE(find(day, "cu2701C72000"), nullptr);
    EXPECT_NE(find(day, "IO2701-P-3900"), nullptr);
}

TEST(DemoList, AFixedContractStandsForItsMonth) {
    // In June 2024 rb's listed months include 2410, which the demo account holds.
    const std::vector<DemoContract> day = DemoList::builtIn().contracts(20240611);
    EXPECT_EQ(std::count_if(day.begin(), day.end(), [](const DemoContract& c) { return c.code == "rb2410"; }), 1);
    ASSERT_NE(find(day, "rb2410"), nullptr);
    EXPECT_EQ(find(day, "rb2410")->expireDate, 0) << "the generated month replaced the fixed contract";
    // The variety's other months come after the held one: a panel's next
    // month of rb2410 is a later month, never an earlier one.
    EXPECT_EQ(find(day, "rb2407"), nullptr);
    EXPECT_NE(find(day, "rb2411"), nullptr);
}

TEST(DemoList, ADamagedListIsRefusedWithItsLine) {
    const std::string head = "exchange | DCE | 2100 | 大连商品交易所\n";
    const std::string future = "future | DCE | m | 豆粕 | 1 | 10 | 0 | 0.1 | 3100 | 1,5,9 | all | 3\n";
    const struct {
        std::string text;
        std::string why;
    } cases[] = {
        {"", "no exchange"},
        {head, "no exchange or no instrument"},
        {"future | DCE | m | 豆粕 | 1 | 10 | 0 | 0.1 | 3100 | 1,5,9 | all | 3\n", "line 1: no exchange line"},
        {head + "future | DCE | m | 豆粕 | 0 | 10 | 0 | 0.1 | 3100 | 1,5,9 | all | 3\n", "line 2: a bad tick"},
        {head + "future | DCE | m | 豆粕 | 1 | 10 | 0 | 0.1 | 3100 | 1,13 | all | 3\n", "line 2: a bad price, month"},
        {head + "future | DCE | m | 豆粕 | 1 | 10 | 0 | 0.1 | nan | 1,5 | all | 3\n", "line 2: a bad price"},
        {head + "future | DCE | m | 豆粕 | 1 | 10\n", "line 2: a future has 12 cells"},
        {head + future + future, "line 3: a bad or repeated product"},
        {head + future + "option | DCE | m_o | y | m | 豆粕 | 0.5 | 10 | 1 | 0.1 | 50 | 5 | A\n", "line 3: the underlying"},
        {head + future + "option | DCE | m_o | m | m | 豆粕 | 0.5 | 10 | 1 | 0.1 | 50 | 500 | A\n", "line 3: a bad strike"},
        {head + future + "option | DCE | m_o | m | m | 豆粕 | 0.5 | 10 | 1 | 0.1 | 50 | 5 | X\n", "line 3: the style"},
        {head + "contract | DCE | m | m2409 | 豆粕 | F | 1 | 10 | 0 | 0.1 | 3000 | y\n"
                "contract | DCE | m | m2409 | 豆粕 | F | 1 | 10 | 0 | 0.1 | 3000 | y\n", "line 3: a repeated code"},
        {head + "contract | DCE | m | m2409-C-3000 | 豆粕 | O | 1 | 10 | 0 | 0.1 | 30 | n\n", "line 2: an option contract"},
        {head + "bogus | DCE\n", "line 2: unknown record"},
        {head + std::string("future | DCE | m\0 | x", 20) + "\n", "line 2"},
        {std::string(2 << 20, '#'), "over"},
    };
    for (const auto& c : cases) {
        DemoList list;
        const vxsim::SimStatus s = DemoList::parse(c.text, list);
        EXPECT_FALSE(s.isOk()) << c.text.substr(0, 200);
        EXPECT_NE(s.why().find(c.why), std::string::npos) << s.why() << " / expected " << c.why;
        EXPECT_TRUE(list.contracts(20261217).empty());
    }
    DemoList list;
    const vxsim::SimStatus missing = DemoList::load("/nonexistent/demo-list.txt", list);
    EXPECT_NE(missing.why().find("cannot read"), std::string::npos) << missing.why();
}

}  // namespace
