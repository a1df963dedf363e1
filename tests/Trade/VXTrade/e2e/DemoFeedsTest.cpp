// The demo's quote feeds and its broker list one instrument list: every
// instrument the feeds quote is the broker's, on the same tick and multiple,
// at the broker's price where the accounts file sets one. A feed quoting a
// code the broker does not list, on another tick or far from the broker's
// price, gives orders priced from its quotes that the broker refuses (off the
// tick, past its limits) or never fills.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "tools/sim/ctp_trader/SimAccountsFile.h"
#include "tools/sim/ctp_trader/SimInstruments.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"
#include "tools/sim/market/DemoList.h"

namespace {

// The quote server's market of each broker exchange.
const std::map<std::string, uint16_t> kMarkets = {{"SHFE", 2000}, {"DCE", 2100}, {"CZCE", 2200},
                                                  {"CFFEX", 2300}, {"INE", 2400}, {"GFEX", 2501}};

TEST(DemoFeeds, QuoteTheBrokersFuturesOnItsTicksAtItsPrices) {
    simctp::SimTradeFront front;
    const simctp::LoadStatus loaded = simctp::loadAccountsFile(VX_DEMO_CFG "/Accounts.json", front.broker());
    ASSERT_TRUE(loaded.isOk()) << loaded.why();
    const std::map<std::string, double> prices = front.broker().lastPrices();
    const auto listed = simctp::simInstruments(0, std::stoi(front.broker().tradingDay()));
    const std::vector<vxsim::DemoContract> quoted = front.broker().demoContracts();
    ASSERT_FALSE(quoted.empty());
    size_t options = 0;
    for (const vxsim::DemoContract& f : quoted) {
        if (!f.quoted) continue;
        const auto it = std::find_if(listed.begin(), listed.end(),
                                     [&](const auto& i) { return f.code == std::string(i.InstrumentID); });
        ASSERT_NE(it, listed.end()) << f.code << " is not the broker's";
        EXPECT_EQ(it->ProductClass, f.kind == 'O' ? THOST_FTDC_PC_Options : THOST_FTDC_PC_Futures) << f.code;
        EXPECT_EQ(kMarkets.at(it->ExchangeID), f.marketId) << f.code;
        EXPECT_DOUBLE_EQ(it->PriceTick, f.tick) << f.code;
        EXPECT_EQ(it->VolumeMultiple, f.multiple) << f.code;
        if (f.kind == 'O') {
            ++options;
            EXPECT_EQ(std::string(it->UnderlyingInstrID), f.underlying) << f.code;
        }
        if (prices.count(f.code)) EXPECT_DOUBLE_EQ(prices.at(f.code), f.price) << f.code;
    }
    EXPECT_GT(options, 40u);
    // No filler names in what a user sees: only a count asks for them.
    for (const auto& i : listed) EXPECT_NE(std::string(i.InstrumentID).substr(0, 1), "z") << i.InstrumentID;
    // Both months of the broker's soybean-meal spread, so that its legs can be sent.
    for (const char* leg : {"m2409", "m2501"})
        EXPECT_NE(std::find_if(quoted.begin(), quoted.end(), [&](const auto& f) { return f.code == leg && f.quoted; }),
                  quoted.end())
            << leg;
}

}  // namespace

namespace {

// The demo accounts' books agree with the list and with themselves: each
// position's margin is its lots at the pre-settlement price by the
// instrument's multiple and margin rate (a bought option holds none), the
// money's margin is their sum, and the statement lists every position.
TEST(DemoFeeds, TheDemoAccountsMarginsFollowTheirPositions) {
    simctp::SimTradeFront front;
    const simctp::LoadStatus loaded = simctp::loadAccountsFile(VX_DEMO_CFG "/Accounts.json", front.broker());
    ASSERT_TRUE(loaded.isOk()) << loaded.why();
    const std::vector<vxsim::DemoContract> list = front.broker().demoContracts();
    size_t options = 0;
    for (const char* investor : {"u1", "8101"}) {
        const std::optional<simctp::SimAccount> a = front.broker().account("9999", investor);
        ASSERT_TRUE(a) << investor;
        EXPECT_GT(a->money.preBalance, 0) << investor;
        double margin = 0;
        for (const simctp::SimPosition& p : a->positions) {
            const auto c = std::find_if(list.begin(), list.end(), [&](const auto& d) { return d.code == p.instrument; });
            ASSERT_NE(c, list.end()) << p.instrument << " is not the broker's";
            const bool boughtOption = c->kind == 'O' && p.direction == THOST_FTDC_PD_Long;
            options += boughtOption;
            const double expected =
                boughtOption ? 0 : (p.today + p.yesterday) * p.preSettlement * c->multiple * c->margin;
            EXPECT_NEAR(p.margin, expected, 0.005) << investor << " " << p.instrument;
            margin += p.margin;
            EXPECT_NE(a->settlement.find(p.instrument), std::string::npos) << "the statement leaves out " << p.instrument;
        }
        EXPECT_NEAR(a->money.margin, margin, 0.005) << investor;
    }
    EXPECT_GE(options, 1u) << "no option position to exercise";
}

}  // namespace
