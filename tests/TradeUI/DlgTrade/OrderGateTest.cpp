// The submission gate: the order of its checks (each stops at the first failure
// with its box), the tick grid, which boxes a confirmation shows, the refusal box,
// and what it does outside trading hours; boxes answered as the user would.

#include <cmath>
#include <functional>
#include <limits>

#include "ConfirmFixture.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "tests/Trade/VXTrade/Position/ArbTestSpreads.h"

using namespace confirmtest;

namespace {

std::shared_ptr<GridStrategyRule> grid(uint8_t basePriceType) {
    return std::make_shared<GridStrategyRule>(L"网格", true, basePriceType, 5, 5, 1, true);
}

}  // namespace

class OrderGate : public ConfirmFixture {
public:
    void SetUp() override {
        ConfirmFixture::SetUp();
        CodeInfo::setVarietyStatusLookup([this](const CodeKey&) { return status; });
    }
    void TearDown() override {
        CodeInfo::setVarietyStatusLookup(nullptr);
        if (group) {
            for (const auto& a : {account, second}) a->setGroup(nullptr);
            group.reset();
        }
        if (second) second->unregAll();
        second.reset();
        ConfirmFixture::TearDown();
    }
    // A group of the books' account (logged in) and a second one (logged
    // out), held by the account manager as the accounts dialog makes it.
    void makeGroup() {
        account->setLogined(true);
        second = std::make_shared<Account>(AccountMgr::newAccID(), "u2", L"", "pw");
        AccountMgr::getInstance().addAcc(second, nullptr);
        group = AccountMgr::getInstance().newAccGroup(L"一组");
        AccountMgr::getInstance().setAccsToGroup({account, second}, group);
    }
    // A buy closing `volume` lots of the short in ag2512, sent and filled at
    // another terminal: the position's report arrives here.
    void closedElsewhere(int volume) {
        suit().onRtnOrder(orderReport({.seq = 90, .code = "ag2512", .direction = '0', .offset = '4', .status = '0',
                                       .volume = volume, .traded = volume, .price = 3600, .sysId = "      5090"}));
        suit().onTraded(tradeReport({.id = "      90", .code = "ag2512", .direction = '0', .offset = '4',
                                     .volume = volume, .price = 3600, .seq = 90}));
    }
    // A user spread over the two instruments (its trade code begins with "!A").
    CodeKey spread() {
        const int32_t id = static_cast<int32_t>(account->getID());
        return arbtest::registerSpread(L"银油价差", {{ag, id}, {sc, id}}, L"A-B")->getCodeKey();
    }

    char status = '2';  // the variety's trading status: continuous trading
    std::shared_ptr<Account> second;
    std::shared_ptr<AccGroup> group;
};

TEST_F(OrderGate, ChecksInOrderAndBoxesAsTheUserAnswers) {
    const std::wstring buyLine = L"合约 ag2512 价格：3600 买 开仓 1手 投机";
    const std::wstring kAsk = L"?请确认是否继续下单？";
    struct Case {
        const char* name;
        std::string trade;
        std::function<void(OrderGate&, InsertOrderInfoEx&)> edit;  // of a limit buy, open, 1 lot at 3600 of ag
        bool confirm;
        std::vector<std::wstring> answers;
        bool result;
        std::vector<SeenBox> boxes;
        // What changes while the first box is open (a box runs the message loop).
        std::function<void(OrderGate&)> whileOpen = {};
    } cases[] = {
        {"confirm off, no warning: no box", "{}", {}, false, {}, true, {}},
        {"confirm on: the box, 确定", "{}", {}, true, {L"确定"}, true, {{L"下单确认：开仓", buyLine + L"|" + kAsk}}},
        {"confirm on: the box, 取消", "{}", {}, true, {L"取消"}, false, {{L"下单确认：开仓", buyLine + L"|" + kAsk}}},
        {"one warning shows the box without confirm", R"({"r1":true,"r2":10})",
         [](OrderGate&, InsertOrderInfoEx& o) { o.volume = 11; }, false, {L"确定"}, true,
         {{L"下单确认：开仓", L"合约 ag2512 价格：3600 买 开仓 11手 投机|下单风控提示：\n1、单笔下单已超过限制手数 10手" + kAsk}}},
        {"3650.0 on tick 1.0", "{}", [](OrderGate&, InsertOrderInfoEx& o) { o.price = 3650.0; }, false, {}, true, {}},
        {"3650.5 off tick 1.0", "{}", [](OrderGate&, InsertOrderInfoEx& o) { o.price = 3650.5; }, false, {L"确定"},
         false, {{L"错误提示", L"价格 3650.5 不合法，无法下单！"}}},
        // 0.3 / 0.1 is 2.9999999999999996: within the grid's allowance.
        {"0.3 on tick 0.1", "{}",
         [](OrderGate& t, InsertOrderInfoEx& o) {
             o.code = t.sc;
             o.price = 0.3;
         },
         false, {}, true, {}},
        {"NaN", "{}", [](OrderGate&, InsertOrderInfoEx& o) { o.price = std::nan(""); }, false, {L"确定"}, false,
         {{L"错误提示", L"价格 nan 不合法，无法下单！"}}},
        {"minus infinity", "{}", [](OrderGate&, InsertOrderInfoEx& o) { o.price = -INFINITY; }, false, {L"确定"}, false,
         {{L"错误提示", L"价格 -inf 不合法，无法下单！"}}},
        {"plus infinity", "{}", [](OrderGate&, InsertOrderInfoEx& o) { o.price = INFINITY; }, false, {L"确定"}, false,
         {{L"错误提示", L"价格 inf 不合法，无法下单！"}}},
        // 0 lies on every tick grid: the gate has no price limits to hold it
        // to (a combination may trade at 0); the exchange answers for it.
        {"price 0", "{}", [](OrderGate&, InsertOrderInfoEx& o) { o.price = 0; }, false, {}, true, {}},
        // The largest double is an absent price, though it is a whole number of ticks.
        {"the largest double", "{}",
         [](OrderGate&, InsertOrderInfoEx& o) { o.price = std::numeric_limits<double>::max(); }, false, {L"确定"},
         false, {{L"错误提示", L"价格 1.7976931348623157e+308 不合法，无法下单！"}}},
        {"tick 0", "{}",
         [](OrderGate& t, InsertOrderInfoEx& o) {
             o.code = t.addInstrument("ag2602", "SHFE", 15, CT_FUTURE, 0, [](CodeInfo& i) { i.priceTick = 0; });
         },
         false, {L"确定"}, false, {{L"错误提示", L"价格 3600 不合法，无法下单！"}}},
        {"tick NaN", "{}",
         [](OrderGate& t, InsertOrderInfoEx& o) {
             o.code = t.addInstrument("ag2603", "SHFE", 15, CT_FUTURE, 0, [](CodeInfo& i) { i.priceTick = std::nan(""); });
         },
         false, {L"确定"}, false, {{L"错误提示", L"价格 3600 不合法，无法下单！"}}},
        {"tick absent", "{}",
         [](OrderGate& t, InsertOrderInfoEx& o) { o.code = t.addInstrument("ag2604", "SHFE", 15, CT_FUTURE, 0); },
         false, {L"确定"}, false, {{L"错误提示", L"价格 3600 不合法，无法下单！"}}},
        {"a market order skips the tick and shows 市价", "{}",
         [](OrderGate&, InsertOrderInfoEx& o) {
             o.priceType = PriceType::Market;
             o.price = 0.5;
         },
         true, {L"确定"}, true, {{L"下单确认：开仓", L"合约 ag2512 价格：市价 买 开仓 1手 投机|" + kAsk}}},
        {"no account", "{}", [](OrderGate&, InsertOrderInfoEx& o) { o.target = SelAccGroup(); }, true, {L"确定"},
         false, {{L"错误提示", L"请选择账号"}}},
        // Right after the account: before the instrument is even looked at.
        {"grid priced from the order price, market order", "{}",
         [](OrderGate&, InsertOrderInfoEx& o) {
             o.priceType = PriceType::Market;
             o.code = CodeKey();
             o.rules.addRule(grid(GridStrategyRule::kOrderPrice));
         },
         true, {L"确定"}, false, {{L"错误提示", L"网格交易：市价单无法获取委托价"}}},
        {"grid priced from the fill, market order", "{}",
         [](OrderGate&, InsertOrderInfoEx& o) {
             o.priceType = PriceType::Market;
             o.rules.addRule(grid(GridStrategyRule::kTradePrice));
         },
         false, {}, true, {}},
        {"no instrument", "{}", [](OrderGate&, InsertOrderInfoEx& o) { o.code = CodeKey(); }, true, {L"确定"}, false,
         {{L"错误提示", L"请选择可交易合约"}}},
        {"volume 0", "{}", [](OrderGate&, InsertOrderInfoEx& o) { o.volume = 0; }, true, {L"确定"}, false,
         {{L"错误提示", L"下单数量不能为0"}}},
        {"volume negative", "{}", [](OrderGate&, InsertOrderInfoEx& o) { o.volume = -1; }, true, {L"确定"}, false,
         {{L"错误提示", L"下单数量不能为0"}}},
        {"no record for the instrument", "{}",
         [](OrderGate& t, InsertOrderInfoEx& o) { o.code = t.infos().getTradeCodeKey(std::string_view("zz2512")); },
         true, {L"确定"}, false, {{L"错误提示", L"获取合约信息失败"}}},
        {"a close without a position stops before any box of its own", "{}",
         [](OrderGate&, InsertOrderInfoEx& o) { o.offsetFlag = '1'; }, true, {L"确定"}, false,
         {{L"错误提示", L"平仓操作失败，没有找到该合约的持仓数据"}}},
        {"a close shows what is available", "{}",
         [](OrderGate& t, InsertOrderInfoEx& o) {
             t.position('1', 5);
             t.resting(7, '0', '1', 2, 3600);
             o.offsetFlag = '1';
         },
         true, {L"确定"}, true, {{L"下单确认：开仓", L"合约 ag2512 价格：3600 买 平仓 1手 可用 3手 投机|" + kAsk}}},
        {"a refusal shows the risk box and sends nothing", R"({"r13":true,"r14":5.0})",
         [](OrderGate& t, InsertOrderInfoEx&) { t.money(100000, -5000); }, true, {L"确定"}, false,
         {{L"风控提示", L"1、当日账户权益亏损幅度达到您设定的 5% 限制不能继续开仓"}}},
        {"a group with a member logged out: 否", "{}",
         [](OrderGate& t, InsertOrderInfoEx& o) {
             t.makeGroup();
             o.target = SelAccGroup(t.group);
             o.code = CodeKey();  // the question comes before the instrument check
         },
         true, {L"否"}, false, {{L"操作提示", L"有禁用/未登录账号，是否继续下单"}}},
        {"a group with a member logged out: 是 goes on", "{}",
         [](OrderGate& t, InsertOrderInfoEx& o) {
             t.makeGroup();
             o.target = SelAccGroup(t.group);
         },
         false, {L"是"}, true, {{L"操作提示", L"有禁用/未登录账号，是否继续下单"}}},
        // Outside trading hours a group order goes unchanged, and so does one whose
        // conversion the user declines.
        {"out of hours, a group", "{}",
         [](OrderGate& t, InsertOrderInfoEx& o) {
             t.makeGroup();
             t.second->setLogined(true);
             o.target = SelAccGroup(t.group);
             t.status = '0';
         },
         false, {}, true, {}},
        {"out of hours, t14 on, 取消", "{}", [](OrderGate& t, InsertOrderInfoEx&) { t.status = '0'; }, false,
         {L"取消"}, true,
         {{L"下单确认：开仓", buyLine + L"|非交易时间，报单失败?是否转为“连续交易时自动发出委托”的条件单"}}},
        {"out of hours, t13 off", R"({"t13":false})", [](OrderGate& t, InsertOrderInfoEx&) { t.status = '0'; }, false,
         {}, true, {}},
        // The conversion that cannot find the instrument's sessions says why and
        // sends nothing.
        {"out of hours, t14 off, conversion refused", R"({"t14":false})",
         [](OrderGate& t, InsertOrderInfoEx&) { t.status = '0'; }, false, {L"确定"}, false,
         {{L"错误提示", L"没有找到合约组信息"}}},
        // A user spread takes its own short path: no account, price or risk check.
        {"a spread with confirm false passes unchecked", R"({"r1":true,"r2":10})",
         [](OrderGate& t, InsertOrderInfoEx& o) {
             o.code = t.spread();
             o.target = SelAccGroup();
             o.price = std::nan("");
             o.volume = 11;
             o.offsetFlag = '1';
         },
         false, {}, true, {}},
        // Out of hours it meets the hours step ("t13" on, as single orders do),
        // which cannot turn a spread into a condition order: refused.
        {"a spread out of hours", R"({"t13":true})",
         [](OrderGate& t, InsertOrderInfoEx& o) {
             o.code = t.spread();
             t.status = '6';
         },
         false, {L"确定"}, false, {{L"错误提示", L"非交易时间，报单失败"}}},
        {"a spread out of hours without the conversion", R"({"t13":false})",
         [](OrderGate& t, InsertOrderInfoEx& o) {
             o.code = t.spread();
             t.status = '6';
         },
         false, {}, true, {}},
        // The accounts dialog deleted it; the panel's selection still holds it.
        {"a deleted group still selected", "{}",
         [](OrderGate& t, InsertOrderInfoEx& o) {
             t.makeGroup();
             t.second->setLogined(true);
             AccountMgr::getInstance().delAccGroup(t.group);
             o.target = SelAccGroup(t.group);
         },
         true, {L"确定"}, false, {{L"错误提示", L"组不存在"}}},
        {"a deleted account still selected", "{}",
         [](OrderGate& t, InsertOrderInfoEx&) { AccountMgr::getInstance().delAcc(t.account); }, true, {L"确定"},
         false, {{L"错误提示", L"该用户不存在"}}},
        // The user agreed to an order that can no longer go as the box showed it:
        // refused with why, and false, so the panel sends nothing.
        {"logged out while the box is open", "{}", [](OrderGate& t, InsertOrderInfoEx&) { t.account->setLogined(true); },
         true, {L"确定", L"确定"}, false,
         {{L"下单确认：开仓", buyLine + L"|" + kAsk}, {L"错误提示", L"账号未登录"}},
         [](OrderGate& t) { t.account->setLogined(false); }},
        {"the account deleted while the box is open", "{}", {}, true, {L"确定", L"确定"}, false,
         {{L"下单确认：开仓", buyLine + L"|" + kAsk}, {L"错误提示", L"该用户不存在"}},
         [](OrderGate& t) { AccountMgr::getInstance().delAcc(t.account); }},
        {"the group deleted while its question is open", "{}",
         [](OrderGate& t, InsertOrderInfoEx& o) {
             t.makeGroup();
             o.target = SelAccGroup(t.group);
         },
         false, {L"是", L"确定"}, false,
         {{L"操作提示", L"有禁用/未登录账号，是否继续下单"}, {L"错误提示", L"组不存在"}},
         [](OrderGate& t) { AccountMgr::getInstance().delAccGroup(t.group); }},
        // Another terminal's close fills while the box is open.
        {"the closed position gone while the box is open", "{}",
         [](OrderGate& t, InsertOrderInfoEx& o) {
             t.position('1', 5);
             o.offsetFlag = '1';
         },
         true, {L"确定", L"确定"}, false,
         {{L"下单确认：开仓", L"合约 ag2512 价格：3600 买 平仓 1手 可用 5手 投机|" + kAsk},
          {L"错误提示", L"平仓操作失败，没有找到该合约的持仓数据"}},
         [](OrderGate& t) { t.closedElsewhere(5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        status = '2';
        settings(c.trade);
        InsertOrderInfoEx o = order('0', '0', 1, 3600);
        if (c.edit) c.edit(*this, o);
        answerBoxes(c.answers);
        m_boxes.onBox = [&](VXWnd&) {
            if (seen.size() == 1 && c.whileOpen) c.whileOpen(*this);
        };
        EXPECT_EQ(confirmInsertOrder(L"下单确认：开仓", nullptr, o, c.confirm), c.result);
        EXPECT_EQ(boxesLeft(), 0u);
        ASSERT_EQ(seen.size(), c.boxes.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].title, c.boxes[i].title) << i;
            EXPECT_EQ(seen[i].text, c.boxes[i].text) << i;
        }
        if (group) {
            for (const auto& a : {account, second}) a->setGroup(nullptr);
            group.reset();
        }
    }
    m_boxes.onBox = nullptr;
}

// A limit price is on the tick grid within a millionth of a tick either way
// (the rounding of a price typed in decimals): just inside that width it
// goes, just past it the gate refuses it. Tick 1 and tick 0.1.
TEST_F(OrderGate, TickGridAllowsAMillionthOfATick) {
    struct Case {
        const char* name;
        bool tenth;  // sc2512 (tick 0.1), else ag2512 (tick 1)
        double price;
        bool goes;
    } cases[] = {
        {"tick 1, 0.999e-6 over", false, 3650 + 0.999e-6, true},
        {"tick 1, 0.999e-6 under", false, 3650 - 0.999e-6, true},
        {"tick 1, 1.001e-6 over", false, 3650 + 1.001e-6, false},
        {"tick 1, 1.001e-6 under", false, 3650 - 1.001e-6, false},
        {"tick 0.1, 0.999e-7 over", true, 80 + 0.999e-7, true},
        {"tick 0.1, 1.001e-7 under", true, 80 - 1.001e-7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        InsertOrderInfoEx o = order('0', '0', 1, c.price);
        if (c.tenth) o.code = sc;
        if (!c.goes) answerBoxes({L"确定"});
        EXPECT_EQ(confirmInsertOrder(L"下单确认：开仓", nullptr, o, false), c.goes);
        ASSERT_EQ(seen.size(), c.goes ? 0u : 1u);
        if (!c.goes) {
            EXPECT_EQ(seen[0].title, L"错误提示");
            EXPECT_TRUE(seen[0].text.ends_with(L" 不合法，无法下单！")) << to_utf8String(seen[0].text);
        }
    }
}

// A buy closing 4 of a short 5 while order 7 holds 3 of them: 2 lots must be
// freed by cancelling order 7 first ("t11"). The box names it; without a box
// ("t10" off and no warning) nothing is cancelled unseen: the gate refuses.
TEST_F(OrderGate, ACloseThatCancelsAPendingOrderNamesItOrIsRefused) {
    const std::wstring line = L"合约 ag2512 价格：3600 买 平仓 4手 可用 2手 投机";
    const std::wstring kAsk = L"?请确认是否继续下单？";
    struct Case {
        const char* name;
        std::string trade;
        int volume;
        bool confirm;
        std::vector<std::wstring> answers;
        bool result;
        std::vector<SeenBox> boxes;
    } cases[] = {
        {"confirm on: the box names order 7", "{}", 4, true, {L"确定"}, true,
         {{L"下单确认：平仓", line + L"|下单风控提示：\n1、平仓将先撤销委托：7" + kAsk}}},
        {"confirm off: refused, nothing cancelled", "{}", 4, false, {L"确定"}, false,
         {{L"错误提示", L"平仓需先撤销委托：7，未下单（下单确认已关闭）"}}},
        {"confirm off, the r11 warning shows the box: named after it", R"({"r11":true})", 4, false, {L"确定"}, true,
         {{L"下单确认：平仓",
           line + L"|下单风控提示：\n1、当前下单集合同时存在报单、撤单操作\n2、平仓将先撤销委托：7" + kAsk}}},
        {"the free lots hold it: no box", "{}", 2, false, {}, true, {}},
        {"t11 off: nothing is cancelled, no box", R"({"t11":false})", 4, false, {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        settings(c.trade);
        position('1', 5);
        resting(7, '0', '1', 3, 3600);
        answerBoxes(c.answers);
        EXPECT_EQ(confirmInsertOrder(L"下单确认：平仓", nullptr, order('0', '1', c.volume, 3600), c.confirm), c.result);
        EXPECT_EQ(boxesLeft(), 0u);
        ASSERT_EQ(seen.size(), c.boxes.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].title, c.boxes[i].title) << i;
            EXPECT_EQ(seen[i].text, c.boxes[i].text) << i;
        }
    }
    CloseSmartOrders::withdrawCancelConsent();
}
