// The three-key panel against the simulated broker: "买" with a volume of 2
// at the counter price sends one order the broker receives with every field
// as the form shows it; once it fills, the position line, the close button
// and the recent-returns line follow. "撤最新" cancels a resting order under
// 3318. The hub's deliveries (1055) are handed to the frame by the test once
// the account's model holds the change.

#include <memory>
#include <string>

#include "Trade/VXTrade/LastOrderInfos.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "TradeUI/DlgTrade/DlgTradeThree.h"
#include "TradeUI/DlgTrade/SelAccGroupOps.h"
#include "tests/TradeUI/DlgTrade/e2e/OrderUISimTest.h"
#include "tools/sim/ctp_trader/SimControl.h"

namespace vxtest {
namespace {

class ThreeKeySimTest : public OrderUISimTest {
protected:
    void SetUp() override {
        OrderUISimTest::SetUp();
        // Enough on the ask for the whole order to fill at once.
        front.broker().setBook("rb2410", {{3498, 4}}, {{3500, 5}}, 3800, 3200);
        // The form prices from the same book the broker matches against.
        quote = std::make_shared<QuoteData>(QS_CTP_MD);
        quote->codeKey = key("rb2410");
        quote->lastPrice = 3499;
        quote->preSettlementPrice = 3490;
        quote->askBid[0] = {4, 5, 3498, 3500};
        TradeQuotes::setLookup([this](const CodeKey& k) -> QuoteDataPtr {
            return k == key("rb2410") ? quote : nullptr;
        });
        LastOrderInfos::getInstance().clear();
    }
    void TearDown() override {
        TradeQuotes::setLookup(nullptr);
        OrderUISimTest::TearDown();
    }
    static SelItemKey rbItem() {
        SelItemKey item;
        item.kind = SelItemKey::KindCode;
        item.code = key("rb2410");
        return item;
    }
    static int32_t longVolume(const std::shared_ptr<Account>& a) {
        return selPosVolume(SelAccGroup(a), PosKey(key("rb2410"), DirectionType::Buy, HedgeType::Speculation));
    }
    // The window group lets go of the account, its orders end and the
    // account lets go of its roots.
    static void logOut(DlgTradeThree& frame, const std::shared_ptr<Account>& a) {
        frame.setGroupSelAccGroup(SelAccGroup());
        a->stop();
        EXPECT_TRUE(eventually([&] { return !a->isLogined(); }));
        a->clearOrders();
    }

    std::shared_ptr<QuoteData> quote;
};

TEST_F(ThreeKeySimTest, BuyReachesTheBrokerAndTheFormFollowsTheFill) {
    auto a = ready(2, "u1");
    makeTradable();
    settings(R"({"t7":false})");
    DlgTradeThree frame;
    frame.setRect({0, 0, 900, 380});
    frame.setGroupSelAccGroup(SelAccGroup(a));
    frame.setSelItemKey(rbItem());
    ASSERT_TRUE(frame.isTradable());
    DlgSubTradeThree& form = frame.subPanel();
    form.volumeEdit().setInt(2);
    EXPECT_EQ(form.buyButton().priceText(), L"3500.00");
    EXPECT_TRUE(form.closeButton().isDisabled()) << "nothing held yet";
    const size_t before = front.broker().orders().size();

    form.onButtonClicked(&form.buyButton());
    ASSERT_TRUE(eventually([&] { return front.broker().orders().size() == before + 1; }, ms(20000)));
    EXPECT_TRUE(boxes->seen.empty()) << "t7 off: no box";
    const CTP_677::CThostFtdcOrderField sent = front.broker().orders().back();
    EXPECT_STREQ(sent.InstrumentID, "rb2410");
    EXPECT_STREQ(sent.InvestorID, "u1");
    EXPECT_EQ(sent.Direction, '0');
    EXPECT_EQ(sent.CombOffsetFlag[0], '0');
    EXPECT_EQ(sent.CombHedgeFlag[0], '1');
    EXPECT_EQ(sent.VolumeTotalOriginal, 2);
    EXPECT_EQ(sent.LimitPrice, 3500);
    EXPECT_EQ(sent.TimeCondition, '3');
    EXPECT_EQ(sent.VolumeCondition, '1');
    // The control port's listing, as the screen test reads it.
    const std::string listed = simctp::SimControl(front).execute("orders u1");
    EXPECT_NE(listed.find("rb2410 0 0 2 3500 "), std::string::npos) << listed;
    EXPECT_EQ(listed.substr(listed.size() - 2), "ok");

    ASSERT_TRUE(eventually([&] { return longVolume(a) == 2; }, ms(20000)));
    frame.onUserWndMsg(1055, nullptr);
    EXPECT_EQ(form.posVolInfo().longVolume(), 2);
    EXPECT_EQ(form.posVolInfo().shortVolume(), 0);
    EXPECT_FALSE(form.closeButton().isDisabled());
    ASSERT_TRUE(eventually([&] { return LastOrderInfos::getInstance().size() > 0; }));
    EXPECT_NE(form.lastOrders().rowText(0).find(L"买开"), std::wstring::npos) << form.lastOrders().rowText(0);
    logOut(frame, a);
}

TEST_F(ThreeKeySimTest, CancelLatestCancelsTheRestingOrder) {
    auto a = ready(2, "u1");
    makeTradable();
    settings(R"({"t7":false,"t8":false})");
    DlgTradeThree frame;
    frame.setRect({0, 0, 900, 380});
    frame.setGroupSelAccGroup(SelAccGroup(a));
    frame.setSelItemKey(rbItem());
    DlgSubTradeThree& form = frame.subPanel();
    form.priceCombo().setTypedPrice(3300);  // below the bid: it rests
    form.onButtonClicked(&form.buyButton());
    ASSERT_TRUE(eventually([&] {
        return selLastRevocableOrder(SelAccGroup(a), key("rb2410")).getKind() != OrderKeyEx::None;
    }, ms(20000)));

    form.onButtonClicked(&form.cancelLatestButton());
    EXPECT_TRUE(boxes->seen.empty());
    ASSERT_TRUE(eventually([&] {
        const auto orders = front.broker().orders();
        return !orders.empty() && orders.back().OrderStatus == '5';
    }, ms(20000)));
    EXPECT_FALSE(recordsOfType(*a, DlgSubTradeThree::kLogCancelLatest).empty());
    logOut(frame, a);
}

}  // namespace
}  // namespace vxtest
