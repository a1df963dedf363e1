// A keyboard close over a month roll's resting close, against the simulated
// broker: u1 holds 10 lots of m2409 and rolls 6 of them into m2501, closing
// first; 3 fill at once and the roll's close rests with 3 more. A close of 6
// then has 4 lots free and must cancel the roll's close for the other 2
// ("t11"). The gate names the roll's order in its box and the start cancels
// exactly that; without a box, or when the start would need more than the
// box named, nothing of the roll is cancelled.

#include <string>
#include <vector>

#include "Account/e2e/PushedBook.h"
#include "Account/e2e/RollRequest.h"
#include "Account/e2e/SimHoldings.h"
#include "Halvane/Logs/LogTypes.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/CloseSmartOrders.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Strategy/OrderRuleReverse.h"
#include "Trade/VXTrade/Strategy/TransMonthRule.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "TradeUI/DlgTrade/DlgSubTradeKeyboard.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "tests/TradeUI/DlgTrade/e2e/GateSimFixture.h"

namespace vxtest {
namespace {

constexpr const wchar_t* kTitle = L"下单确认：键盘下单";
constexpr const wchar_t* kAsk = L"?请确认是否继续下单？";

class CloseCancelGateSimTest : public GateSimTest {
protected:
    void SetUp() override {
        GateSimTest::SetUp();
        // Three lots bid: the roll's close of 6 fills 3 and rests with 3.
        front.broker().setBook("m2409", {{3000, 3}}, {{3010, 20}}, 3600, 2700);
        front.broker().setBook("m2501", {{2940, 20}}, {{2950, 20}}, 3600, 2700);
        auto u1 = *front.broker().account("9999", "u1");
        hold(u1, {"m2409", "DCE", THOST_FTDC_D_Buy, 10, 3100, "      12"});
        front.broker().addAccount(u1);
        TradeQuotes::setLookup([](const CodeKey& k) { return VXQuotation::getInstance().getQuoteData(k); });
        // Outside the exchange's sessions the gate would offer a condition order.
        settings(R"({"t13":false})");
    }
    void TearDown() override {
        boxes->onBox = nullptr;
        for (const auto& root : others) {
            std::unique_lock lock(root->rootLock());
            SmartOrderBase* order = root->getOrder();
            if (order && !order->isReleased()) order->release();
        }
        others.clear();
        if (group) {
            group->groupOrders().clear();
            AccountMgr::getInstance().delAccGroup(group);
            group.reset();
        }
        CloseSmartOrders::withdrawCancelConsent();
        GateSimTest::TearDown();
        TradeQuotes::setLookup(nullptr);
        EXPECT_TRUE(drainPool());
    }

    // u1 with the roll under way: 3 rolled, the roll's close resting with 3,
    // 4 lots of m2409 free.
    std::shared_ptr<Account> rolling() {
        auto a = readyWithPositions(2, "u1");
        pushQuoteBook(key("m2409"), 3000, 3010);
        pushQuoteBook(key("m2501"), 2940, 2950);
        InsertOrderInfoEx r = rollRequest(key("SP m2409&m2501"), SelAccGroup(a), TransMonthRule::kDirect,
                                          TransMonthRule::kCloseFirst, 6, 0);
        auto root = TradeOrders::startOrder(r, kLogUserTransMonth);
        EXPECT_TRUE(root);
        if (root) roots.push_back(std::static_pointer_cast<AccSmartOrder>(root->getOrder()->shared_from_this()));
        EXPECT_TRUE(eventually([&] { return sent("m2501", '0') == std::vector<int>{3}; }));
        EXPECT_TRUE(eventually([&] { return freeLots(*a) == 4 && pendingCloses(*a).size() == 1; }));
        return a;
    }
    static PosKey m2409Long() { return PosKey(key("m2409"), DirectionType::Buy, HedgeType::Speculation); }
    static int freeLots(const AccountBase& a) {
        const auto p = a.getPosInfo(m2409Long());
        return p ? p->getTdAvailable() + p->getYdAvailable() : -1;
    }
    static std::vector<OrderInfoPtr> pendingCloses(AccountBase& a) {
        return a.positionSuit().orders().getCloseOrderInfos(m2409Long());
    }
    // A sell closing `volume` lots of m2409 at 3100, above the bid: it rests.
    static InsertOrderInfoEx sellClose(const std::shared_ptr<Account>& a, int volume, double price = 3100) {
        InsertOrderInfoEx o(key("m2409"), SelAccGroup(a));
        o.direction = '1';
        o.offsetFlag = '1';
        o.price = price;
        o.volume = volume;
        o.priceType = PriceType::Limit;
        return o;
    }
    // Started as the keyboard panel starts what its gate let through.
    bool startAs(InsertOrderInfoEx& o, uint32_t logType) {
        auto root = TradeOrders::startOrder(o, logType);
        if (!root) return false;
        roots.push_back(std::static_pointer_cast<AccSmartOrder>(root->getOrder()->shared_from_this()));
        return true;
    }
    // u1's orders at the broker on one instrument and offset: their lots, in order.
    std::vector<int> sent(const char* code, char offset) {
        std::vector<int> v;
        for (const auto& o : front.broker().orders())
            if (std::string_view(o.InvestorID) == "u1" && std::string_view(o.InstrumentID) == code &&
                o.CombOffsetFlag[0] == offset)
                v.push_back(o.VolumeTotalOriginal);
        return v;
    }
    // The broker's status of u1's `n`-th close of m2409 (0: the roll's).
    char closeStatus(size_t n) {
        size_t seen = 0;
        for (const auto& o : front.broker().orders())
            if (std::string_view(o.InvestorID) == "u1" && std::string_view(o.InstrumentID) == "m2409" &&
                o.CombOffsetFlag[0] == '1' && seen++ == n)
                return o.OrderStatus;
        return 0;
    }
    // Started as the position list starts a quick action its gate let through;
    // the root is kept for the test.
    bool startOther(InsertOrderInfoEx& o, uint32_t logType) {
        auto root = TradeOrders::startOrder(o, logType);
        if (!root) return false;
        others.push_back(root);
        return true;
    }
    // A group of u1 alone, known to the manager as the panels' groups are.
    SelAccGroup groupOf(const std::shared_ptr<Account>& a) {
        AccountMgr& mgr = AccountMgr::getInstance();
        group = mgr.newAccGroup(L"平仓组");
        EXPECT_EQ(mgr.setAccToGroup(a, group), L"");
        return SelAccGroup(group);
    }
    // The reverse of u1's long m2409, closing first: a sell of `volume` at
    // 3100 that closes, then opens.
    static InsertOrderInfoEx reverse(const std::shared_ptr<Account>& a, int volume) {
        InsertOrderInfoEx o = sellClose(a, volume);
        o.offsetFlag = '0';
        o.rules.addRule(std::make_shared<OrderRuleReverse>(OrderRuleReverse::kCloseFirst));
        return o;
    }
    // A group close of u1's 6 lots or a quick reverse of 6 over the roll, first
    // with no box, then with one that is agreed.
    void namesOrCancelsNothing(bool groupClose) {
        auto a = rolling();
        const std::vector<OrderInfoPtr> resting = pendingCloses(*a);
        ASSERT_EQ(resting.size(), 1u);
        const std::wstring named = std::to_wstring(resting[0]->orderKey) + L"（移仓换月下单）";
        InsertOrderInfoEx o = groupClose ? sellClose(a, 6) : reverse(a, 6);
        if (groupClose) o.target = groupOf(a);
        const std::wstring shown = groupClose ? a->getShowName() + L"：" + named : named;
        const auto gate = [&](bool confirm) {
            return groupClose ? confirmInsertOrder(L"下单确认：快捷平仓100%", nullptr, o, confirm)
                              : confirmReverse(nullptr, nullptr, o, confirm);
        };

        // No box: refused, naming what it would have cancelled; nothing is.
        boxes->answer({L"确定"});
        EXPECT_FALSE(gate(false));
        ASSERT_EQ(boxes->seen.size(), 1u);
        std::wstring refusal = boxes->seen[0].text;
        std::erase(refusal, L'\n');  // the box breaks the long line
        EXPECT_EQ(refusal, L"平仓需先撤销委托：" + shown + L"，未下单（下单确认已关闭）");
        ASSERT_TRUE(front.quiesce());
        EXPECT_EQ(sent("m2409", '1'), std::vector<int>{6});
        EXPECT_EQ(closeStatus(0), THOST_FTDC_OST_PartTradedQueueing);

        // The box names the roll's order; agreed, the start cancels it and
        // closes the 4 free lots and the 2 it freed.
        boxes->seen.clear();
        boxes->answer({L"确定"});
        ASSERT_TRUE(gate(true));
        ASSERT_EQ(boxes->seen.size(), 1u);
        const std::wstring& box = boxes->seen[0].text;
        EXPECT_NE(box.find(L"、平仓将先撤销委托：" + shown), std::wstring::npos) << to_utf8String(box);
        ASSERT_TRUE(startOther(o, groupClose ? kLogUserClose100 : kLogUserReverse));
        EXPECT_TRUE(eventually([&] {
            return closeStatus(0) == THOST_FTDC_OST_Canceled && sent("m2409", '1') == std::vector<int>{6, 4, 2};
        }));
        EXPECT_EQ(sent("m2501", '0'), std::vector<int>{3}) << "the roll opens nothing more";
    }
    size_t fittingRecordsWith(const AccountBase& a, const std::wstring& part) {
        size_t n = 0;
        for (const auto& r : recordsOfType(a, kLogGenClose)) n += r->text.find(part) != std::wstring::npos;
        return n;
    }

    std::vector<std::shared_ptr<RootSmartOrderBase>> others;
    std::shared_ptr<AccGroup> group;
};

TEST_F(CloseCancelGateSimTest, AKeyboardCloseOverARollsRestingCloseNamesItOrCancelsNothing) {
    auto a = rolling();
    const std::vector<OrderInfoPtr> resting = pendingCloses(*a);
    ASSERT_EQ(resting.size(), 1u);
    const std::wstring named = std::to_wstring(resting[0]->orderKey) + L"（移仓换月下单）";
    InsertOrderInfoEx o = sellClose(a, 6);

    // "t10" off: no box would show what is cancelled, so nothing is.
    boxes->answer({L"确定"});
    EXPECT_FALSE(confirmInsertOrder(kTitle, nullptr, o, false));
    ASSERT_EQ(boxes->seen.size(), 1u);
    std::wstring refusal = boxes->seen[0].text;
    std::erase(refusal, L'\n');  // the box breaks the long line
    EXPECT_EQ(refusal, L"平仓需先撤销委托：" + named + L"，未下单（下单确认已关闭）");
    ASSERT_TRUE(front.quiesce());
    EXPECT_EQ(sent("m2409", '1'), std::vector<int>{6});
    EXPECT_EQ(closeStatus(0), THOST_FTDC_OST_PartTradedQueueing);

    // "t10" on: the box names the roll's order; agreed, the start cancels it
    // and closes the 4 free lots and the 2 it freed.
    boxes->seen.clear();
    boxes->answer({L"确定"});
    ASSERT_TRUE(confirmInsertOrder(kTitle, nullptr, o, true));
    ASSERT_EQ(boxes->seen.size(), 1u);
    const std::wstring& box = boxes->seen[0].text;
    EXPECT_TRUE(box.ends_with(L"|下单风控提示：\n1、平仓将先撤销委托：" + named + kAsk)) << to_utf8String(box);
    ASSERT_TRUE(startAs(o, kLogUserKeyboardOrderKey));
    EXPECT_TRUE(eventually([&] {
        return closeStatus(0) == THOST_FTDC_OST_Canceled && sent("m2409", '1') == std::vector<int>{6, 4, 2};
    }));
    EXPECT_EQ(sent("m2501", '0'), std::vector<int>{3}) << "the roll opens nothing more";
}

// The account logged out while the box is open: the gate says so and nothing
// starts; the roll's close stays.
TEST_F(CloseCancelGateSimTest, LoggedOutWhileTheBoxIsOpenNothingOfTheRollIsCancelled) {
    auto a = rolling();
    InsertOrderInfoEx o = sellClose(a, 6);
    boxes->onBox = [&](VXWnd&) {
        if (boxes->seen.size() == 1) a->stop();
    };
    boxes->answer({L"确定", L"确定"});
    EXPECT_FALSE(confirmInsertOrder(kTitle, nullptr, o, true));
    ASSERT_EQ(boxes->seen.size(), 2u);
    EXPECT_NE(boxes->seen[0].text.find(L"1、平仓将先撤销委托："), std::wstring::npos);
    EXPECT_EQ(boxes->seen[1].text, L"账号未登录");
    ASSERT_TRUE(front.quiesce());
    EXPECT_EQ(sent("m2409", '1'), std::vector<int>{6});
    EXPECT_EQ(closeStatus(0), THOST_FTDC_OST_PartTradedQueueing);
}

// While the box (naming the roll's order) is open another close of 2 rests:
// the start would now have to cancel it too, which the box never showed, so
// it starts nothing and says which order it would have needed.
TEST_F(CloseCancelGateSimTest, AStartThatWouldCancelMoreThanTheBoxNamedSendsNothing) {
    auto a = rolling();
    InsertOrderInfoEx o = sellClose(a, 6);
    boxes->onBox = [&](VXWnd&) {
        if (boxes->seen.size() != 1) return;
        InsertOrderInfoEx other = sellClose(a, 2, 3200);
        ASSERT_TRUE(startAs(other, 3306));
        ASSERT_TRUE(eventually([&] { return freeLots(*a) == 2 && pendingCloses(*a).size() == 2; }));
    };
    boxes->answer({L"确定"});
    ASSERT_TRUE(confirmInsertOrder(kTitle, nullptr, o, true));
    ASSERT_EQ(boxes->seen.size(), 1u);
    const std::vector<OrderInfoPtr> resting = pendingCloses(*a);
    ASSERT_EQ(resting.size(), 2u);
    const int32_t other = resting[0]->getPrice() == 3200 ? resting[0]->orderKey : resting[1]->orderKey;

    EXPECT_FALSE(startAs(o, kLogUserKeyboardOrderKey));
    EXPECT_TRUE(eventually([&] {
        return fittingRecordsWith(*a, L"平仓需撤销未经确认的委托" + std::to_wstring(other) + L"，未下单") == 1;
    }));
    ASSERT_TRUE(front.quiesce());
    EXPECT_EQ(sent("m2409", '1'), (std::vector<int>{6, 2}));
    EXPECT_EQ(closeStatus(0), THOST_FTDC_OST_PartTradedQueueing);
    EXPECT_EQ(closeStatus(1), THOST_FTDC_OST_NoTradeQueueing);
}

// The same roll under a group close ("快捷平仓100%" of a group of u1) and
// under a quick reverse of u1: each names the roll's order in its box (the
// group's with the member's name) and the start cancels that; without a box
// nothing of the roll is cancelled and a message says why.
TEST_F(CloseCancelGateSimTest, AGroupCloseNamesTheRollsOrderOrCancelsNothing) { namesOrCancelsNothing(true); }

TEST_F(CloseCancelGateSimTest, AQuickReverseNamesTheRollsOrderOrCancelsNothing) { namesOrCancelsNothing(false); }

}  // namespace
}  // namespace vxtest
