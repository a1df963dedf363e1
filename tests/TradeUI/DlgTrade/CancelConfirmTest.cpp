// The questions before a cancel, a cancel of all, a re-pricing and a quick reverse:
// which box with which lines, which checks still run with the question switched
// off, and the reverse's legs in the order of the reverse mode.

#include <functional>

#include <fmt/xchar.h>

#include "ConfirmFixture.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Order/GroupSmartOrder.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"

using namespace confirmtest;

// Runs the questions asked before a cancel, a re-pricing and a reverse against scripted answers,
// and compares the returned decision with the boxes recorded. Table cases rebuild the books, load
// one set of "Trade" settings, file orders or a position, queue the captions to press, and only
// then make the call. The group test files its order through a group linked to the fixture's
// account, and that link has to be undone before the account's books are torn down.
class CancelConfirm : public ConfirmFixture {
public:
    // The group goes first because dropGroup() still uses the account, whose books the base
    // TearDown takes down.
    void TearDown() override {
        dropGroup();
        ConfirmFixture::TearDown();
    }
    // Does nothing when the test made no group. Otherwise the account lets go of the group before
    // the fixture drops its own reference.
    void dropGroup() {
        if (!group) return;
        account->setGroup(nullptr);
        group.reset();
    }
    // A group of the books' account with one order of 2 lots of ag2512 filed.
    GroupSmartOrderRef groupOrder() {
        // The link is made in both directions: the account points to the group, and the group
        // lists the account.
        group = std::make_shared<AccGroup>(L"一组");
        account->setGroup(group);
        group->_addAcc0(account);
        InsertOrderInfoEx r = order('0', '0', 2, 3600);
        // order() targets the single account, so the target is replaced before the group order is
        // built from the request.
        r.target = SelAccGroup(group);
        auto o = std::make_shared<GroupSmartOrder>(r, 3306, group);
        // addOrderUnsafe() leaves the locking to its caller; the lock is held until the function
        // returns.
        std::unique_lock lock(group->groupOrders().ordersLock());
        group->groupOrders().addOrderUnsafe(o);
        return o;
    }
    // Looks the order up at call time. The table's lambdas need this, since the orders are filed
    // only after the table is built and anew for each case.
    OrderInfoPtr accountOrder(int seq) { return account->positionSuit().orders().getOrderInfo(seq); }

    std::shared_ptr<AccGroup> group;
};

// With t8 off, orders 41 to 43 pass with no box and a true result, but a selection holding
// cancelled order 44 still brings up the error box and returns false. One such order is enough to
// refuse the whole selection, as 41 together with 44 shows.
TEST_F(CancelConfirm, QuestionsAndRefusals) {
    // In the recorded text "|" ends the order lines and "?" starts the question; a box without
    // order lines therefore begins with "|?".
    const std::wstring line41 = L"合约 ag2512 价格：3600 买 开仓 5手 投机|";
    const OrderKeyEx k41(OrderKeyEx::OrderID, 41), k42(OrderKeyEx::OrderID, 42), k43(OrderKeyEx::OrderID, 43),
        k44(OrderKeyEx::OrderID, 44);
    struct Case {
        const char* name;
        const char* trade;
        std::function<bool(CancelConfirm&)> call;
        // Captions to press, in order; empty where no box is expected.
        std::vector<std::wstring> answers;
        bool result;
        std::vector<SeenBox> boxes;
    } cases[] = {
        {"one selected order", "{}",
         [&](CancelConfirm& t) { return showConfirmCancelOrder(nullptr, SelAccGroup(t.account), std::vector{k41}); },
         {L"确定"}, true, {{L"下单确认：撤单", line41 + L"?委托号：41，请确认是否撤销该委托？"}}},
        {"one selected order, 取消", "{}",
         [&](CancelConfirm& t) { return showConfirmCancelOrder(nullptr, SelAccGroup(t.account), std::vector{k41}); },
         {L"取消"}, false, {{L"下单确认：撤单", line41 + L"?委托号：41，请确认是否撤销该委托？"}}},
        {"three selected orders", "{}",
         [&](CancelConfirm& t) {
             // Several orders are asked about by their count, without a line for each.
             return showConfirmCancelOrder(nullptr, SelAccGroup(t.account), std::vector{k41, k42, k43});
         },
         {L"确定"}, true, {{L"下单确认：撤单", L"|?请确认是否撤销选中的3条合约的委托？"}}},
        {"three selected orders, t8 off", R"({"t8":false})",
         [&](CancelConfirm& t) {
             return showConfirmCancelOrder(nullptr, SelAccGroup(t.account), std::vector{k41, k42, k43});
         },
         {}, true, {}},
        {"an order already cancelled", "{}",
         [&](CancelConfirm& t) { return showConfirmCancelOrder(nullptr, SelAccGroup(t.account), std::vector{k41, k44}); },
         {L"确定"}, false, {{L"错误提示", L"该委托已撤单/已终止/废单，请重新选择！"}}},
        {"an order already cancelled, t8 off", R"({"t8":false})",
         [&](CancelConfirm& t) { return showConfirmCancelOrder(nullptr, SelAccGroup(t.account), std::vector{k44}); },
         {L"确定"}, false, {{L"错误提示", L"该委托已撤单/已终止/废单，请重新选择！"}}},
        {"an unknown order", "{}",
         [&](CancelConfirm& t) {
             return showConfirmCancelOrder(nullptr, SelAccGroup(t.account), std::vector{OrderKeyEx(OrderKeyEx::OrderID, 99)});
         },
         {L"确定"}, false, {{L"错误提示", L"未找到委托信息"}}},
        {"nothing selected", "{}",
         [&](CancelConfirm& t) { return showConfirmCancelOrder(nullptr, SelAccGroup(t.account), std::vector<OrderKeyEx>{}); },
         {L"确定"}, false, {{L"错误提示", L"请选择要撤单的委托合约！"}}},
        {"cancel latest of an account", "{}",
         [&](CancelConfirm& t) { return showConfirmCancelOrder(nullptr, SelAccGroup(t.account), k41); }, {L"确定"},
         true, {{L"下单确认：撤最新", line41 + L"?委托号：41，请确认是否撤销该委托？"}}},
        {"cancel latest of an account, t8 off", R"({"t8":false})",
         [&](CancelConfirm& t) { return showConfirmCancelOrder(nullptr, SelAccGroup(t.account), k41); }, {}, true, {}},
        {"cancel all", "{}", [](CancelConfirm&) { return showConfirmCancelAll(nullptr); }, {L"确定"}, true,
         {{L"下单确认：全撤", L"|?请确认是否撤销全部委托？"}}},
        {"cancel all, t8 off", R"({"t8":false})", [](CancelConfirm&) { return showConfirmCancelAll(nullptr); }, {},
         true, {}},
        {"re-pricing, t12 off", R"({"t12":false})",
         [](CancelConfirm& t) { return showConfirmChangePriceToOppo(nullptr, t.accountOrder(41)); }, {}, true, {}},
        {"re-pricing", "{}",
         [](CancelConfirm& t) { return showConfirmChangePriceToOppo(nullptr, t.accountOrder(41)); }, {L"确定"}, true,
         {{L"下单确认：按对手价改单",
           L"对合约 ag2512 价格：3600 买 开仓 5手 投机，|?执行撤单后按对手价改单操作，请确认是否继续下单？"}}},
        {"re-pricing no order", "{}",
         [](CancelConfirm&) { return showConfirmChangePriceToOppo(nullptr, nullptr); }, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must precede settings(), because fresh() loads "{}" and would wipe the case's switches.
        // It also empties the recorded boxes.
        fresh();
        settings(c.trade);
        resting(41, '0', '0', 5, 3600);
        resting(42, '0', '0', 1, 3590);
        resting(43, '1', '0', 1, 3610);
        // The price type '2' is spelled out only to reach the last argument, the status, where '5'
        // replaces the default '3'.
        resting(44, '0', '0', 1, 3600, '2', '5');  // cancelled
        answerBoxes(c.answers);
        EXPECT_EQ(c.call(*this), c.result);
        // An answer left over means an expected box never came up.
        EXPECT_EQ(boxesLeft(), 0u);
        // Stops the test on a mismatch, as the loop below indexes both lists with the same i.
        ASSERT_EQ(seen.size(), c.boxes.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].title, c.boxes[i].title) << i;
            EXPECT_EQ(seen[i].text, c.boxes[i].text) << i;
        }
    }
}

// A group order's key reads "L" and its local id; cancelling a group's latest
// order asks under "下单确认：撤单", without a price.
TEST_F(CancelConfirm, GroupOrdersAskByLocalID) {
    EXPECT_EQ(orderKeyText(OrderKeyEx(OrderKeyEx::OrderLID, 17)), L"L17");
    EXPECT_EQ(orderKeyText(OrderKeyEx(OrderKeyEx::OrderID, 17)), L"17");
    const GroupSmartOrderRef o = groupOrder();
    const OrderKeyEx key(OrderKeyEx::OrderLID, o->getID());
    answerBoxes({L"确定"});
    // A bare key takes the cancel-latest path; the same key inside a vector, further down, takes
    // the selected-orders path and is refused.
    EXPECT_TRUE(showConfirmCancelOrder(nullptr, SelAccGroup(group), key));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, L"下单确认：撤单");
    EXPECT_EQ(seen[0].text, fmt::format(L"合约 ag2512 买 开仓 2手 投机|?委托号：L{}，请确认是否撤销该委托？", o->getID()));
    // Selected in a grid: it has no live exchange order, so it cannot be cancelled.
    seen.clear();
    answerBoxes({L"确定"});
    EXPECT_FALSE(showConfirmCancelOrder(nullptr, SelAccGroup(group), std::vector{key}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, L"该委托不可撤，请重新选择");
}

// Reverses one lot of a five-lot short, so the closing leg reads 1手 with 可用 5手. With t4 at 0 the
// close is listed first, with 1 the open. The box carries its own title, not the one passed in.
TEST_F(CancelConfirm, ReverseListsTheLegsInTheReverseModesOrder) {
    const std::wstring closeLeg = L"合约 ag2512 价格：3600 买 平仓 1手 可用 5手 投机";
    const std::wstring openLeg = L"合约 ag2512 价格：3600 买 开仓 1手 投机";
    const std::wstring ask = L"?请确认是否继续下单？";
    struct Case {
        const char* trade;
        // False skips the question: no box appears and the call still returns true.
        bool confirm;
        std::vector<std::wstring> answers;
        bool result;
        std::vector<SeenBox> boxes;
    } cases[] = {
        {R"({"t4":0})", true, {L"确定"}, true, {{L"下单确认：快捷反手", closeLeg + L"\n" + openLeg + L"|" + ask}}},
        {R"({"t4":1})", true, {L"确定"}, true, {{L"下单确认：快捷反手", openLeg + L"\n" + closeLeg + L"|" + ask}}},
        {R"({"t4":1})", true, {L"取消"}, false, {{L"下单确认：快捷反手", openLeg + L"\n" + closeLeg + L"|" + ask}}},
        {R"({"t4":0})", false, {}, true, {}},
        // The loss limit refuses the opening leg: the risk box, nothing to start.
        {R"({"r13":true,"r14":5.0})", true, {L"确定"}, false,
         {{L"风控提示", L"1、当日账户权益亏损幅度达到您设定的 5% 限制不能继续开仓"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trade);
        fresh();
        settings(c.trade);
        // A short of 5 lots, giving the buy something to close.
        position('1', 5);
        // A loss of 5000 on 100000 is exactly 5%, so the r14 limit of 5.0 already refuses when it
        // is reached, not only when passed. The other cases carry the same loss but leave r13
        // unset, and no risk box appears.
        money(100000, -5000);
        answerBoxes(c.answers);
        // The opening leg of reversing the short: a buy.
        EXPECT_EQ(confirmReverse(L"ignored", nullptr, order('0', '0', 1, 3600), c.confirm), c.result);
        ASSERT_EQ(seen.size(), c.boxes.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].title, c.boxes[i].title) << i;
            EXPECT_EQ(seen[i].text, c.boxes[i].text) << i;
        }
    }
}
