// The spread order panel against the simulated broker, with the legs' quotes
// pushed through the quote service: the request each button builds (spread
// price, range, quoted price), the legs the engine then sends to the broker,
// the leg and spread checks before a close, the typed price, the close
// buttons and the confirmation setting; and what it meets after the spread
// was chosen: a leg locked at its limit or never quoted, a leg instrument
// gone from the catalogue, a spread redefined under its position. A leg of
// more lots than an order carries, and legs out of trading hours, stop the
// order before it starts.

#include <memory>
#include <string>

#include "Account/e2e/ArbOrderSupport.h"
#include "Account/e2e/ArbSimFixture.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "tests/TradeUI/DlgTrade/RecordingArbForm.h"
#include "tests/TradeUI/DlgTrade/e2e/HeadlessPanelSim.h"
#include "tests/TradeUI/DlgTrade/e2e/RelinkedRecord.h"
#include "tests/support/OrderBookFixtures.h"
#include "tests/support/SpreadPositionFixtures.h"

namespace vxtest {
namespace {

using ordertest::ArbFrame;
using ordertest::RecordingArbForm;

class SpreadPanelSimTest : public HeadlessPanelSim<ArbSimTest> {
protected:
    void SetUp() override {
        HeadlessPanelSim::SetUp();
        TradeQuotes::useQuotation();
        settings(R"({"t16":false})");
    }
    void TearDown() override {
        // The fixture checks that nothing holds the accounts any more.
        frame.reset();
        a.reset();
        b.reset();
        TradeQuotes::setLookup(nullptr);
        HeadlessPanelSim::TearDown();
    }
    // Both legs quoted so that the spread A − B stands at 10 on both sides.
    static void quoteSpreadAt10() {
        pushLegQuote("m2409", 3010, 3010);
        pushLegQuote("m2501", 3000, 3000);
    }
    static SelItemKey spreadItem(const ArbCodeInfo& arb) {
        SelItemKey item;
        item.kind = SelItemKey::KindCode;
        item.code = arb.getCodeKey();
        return item;
    }
    // u1 (leg A) and u2 (leg B) logged in, the spread's legs quoted and
    // their variety in continuous trading.
    void logInBoth() {
        a = logIn(2, "u1");
        b = logIn(3, "u2");
        quoteSpreadAt10();
        ASSERT_TRUE(legsTrading('2'));
    }
    // The front pushes the legs' variety (DCE m) into this status; true once
    // the program knows it.
    bool legsTrading(char status) {
        front.pushInstrumentStatus("DCE", "m", status);
        const CodeKey product = key("m");
        return eventually([&] {
            auto known = CTPTradeStatusesGlobal::getInstance().getVarietyStatus(product);
            return known && known->status == status;
        });
    }
    // The panel over the item, u1 the group's account.
    void open(const SelItemKey& item) {
        frame = std::make_unique<ArbFrame>();
        frame->setRect({0, 0, 900, 380});
        frame->setGroupSelAccGroup(SelAccGroup(a));
        frame->setSelItemKey(item);
    }
    // Both accounts in, the panel over the spread A − B of 豆粕价差.
    RecordingArbForm& openOnSpread() {
        logInBoth();
        arb = addSpread(*a, *b);
        open(spreadItem(*arb));
        return frame->subPanel();
    }
    void logOutBoth() {
        logOut(*frame, a);
        logOut(*frame, b);
    }
    // A leg snapshot whose book sides are as given: a side at INVALID_VALUE
    // is empty (no price, no volume), as a leg locked at a limit has it.
    static void pushLegBook(const char* code, double bid, double ask) {
        auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
        q->codeKey = key(code);
        q->lastPrice = isValidNumber(bid) ? bid : ask;
        q->upperLimitPrice = 3300;
        q->lowerLimitPrice = 2700;
        q->getAskBid(0) = {isValidNumber(bid) ? 10 : 0, isValidNumber(ask) ? 10 : 0, bid, ask};
        VXQuotation::getInstance().onQuoteDataPush(q);
        CodeInfos::getInstance().onQuoteDataUpdated(true, q);
    }
    // Replaces the spread's definition under its key, as the spread editor does.
    static bool redefine(const CodeKey& code, const std::vector<arbtest::SpreadLeg>& legs, const wchar_t* formula) {
        auto arb = std::make_shared<ArbCodeInfo>();
        arb->name = L"改过的价差";
        const auto count = static_cast<uint32_t>(legs.size());
        for (uint32_t i = 0; i < count; ++i) arb->setLegInfo(i, legs[i].code, legs[i].accountId, '1', legs[i].ratio);
        ArbFormulaCheck check;
        std::wstring error, warnings;
        return check.validate(formula, count, error, warnings) && arb->setFormula(check, count) &&
               CodeInfos::getInstance().modArbCode(code, arb);
    }
    // The form's order of `direction`, refused with one box of this text.
    void expectRefused(RecordingArbForm& form, char direction, char offset, const wchar_t* text) {
        form.started.clear();
        boxes->seen.clear();
        boxes->answer({L"确定"});
        EXPECT_FALSE(form.startOrder(direction, offset));
        ASSERT_EQ(boxes->seen.size(), 1u);
        EXPECT_EQ(boxes->seen[0].text, text);
        EXPECT_TRUE(form.started.empty());
    }
    size_t brokerOrdersOf(const char* investor) {
        size_t n = 0;
        for (const auto& o : front.broker().orders()) n += std::string(o.InvestorID) == investor;
        return n;
    }

    std::shared_ptr<Account> a, b;
    std::shared_ptr<ArbCodeInfo> arb;
    std::unique_ptr<ArbFrame> frame;
};

// Range 3 with a tick of 0.5 moves the order 1.5 against the trader; an empty
// range moves nothing. The quoted price stays the spread price, and the broker
// receives one order a leg, each in the leg's account.
TEST_F(SpreadPanelSimTest, OpenOrdersCarryTheSpreadPriceAndItsRange) {
    logInBoth();
    arb = addSpread(*a, *b);
    arb->priceTick = 0.5;
    arb->priceDecimals = 1;
    open(spreadItem(*arb));
    RecordingArbForm& form = frame->subPanel();
    ASSERT_FALSE(form.buyOpenButton().isDisabled());
    EXPECT_EQ(form.buyOpenButton().priceText(), L"10.0");
    EXPECT_EQ(form.sellOpenButton().priceText(), L"10.0");

    struct Case {
        const char* name;
        bool buy;
        const wchar_t* rangeText;
        double price, range;
    };
    const Case cases[] = {
        {"buy, range 3", true, L"3", 11.5, 1.5},
        {"sell, range 3", false, L"3", 8.5, 1.5},
        {"buy, empty range", true, L"", 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t legA = brokerOrdersOf("u1"), legB = brokerOrdersOf("u2");
        form.started.clear();
        form.rangeEdit().edit().setText(c.rangeText);
        form.onButtonClicked(c.buy ? static_cast<VXButtonView*>(&form.buyOpenButton()) : &form.sellOpenButton());
        ASSERT_EQ(form.started.size(), 1u);
        const ArbInsertOrderInfoEx& sent = form.started[0];
        EXPECT_DOUBLE_EQ(sent.price, c.price);
        EXPECT_DOUBLE_EQ(sent.refSpreadPrice, 10);
        EXPECT_DOUBLE_EQ(sent.spreadRange, c.range);
        EXPECT_EQ(sent.direction, c.buy ? '0' : '1');
        EXPECT_EQ(sent.offsetFlag, '0');
        EXPECT_EQ(sent.volume, 1);
        EXPECT_EQ(sent.priorityLeg, 0u);
        ASSERT_EQ(sent.legs.size(), 2u);
        EXPECT_EQ(sent.legs[0].account.getAccountID(), 2);
        EXPECT_EQ(sent.legs[1].account.getAccountID(), 3);
        EXPECT_EQ(sent.legs[1].hedgeFlag, '1');
        ASSERT_TRUE(eventually([&] { return brokerOrdersOf("u1") == legA + 1 && brokerOrdersOf("u2") == legB + 1; },
                               ms(20000)));
        EXPECT_TRUE(boxes->seen.empty()) << "t16 off: no box";
    }
    // Leg A is bought and leg B sold by the last order, a buy of A − B.
    const auto orders = front.broker().orders();
    for (const auto& o : orders)
        if (std::string(o.InvestorID) == "u1") EXPECT_STREQ(o.InstrumentID, "m2409");
    EXPECT_EQ(orders.back().CombOffsetFlag[0], '0');
    logOutBoth();
}

// Each leg's account is checked in leg order before anything is sent: a
// disabled or logged-out account of leg B stops the order though leg A is fine.
TEST_F(SpreadPanelSimTest, ALegAccountThatCannotTradeStopsTheOrder) {
    RecordingArbForm& form = openOnSpread();
    const size_t before = front.broker().orders().size();

    b->disable();
    boxes->answer({L"确定"});
    EXPECT_FALSE(form.startOrder('0', '0'));
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].text, L"B腿：账号已禁用");

    // Enabled again, the account waits for the user to log it in.
    b->enable();
    ASSERT_TRUE(eventually([&] { return !b->isLogined(); }));
    boxes->seen.clear();
    boxes->answer({L"确定"});
    EXPECT_FALSE(form.startOrder('0', '0'));
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].text, L"B腿：账号未登录");

    EXPECT_TRUE(form.started.empty());
    EXPECT_EQ(front.broker().orders().size(), before);
    logOut(*frame, a);
}

// A long 1:2 spread holding 2 spread lots (A 2, B 4) in accounts that hold
// more of each leg: closing v lots needs v of A and 2v of B in the rows'
// accounts and v spread lots; the first shortfall names itself.
TEST_F(SpreadPanelSimTest, ClosingChecksEachLegAndTheSpreadPosition) {
    holdBefore("u1", {{"m2409", "DCE", '0', 5, 3000, "      11"}});
    holdBefore("u2", {{"m2501", "DCE", '1', 10, 3020, "      21"}});
    logInBoth();
    ordertest::SpreadPosition pos(a, b, {"m2409", 1, 2}, {"m2501", 2, 4}, '0');
    ASSERT_TRUE(pos.position);
    open(spreadItem(*pos.arb));
    RecordingArbForm& form = frame->subPanel();
    form.send = false;
    ASSERT_FALSE(form.sellCloseButton().isDisabled()) << "a long spread position can be closed";

    struct Case {
        const char* name;
        int32_t volume;
        bool legBInAccountA;
        const wchar_t* error;  // null: the checks pass
    };
    const Case cases[] = {
        {"2 lots: everything suffices", 2, false, nullptr},
        {"3 lots: the legs suffice, the spread does not", 3, false, L"套利持仓可用不足"},
        {"6 lots: leg A falls short first", 6, false, L"A腿：m2409 持仓可用不足"},
        {"leg B in an account without it", 2, true, L"B腿：m2501 持仓可用不足"},
        {"the largest volume", INT32_MAX, false, L"A腿：m2409 持仓可用不足"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->setSelItemKey(SelItemKey());
        frame->setSelItemKey(spreadItem(*pos.arb));
        if (c.legBInAccountA) {
            form.legList().pressCell(1, 1);
            form.legList().onListViewRowClicked(&form.legList().accountChooser().list(), 0, {});
        }
        form.volumeEdit().edit().setText(std::to_wstring(c.volume));
        form.started.clear();
        boxes->seen.clear();
        boxes->answer({L"确定"});
        form.startOrder('1', '1');
        if (!c.error) {
            EXPECT_EQ(form.started.size(), 1u);
            EXPECT_TRUE(boxes->seen.empty());
            continue;
        }
        EXPECT_TRUE(form.started.empty());
        ASSERT_EQ(boxes->seen.size(), 1u);
        EXPECT_EQ(boxes->seen[0].text, c.error);
    }
    logOutBoth();
}

// Leg A of ratio 2 under the largest volume needs twice INT32_MAX lots: counted
// in 32 bits the need wraps below what the account holds and the check passes
// on to leg B; counted in 64 bits leg A falls short first.
TEST_F(SpreadPanelSimTest, TheLargestVolumeTimesALegRatioIsCountedWhole) {
    holdBefore("u1", {{"m2409", "DCE", '0', 5, 3000, "      11"}});
    holdBefore("u2", {{"m2501", "DCE", '1', 10, 3020, "      21"}});
    logInBoth();
    ordertest::SpreadPosition pos(a, b, {"m2409", 2, 4}, {"m2501", 1, 2}, '0');
    ASSERT_TRUE(pos.position);
    open(spreadItem(*pos.arb));
    RecordingArbForm& form = frame->subPanel();
    form.send = false;
    form.volumeEdit().edit().setText(std::to_wstring(INT32_MAX));
    expectRefused(form, '1', '1', L"A腿：m2409 持仓可用不足");
    logOutBoth();
}

// A typed spread price stands on all four buttons and quotes leave it;
// 对手价 chosen again brings the live prices back.
TEST_F(SpreadPanelSimTest, ATypedSpreadPriceHoldsUntilACounterPriceIsChosen) {
    RecordingArbForm& form = openOnSpread();

    form.priceCombo().setTypedPrice(12.5);
    EXPECT_EQ(form.priceCombo().getPriceType(), CmbPriceBase::kLimit);
    for (ButtonTextNumericLR* b : {&form.buyOpenButton(), &form.sellOpenButton(), &form.sellCloseButton(),
                                   &form.buyCloseButton()})
        EXPECT_EQ(b->priceText(), L"12.50");
    pushLegQuote("m2409", 3020, 3020);
    frame->onUserWndMsg(kMsgQuotesUpdated, nullptr);
    EXPECT_EQ(form.buyOpenButton().priceText(), L"12.50") << "quotes do not move a typed price";

    form.priceCombo().selectRow(0);
    EXPECT_EQ(form.buyOpenButton().priceText(), L"20.00");
    EXPECT_EQ(form.sellCloseButton().priceText(), L"20.00");
    logOutBoth();
}

// A leg quote the panel has not heard yet (no repaint) leaves the buttons at
// 10: each order carries the 10 its button shows, not the spread the new
// snapshot would give (20 or 0), with the confirmation off and on.
TEST_F(SpreadPanelSimTest, AnOrderCarriesTheSpreadPriceItsButtonShows) {
    RecordingArbForm& form = openOnSpread();
    form.send = false;
    const struct {
        const char* name;
        bool buy;
        double legA;  // leg A's price in the unheard quote (leg B stays at 3000)
        bool confirm;
    } cases[] = {
        {"buy, A up", true, 3020, false},
        {"sell, A down", false, 2990, false},
        {"buy, A down, confirmed", true, 2990, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings(c.confirm ? R"({"t16":true})" : R"({"t16":false})");
        ButtonTextNumericLR& button = c.buy ? form.buyOpenButton() : form.sellOpenButton();
        ASSERT_EQ(button.priceText(), L"10.00");
        pushLegQuote("m2409", c.legA, c.legA);
        form.started.clear();
        boxes->seen.clear();
        boxes->answer({L"确定"});
        form.onButtonClicked(&button);
        ASSERT_EQ(form.started.size(), 1u);
        EXPECT_DOUBLE_EQ(form.started[0].refSpreadPrice, 10);
        EXPECT_DOUBLE_EQ(form.started[0].price, 10);
        if (c.confirm) {
            ASSERT_EQ(boxes->seen.size(), 1u);
            EXPECT_NE(boxes->seen[0].text.find(L"10.00"), std::wstring::npos) << to_utf8String(boxes->seen[0].text);
        }
        // Back at 10, heard and painted.
        quoteSpreadAt10();
        frame->onUserWndMsg(kMsgQuotesUpdated, nullptr);
    }
    logOutBoth();
}

// Without spread positions neither close button works; a double-clicked long
// spread position leaves only "平多", with the position's volume.
TEST_F(SpreadPanelSimTest, CloseButtonsFollowTheSpreadPositions) {
    holdBefore("u1", {{"m2409", "DCE", '0', 3, 3000, "      11"}});
    holdBefore("u2", {{"m2501", "DCE", '1', 3, 3020, "      21"}});
    RecordingArbForm& form = openOnSpread();
    EXPECT_FALSE(form.buyOpenButton().isDisabled());
    EXPECT_TRUE(form.sellCloseButton().isDisabled());
    EXPECT_TRUE(form.buyCloseButton().isDisabled());

    ordertest::SpreadPosition pos(a, b, {"m2409", 1, 3}, {"m2501", 1, 3}, '0');
    ASSERT_TRUE(pos.position);
    frame->setSelItemKey(pos.item());
    frame->onUserWndMsg(kMsgPositionDbClick, nullptr);
    EXPECT_TRUE(form.isCloseMode());
    EXPECT_TRUE(form.buyOpenButton().isDisabled());
    EXPECT_TRUE(form.sellOpenButton().isDisabled());
    EXPECT_TRUE(form.buyCloseButton().isDisabled());
    EXPECT_FALSE(form.sellCloseButton().isDisabled());
    EXPECT_EQ(form.volumeEdit().edit().getText(), L"3");
    logOutBoth();
}

// "t16" off sends without a box; on, the box names the spread, price,
// direction, offset, volume and hedge, and "取消" sends nothing.
TEST_F(SpreadPanelSimTest, TheConfirmationFollowsT16) {
    RecordingArbForm& form = openOnSpread();
    form.send = false;

    EXPECT_TRUE(form.startOrder('0', '0'));
    EXPECT_TRUE(boxes->seen.empty());

    settings(R"({"t16":true})");
    boxes->answer({L"取消"});
    EXPECT_FALSE(form.startOrder('1', '0'));
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].title, L"下单确认：开仓");
    const std::wstring& text = boxes->seen[0].text;
    for (const wchar_t* part : {L"豆粕价差", L"10.00", L"卖", L"开", L"1", L"投机"})
        EXPECT_NE(text.find(part), std::wstring::npos) << part << " in " << to_utf8String(text);
    EXPECT_EQ(form.started.size(), 1u) << "only the first order went";
    logOutBoth();
}

// A leg locked at a limit has one side of its book empty: the spread has no
// price on the side that would trade into it, whose two buttons show "--" and
// send nothing, while the other side still trades. A leg never quoted leaves
// the spread without any price.
TEST_F(SpreadPanelSimTest, ALegWithoutAPriceOnOneSideLeavesThatSideOfTheSpreadUnpriced) {
    logInBoth();
    arb = addSpread(*a, *b);
    const std::shared_ptr<ArbCodeInfo> unquoted =
        arbtest::registerSpread(L"粕硅价差", {{key("m2409"), a->getAccountID()}, {key("si2409"), b->getAccountID()}},
                                L"A-B");
    constexpr double kNone = INVALID_VALUE;
    struct Case {
        const char* name;
        const ArbCodeInfo* spread;
        double bidA, askA, bidB, askB;  // leg B not pushed for the unquoted spread
        const wchar_t* buy;             // "买多" and "平空"
        const wchar_t* sell;            // "卖空" and "平多"
    };
    const Case cases[] = {
        {"leg A locked at its upper limit", arb.get(), 3300, kNone, 3000, 3000, L"--", L"300.00"},
        {"leg B locked at its lower limit", arb.get(), 3010, 3010, kNone, 2700, L"--", L"310.00"},
        {"leg A locked at its lower limit", arb.get(), kNone, 2700, 3000, 3000, L"-300.00", L"--"},
        {"leg B never quoted", unquoted.get(), 3010, 3010, 0, 0, L"--", L"--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pushLegBook("m2409", c.bidA, c.askA);
        if (c.spread == arb.get()) pushLegBook("m2501", c.bidB, c.askB);
        if (!frame) open(spreadItem(*c.spread));
        frame->setSelItemKey(spreadItem(*c.spread));
        frame->onUserWndMsg(kMsgQuotesUpdated, nullptr);
        RecordingArbForm& form = frame->subPanel();
        form.send = false;
        EXPECT_EQ(form.buyOpenButton().priceText(), c.buy);
        EXPECT_EQ(form.buyCloseButton().priceText(), c.buy);
        EXPECT_EQ(form.sellOpenButton().priceText(), c.sell);
        EXPECT_EQ(form.sellCloseButton().priceText(), c.sell);
        for (const char direction : {'0', '1'}) {
            if (std::wstring(direction == '0' ? c.buy : c.sell) == L"--") {
                expectRefused(form, direction, '0', L"获取价格失败");
                continue;
            }
            form.started.clear();
            EXPECT_TRUE(form.startOrder(direction, '0'));
            ASSERT_EQ(form.started.size(), 1u);
            EXPECT_EQ(form.started[0].direction, direction);
        }
    }
    logOutBoth();
}

// A leg instrument gone from the catalogue after the spread was chosen stops
// an open, as it stops a close, though the leg's account is fine: the engine
// could not send that leg. Back in the catalogue, the same order goes.
TEST_F(SpreadPanelSimTest, ALegInstrumentGoneFromTheCatalogueStopsTheOrder) {
    RecordingArbForm& form = openOnSpread();
    form.send = false;
    {
        RelinkedRecord gone(key("m2501"), RelinkedRecord::gone());
        for (const char direction : {'0', '1'}) {
            SCOPED_TRACE(direction);
            expectRefused(form, direction, '0', L"B腿：合约代码不存在");
        }
    }
    boxes->seen.clear();
    EXPECT_TRUE(form.startOrder('0', '0'));
    EXPECT_EQ(form.started.size(), 1u);
    EXPECT_TRUE(boxes->seen.empty());
    logOutBoth();
}

// The spread deleted after the panel's checks and before the engine's start:
// the start is refused, nothing reaches the broker and the form says the
// order did not go (before, the engine kept an order that could never build
// its legs, and the form counted it as sent).
TEST_F(SpreadPanelSimTest, ASpreadDeletedBetweenTheChecksAndTheSendStartsNothing) {
    RecordingArbForm& form = openOnSpread();
    const size_t legA = brokerOrdersOf("u1"), legB = brokerOrdersOf("u2");
    form.beforeSend = [this] { CodeInfos::getInstance().delArbCodes({arb->getCodeKey()}); };
    EXPECT_FALSE(form.startOrder('0', '0'));
    EXPECT_EQ(form.started.size(), 1u) << "the checks passed";
    EXPECT_TRUE(boxes->seen.empty());
    EXPECT_EQ(brokerOrdersOf("u1"), legA);
    EXPECT_EQ(brokerOrdersOf("u2"), legB);
    form.beforeSend = nullptr;
    logOutBoth();
}

// The spread redefined after its position was filed: the position's rows
// (its accounts and hedge flags) no longer fit the legs. A close of it stops
// at the first leg that does not fit, and nothing reaches the engine.
TEST_F(SpreadPanelSimTest, ClosingAPositionWhoseLegsNoLongerMatchTheSpreadSendsNothing) {
    holdBefore("u1", {{"m2409", "DCE", '0', 5, 3000, "      11"}});
    holdBefore("u2", {{"m2501", "DCE", '1', 5, 3020, "      21"}});
    logInBoth();
    ordertest::SpreadPosition pos(a, b, {"m2409", 1, 2}, {"m2501", 1, 2}, '0');
    ASSERT_TRUE(pos.position);
    open(pos.item());
    RecordingArbForm& form = frame->subPanel();
    form.send = false;
    ASSERT_TRUE(form.startOrder('1', '1')) << "as filed, the position closes";

    const int32_t u1 = a->getAccountID(), u2 = b->getAccountID();
    struct Case {
        const char* name;
        std::vector<arbtest::SpreadLeg> legs;
        const wchar_t* formula;
        const wchar_t* error;
    };
    const Case cases[] = {
        {"a third leg added", {{key("m2409"), u1}, {key("m2501"), u2}, {key("SR409"), u1}}, L"A-B-C",
         L"C腿：账号不存在"},
        {"leg B another instrument", {{key("m2409"), u1}, {key("SR409"), u2}}, L"A-B", L"B腿：SR409 持仓可用不足"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(redefine(pos.arb->getCodeKey(), c.legs, c.formula));
        frame->setSelItemKey(SelItemKey());
        frame->setSelItemKey(pos.item());
        ASSERT_EQ(form.legList().rows().size(), c.legs.size());
        expectRefused(form, '1', '1', c.error);
    }
    logOutBoth();
}

// Leg A of ratio 2: 1073741823 spreads need 2147483646 lots of A, which an
// order carries; 1073741824 need 2^31, which it does not: refused in the
// panel, nothing started.
TEST_F(SpreadPanelSimTest, AnOpenWhoseLegPassesTheLargestOrderVolumeIsRefused) {
    logInBoth();
    arb = arbtest::registerSpread(L"双倍价差", {{key("m2409"), a->getAccountID(), 2}, {key("m2501"), b->getAccountID()}},
                                  L"A-B");
    open(spreadItem(*arb));
    RecordingArbForm& form = frame->subPanel();
    form.send = false;
    form.volumeEdit().edit().setText(L"1073741824");
    expectRefused(form, '0', '0', L"A腿：下单数量超出范围");
    expectRefused(form, '1', '0', L"A腿：下单数量超出范围");
    form.volumeEdit().edit().setText(L"1073741823");
    boxes->seen.clear();
    EXPECT_TRUE(form.startOrder('0', '0'));
    ASSERT_EQ(form.started.size(), 1u);
    EXPECT_EQ(form.started[0].volume, 1073741823);
    EXPECT_TRUE(boxes->seen.empty());
    logOutBoth();
}

// Out of trading hours a spread meets the gate a single order meets: with
// "t13" (the conversion's setting) on, a single order would become a
// condition order on its instrument; a spread cannot, and is refused after
// its confirmation. With "t13" off both go as they are.
TEST_F(SpreadPanelSimTest, OutOfHoursASpreadIsStoppedWhereASingleOrderIs) {
    RecordingArbForm& form = openOnSpread();
    form.send = false;
    ASSERT_TRUE(legsTrading('6'));
    settings(R"({"t16":true,"t13":true})");
    boxes->answer({L"确定", L"确定"});
    EXPECT_FALSE(form.startOrder('0', '0'));
    ASSERT_EQ(boxes->seen.size(), 2u);
    EXPECT_EQ(boxes->seen[0].title, L"下单确认：开仓");
    EXPECT_EQ(boxes->seen[1].title, L"错误提示");
    EXPECT_EQ(boxes->seen[1].text, L"非交易时间，报单失败");
    EXPECT_TRUE(form.started.empty());

    settings(R"({"t16":false,"t13":false})");
    boxes->seen.clear();
    EXPECT_TRUE(form.startOrder('0', '0'));
    EXPECT_TRUE(boxes->seen.empty());
    EXPECT_EQ(form.started.size(), 1u);

    // Back in trading: the spread goes with the conversion on.
    ASSERT_TRUE(legsTrading('2'));
    settings(R"({"t16":false,"t13":true})");
    EXPECT_TRUE(form.startOrder('0', '0'));
    EXPECT_TRUE(boxes->seen.empty());
    EXPECT_EQ(form.started.size(), 2u);
    logOutBoth();
}

}  // namespace
}  // namespace vxtest
