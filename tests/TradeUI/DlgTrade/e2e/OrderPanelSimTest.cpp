// The order panel frame and the spread box against the simulated broker: the
// frame is tradable exactly while an account of the selected group is logged
// in there, and a leg button of the spread box sends one leg order to the
// broker under log type 3340, and no second one while that order works.

#include <memory>
#include <string>

#include "Account/e2e/ArbOrderSupport.h"
#include "Account/e2e/ArbSimFixture.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/Logs/LogTypes.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "TradeUI/DlgTrade/DlgArbQuote.h"
#include "TradeUI/DlgTrade/DlgFiveQuote.h"
#include "TradeUI/DlgTrade/DlgRuleManagerBase.h"
#include "TradeUI/DlgTrade/DlgTradeBaseT.h"
#include "tests/TradeUI/DlgTrade/RecordingSubPanel.h"
#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/OrderBookFixtures.h"
#include "tests/support/SpreadPositionFixtures.h"

namespace vxtest {
namespace {

using Frame = DlgTradeBaseT<DlgFiveQuote, ordertest::RecordingSubPanel, DlgRuleManagerBase>;

class OrderPanelSimTest : public ArbSimTest {
protected:
    void SetUp() override {
        ArbSimTest::SetUp();
        UIPlatform::install(std::make_unique<HeadlessPlatform>());
        uiApp = std::make_unique<TestApp>();
        ASSERT_EQ(uiApp->init(), 0);
        PathConfig::getInstance().setInstallFolders();
        MainThemes::load(theme, "/nonexistent/Themes.json");
        // The leg order's counter price comes from the quote service's snapshot,
        // as the program's start-up wires it.
        TradeQuotes::useQuotation();
    }
    void TearDown() override {
        TradeQuotes::setLookup(nullptr);
        MainThemes::release(theme);
        uiApp.reset();
        UIPlatform::install(nullptr);
        ArbSimTest::TearDown();
    }
    static bool waitLoggedOut(const AccountBase& a) {
        return eventually([&] { return !a.isLogined(); });
    }
    // The broker's orders of one investor.
    size_t brokerOrdersOf(const char* investor) {
        size_t n = 0;
        for (const auto& o : front.broker().orders()) n += std::string(o.InvestorID) == investor;
        return n;
    }

    std::unique_ptr<TestApp> uiApp;
    std::unique_ptr<MainThemes> theme;
};

// Both members of the selected group logged out: not tradable; one logged in
// at the broker is enough; logged out again, not tradable.
TEST_F(OrderPanelSimTest, TradableWhileAMemberOfTheGroupIsLoggedIn) {
    auto a = makeAccount(2, "u1");
    auto b = makeAccount(3, "u2");
    AccountMgr::getInstance().addAcc(a, nullptr);
    AccountMgr::getInstance().addAcc(b, nullptr);
    const AccGroupRef group = AccountMgr::getInstance().newAccGroup(L"一组");
    AccountMgr::getInstance().setAccsToGroup({a, b}, group);
    // The instrument's record comes with the broker's list at the first login.
    a->login();
    ASSERT_TRUE(waitLogined(*a));
    ASSERT_TRUE(eventually([&] { return CodeInfos::getInstance().isTradeCodesOfToday(); }));
    Frame frame;
    frame.setGroupSelAccGroup(SelAccGroup(group));
    frame.setSelItemKey(ordertest::codeItem("rb2410"));
    EXPECT_TRUE(frame.isTradable());
    a->stop();
    ASSERT_TRUE(waitLoggedOut(*a));
    EXPECT_FALSE(frame.isTradable()) << "no member logged in";
    b->login();
    ASSERT_TRUE(waitLogined(*b));
    EXPECT_TRUE(frame.isTradable()) << "one member is enough";
    b->stop();
    ASSERT_TRUE(waitLoggedOut(*b));
    EXPECT_FALSE(frame.isTradable());
    frame.setGroupSelAccGroup(SelAccGroup());
    AccountMgr::getInstance().delAccGroup(group);  // the members let go of it
}

// A long 1:2 spread holding one lot of each leg misses a lot of B: its
// "缺腿补仓" button on B's bid row sells one lot of B in B's account at the
// broker, logged under 3340; a second click before the recompute sends nothing.
TEST_F(OrderPanelSimTest, ALegButtonSendsOneLegOrderToTheBroker) {
    auto a = logIn(2, "u1");
    auto b = logIn(3, "u2");
    pushLegQuote("m2501", 2951, 2952);
    ordertest::SpreadPosition pos(a, b, {"m2409", 1, 1}, {"m2501", 2, 1}, '0');
    ASSERT_TRUE(pos.position);
    DlgArbQuote box(nullptr, nullptr);
    box.setRect({0, 0, 300, 312});
    box.setSelItemKey(pos.item());
    DlgArbQuote::Button& sell = box.button(3);
    ASSERT_FALSE(sell.isHidden());
    ASSERT_EQ(sell.kind, 1);
    ASSERT_EQ(sell.volume, 1);
    const size_t before = brokerOrdersOf("u2");

    box.onButtonClicked(&sell);
    ASSERT_TRUE(eventually([&] { return brokerOrdersOf("u2") == before + 1; }, ms(20000)));
    const CTP_677::CThostFtdcOrderField sent = front.broker().orders().back();
    EXPECT_STREQ(sent.InstrumentID, "m2501");
    EXPECT_EQ(sent.Direction, '1');
    EXPECT_EQ(sent.CombOffsetFlag[0], '0');
    EXPECT_EQ(sent.VolumeTotalOriginal, 1);
    EXPECT_FALSE(recordsOfType(*b, kLogUserSpreadFillLeg).empty());
    EXPECT_TRUE(sell.isDisabled());

    box.onButtonClicked(&sell);
    EXPECT_EQ(brokerOrdersOf("u2"), before + 1) << "the leg is not sent twice";
    // Its reports end with the link; the account lets go of the repair root.
    b->stop();
    ASSERT_TRUE(waitLoggedOut(*b));
    b->clearOrders();
}

// The "缺腿补仓" leg order rests at the broker. Its own acceptance report
// (1051) and a resize recompute the buttons with the same missing lot: the
// button stays off and a second click sends nothing, so B is not sold twice.
// Once the lot fills, the position misses nothing and the button goes.
TEST_F(OrderPanelSimTest, ALegButtonStaysOffWhileItsOrderRests) {
    auto a = logIn(2, "u1");
    auto b = logIn(3, "u2");
    pushLegQuote("m2501", 2951, 2952);
    ordertest::SpreadPosition pos(a, b, {"m2409", 1, 1}, {"m2501", 2, 1}, '0');
    ASSERT_TRUE(pos.position);
    DlgArbQuote box(nullptr, nullptr);
    box.setRect({0, 0, 300, 312});
    box.setSelItemKey(pos.item());
    DlgArbQuote::Button& sell = box.button(3);
    ASSERT_FALSE(sell.isHidden());
    ASSERT_EQ(sell.kind, 1);
    const size_t before = brokerOrdersOf("u2");

    box.onButtonClicked(&sell);
    ASSERT_TRUE(eventually([&] { return brokerOrdersOf("u2") == before + 1; }, ms(20000)));
    // The account hears the broker accept it: the order rests in the book.
    ASSERT_TRUE(eventually(
        [&] { return !b->positionSuit().orders().getRevocableOrderInfos(key("m2501"), '1').empty(); }, ms(20000)));
    box.onUserWndMsg(kMsgOrdersChanged, nullptr);
    EXPECT_TRUE(sell.isDisabled()) << "its order rests";
    EXPECT_EQ(sell.volume, 1);
    box.setRect({0, 0, 320, 312});
    EXPECT_TRUE(sell.isDisabled()) << "a resize recomputes the buttons too";
    box.onButtonClicked(&sell);
    EXPECT_EQ(brokerOrdersOf("u2"), before + 1) << "one leg order at the broker";

    // u3 buys the lot: B is complete, nothing is missing any more.
    counterparty("m2501", '0', '0', 2951, 1);
    ASSERT_TRUE(eventually([&] {
        const std::vector<LegMissInfo> legs = box.getLegMissMore();
        return legs.size() == 2 && legs[1].missVolume == 0;
    }, ms(20000)));
    box.onUserWndMsg(kMsgTradesChanged, nullptr);
    EXPECT_TRUE(sell.isHidden());
    EXPECT_EQ(brokerOrdersOf("u2"), before + 1);
    b->stop();
    ASSERT_TRUE(waitLoggedOut(*b));
    b->clearOrders();
}

// B's missing lot already rests at the broker as another order's opening
// sell (the spread order's own leg order): "缺腿补仓" offers nothing for it, and
// a click sends no second lot; once that order is cancelled the lot is missing
// again and the button offers it.
TEST_F(OrderPanelSimTest, ALegButtonOffersNothingALegOrderInTheBookAlreadyCovers) {
    auto a = logIn(2, "u1");
    auto b = logIn(3, "u2");
    pushLegQuote("m2501", 2951, 2952);
    ordertest::SpreadPosition pos(a, b, {"m2409", 1, 1}, {"m2501", 2, 1}, '0');
    ASSERT_TRUE(pos.position);
    // Above the book's best bid: it rests.
    auto resting = sendLeg(b, "m2501", '1', '0', 1, 3050);
    ASSERT_TRUE(resting);
    ASSERT_TRUE(eventually(
        [&] { return !b->positionSuit().orders().getRevocableOrderInfos(key("m2501"), '1').empty(); }, ms(20000)));
    const size_t before = brokerOrdersOf("u2");
    DlgArbQuote box(nullptr, nullptr);
    box.setRect({0, 0, 300, 312});
    box.setSelItemKey(pos.item());
    DlgArbQuote::Button& sell = box.button(3);
    EXPECT_TRUE(sell.isHidden()) << "the missing lot works at the broker already";
    EXPECT_EQ(sell.volume, 0);
    box.onButtonClicked(&sell);
    EXPECT_EQ(brokerOrdersOf("u2"), before) << "no second lot of B";

    EXPECT_TRUE(b->cancelOrderByOrderKey(orderKeyOf(*resting), 104).empty());
    ASSERT_TRUE(eventually(
        [&] { return b->positionSuit().orders().getRevocableOrderInfos(key("m2501"), '1').empty(); }, ms(20000)));
    box.onUserWndMsg(kMsgTradesChanged, nullptr);
    EXPECT_FALSE(sell.isHidden());
    EXPECT_EQ(sell.volume, 1);
    b->stop();
    ASSERT_TRUE(waitLoggedOut(*b));
    b->clearOrders();
}

}  // namespace
}  // namespace vxtest
