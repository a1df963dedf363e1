// A position after every order in which the platform can deliver the reports
// of one closing order (and a reopening): the order's reports and its fills
// in either order, fills split and repeated, a cancel of the rest, a report
// that counts fills not yet seen, and the account restarting in between with
// the broker's start-up answers replayed. Whatever the order, the position
// must end where the broker's does: a fill that comes first must not leave
// the order's freeze behind, nor an emptied position listed.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Position/BooksFixture.h"
#include "Trade/VXTrade/Position/LocalPositionSuit.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"

using namespace books;

namespace {

// One delivery to the account. 'o': a report of the closing order (seq 5);
// 'O': a report of the reopening order (seq 6); 't' / 'T': a fill of either;
// 'R': the account restarts and the start-up answers give the closing
// order as the broker has it then (status, traded).
struct Step {
    char kind;
    char status = '3';
    int traded = 0;
    const char* id = "";
    int volume = 1;
};

// The broker's position after the steps; frozen is the close-frozen volume,
// on the today or the yesterday side as the holding's exchange splits it.
struct Expect {
    int volume, available, frozen;
    bool listed;
};

// The holding the account starts with: 2 lots long, yesterday's (from the
// detail answer) or today's (opened by a fill after the start).
struct Holding {
    const char* name;
    const char* code;
    const char* exchange;
    bool today;
    char closeOffset;
};

const Holding kHoldings[] = {
    {"SHFE yesterday", "rb2410", "SHFE", false, '1'},
    {"SHFE today", "rb2410", "SHFE", true, '3'},
    {"DCE yesterday", "m2409", "DCE", false, '1'},
    {"DCE today", "m2409", "DCE", true, '1'},
};

struct Case {
    const char* name;
    int closeVolume;  // of the closing order
    std::vector<Step> steps;
    Expect expect;
    bool asserts = false;  // bad input: recorded, the books still right
};

const Case kCases[] = {
    {"report, then fills", 2, {{'o'}, {'o', '0', 2}, {'t', 0, 0, "11", 2}}, {0, 0, 0, false}},
    {"fills, then report", 2, {{'o'}, {'t', 0, 0, "11", 2}, {'o', '0', 2}}, {0, 0, 0, false}},
    {"fills only, the report never seen", 2, {{'o'}, {'t', 0, 0, "11", 2}}, {0, 0, 0, false}},
    {"two fills, then the report", 2, {{'o'}, {'t', 0, 0, "11"}, {'t', 0, 0, "12"}, {'o', '0', 2}}, {0, 0, 0, false}},
    {"fills around the report", 2, {{'o'}, {'t', 0, 0, "11"}, {'o', '0', 2}, {'t', 0, 0, "12"}}, {0, 0, 0, false}},
    {"first report after the fills", 2, {{'t', 0, 0, "11", 2}, {'o', '0', 2}}, {0, 0, 0, false}},
    {"close to zero, reopen 1, report first", 2,
     {{'o'}, {'t', 0, 0, "11", 2}, {'o', '0', 2}, {'O'}, {'O', '0', 1}, {'T', 0, 0, "21"}}, {1, 1, 0, true}},
    {"close to zero, reopen 1, fill first", 2,
     {{'o'}, {'t', 0, 0, "11", 2}, {'o', '0', 2}, {'O'}, {'T', 0, 0, "21"}, {'O', '0', 1}}, {1, 1, 0, true}},
    {"live order", 2, {{'o'}}, {2, 0, 2, true}},
    {"partial fill, rest live, fill first", 2, {{'o'}, {'t', 0, 0, "11"}}, {1, 0, 1, true}},
    {"partial fill, rest live, report first", 2, {{'o'}, {'o', '1', 1}, {'t', 0, 0, "11"}}, {1, 0, 1, true}},
    {"partial fill, then cancel", 2, {{'o'}, {'o', '1', 1}, {'t', 0, 0, "11"}, {'o', '5', 1}}, {1, 1, 0, true}},
    {"partial fill, cancel after the last fill", 2, {{'o'}, {'t', 0, 0, "11"}, {'o', '5', 1}}, {1, 1, 0, true}},
    {"cancel report before the fill", 2, {{'o'}, {'o', '5', 1}, {'t', 0, 0, "11"}}, {1, 1, 0, true}},
    {"cancel untraded", 2, {{'o'}, {'o', '5', 0}}, {2, 2, 0, true}},
    {"the same fill twice", 2, {{'o'}, {'t', 0, 0, "11"}, {'t', 0, 0, "11"}, {'o', '1', 1}}, {1, 0, 1, true}},
    {"the same fill twice, whole order", 2, {{'o'}, {'t', 0, 0, "11", 2}, {'t', 0, 0, "11", 2}, {'o', '0', 2}},
     {0, 0, 0, false}},
    {"all traded reported before one of two fills", 2, {{'o'}, {'t', 0, 0, "11"}, {'o', '0', 2}, {'t', 0, 0, "12"}},
     {0, 0, 0, false}},
    {"restart between the fill and the report", 2, {{'o'}, {'t', 0, 0, "11", 2}, {'R', '0', 2}, {'o', '0', 2}},
     {0, 0, 0, false}},
    {"restart with the order live after a partial fill", 2,
     {{'o'}, {'t', 0, 0, "11"}, {'R', '1', 1}, {'o', '5', 1}}, {1, 1, 0, true}},
    {"restart before the order is filled", 2, {{'o'}, {'R', '3', 0}, {'t', 0, 0, "11", 2}, {'o', '0', 2}},
     {0, 0, 0, false}},
    // Bad input: recorded, and the books stay right.
    {"a fill for an order the account does not know", 2, {{'t', 0, 0, "11", 1}}, {1, 1, 0, true}},
    {"a fill larger than its order", 1, {{'o'}, {'t', 0, 0, "11", 2}, {'o', '0', 1}}, {0, 0, 0, false}, true},
};

class ReportOrderTest : public BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        infos().onCTPCodesUpdated(kDay, std::make_shared<TradeCodeInfos>(), {});
    }

    PosKey key() const { return PosKey(infos().getTradeCodeKey(std::string_view(h->code)), DirectionType('0'), HedgeType('1')); }

    CThostFtdcOrderField closeReport(char status, int traded) const {
        return orderReport({.seq = 5, .code = h->code, .direction = '1', .offset = h->closeOffset, .status = status,
                            .volume = c->closeVolume, .traded = traded, .exchange = h->exchange, .sysId = "5"});
    }
    CThostFtdcTradeField fill(const Step& s, bool close) const {
        return tradeReport({.id = s.id, .code = h->code, .direction = close ? '1' : '0',
                            .offset = close ? h->closeOffset : '0', .volume = s.volume, .exchange = h->exchange,
                            .seq = close ? 5 : 6});
    }
    // The broker's detail of the holding: its volume left and what was closed today.
    CThostFtdcInvestorPositionDetailField detail(int closed) const {
        auto r = detailReport({.code = h->code, .volume = 2 - closed, .id = "1", .exchange = h->exchange,
                               .openPrice = 3500, .settlement = 3500});
        if (h->today) put(r.OpenDate, "20240612");
        r.CloseVolume = closed;
        return r;
    }

    void startUp(const std::vector<CThostFtdcOrderField>& orders, const std::vector<CThostFtdcTradeField>& trades,
                 int closed) {
        for (const auto& o : orders) suit().onRtnOrder(o);
        for (const auto& t : trades) suit().onTraded(t);
        // Today's opening is in the detail answer only once it was booked
        // (a restart); at the first start it comes as a fill afterwards.
        if (!h->today || !trades.empty()) {
            const auto d = detail(closed);
            suit().onRspQryDetailPosition(&d, false);
        }
        suit().onRspQryDetailPosition(nullptr, true);
        std::lock_guard lock(suit().mutex());
        suit().setQueriesDoneUnsafe(true);
        suit().doGenerateUnsafe();
    }

    void run() {
        std::vector<CThostFtdcTradeField> trades;  // as the broker would answer them
        std::map<std::string, bool> seen;
        int closed = 0;
        auto deliverFill = [&](const CThostFtdcTradeField& t, bool close) {
            suit().onTraded(t);
            if (seen.emplace(t.TradeID, true).second) {
                trades.push_back(t);
                if (close) closed += t.Volume;
            }
        };
        startUp({}, {}, 0);
        if (h->today) {
            const auto open = orderReport({.seq = 1, .code = h->code, .status = '0', .volume = 2, .traded = 2,
                                           .exchange = h->exchange, .sysId = "1"});
            suit().onRtnOrder(open);
            deliverFill(tradeReport({.id = "1", .code = h->code, .volume = 2, .exchange = h->exchange, .seq = 1}),
                        false);
            closed = 0;
        }
        std::vector<CThostFtdcOrderField> openOrders;
        if (h->today)
            openOrders.push_back(orderReport({.seq = 1, .code = h->code, .status = '0', .volume = 2, .traded = 2,
                                              .exchange = h->exchange, .sysId = "1"}));
        for (const Step& s : c->steps) {
            switch (s.kind) {
            case 'o': suit().onRtnOrder(closeReport(s.status, s.traded)); break;
            case 'O':
                suit().onRtnOrder(orderReport({.seq = 6, .code = h->code, .status = s.status, .volume = 1,
                                               .traded = s.traded, .exchange = h->exchange, .sysId = "6"}));
                break;
            case 't': deliverFill(fill(s, true), true); break;
            case 'T': deliverFill(fill(s, false), false); break;
            case 'R': {
                suit().clear();
                std::vector<CThostFtdcOrderField> orders = openOrders;
                orders.push_back(closeReport(s.status, s.traded));
                startUp(orders, trades, closed);
                break;
            }
            default: FAIL() << "step " << s.kind;
            }
        }
    }

    const Holding* h = nullptr;
    const Case* c = nullptr;
};

TEST_F(ReportOrderTest, PositionEndsAsTheBrokersWhateverTheReportOrder) {
    for (const Holding& holding : kHoldings) {
        for (const Case& one : kCases) {
            SCOPED_TRACE(std::string(holding.name) + ": " + one.name);
            h = &holding;
            c = &one;
            suit().clear();
            vxtest::AssertCounter asserts;
            run();
            const Expect& e = one.expect;
            const bool tdSide = std::string_view(holding.exchange) == "SHFE" && holding.today;
            LocalPosInfoPtr pos = account->getPosInfo(key());
            EXPECT_EQ(pos != nullptr, e.listed);
            EXPECT_EQ(account->getPosInfoCount(0), e.listed ? 1u : 0u);
            if (pos) {
                EXPECT_EQ(pos->getVolume(), e.volume);
                EXPECT_EQ(pos->getAvailable(), e.available);
                EXPECT_EQ(pos->tdCloseFrozen, tdSide ? e.frozen : 0);
                EXPECT_EQ(pos->ydCloseFrozen, tdSide ? 0 : e.frozen);
            }
            if (!one.asserts) EXPECT_EQ(asserts.delta(), 0u);
        }
    }
}

}  // namespace
