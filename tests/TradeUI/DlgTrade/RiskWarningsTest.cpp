// The pre-order risk checks over one account's books: each limit on both sides of
// its edge, the numbering in check order, the refusals of opening orders with a
// pre-balance that cannot divide, and close availability with and without
// cancelling pending closes first.

#include <functional>

#include "ConfirmFixture.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"

using namespace confirmtest;

namespace {

// Keeps just the text of each line, in order, so a comparison with an expected list checks
// wording, numbering and line count at once. Whatever else a ColorLine carries is left out of the
// comparison.
std::vector<std::wstring> textsOf(const MsgColorLines& lines) {
    std::vector<std::wstring> out;
    for (const ColorLine& l : lines.lines()) out.push_back(l.text);
    return out;
}

}  // namespace

// Adds nothing to the fixture but a suite name and a type for the tables' lambdas. Those reach
// `book`, `resting`, `account` and `ag` through a RiskWarnings&, so these members have to be
// public: protected access through a reference to the base would not compile inside the test
// classes.
class RiskWarnings : public ConfirmFixture {};

// One table drives the checks, mostly in pairs: a value that still passes and the next one that
// warns. With r2 at 10, 10 lots pass and 11 warn. With r4 at 2 against 10 lots, a market order of
// 20 passes and 21 warns.
TEST_F(RiskWarnings, EachWarningAtItsEdgeNumberedInCheckOrder) {
    using W = std::vector<std::wstring>;
    // The heading comes only together with a warning and carries no number, so the first warning
    // is "1、". An order with nothing to warn of gives an empty list, not a lone heading.
    const std::wstring head = L"下单风控提示：";
    struct Case {
        const char* name;
        std::string trade;
        // Runs after the default quote is set, so it can replace that quote or add resting orders
        // and fees. An empty function keeps the default. The bid side case sets 10 lots bid and
        // 100 asked: 21 lots exceed twice 10 but not twice 100, so its warning shows that a sell
        // is measured against the bid.
        std::function<void(RiskWarnings&)> books;  // beside a two-sided book 3599 / 3600, 10 lots each
        // '0' buys and '1' sells.
        char direction;
        // '0' opens and '1' closes. It matters to the result: 11 lots over an r2 of 10 and a day
        // volume of 9999 warn for an open but not for a close, while the self-trade check warns
        // for closes too.
        char offset;
        int volume;
        // Market orders carry 0 here, which must not be compared as a price: it would lie 3600
        // ticks off the last price, and as a buy limit it would never reach the resting sell at
        // 3600. The expected lines ask for no deviation warning and for a self-trade warning.
        double price;
        PriceType priceType;
        W lines;
    } cases[] = {
        {"r2 10, 10 lots", R"({"r1":true,"r2":10})", {}, '0', '0', 10, 3600, PriceType::Limit, {}},
        {"r2 10, 11 lots", R"({"r1":true,"r2":10})", {}, '0', '0', 11, 3600, PriceType::Limit,
         {head, L"1、单笔下单已超过限制手数 10手"}},
        {"r2 10, a close of 11 lots", R"({"r1":true,"r2":10})", {}, '0', '1', 11, 3600, PriceType::Limit, {}},
        {"r4 2, market 21 against 10 at the ask", R"({"r3":true,"r4":2})", {}, '0', '0', 21, 0, PriceType::Market,
         {head, L"1、市价下单手数已超过对手盘盘口 2倍"}},
        {"r4 2, market 20", R"({"r3":true,"r4":2})", {}, '0', '0', 20, 0, PriceType::Market, {}},
        {"r4 2, a sell meets the bid side", R"({"r3":true,"r4":2})",
         [](RiskWarnings& t) { t.book(t.ag, 3599, 3600, 10, 100); }, '1', '0', 21, 0, PriceType::Market,
         {head, L"1、市价下单手数已超过对手盘盘口 2倍"}},
        {"limit 600 over the limit maximum 500", "{}", {}, '0', '0', 600, 3600, PriceType::Limit,
         {head, L"1、下单手数超过交易所规定单笔最大手数 500手，下单后会自动拆单"}},
        {"limit 500", "{}", {}, '0', '0', 500, 3600, PriceType::Limit, {}},
        {"market 150 over the market maximum 100", "{}", {}, '0', '0', 150, 0, PriceType::Market,
         {head, L"1、下单手数超过交易所规定单笔最大手数 100手，下单后会自动拆单"}},
        {"r5 off", R"({"r5":false})", {}, '0', '0', 600, 3600, PriceType::Limit, {}},
        {"INT32_MAX lots", "{}", {}, '0', '0', INT32_MAX, 3600, PriceType::Limit,
         {head, L"1、下单手数超过交易所规定单笔最大手数 500手，下单后会自动拆单"}},
        {"r6, close today dearer than open", R"({"r6":true})",
         [](RiskWarnings& t) { t.account->addCommissionRate(std::make_shared<CommissionRateInfo>(t.ag, 0, 0, 0, 1, 1, 3)); },
         '0', '0', 1, 3600, PriceType::Limit, {head, L"1、平仓或平今手续费超过开仓"}},
        {"r6, close fees equal to open", R"({"r6":true})",
         [](RiskWarnings& t) { t.account->addCommissionRate(std::make_shared<CommissionRateInfo>(t.ag, 0, 0, 0, 1, 1, 1)); },
         '0', '0', 1, 3600, PriceType::Limit, {}},
        {"r8 1, spread of 2 ticks", R"({"r7":true,"r8":1})", [](RiskWarnings& t) { t.book(t.ag, 3598, 3600); }, '0',
         '0', 1, 3600, PriceType::Limit, {head, L"1、当前买卖盘口价差超过 1个价位"}},
        {"r8 1, spread of 1 tick", R"({"r7":true,"r8":1})", {}, '0', '0', 1, 3600, PriceType::Limit, {}},
        {"r8 1, one-sided book", R"({"r7":true,"r8":1})",
         [](RiskWarnings& t) { t.book(t.ag, INVALID_VALUE, 3600, 0, 10); }, '0', '0', 1, 3600, PriceType::Limit,
         {head, L"1、当前买卖盘口价差超过 1个价位"}},
        {"r8 read only while r7 is on", R"({"r7":false,"r8":1})", [](RiskWarnings& t) { t.book(t.ag, 3590, 3600); },
         '0', '0', 1, 3600, PriceType::Limit, {}},
        {"r10 5, 6 ticks off the last price", R"({"r9":true,"r10":5})", {}, '0', '0', 1, 3606, PriceType::Limit,
         {head, L"1、下单价格偏离最新价超过 5个价位"}},
        {"r10 5, 5 ticks off", R"({"r9":true,"r10":5})", {}, '0', '0', 1, 3595, PriceType::Limit, {}},
        {"r10 5, a market order is not priced", R"({"r9":true,"r10":5})", {}, '0', '0', 1, 0, PriceType::Market, {}},
        {"self-trade, a buy at the resting sell's 3600", R"({"r12":true})",
         [](RiskWarnings& t) { t.resting(41, '1', '0', 1, 3600); }, '0', '0', 1, 3600, PriceType::Limit,
         {head, L"1、存在自成交委托号：41"}},
        {"self-trade, a buy at 3599", R"({"r12":true})", [](RiskWarnings& t) { t.resting(41, '1', '0', 1, 3600); },
         '0', '0', 1, 3599, PriceType::Limit, {}},
        {"self-trade, a market buy", R"({"r12":true})", [](RiskWarnings& t) { t.resting(41, '1', '0', 1, 3600); },
         '0', '0', 1, 0, PriceType::Market, {head, L"1、存在自成交委托号：41"}},
        {"self-trade, a sell under the resting buy, closing too", R"({"r12":true})",
         [](RiskWarnings& t) {
             // Two resting buys on either side of the new sell at 3595. The one at 3590 bids too
             // little to trade with it, the one at 3600 would trade, so the warning names 42
             // alone.
             t.resting(41, '0', '0', 1, 3590);
             t.resting(42, '0', '0', 1, 3600);
         },
         '1', '1', 1, 3595, PriceType::Limit, {head, L"1、存在自成交委托号：42"}},
        {"self-trade, orders of the same direction", R"({"r12":true})",
         [](RiskWarnings& t) { t.resting(41, '0', '0', 1, 3600); }, '0', '0', 1, 3600, PriceType::Limit, {}},
        {"r17, day volume 9999", R"({"r17":true})",
         [](RiskWarnings& t) { t.book(t.ag, 3599, 3600, 10, 10, 3600, 9999); }, '0', '0', 1, 3600, PriceType::Limit,
         {head, L"1、合约不活跃"}},
        {"r17, day volume 10000", R"({"r17":true})",
         [](RiskWarnings& t) { t.book(t.ag, 3599, 3600, 10, 10, 3600, 10000); }, '0', '0', 1, 3600, PriceType::Limit,
         {}},
        {"r17, spread of 6 % of the bid", R"({"r17":true})", [](RiskWarnings& t) { t.book(t.ag, 3400, 3604); }, '0',
         '0', 1, 3600, PriceType::Limit, {head, L"1、合约不活跃"}},
        {"r17 on a close", R"({"r17":true})",
         [](RiskWarnings& t) { t.book(t.ag, 3599, 3600, 10, 10, 3600, 9999); }, '0', '1', 1, 3600, PriceType::Limit,
         {}},
        {"three warnings in check order", R"({"r1":true,"r2":10,"r9":true,"r10":5,"r17":true})",
         [](RiskWarnings& t) { t.book(t.ag, 3599, 3600, 10, 10, 3600, 9999); }, '0', '0', 11, 3610, PriceType::Limit,
         {head, L"1、单笔下单已超过限制手数 10手", L"2、下单价格偏离最新价超过 5个价位", L"3、合约不活跃"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one test body, so the account has to start anew each time: resting order
        // 41 left over from one self-trade case would change the result of the next.
        fresh();
        // Keys missing from the JSON take their defaults. The maximum-lots check is on by default:
        // "{}" with 600 lots warns, and only "r5":false silences it.
        settings(c.trade);
        // Has to come before the case's own books. The other way round, this quote would overwrite
        // theirs, and the 3598 / 3600 case would lose its spread of 2 ticks.
        book(ag, 3599, 3600);
        if (c.books) c.books(*this);
        const InsertOrderInfoEx o = order(c.direction, c.offset, c.volume, c.price, c.priceType);
        const bool open = c.offset == '0';
        // The last argument is the side of the position being closed, opposite to the order's
        // direction: a buy ('0') closes a short ('1'), a sell closes a long. An opening order
        // passes 0.
        EXPECT_EQ(textsOf(warnOrderStr(o, open, open ? 0 : (c.direction == '0' ? '1' : '0'))), c.lines);
    }
}

// A close that needs pending closes cancelled first: more lots than are free
// while some are frozen by a pending close. Only with both "t11" and "r11".
TEST_F(RiskWarnings, CancelAndInsertWarnsForAClosePartlyFrozen) {
    // The position is 5 short with 3 frozen, which leaves 2 free: closing 3 lots needs a cancel
    // first and warns, closing 2 does not. The first two rows leave "t11" out, so they also show
    // that it counts as on by default.
    struct Case {
        const char* trade;
        int volume;
        bool warns;
    } cases[] = {
        {R"({"r11":true})", 3, true},
        {R"({"r11":true})", 2, false},
        {R"({"r11":true,"t11":false})", 3, false},
        {R"({"r11":false})", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trade);
        fresh();
        settings(c.trade);
        position('1', 5);
        resting(7, '0', '1', 3, 3600);  // a buy closing 3 of the 5 short
        // A buy closing the short: direction '0', offset '1', and '1' again for the side held.
        const MsgColorLines lines = warnOrderStr(order('0', '1', c.volume, 3600), false, '1');
        // Both branches name the vector type because a bare braced list cannot be an operand of
        // the conditional operator.
        const std::vector<std::wstring> expected =
            c.warns ? std::vector<std::wstring>{L"下单风控提示：", L"1、当前下单集合同时存在报单、撤单操作"}
                    : std::vector<std::wstring>{};
        EXPECT_EQ(textsOf(lines), expected);
    }
}

// Reaching a limit is enough to refuse: a loss of 5000 on 100000 is exactly 5 % and is refused,
// 4999 passes. Where the pre-balance is zero, negative or absent, a loss of 1 already refuses, but
// no loss at all still passes.
TEST_F(RiskWarnings, RefusalsOfOpeningOrders) {
    // Refusals have no heading line, unlike warnings: the numbering starts on the first line. The
    // limit is printed without decimals whether the setting holds 5 or 5.0.
    const std::wstring loss5 = L"1、当日账户权益亏损幅度达到您设定的 5% 限制不能继续开仓";
    const std::wstring margin50 = L"1、当日账户保证金占用率将超过您设定的 50% 限制不能继续开仓";
    struct Case {
        const char* name;
        const char* trade;
        // `profit` is negative for a loss. An `orderMargin` of 0 still adds a margin-rate record;
        // only a negative one leaves it out.
        double preBalance, profit, orderMargin;  // orderMargin < 0: no margin-rate record
        char offset;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"loss 5000 of 100000 at 5.0", R"({"r13":true,"r14":5.0})", 100000, -5000, 0, '0', {loss5}},
        {"loss 4999", R"({"r13":true,"r14":5.0})", 100000, -4999, 0, '0', {}},
        // A hand-typed integer limit is the same limit, not a limit switched off.
        {"r14 stored as the integer 5", R"({"r13":true,"r14":5})", 100000, -5000, 0, '0', {loss5}},
        {"r13 off", R"({"r13":false,"r14":5.0})", 100000, -5000, 0, '0', {}},
        {"a close is never refused", R"({"r13":true,"r14":5.0})", 100000, -5000, 0, '1', {}},
        {"pre-balance below 0, any loss", R"({"r13":true,"r14":5.0})", -1, -1, 0, '0', {loss5}},
        {"pre-balance 0, any loss", R"({"r13":true,"r14":5.0})", 0, -1, 0, '0', {loss5}},
        {"pre-balance absent, any loss", R"({"r13":true,"r14":5.0})", INVALID_VALUE, -1, 0, '0', {loss5}},
        {"no loss, pre-balance 0", R"({"r13":true,"r14":5.0})", 0, 0, 0, '0', {}},
        // Frozen 10000 + current 30000 + the order's 10000 of 100000.
        {"margin to 50 % at 50.0", R"({"r15":true,"r16":50.0})", 100000, 0, 10000, '0', {margin50}},
        {"margin to 49.999 %", R"({"r15":true,"r16":50.0})", 100000, 0, 9999, '0', {}},
        {"r16 stored as the integer 50", R"({"r15":true,"r16":50})", 100000, 0, 10000, '0', {margin50}},
        {"margin that cannot be computed", R"({"r15":true,"r16":50.0})", 100000, 0, -1, '0', {margin50}},
        // The margin rate divides by the pre-balance: one that cannot divide refuses.
        {"margin with pre-balance 0", R"({"r15":true,"r16":50.0})", 0, 0, 1, '0', {margin50}},
        {"margin with pre-balance below 0", R"({"r15":true,"r16":50.0})", -100000, 0, 1, '0', {margin50}},
        {"margin with pre-balance absent", R"({"r15":true,"r16":50.0})", INVALID_VALUE, 0, 1, '0', {margin50}},
        {"both, numbered", R"({"r13":true,"r14":5.0,"r15":true,"r16":50.0})", 100000, -5000, 10000, '0',
         {loss5, L"2、当日账户保证金占用率将超过您设定的 50% 限制不能继续开仓"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        settings(c.trade);
        book(ag, 3599, 3600);
        // The last two amounts are the current margin and the frozen margin. Together they take
        // 40000, so on a pre-balance of 100000 an order margin of 10000 reaches 50 % and 9999
        // stays just under it.
        money(c.preBalance, c.profit, 30000, 10000);
        // Without this record the order's margin cannot be computed, and the check is expected to
        // refuse rather than to count the margin as 0.
        if (c.orderMargin >= 0) account->addMarginRate(std::make_shared<FixedMargin>(ag, c.orderMargin));
        EXPECT_EQ(textsOf(forbidOrderStr(order('0', c.offset, 1, 3600))), c.lines);
    }
}

// With "t11" on, the whole position counts for a close (pending closes are
// cancelled first); without it only what no pending close holds.
TEST_F(RiskWarnings, CloseAvailabilityFollowsCancelBeforeClose) {
    // The position is 5 short in each row. With 5 frozen, the default setting still offers all 5,
    // while "t11":false leaves 0 and refuses; with 3 frozen it leaves 2.
    struct Case {
        const char* trade;
        int frozen;
        int volume;  // 0: refused
        std::wstring message;
    } cases[] = {
        {"{}", 5, 5, L""},
        {R"({"t11":false})", 5, 0, L"平仓操作失败，该合约可用数量为0，\r\n请撤销委托后重试。"},
        {R"({"t11":false})", 3, 2, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trade);
        fresh();
        settings(c.trade);
        position('1', 5);
        resting(7, '0', '1', c.frozen, 3600);
        // The answer has to be ready before the call, since the message box opens and is answered
        // inside it. Rows that expect no box prepare none.
        if (!c.message.empty()) answerBoxes({L"确定"});
        // The key names the side held, not the closing order's direction: Sell is the short set up
        // above, which the resting buy is closing.
        const CloseAvailable got = checkCloseAvailable(L"平仓", nullptr, SelAccGroup(account),
                                                       PosKey(ag, DirectionType::Sell, HedgeType::Speculation));
        EXPECT_EQ(got.volume, c.volume);
        // The result converts to true only when there is something to close, so callers can test
        // it directly.
        EXPECT_EQ(static_cast<bool>(got), c.volume > 0);
        if (!c.message.empty()) {
            // ASSERT, not EXPECT: it leaves the test when no box was shown, before seen[0] would
            // read from an empty vector.
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].title, L"错误提示");
            // The box breaks the line at the line feed.
            EXPECT_EQ(seen[0].text, L"平仓操作失败，该合约可用数量为0，\r\n请撤销委托后重试。");
        }
    }
    // No account and no position: refused with their own messages.
    fresh();
    // std::pair's deduction turns both literals into plain pointers, so the two pairs have one
    // type and fit in one list despite texts of different length. The second selection does have
    // an account, but the fresh() above leaves it without a position.
    for (const auto& [selection, text] : {std::pair{SelAccGroup(), L"平仓操作失败，没有找到账号信息"},
                                          std::pair{SelAccGroup(account), L"平仓操作失败，没有找到该合约的持仓数据"}}) {
        // No fresh() runs inside this loop, so the box of the first round has to be dropped by
        // hand for the count of 1 below to hold.
        seen.clear();
        answerBoxes({L"确定"});
        EXPECT_FALSE(checkCloseAvailable(L"平仓", nullptr, selection,
                                         PosKey(ag, DirectionType::Sell, HedgeType::Speculation)));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, text);
    }
}

// The self-trade check's edge is the resting order's own price: a new order of
// the other direction at that price trades with it. A resting buy at 3600 and a
// resting sell at 3600, the new order one tick either side and at the price.
TEST_F(RiskWarnings, SelfTradeEdgeIsTheRestingOrdersOwnPrice) {
    // The number at the end is the resting order's own, the 41 given to resting() below.
    const std::vector<std::wstring> warns = {L"下单风控提示：", L"1、存在自成交委托号：41"};
    struct Case {
        const char* name;
        char resting;  // the resting order's direction, at 3600
        char direction;
        double price;
        // True when the prices meet: a sell at or under the resting buy's 3600, a buy at or over
        // the resting sell's 3600. So 3599 warns for the sell and not for the buy, 3601 the
        // reverse, and 3600 for both.
        bool warns;
    } cases[] = {
        {"a sell a tick under the resting buy", '0', '1', 3599, true},
        {"a sell at the resting buy's own price", '0', '1', 3600, true},
        {"a sell a tick over the resting buy", '0', '1', 3601, false},
        {"a buy a tick under the resting sell", '1', '0', 3599, false},
        {"a buy at the resting sell's own price", '1', '0', 3600, true},
        {"a buy a tick over the resting sell", '1', '0', 3601, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Only the self-trade check is switched on. The maximum-lots check is on by default but
        // stays silent for a single lot, so a warning here can be compared whole.
        settings(R"({"r12":true})");
        book(ag, 3599, 3600);
        resting(41, c.resting, '0', 1, 3600);
        // The new orders all open, hence true and no side to close.
        EXPECT_EQ(textsOf(warnOrderStr(order(c.direction, '0', 1, c.price), true, 0)),
                  c.warns ? warns : std::vector<std::wstring>{});
    }
}
