// The three-key panel against the simulated broker: "买" with a volume of 2
// at the counter price sends one order the broker receives with every field
// as the form shows it; once it fills, the position line, the close button
// and the recent-returns line follow. "撤最新" cancels a resting order under
// 3318. Each account or group asks the broker its maximum volumes once per
// side and the line shows only its own answers; the fee line shows the
// broker's rates; an order carrying a grid rule is logged as grid trading.
// Clicks that can no longer order (one-sided or limit-locked books, an
// instrument expired or gone, the account logged out or deleted while the
// confirmation shows) send nothing. A split rule ticked in the panel's rule
// manager and modified while its order works leaves that order's parts as
// they were. A price clicked in the five-level box is the price painted, and
// a half-typed instrument sends nothing. The hub's deliveries are handed to
// the frame by the test, as the hub hands them to every panel that hears them.

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "OrderPanelSimFixture.h"
#include "RelinkedRecord.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/Strategy/OrderRules.h"
#include "Trade/VXTrade/TradeBase.h"
#include "TradeUI/DlgTrade/DlgSplitOrder.h"
#include "TradeUI/DlgTrade/DlgTradeThree.h"
#include "tests/TradeUI/DlgTrade/PaintView.h"
#include "tests/TradeUI/DlgTrade/RuleFixture.h"
#include "tests/support/OrderBookFixtures.h"
#include "tools/sim/ctp_trader/SimControl.h"

namespace vxtest {
namespace {

class ThreeKeySimTest : public OrderPanelSimFixture {
protected:
    void TearDown() override {
        for (auto& a : accounts)
            if (a) a->setGroup(nullptr);
        TimingProfile::getInstance().groupMaxVolumeExpiry = ms(10000);
        OrderPanelSimFixture::TearDown();
    }
    // A panel on `sel` with `code` chosen and trading on.
    static void openOn(DlgTradeThree& frame, const SelAccGroup& sel, const char* code = "rb2410") {
        frame.setRect({0, 0, 900, 380});
        frame.setGroupSelAccGroup(sel);
        SelItemKey item;
        item.kind = SelItemKey::KindCode;
        item.code = key(code);
        frame.setSelItemKey(item);
    }
    // Hands the frame the hub's deliveries of these ids posted since the last
    // hand-over, in posting order.
    void handOver(DlgTradeThree& frame, std::initializer_list<uint32_t> ids) {
        const std::vector<MsgDelivery> all = deliveries();
        for (; m_handed < all.size(); ++m_handed)
            if (std::find(ids.begin(), ids.end(), all[m_handed].id) != ids.end())
                frame.onUserWndMsg(all[m_handed].id, all[m_handed].payload.get());
    }
    size_t deliveredCount(uint32_t id) {
        const std::vector<MsgDelivery> all = deliveries();
        return static_cast<size_t>(
            std::count_if(all.begin(), all.end(), [id](const MsgDelivery& d) { return d.id == id; }));
    }
    // "investor code direction offset hedge" of each request of this name
    // the broker received from `from` on, sorted.
    std::vector<std::string> questions(const char* name, size_t from) {
        std::vector<std::string> out;
        for (size_t i = from; i < front.receivedCount(); ++i) {
            const auto r = front.receivedAt(i);
            if (r.name != name) continue;
            const auto q = r.as<CTP_677::CThostFtdcQryMaxOrderVolumeField>();
            out.push_back(std::string(q.InvestorID) + " " + q.InstrumentID + " " + q.Direction + q.OffsetFlag +
                          q.HedgeFlag);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    size_t receivedNamed(const char* name, size_t from = 0) {
        size_t n = 0;
        for (size_t i = from; i < front.receivedCount(); ++i) n += front.receivedAt(i).name == name;
        return n;
    }

private:
    size_t m_handed = 0;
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
    expectLatestBuyOpen(2, 3500);
    // The control port's listing, as the screen test reads it.
    const std::string listed = simctp::SimControl(front).execute("orders u1");
    EXPECT_NE(listed.find("rb2410 0 0 2 3500 "), std::string::npos) << listed;
    EXPECT_EQ(listed.substr(listed.size() - 2), "ok");

    ASSERT_TRUE(eventually([&] { return longVolume(a) == 2; }, ms(20000)));
    frame.onUserWndMsg(kMsgPositionsQueried, nullptr);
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
    EXPECT_FALSE(recordsOfType(*a, kLogUserThreeKeyCancelLatest).empty());
    logOut(frame, a);
}

// Each selection puts one opening question per side to the broker, and the
// line shows that selection's own answers: u1 holds 1,000,000 and u2 100,000
// at a margin of 3,500 a lot (10 % of 3500 × 10), the group of both answers
// its smaller member's. Answers to other questions reach the panel as well
// (the hub hands every account's answers to every panel) and change nothing:
// a close, another instrument, another account, a member's own. A member
// that answers late, within the group's expiry, holds the group's line back;
// one that stays silent past it counts as 0.
TEST_F(ThreeKeySimTest, MaximumVolumesAreAskedOncePerSideAndTheLineShowsOnlyItsOwn) {
    front.broker().update("9999", "u2", [](simctp::SimAccount& acc) { acc.money.preBalance = 100000; });
    front.broker().setPrice("rb2410", 3500, 3490);
    TimingProfile::getInstance().groupMaxVolumeExpiry = ms(300);
    auto a1 = ready(2, "u1");
    auto a2 = ready(3, "u2");
    makeTradable();
    settings(R"({"t7":false})");
    AccountMgr& manager = AccountMgr::getInstance();
    const AccGroupRef group = manager.newAccGroup(L"两户");
    manager.setAccsToGroup({a1, a2}, group);
    const std::vector<std::string> both = {"u1 rb2410 001", "u1 rb2410 101", "u2 rb2410 001", "u2 rb2410 101"};
    const CodeKey rb = key("rb2410"), cu = key("cu2409");

    struct Case {
        const char* name;
        SelAccGroup sel;
        std::function<void()> before;  // the broker's script for the questions
        std::vector<std::string> asked;
        const wchar_t* shown;
        std::function<size_t()> others;  // other questions; how many answers they bring
    };
    const Case cases[] = {
        {"u1", SelAccGroup(a1), {}, {"u1 rb2410 001", "u1 rb2410 101"}, L"可买≤285 可卖≤285",
         [&] {
             a1->queryMaxOrderVolume("rb2410", '0', '1', '1');  // a close
             a1->queryMaxOrderVolume(cu, '0', '1');
             a2->queryMaxOrderVolume(rb, '0', '1');
             return size_t{3};
         }},
        {"u2", SelAccGroup(a2), {}, {"u2 rb2410 001", "u2 rb2410 101"}, L"可买≤28 可卖≤28",
         [&] {
             a1->queryMaxOrderVolume(rb, '1', '1');
             return size_t{1};
         }},
        {"the group", SelAccGroup(group), {}, both, L"可买≤28 可卖≤28",
         [&] {
             a1->queryMaxOrderVolume(rb, '0', '1');  // a member's own
             return size_t{1};
         }},
        {"the group, a member late", SelAccGroup(group), [&] { front.delay("ReqQryMaxOrderVolume", 150); }, both,
         L"可买≤28 可卖≤28", {}},
        {"the group, a member silent past the expiry", SelAccGroup(group),
         [&] { front.delay("ReqQryMaxOrderVolume", 2500); }, both, L"可买≤0 可卖≤0", {}},
    };
    DlgTradeThree frame;
    DlgPosVolInfo& line = frame.subPanel().posVolInfo();
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(front.quiesce());
        handOver(frame, {});  // what came before is not this case's
        if (c.before) c.before();
        const size_t from = front.receivedCount();
        if (first) {
            openOn(frame, c.sel);
            first = false;
        } else {
            frame.setGroupSelAccGroup(c.sel);
            frame.onUserWndMsg(kMsgSelAccChanged, nullptr);  // as the window group tells of its new selection
        }
        ASSERT_TRUE(frame.isTradable());
        EXPECT_EQ(line.maxVolumeText(), L"") << "cleared until the answers come";
        ASSERT_TRUE(eventually(
            [&] {
                handOver(frame, {kMsgMaxOrderVolume});
                return line.maxVolumeText() == c.shown;
            },
            ms(20000)))
            << testing::PrintToString(line.maxVolumeText());
        // An account sends its next question after the last one's answer,
        // late as that may be.
        ASSERT_TRUE(eventually(
            [&] {
                return a1->waitingCount() == 0 && !a1->getCurrentRequest(0) && a2->waitingCount() == 0 &&
                       !a2->getCurrentRequest(0);
            },
            ms(20000)));
        ASSERT_TRUE(front.quiesce());
        EXPECT_EQ(questions("ReqQryMaxOrderVolume", from), c.asked);
        if (c.others) {
            const size_t answered = deliveredCount(kMsgMaxOrderVolume);
            const size_t more = c.others();
            ASSERT_TRUE(eventually([&] { return deliveredCount(kMsgMaxOrderVolume) >= answered + more; }, ms(20000)));
            handOver(frame, {kMsgMaxOrderVolume});
            EXPECT_EQ(line.maxVolumeText(), c.shown);
        }
    }
    EXPECT_EQ(group->pendingMaxVolumeRequests(), 0u);
    frame.setGroupSelAccGroup(SelAccGroup());
}

// The fee line from the broker's own rates once their answers (1035, 1036)
// are in: the margin of one lot at the last price, the fees of opening and
// of closing today, the latter only where it differs; only the margin
// without "ShowCommission"; nothing where the broker has no rates, and then
// no more questions at each quote. A logout turns the form off, the next
// login on.
TEST_F(ThreeKeySimTest, TheFeeLineShowsTheBrokersRates) {
    front.broker().setCommissionRate("rb2410", {0, 3, 0, 3, 0, 6});
    front.broker().setCommissionRate("cu2409", {0, 2.5, 0, 2.5, 0, 2.5});
    std::map<std::string, std::shared_ptr<QuoteData>> quotes{{"rb2410", quote}};
    for (const auto& [code, last] : {std::pair{"cu2409", 70000.0}, std::pair{"si2409", 12000.0}}) {
        auto q = std::make_shared<QuoteData>(QS_CTP_MD);
        q->codeKey = key(code);
        q->lastPrice = last;
        q->askBid[0] = {4, 5, last - 5, last + 5};
        quotes[code] = q;
    }
    TradeQuotes::setLookup([&quotes](const CodeKey& k) -> QuoteDataPtr {
        for (const auto& [code, q] : quotes)
            if (k == key(code.c_str())) return q;
        return nullptr;
    });
    auto a = ready(2, "u1");
    makeTradable();
    settings(R"({"t7":false})");
    DlgTradeThree frame;
    DlgSubTradeThree& form = frame.subPanel();
    struct Case {
        const char* code;
        bool showCommission;
        bool noRates;  // the broker answers both questions without a record
        const wchar_t* text;
    } cases[] = {
        {"rb2410", true, false, L"保证金：3499.00  手续费：3.00（平今：6.00)"},
        {"cu2409", true, false, L"保证金：35000.00  手续费：2.50"},
        {"rb2410", false, false, L"保证金：3499.00"},
        {"si2409", true, true, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Configs::getInstance().showCommission = c.showCommission;
        ASSERT_TRUE(front.quiesce());
        if (c.noRates) {
            front.answer("ReqQryInstrumentMarginRate", "OnRspQryInstrumentMarginRate", {});
            front.answer("ReqQryInstrumentCommissionRate", "OnRspQryInstrumentCommissionRate", {});
        }
        const size_t from = front.receivedCount();
        openOn(frame, SelAccGroup(a), c.code);
        ASSERT_TRUE(eventually(
            [&] {
                handOver(frame, {kMsgMarginRate, kMsgCommissionRate});
                return form.feeLine().getText() == c.text && a->waitingCount() == 0;
            },
            ms(20000)))
            << testing::PrintToString(form.feeLine().getText());
        if (c.noRates) {
            // The answers without a record are kept as "none": quotes ask no more.
            ASSERT_TRUE(front.quiesce());
            handOver(frame, {kMsgMarginRate, kMsgCommissionRate});
            for (int i = 0; i < 3; ++i) frame.onUserWndMsg(kMsgQuotesUpdated, nullptr);
            ASSERT_TRUE(front.quiesce());
            EXPECT_EQ(receivedNamed("ReqQryInstrumentMarginRate", from), 1u);
            EXPECT_EQ(receivedNamed("ReqQryInstrumentCommissionRate", from), 1u);
            EXPECT_EQ(form.feeLine().getText(), L"");
        }
    }
    Configs::getInstance().showCommission = true;

    openOn(frame, SelAccGroup(a));
    ASSERT_FALSE(form.buyButton().isDisabled());
    const size_t logouts = deliveredCount(kMsgAccLoggedOut);
    a->stop();
    ASSERT_TRUE(eventually([&] { return !a->isLogined() && deliveredCount(kMsgAccLoggedOut) > logouts; }));
    handOver(frame, {kMsgAccLoggedOut});
    EXPECT_TRUE(form.buyButton().isDisabled());
    EXPECT_TRUE(form.volumeEdit().isDisabled());
    EXPECT_TRUE(form.cancelAllButton().isDisabled());
    const size_t logins = deliveredCount(kMsgAccLoggedIn);
    a->login();
    ASSERT_TRUE(eventually([&] { return a->isLogined() && deliveredCount(kMsgAccLoggedIn) > logins; }, ms(20000)));
    handOver(frame, {kMsgAccLoggedIn});
    EXPECT_FALSE(form.buyButton().isDisabled());
    EXPECT_FALSE(form.volumeEdit().isDisabled());
    EXPECT_FALSE(form.cancelAllButton().isDisabled());
    logOut(frame, a);
    TradeQuotes::setLookup(nullptr);  // before the quotes it reads go
}

// A panel whose rule list holds a ticked grid rule (the three-key list
// offers none; a panel that offers the grid sends through the same form).
class GridRuleThree : public DlgTradeThree {
public:
    std::vector<OrderRuleRef> getRulesChecked() override { return rules; }
    std::vector<OrderRuleRef> rules;
};

// An opening that carries a grid rule goes to the broker logged as grid
// trading (5301); one without it as a three-key order (3306). The log holds
// more than one record of an order's type (its start and its sending).
TEST_F(ThreeKeySimTest, AnOpeningWithAGridRuleIsLoggedAsGridTrading) {
    auto a = ready(2, "u1");
    makeTradable();
    settings(R"({"t7":false,"t8":false})");
    GridRuleThree frame;
    openOn(frame, SelAccGroup(a));
    DlgSubTradeThree& form = frame.subPanel();
    for (const bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "grid" : "none");
        frame.rules.clear();
        if (grid) frame.rules.push_back(std::make_shared<GridStrategyRule>(L"网", true, 0, 5, 5, 1, false));
        const size_t before = front.broker().orders().size();
        const size_t grids = recordsOfType(*a, kLogGridStrategy).size();
        const size_t plain = recordsOfType(*a, kLogUserThreeKeyOrder).size();
        form.priceCombo().setTypedPrice(3300);  // it rests
        form.onButtonClicked(&form.buyButton());
        EXPECT_TRUE(boxes->seen.empty());
        ASSERT_TRUE(eventually([&] { return front.broker().orders().size() == before + 1; }, ms(20000)));
        EXPECT_EQ(front.broker().orders().back().LimitPrice, 3300);
        EXPECT_EQ(recordsOfType(*a, kLogGridStrategy).size() > grids, grid);
        EXPECT_EQ(recordsOfType(*a, kLogUserThreeKeyOrder).size() > plain, !grid);
    }
    logOut(frame, a);
}

// The order carries a copy of the ticked rule: a split of 2-lot parts a
// second apart, modified to 3-lot parts an hour apart as soon as its first
// part is at the broker, goes on with its own parts and pauses (7 lots: 2, 2,
// 2, 1 within seconds). Each pause reads the interval of the order's rule
// when it starts, so an order sharing the template would wait an hour.
TEST_F(ThreeKeySimTest, ARuleModifiedWhileItsOrderWorksLeavesTheOrdersPartsAlone) {
    // The template is queued for the user's store when it changes.
    ruleui::useRuleDataFolder(L"rules");
    auto a = ready(2, "u1");
    makeTradable();
    settings(R"({"t7":false})");
    auto rule = std::make_shared<OrderRuleSplit>(L"间隔拆单", OrderRuleSplit::kFixed, 2);
    rule->interval = 1000;
    OrderRules::getInstance().addRule(rule);
    struct Forget {
        OrderRuleRef rule;
        ~Forget() { OrderRules::getInstance().delRule(rule); }
    } forget{rule};

    DlgTradeThree frame;
    openOn(frame, SelAccGroup(a));
    auto& list = frame.ruleManager().list();
    int32_t row = -1;
    for (int32_t r = 0; r < list.getRowCount(); ++r)
        if (list.getRule(r) == rule) row = r;
    ASSERT_GE(row, 0) << "the panel's list does not show the rule";
    list.onCheckClicked(row);
    ASSERT_EQ(frame.getRulesChecked(), std::vector<OrderRuleRef>{rule});
    DlgSubTradeThree& form = frame.subPanel();
    form.volumeEdit().setInt(7);
    form.priceCombo().setTypedPrice(3500);
    const size_t before = front.broker().orders().size();
    const auto sentSince = [&] {
        std::vector<int> out;
        const auto all = front.broker().orders();
        for (size_t i = before; i < all.size(); ++i) out.push_back(all[i].VolumeTotalOriginal);
        return out;
    };
    form.onButtonClicked(&form.buyButton());
    EXPECT_TRUE(boxes->seen.empty());
    ASSERT_TRUE(eventually([&] { return !sentSince().empty(); }, ms(20000)));

    DlgSetOrderRuleStrategyBase& dialog = list.dialog();
    dialog.show(rule);
    auto* split = dynamic_cast<DlgSplitOrder*>(dialog.shownForm());
    ASSERT_NE(split, nullptr);
    ASSERT_TRUE(split->intervalButton().isChecked());
    split->fixedEdit().edit().setText(std::wstring(L"3"));
    split->intervalEdit().edit().setText(std::wstring(L"3600"));
    dialog.onButtonClicked(&dialog.confirmButton());
    ASSERT_EQ(rule->a, 3u) << "the template took the change";
    ASSERT_EQ(rule->interval, 3600000u);

    ASSERT_TRUE(eventually([&] { return sentSince().size() == 4; }, ms(20000))) << sentSince().size() << " parts sent";
    ASSERT_TRUE(front.quiesce());
    EXPECT_EQ(sentSince(), (std::vector<int>{2, 2, 2, 1}));
    logOut(frame, a);
}

// A click after one thing changed under the panel: each refusal is one box
// and nothing reaches the broker. A book locked at its lower limit still
// sells to a buy, at that limit. An instrument that expired or left the
// catalogue since the panel last looked turns trading off.
TEST_F(ThreeKeySimTest, AClickThatCannotOrderSendsNothing) {
    auto a = ready(2, "u1");
    makeTradable();
    settings(R"({"t7":false})");
    DlgTradeThree frame;
    openOn(frame, SelAccGroup(a));
    DlgSubTradeThree& form = frame.subPanel();
    std::unique_ptr<RelinkedRecord> relinked;
    const CodeKey rb = key("rb2410");
    const auto deleteAtTheBox = [&] {
        settings(R"({"t7":true})");
        boxes->onBox = [&](VXWnd& box) {
            if (box.getTitle() == L"下单确认：开仓") AccountMgr::getInstance().delAcc(a);
        };
    };
    const auto logOutAtTheBox = [&] {
        settings(R"({"t7":true})");
        boxes->onBox = [&](VXWnd& box) {
            if (box.getTitle() != L"下单确认：开仓") return;
            a->stop();
            EXPECT_TRUE(eventually([&] { return !a->isLogined(); }));
        };
    };

    // Logged out while the confirmation shows: refused. The form had not
    // heard of it yet: the next click is refused before any box, and trading
    // goes off until the account is back.
    logOutAtTheBox();
    boxes->answer({L"确定", L"确定"});
    const size_t sent = front.broker().orders().size();
    form.onButtonClicked(&form.buyButton());
    ASSERT_EQ(boxes->seen.size(), 2u);
    EXPECT_EQ(boxes->seen[1].text, TradeBase::kNotLogined);
    boxes->onBox = nullptr;
    boxes->seen.clear();
    boxes->answer({L"确定"});
    form.onButtonClicked(&form.buyButton());
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].text, TradeBase::kNotLogined);
    EXPECT_TRUE(form.buyButton().isDisabled()) << "trading went off";
    EXPECT_EQ(front.broker().orders().size(), sent);
    a->login();
    ASSERT_TRUE(eventually([&] { return a->isLogined(); }, ms(20000)));
    frame.onUserWndMsg(kMsgAccLoggedIn, nullptr);  // as the hub tells of the login
    ASSERT_FALSE(form.buyButton().isDisabled());
    settings(R"({"t7":false})");

    struct Case {
        const char* name;
        std::function<void()> change;
        char button;  // 'b' buy, 's' sell
        std::vector<std::wstring> answers;
        std::vector<std::wstring> texts;  // the boxes' texts ("?" the confirmation); none: the order goes
        double price;                     // of the order that goes
        bool tradingOff;
    };
    const Case cases[] = {
        {"no ask", [&] { setBook(frame, {4, 0, 3498, kNoPrice}, 3499); }, 'b', {L"确定"}, {L"获取价格失败"}, 0,
         false},
        {"no bid", [&] { setBook(frame, {0, 5, kNoPrice, 3500}, 3499); }, 's', {L"确定"}, {L"获取价格失败"}, 0,
         false},
        {"locked at the upper limit", [&] { setBook(frame, {900, 0, 3800, kNoPrice}, 3800); }, 'b', {L"确定"},
         {L"获取价格失败"}, 0, false},
        {"locked at the lower limit, sell", [&] { setBook(frame, {0, 900, kNoPrice, 3200}, 3200); }, 's', {L"确定"},
         {L"获取价格失败"}, 0, false},
        {"locked at the lower limit, buy", [&] { setBook(frame, {0, 900, kNoPrice, 3200}, 3200); }, 'b', {}, {},
         3200, false},
        {"expired", [&] { relinked = std::make_unique<RelinkedRecord>(rb, RelinkedRecord::expiredOn(rb, 20000101)); },
         'b', {L"确定"}, {L"请选择可交易合约"}, 0, true},
        {"gone from the catalogue", [&] { relinked = std::make_unique<RelinkedRecord>(rb, RelinkedRecord::gone()); },
         's', {L"确定"}, {L"请选择可交易合约"}, 0, true},
        // Last: deleting it logs it out for good.
        {"account deleted while the confirmation shows", deleteAtTheBox, 'b', {L"确定", L"确定"},
         {L"?", L"该用户不存在"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const size_t before = front.broker().orders().size();
        boxes->seen.clear();
        boxes->answer(c.answers);
        form.onButtonClicked(c.button == 'b' ? &form.buyButton() : &form.sellButton());
        std::vector<std::wstring> texts;
        for (const SeenBox& box : boxes->seen) texts.push_back(box.title == L"下单确认：开仓" ? L"?" : box.text);
        EXPECT_EQ(texts, c.texts);
        if (c.texts.empty()) {
            ASSERT_TRUE(eventually([&] { return front.broker().orders().size() == before + 1; }, ms(20000)));
            EXPECT_EQ(front.broker().orders().back().LimitPrice, c.price);
        } else {
            EXPECT_EQ(front.broker().orders().size(), before);
        }
        EXPECT_EQ(form.buyButton().isDisabled(), c.tradingOff);
        // Back as it was.
        boxes->onBox = nullptr;
        relinked.reset();
        settings(R"({"t7":false})");
        restoreBook(frame);
        if (c.tradingOff) frame.onUserWndMsg(kMsgRecount, nullptr);  // as the catalogue's update tells it
        ASSERT_FALSE(form.buyButton().isDisabled());
    }

    logOut(frame, a);
}

// The five-level box painted rb2410's book; a quote moves it before the
// click on the best ask: the click hands the 3500 painted, the order carries
// it, and with "t7" off nothing stands between the click and the broker.
TEST_F(ThreeKeySimTest, AClickInTheBookOrdersAtThePricePainted) {
    auto a = ready(2, "u1");
    makeTradable();
    settings(R"({"t7":false})");
    ASSERT_TRUE(ordertest::publish("rb2410", {3499, 3800, 3200, {{3498, 4, 3500, 5}}}));
    DlgTradeThree frame;
    openOn(frame, SelAccGroup(a));
    DlgSubTradeThree& form = frame.subPanel();
    form.volumeEdit().setInt(1);
    DlgFiveQuote& box = frame.quoteBox();
    paintView(box);
    ASSERT_TRUE(ordertest::publish("rb2410", {3506, 3800, 3200, {{3505, 4, 3507, 5}}}));
    const RECT r = box.getRect();
    const auto [left, right] = box.priceColumn();
    box.onMouse(WndMsg::LButtonDown, POINT{(left + right) / 2, r.top + 5 * DlgFiveQuoteBase::kRowHeight + 12}, nullptr);
    EXPECT_EQ(form.priceType(), CmbPriceBase::kLimit);
    EXPECT_EQ(form.buyButton().priceText(), L"3500.00");
    const size_t before = front.broker().orders().size();

    form.onButtonClicked(&form.buyButton());
    ASSERT_TRUE(eventually([&] { return front.broker().orders().size() == before + 1; }, ms(20000)));
    EXPECT_TRUE(boxes->seen.empty());
    expectLatestBuyOpen(1, 3500);
    logOut(frame, a);
}

// "rb24" typed over rb2410 in "合约", then "买": the button's press takes
// the focus from the field, which puts rb2410 back, before the click acts;
// the trader saw "rb24" and nothing is sent, asked or not ("t7"). An emptied
// field is refused the same way. Once the field names rb2410 again the click
// orders it.
TEST_F(ThreeKeySimTest, AHalfTypedInstrumentSendsNothing) {
    auto a = ready(2, "u1");
    makeTradable();
    DlgTradeThree frame;
    openOn(frame, SelAccGroup(a));
    DlgSubTradeThree& form = frame.subPanel();
    auto& field = form.codeCombo();
    const size_t before = front.broker().orders().size();
    struct Case {
        const char* t7;
        const wchar_t* typed;
    } cases[] = {{R"({"t7":true})", L"rb24"}, {R"({"t7":false})", L"rb24"}, {R"({"t7":false})", L""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.t7) + " " + to_utf8String(c.typed));
        settings(c.t7);
        field.edit().setText(c.typed);
        field.edit().onKillFocus();  // as the window does on the button's press
        if (c.typed[0]) EXPECT_EQ(field.edit().getText(), L"rb2410") << "the field's own code is back";
        boxes->seen.clear();
        boxes->answer({L"确定"});
        form.onButtonClicked(&form.buyButton());
        ASSERT_EQ(boxes->seen.size(), 1u);
        EXPECT_EQ(boxes->seen[0].title, L"错误提示");
        EXPECT_EQ(boxes->seen[0].text, L"请输入合约");
        EXPECT_FALSE(form.buyButton().isDisabled());
        // The field names rb2410 again (an emptied one once it is chosen again).
        if (!c.typed[0]) field.setCode(key("rb2410"));
        ASSERT_EQ(field.edit().getText(), L"rb2410");
    }

    // One connection keeps the requests' order: once this 3-lot order is at
    // the broker, anything the refused clicks had sent would be there too.
    settings(R"({"t7":false})");
    form.volumeEdit().setInt(3);
    boxes->seen.clear();
    form.onButtonClicked(&form.buyButton());
    ASSERT_TRUE(eventually([&] {
        const auto orders = front.broker().orders();
        return orders.size() > before && orders.back().VolumeTotalOriginal == 3;
    }, ms(20000)));
    EXPECT_TRUE(boxes->seen.empty());
    EXPECT_EQ(front.broker().orders().size(), before + 1);
    EXPECT_STREQ(front.broker().orders().back().InstrumentID, "rb2410");
    logOut(frame, a);
}

}  // namespace
}  // namespace vxtest
