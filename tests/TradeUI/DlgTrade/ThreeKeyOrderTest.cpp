// What the three-key panel sends through the order gate for each button, price
// type, volume and position, what it refuses and says instead, and its price
// buttons.

#include <cfloat>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "Halvane/Logs/LogTypes.h"
#include "ThreeKeyFixture.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeQueryRequests.h"
#include "TradeUI/DlgTrade/MenuPositionList.h"

namespace threekey {
namespace {

class ThreeKeyOrder : public ThreeKeyFixture {};

// The three price buttons for each price type and selected side, with an
// ask of 3500 and a bid of 3499 and two decimals.
TEST_F(ThreeKeyOrder, PriceButtonsFollowTheTypeAndTheSelectedSide) {
    book(m, 3499, 3500, 10, 10, /*last*/ 3498);
    struct Case {
        const char* name;
        uint8_t type;
        char direction;
        const wchar_t *buy, *sell, *close;
    } cases[] = {
        {"counter, no side: close at the last price", 2, 0, L"3500.00", L"3499.00", L"3498.00"},
        {"counter, short selected: close buys", 2, '1', L"3500.00", L"3499.00", L"3500.00"},
        {"counter, long selected: close sells", 2, '0', L"3500.00", L"3499.00", L"3499.00"},
        {"market: no price on any button", 1, 0, L"--", L"--", L"--"},
        {"latest price on all three", 5, '0', L"3498.00", L"3498.00", L"3498.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(m, c.direction);
        form().setPriceType(c.type);
        EXPECT_EQ(form().buyButton().priceText(), c.buy);
        EXPECT_EQ(form().sellButton().priceText(), c.sell);
        EXPECT_EQ(form().closeButton().priceText(), c.close);
    }
    // Without a quote every button is empty.
    quotes.clear();
    open(m);
    EXPECT_EQ(form().buyButton().priceText(), L"--");
    EXPECT_EQ(form().buyButton().value(), kNoButtonPrice);
}

// One decimal shows one decimal; anything that is no price shows "--".
TEST_F(ThreeKeyOrder, PriceTextHasTheInstrumentsDecimals) {
    EXPECT_EQ(priceButtonText(3521, 1), L"3521.0");
    EXPECT_EQ(priceButtonText(3521, 0), L"3521");
    EXPECT_EQ(priceButtonText(0, 2), L"0.00");
    for (double bad : {kNoButtonPrice, std::nan(""), double(INFINITY), 2e18, -2e18, DBL_MIN})
        EXPECT_EQ(priceButtonText(bad, 2), L"--") << bad;
}

// Each button through the gate with "t7" off: the order the engine gets.
TEST_F(ThreeKeyOrder, EachButtonSendsWhatTheFormShows) {
    book(ag, 3599, 3600);
    book(m, 3499, 3500);
    struct Case {
        const char* name;
        CodeKey ThreeKeyOrder::*code;
        std::function<void(RecordingThree&)> set;
        char button;  // 'b', 's', 'c'
        char direction, offset;
        double price;
        PriceType type;
        int volume;
        int ticks;
    } cases[] = {
        {"buy at the ask", &ThreeKeyOrder::ag, [](RecordingThree& f) { f.volumeEdit().setInt(3); }, 'b', '0', '0',
         3600, PriceType::Counter, 3, 0},
        {"sell at the bid", &ThreeKeyOrder::ag, {}, 's', '1', '0', 3599, PriceType::Counter, 1, 0},
        {"over-price ticks ride a counter price", &ThreeKeyOrder::ag,
         [](RecordingThree& f) { f.overPriceEdit().setInt(2); }, 'b', '0', '0', 3600, PriceType::Counter, 1, 2},
        {"no ticks on the upper limit price", &ThreeKeyOrder::ag,
         [](RecordingThree& f) {
             f.overPriceEdit().setInt(2);
             f.setPriceType(6);
         },
         'b', '0', '0', 3700, PriceType::UpperLimit, 1, 0},
        {"a typed price", &ThreeKeyOrder::ag, [](RecordingThree& f) { f.priceCombo().setTypedPrice(3610); }, 's',
         '1', '0', 3610, PriceType::Limit, 1, 0},
        {"market sends price 0", &ThreeKeyOrder::m, [](RecordingThree& f) { f.setPriceType(1); }, 'b', '0', '0', 0,
         PriceType::Market, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        book(ag, 3599, 3600);
        {
            // The book's quote with an upper limit.
            auto q = std::make_shared<QuoteData>(*quotes[ag]);
            q->upperLimitPrice = 3700;
            quotes[ag] = q;
        }
        open(this->*c.code);
        if (c.set) c.set(form());
        seen.clear();
        answerBoxes({L"确定"});  // an unexpected box is recorded, not waited for
        form().onButtonClicked(c.button == 'b' ? static_cast<VXButtonView*>(&form().buyButton())
                                               : &form().sellButton());
        ASSERT_EQ(form().started.size(), 1u) << (seen.empty() ? "" : testing::PrintToString(seen[0].text));
        const Started& s = form().started.front();
        EXPECT_TRUE(s.order.code == (this->*c.code));
        EXPECT_EQ(s.order.target.get(), account);
        EXPECT_EQ(s.order.direction, c.direction);
        EXPECT_EQ(s.order.offsetFlag, c.offset);
        EXPECT_EQ(s.order.price, c.price);
        EXPECT_EQ(s.order.priceType, c.type);
        EXPECT_EQ(s.order.volume, c.volume);
        EXPECT_EQ(s.order.overPriceTicks, c.ticks);
        EXPECT_EQ(s.order.hedgeFlag, '1');
        EXPECT_EQ(s.order.timeCondition, '3');
        EXPECT_EQ(s.order.volumeCondition, '1');
        // DCE keeps no today's positions apart: yesterday's first.
        EXPECT_EQ(s.order.rules.getCloseType(),
                  c.code == &ThreeKeyOrder::m ? RulePackage::kCloseYesterdayFirst : RulePackage::kCloseTodayFirst);
        EXPECT_EQ(s.logType, kLogUserThreeKeyOrder);
        EXPECT_TRUE(seen.empty()) << "no box with t7 off";
    }
}

// Volumes that are no volume send nothing; the edit goes back to the last
// volume it held. Text beyond 32 bits never wraps into another volume.
// A volume that is no value of the field sends nothing and says why, naming
// the field; the text stays as it was typed (not put back to 7 unseen).
TEST_F(ThreeKeyOrder, ABadVolumeSendsNothingAndSaysWhyNamingTheField) {
    book(ag, 3599, 3600);
    open(ag);
    form().volumeEdit().setInt(7);
    const struct {
        const wchar_t* text;
        const wchar_t* refusal;
    } cases[] = {
        {L"", L"请输入数量"},
        {L"abc", L"数量：“abc”不是有效的数字"},
        {L"-3", L"数量：不能为负数"},
        {L"1e12", L"数量：“1e12”不是有效的数字"},
        {L"3000000000", L"数量：不能大于2147483647"},
        {L"0", L"数量：不能小于1"},
        {L"4294967303", L"数量：不能大于2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        seen.clear();
        form().volumeEdit().edit().setText(c.text);
        answerBoxes({L"确定"});
        EXPECT_FALSE(form()._openOrder('0'));
        EXPECT_TRUE(form().started.empty());
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, c.refusal);
        EXPECT_EQ(form().volumeEdit().edit().getText(), c.text);
    }
}

TEST_F(ThreeKeyOrder, VolumeTextParsesWithinThirtyTwoBits) {
    struct Case {
        const wchar_t* text;
        std::optional<int32_t> volume;
    } cases[] = {
        {L"1", 1}, {L"007", 7}, {L"2147483647", 2147483647}, {L"2147483648", std::nullopt},
        {L"0", std::nullopt}, {L"", std::nullopt}, {L"-1", std::nullopt}, {L"1.5", std::nullopt},
        {L"12345678901", std::nullopt}, {L" 5", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseOrderVolume(c.text), c.volume) << std::wstring(c.text).size();
}

// Every refusal of a click, in the order the checks run: one error box, no order.
TEST_F(ThreeKeyOrder, RefusedClicksSayWhyAndSendNothing) {
    struct Case {
        const char* name;
        std::function<void(ThreeKeyOrder&)> set;
        char button;  // 'b' buy, 'c' close, 'l' cancel latest
        const wchar_t* text;
    } cases[] = {
        {"no account", [](ThreeKeyOrder& t) { t.frame->setGroupSelAccGroup(SelAccGroup()); }, 'b', L"请选择账号"},
        {"empty typed price", [](ThreeKeyOrder& t) { t.form().priceCombo().onEditBeforeChange(); }, 'b',
         L"请输入正确的下单价格"},
        {"no quote", [](ThreeKeyOrder& t) { t.quotes.clear(); t.form().updatePrice(); }, 'b', L"获取价格失败"},
        {"close without a position", {}, 'c', L"该合约没有持仓"},
        {"close without an instrument", [](ThreeKeyOrder& t) { t.frame->setSelItemKey(SelItemKey()); }, 'c',
         L"请选择合约"},
        {"cancel latest with none", {}, 'l', L"当前合约无可撤委托"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        book(ag, 3599, 3600);
        open(ag);
        seen.clear();
        if (c.set) c.set(*this);
        answerBoxes({L"确定"});
        if (c.button == 'b') form().onButtonClicked(&form().buyButton());
        else if (c.button == 'c') form().onButtonClicked(&form().closeButton());
        else form().onButtonClicked(&form().cancelLatestButton());
        EXPECT_TRUE(form().started.empty());
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, L"错误提示");
        EXPECT_EQ(seen[0].text, c.text);
    }
}

// "t7" asks for the box unless it is the JSON false.
TEST_F(ThreeKeyOrder, ConfirmationFollowsT7) {
    book(ag, 3599, 3600);
    for (const char* trade : {R"({})", R"({"t7":true})", R"({"t7":1})", R"({"t7":false})"}) {
        SCOPED_TRACE(trade);
        settings(trade);
        seen.clear();
        open(ag);
        const bool asks = std::string(trade) != R"({"t7":false})";
        if (asks) answerBoxes({L"确定"});
        EXPECT_TRUE(form()._openOrder('0'));
        EXPECT_EQ(form().started.size(), 1u);
        ASSERT_EQ(seen.size(), asks ? 1u : 0u);
        if (asks) EXPECT_EQ(seen[0].title, L"下单确认：开仓");
    }
    // Declined: no order, and the form keeps its volume.
    settings("{}");
    open(ag);
    form().volumeEdit().setInt(4);
    answerBoxes({L"取消"});
    EXPECT_FALSE(form()._openOrder('0'));
    EXPECT_TRUE(form().started.empty());
    EXPECT_EQ(form().volumeEdit().edit().getText(), L"4");
}

// The close of the selected long sells at the bid with the position's hedge;
// with a long and a short and no side chosen the menu offers both, and
// "平空仓" buys.
TEST_F(ThreeKeyOrder, CloseTakesTheSelectedPositionOrTheMenusChoice) {
    book(ag, 3599, 3600);
    holdings({{'0', 5}, {'1', 2}});
    open(ag, '0');
    EXPECT_FALSE(form().closeButton().isDisabled());
    form().onButtonClicked(&form().closeButton());
    ASSERT_EQ(form().started.size(), 1u);
    EXPECT_EQ(form().started[0].order.direction, '1');
    EXPECT_EQ(form().started[0].order.offsetFlag, '1');
    EXPECT_EQ(form().started[0].order.price, 3599);
    EXPECT_EQ(form().started[0].order.hedgeFlag, '1');

    open(ag);  // no side
    form().onButtonClicked(&form().closeButton());
    MenuPositionList& menu = MenuPositionList::getInstance();
    ASSERT_EQ(menu.getRowCount(), 2);
    EXPECT_EQ(menu.listener(), &form());
    wchar_t buf[16];
    int shortRow = -1;
    for (int r = 0; r < 2; ++r)
        if (std::wstring(menu.getItemText(r, buf, 16)) == L"平空仓") shortRow = r;
    ASSERT_GE(shortRow, 0);
    EXPECT_TRUE(form().started.empty()) << "nothing before the choice";
    form().onListViewRowClicked(&menu, shortRow, POINT{});
    ASSERT_EQ(form().started.size(), 1u);
    EXPECT_EQ(form().started[0].order.direction, '0');
    EXPECT_EQ(form().started[0].order.offsetFlag, '1');
    EXPECT_EQ(form().started[0].order.price, 3600);
}

// The short is closed at another terminal while the menu is open: choosing
// it sends nothing, and the gate says why.
TEST_F(ThreeKeyOrder, APositionClosedWhileTheMenuIsOpenSendsNothing) {
    book(ag, 3599, 3600);
    holdings({{'0', 5}, {'1', 2}});
    open(ag);
    form().onButtonClicked(&form().closeButton());
    MenuPositionList& menu = MenuPositionList::getInstance();
    ASSERT_EQ(menu.getRowCount(), 2);
    wchar_t buf[16];
    const int shortRow = std::wstring(menu.getItemText(0, buf, 16)) == L"平空仓" ? 0 : 1;
    suit().onRtnOrder(books::orderReport({.seq = 91, .code = "ag2512", .direction = '0', .offset = '4', .status = '0',
                                          .volume = 2, .traded = 2, .price = 3600, .sysId = "      5091"}));
    suit().onTraded(books::tradeReport({.id = "      91", .code = "ag2512", .direction = '0', .offset = '4',
                                        .volume = 2, .price = 3600, .seq = 91}));
    answerBoxes({L"确定"});
    form().onListViewRowClicked(&menu, shortRow, POINT{});
    EXPECT_TRUE(form().started.empty());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, L"错误提示");
}

// A panel destroyed while its menu is open: the menu closes and a later row
// click reaches nobody.
TEST_F(ThreeKeyOrder, DestroyingThePanelReleasesTheMenu) {
    book(ag, 3599, 3600);
    holdings({{'0', 5}, {'1', 2}});
    open(ag);
    form().onButtonClicked(&form().closeButton());
    MenuPositionList& menu = MenuPositionList::getInstance();
    ASSERT_EQ(menu.listener(), &form());
    frame.reset();
    EXPECT_EQ(menu.listener(), nullptr);
    EXPECT_EQ(menu.getRowCount(), 0);
}

// A double-clicked long row: its volume, buy and sell greyed; the fill that
// closes it (1055 with nothing left) greys them no more.
TEST_F(ThreeKeyOrder, DoubleClickedPositionRowSetsItsVolume) {
    book(ag, 3599, 3600);
    holdings({{'0', 5}});
    open(ag, '0');
    frame->onUserWndMsg(kMsgPositionDbClick, nullptr);
    EXPECT_EQ(form().volumeEdit().edit().getText(), L"5");
    EXPECT_TRUE(form().buyButton().isDisabled());
    EXPECT_TRUE(form().sellButton().isDisabled());
    EXPECT_TRUE(form().isCloseMode());
    // Sold and filled at another terminal.
    suit().onRtnOrder(books::orderReport({.seq = 90, .code = "ag2512", .direction = '1', .offset = '4', .status = '0',
                                          .volume = 5, .traded = 5, .price = 3600, .sysId = "      5090"}));
    suit().onTraded(books::tradeReport({.id = "      90", .code = "ag2512", .direction = '1', .offset = '4',
                                        .volume = 5, .price = 3600, .seq = 90}));
    frame->onUserWndMsg(kMsgPositionsQueried, nullptr);
    EXPECT_FALSE(form().buyButton().isDisabled());
    EXPECT_FALSE(form().isCloseMode());
    EXPECT_TRUE(form().closeButton().isDisabled()) << "nothing left to close";
}

// SHFE keeps today's and yesterday's positions apart: the choice is open,
// first "平今优先"; DCE does not: "平昨优先", greyed.
TEST_F(ThreeKeyOrder, ClosePriorityFollowsTheExchange) {
    book(rb, 3499, 3500);
    book(m, 3499, 3500);
    open(rb);
    EXPECT_EQ(form().closePriority(), 0);
    EXPECT_FALSE(form().closePriorityCombo().isDisabled());
    select(m);
    EXPECT_EQ(form().closePriority(), 1);
    EXPECT_TRUE(form().closePriorityCombo().isDisabled());
}

// An instrument past its expiry leaves trading off: counter price, no ticks,
// volume and order buttons greyed. Logged out the same; logged in again on.
TEST_F(ThreeKeyOrder, TradingFollowsTheFramesTradableTest) {
    const CodeKey old = addInstrument("ag2405", "SHFE", 15, CT_FUTURE, 0, [](CodeInfo& i) {
        i.priceTick = 1;
        i.expireDate = 20240515;
    });
    open(old);
    EXPECT_FALSE(frame->isTradable());
    EXPECT_TRUE(form().volumeEdit().isDisabled());
    EXPECT_TRUE(form().buyButton().isDisabled());
    EXPECT_EQ(form().priceType(), 2);
    EXPECT_EQ(form().overPriceEdit().edit().getText(), L"");

    select(ag);
    EXPECT_FALSE(form().buyButton().isDisabled());
    EXPECT_FALSE(form().cancelAllButton().isDisabled());
    account->setLogined(false);
    frame->onUserWndMsg(kMsgAccLoggedOut, nullptr);
    EXPECT_TRUE(form().buyButton().isDisabled());
    EXPECT_TRUE(form().cancelLatestButton().isDisabled());
    account->setLogined(true);
    frame->onUserWndMsg(kMsgAccLoggedIn, nullptr);
    EXPECT_FALSE(form().buyButton().isDisabled());
}

// The maximum-volume answers: buy and sell side fill the line; a close
// answer, another instrument's, another account's (the hub hands every
// account's answers to every panel) or one without a payload change nothing.
TEST_F(ThreeKeyOrder, MaximumVolumeAnswersFillThePositionLine) {
    open(ag);
    DlgPosVolInfo& line = form().posVolInfo();
    line.clearMaxVolumes();
    EXPECT_EQ(line.maxVolumeText(), L"");
    const auto answer = [&](const CodeKey& code, char direction, char offset, int volume,
                            uint32_t from = 0) {
        MaxOrderVolumeInfo info;
        info.key = code;
        info.rec.Direction = direction;
        info.rec.OffsetFlag = offset;
        info.rec.MaxVolume = volume;
        info.fromType = SelAccGroupKeyView::kAccount;
        info.fromId = from ? from : account->getID();
        frame->onUserWndMsg(kMsgMaxOrderVolume, &info);
    };
    answer(ag, '1', '0', 9);
    EXPECT_EQ(line.maxVolumeText(), L"") << "hidden until the buy side answers";
    answer(ag, '0', '0', 12);
    EXPECT_EQ(line.maxVolumeText(), L"可买≤12 可卖≤9");
    answer(ag, '0', '1', 99);
    answer(m, '0', '0', 77);
    answer(ag, '0', '0', 55, account->getID() + 1);
    frame->onUserWndMsg(kMsgMaxOrderVolume, nullptr);
    EXPECT_EQ(line.maxVolumeText(), L"可买≤12 可卖≤9");
    line.clearMaxVolumes();
    answer(ag, '0', '0', 3);
    EXPECT_EQ(line.maxVolumeText(), L"可买≤3 可卖≤9") << "the sell side stays until its answer";
    select(m);
    EXPECT_EQ(line.maxVolumeText(), L"") << "ag2512's answers say nothing of m2505";
    // A new panel shows nothing before its first answer.
    open(ag);
    EXPECT_EQ(form().posVolInfo().maxVolumeText(), L"");
}

// The fee line: margin, then the fees of opening and closing today, the
// close-today part only when it differs; only the margin without
// "ShowCommission".
TEST_F(ThreeKeyOrder, FeeLineShowsTheAccountsRates) {
    struct Case {
        double open, today;
        bool showCommission;
        const wchar_t* text;
    } cases[] = {
        {2, 2, true, L"保证金：5400.00  手续费：2.00"},
        {2, 6, true, L"保证金：5400.00  手续费：2.00（平今：6.00)"},
        {2, 6, false, L"保证金：5400.00"},
        {0, 0, true, L"保证金：5400.00  手续费：0.00"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // An instrument of its own: the account keeps the first rates it is given.
        const std::string code = "ag27" + std::to_string(10 + n++);
        const CodeKey key = addInstrument(code.c_str(), "SHFE", 15, CT_FUTURE, 0, [](CodeInfo& i) { i.priceTick = 1; });
        book(key, 3599, 3600, 10, 10, 3600);
        account->addMarginRate(std::make_shared<confirmtest::FixedMargin>(key, 5400));
        account->addCommissionRate(std::make_shared<CommissionRateInfo>(key, 0, 0, 0, c.open, 0, c.today));
        Configs::getInstance().showCommission = c.showCommission;
        open(key);
        EXPECT_EQ(form().feeText(), c.text);
    }
    Configs::getInstance().showCommission = true;
    account->setLogined(false);
    EXPECT_EQ(form().feeText(), L"") << "nothing while logged out";
}

// An account enables the condition button; a group disables it.
TEST_F(ThreeKeyOrder, ConditionButtonOnlyForAnAccount) {
    open(ag);
    EXPECT_FALSE(form().conditionButton().isDisabled());
    const AccGroupRef group = AccountMgr::getInstance().newAccGroup(L"一组");
    AccountMgr::getInstance().setAccsToGroup({account}, group);
    frame->setGroupSelAccGroup(SelAccGroup(group));
    frame->onUserWndMsg(kMsgSelAccChanged, nullptr);
    EXPECT_TRUE(form().conditionButton().isDisabled());
    frame->setGroupSelAccGroup(SelAccGroup());
    account->setGroup(nullptr);
}

// A locked instrument ignores the group's items but not its account.
TEST_F(ThreeKeyOrder, ALockedInstrumentIgnoresTheGroupsItem) {
    open(ag);
    form().codeCombo().setLocked(true);
    frame->setGroupSelItem(rb);
    frame->onUserWndMsg(kMsgSelItemChanged, nullptr);
    EXPECT_TRUE(frame->getSelItemKey().code == ag);
    account->setLogined(false);
    frame->onUserWndMsg(kMsgSelAccChanged, nullptr);
    EXPECT_TRUE(form().buyButton().isDisabled()) << "the account's change still counts";
}

}  // namespace
}  // namespace threekey
