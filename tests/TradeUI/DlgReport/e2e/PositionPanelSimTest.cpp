// The futures position panel in a window against the simulated broker: after
// a scripted day its summary and detail rows are the broker's own answers,
// kept in the user's sort order as positions come and change (1055), and a
// pushed quote (4104) repaints the summary with the profit and the price the
// quote gives.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Account/e2e/BrokerBooksFixture.h"
#include "OrderGridSimFixture.h"
#include "Account/e2e/SimHoldings.h"
#include "Halvane/MsgCenter/MsgGroup.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Position/LocalDPosInfo.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "TradeUI/DlgReport/DlgReportPosition.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/VXQuotation.h"
#include "tests/support/TestSupport.h"

namespace vxtest {
namespace {

constexpr const char* kSummaryColumns =
    "合约,63,90,1|持仓,135,60,2|今仓,153,60,2|昨仓,8105,60,2|可用,137,60,2|浮动盈亏,101,80,2|最新价,138,80,2|";
constexpr int32_t kColCode = 0, kColVolume = 1, kColToday = 2, kColEarlier = 3, kColAvailable = 4, kColProfit = 5,
                  kColLast = 6;
constexpr const char* kDetailColumns = "合约,63,90,1|数量,135,60,2|成交编号,66,100,2|";
constexpr int32_t kColDetailCode = 0, kColDetailVolume = 1, kColDetailTrade = 2;

std::wstring trimmed(std::wstring s) {
    s.erase(0, s.find_first_not_of(L' '));
    s.erase(s.find_last_not_of(L' ') + 1);
    return s;
}

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

template <class Grid>
std::wstring shownCell(Grid& grid, int32_t row, int32_t col) {
    VXCellValue v;
    const wchar_t* t = grid.getCellText(row, grid.getColFieldID(col), v);
    return t ? t : L"";
}

class PositionPanelSim : public OrderGridSim {
protected:
    void SetUp() override {
        OrderGridSim::SetUp();
        installPositionLookup();
        // The program's own quotes: the service's snapshots, as pushed.
        TradeQuotes::useQuotation();
        front.broker().setBook("m2409", {{2990, 5}}, {{3010, 5}}, 3300, 2700);
        front.broker().setBook("m2501", {{3090, 20}}, {{3100, 20}}, 3400, 2800);
    }
    void TearDown() override {
        if (panel) root.removeChild(panel.get(), true);
        panel.reset();
        if (wnd) wnd->destroyWnd();
        wnd.reset();
        TradeQuotes::setLookup(nullptr);
        MsgGroup::setPositionLookup(nullptr);
        OrderGridSim::TearDown();
    }
    static HeadlessPlatform& hp() { return static_cast<HeadlessPlatform&>(UIPlatform::get()); }

    // The investor holds rb2410 long 2 and m2409 short 1 of yesterday, with
    // crude also sc2409 long 2 at 600; logged in, generated and selected in
    // the group.
    std::shared_ptr<Account> holding(uint32_t id, const char* user, bool crude = false) {
        auto sim = *front.broker().account("9999", user);
        hold(sim, {"rb2410", "SHFE", THOST_FTDC_D_Buy, 2, 3500, "      11"});
        hold(sim, {"m2409", "DCE", THOST_FTDC_D_Sell, 1, 3000, "      12"});
        if (crude) hold(sim, {"sc2409", "INE", THOST_FTDC_D_Buy, 2, 600, "      13", 1000});
        front.broker().addAccount(sim);
        auto a = readyWithPositions(id, user);
        selector->setGroupSelAccGroup(SelAccGroup(a));
        run();
        return a;
    }
    // The panel alone in a shown window; its summary grid sorted by volume,
    // largest first.
    DlgReportPosition& open() {
        wnd = std::make_unique<VXWnd>(L"positions", 0u, &root);
        panel = std::make_unique<DlgReportPosition>();
        root.addChild(panel.get());
        wnd->show(nullptr, RECT{0, 0, 800, 400}, 0);
        root.setRect({0, 0, 800, 400});
        panel->setRect({0, 0, 800, 400});
        panel->summaryGrid().loadHeaderT(kSummaryColumns);
        panel->summaryGrid().setSort(kColVolume, kSortDesc);
        panel->detailGrid().loadHeaderT(kDetailColumns);
        run();
        return *panel;
    }
    // A limit order of the day, kept for the tear-down.
    bool order(const std::shared_ptr<Account>& a, const char* code, char direction, char offset, int volume,
               double price) {
        auto node = startLimitOrder(SelAccGroup(a), code, direction, offset, volume, price);
        if (node) roots.push_back(node);
        return node != nullptr;
    }
    // Every position the broker answers has the account's volumes.
    bool accountHasBrokersPositions(const std::shared_ptr<Account>& a) {
        const auto broker = brokerPositionsOf(front.broker(), *a);
        if (broker.size() != a->getPosInfoCount(0)) return false;
        return std::all_of(broker.begin(), broker.end(), [&](const auto& b) {
            const LocalPosInfoPtr p = a->getPosInfo(*b);
            return p && p->tdVolume == b->tdVolume && p->ydVolume == b->ydVolume && p->getAvailable() == b->getAvailable();
        });
    }

    // One summary row as text: code, direction, volume, today, earlier, available.
    static std::wstring line(const std::wstring& code, char direction, int64_t volume, int64_t today, int64_t earlier,
                             int64_t available) {
        std::wostringstream os;
        os << code << L" " << direction << L" " << volume << L"=" << today << L"+" << earlier << L" avail "
           << available << L"\n";
        return os.str();
    }
    // The summary as the grid shows it, row by row.
    std::wstring shownSummary() {
        DlgReportPositionSummaryGrid& g = panel->summaryGrid();
        std::wstring out;
        for (int32_t r = 0, n = g.getRowCount(); r < n; ++r) {
            const LocalPosInfoPtr pos = g.getRowData(r);
            if (!pos) return out + L"(row " + std::to_wstring(r) + L" has no position)\n";
            out += shownCell(g, r, kColCode) + L" " + wchar_t(pos->direction) + L" " + shownCell(g, r, kColVolume) +
                   L"=" + shownCell(g, r, kColToday) + L"+" + shownCell(g, r, kColEarlier) + L" avail " +
                   shownCell(g, r, kColAvailable) + L"\n";
        }
        return out;
    }
    // The broker's position answer in the grid's order: largest volume first.
    std::wstring brokersSummary(const std::shared_ptr<Account>& a) {
        auto broker = brokerPositionsOf(front.broker(), *a);
        std::stable_sort(broker.begin(), broker.end(),
                         [](const auto& x, const auto& y) { return x->getVolume() > y->getVolume(); });
        std::wstring out;
        for (const auto& b : broker)
            out += line(wide(b->getTradeCode()), char(b->direction), b->getVolume(), b->tdVolume, b->ydVolume,
                        b->getAvailable());
        return out;
    }
    // The details as the grid shows them and as the broker answers them:
    // code, trade id and volume, in one order.
    std::vector<std::wstring> shownDetails() {
        DlgReportPositionDetailGrid& g = panel->detailGrid();
        std::vector<std::wstring> out;
        for (int32_t r = 0, n = g.getRowCount(); r < n; ++r)
            out.push_back(shownCell(g, r, kColDetailCode) + L" " + trimmed(shownCell(g, r, kColDetailTrade)) + L" " +
                          shownCell(g, r, kColDetailVolume));
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::wstring> brokersDetails(const std::shared_ptr<Account>& a) {
        auto replies = brokerAnswerOf<CThostFtdcQryInvestorPositionDetailField>(front.broker(), *a,
                                                                                  "ReqQryInvestorPositionDetail");
        std::vector<std::wstring> out;
        for (const auto& r : replies ? *replies : std::vector<simctp::Reply>{}) {
            if (!r.hasRecord) continue;
            CThostFtdcInvestorPositionDetailField rec;
            std::memcpy(&rec, r.record.data(), sizeof rec);
            if (rec.Volume == 0) continue;
            out.push_back(wide(textOf(rec.InstrumentID)) + L" " + trimmed(wide(textOf(rec.TradeID))) + L" " +
                          std::to_wstring(rec.Volume));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // A snapshot of the instrument through the quote service, as the push
    // decoder hands it on; its volume only grows, so none is taken as older.
    static void pushLast(const char* code, double last) {
        static std::atomic<int64_t> volume{1000000};
        auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
        q->codeKey = key(code);
        q->tradingDay = 20240612;
        q->volume = static_cast<double>(++volume);
        q->lastPrice = last;
        q->askBid[0] = {20, 20, last - 0.1, last + 0.1};
        ASSERT_TRUE(VXQuotation::getInstance().onQuoteDataPush(q));
        CodeInfos::getInstance().onQuoteDataUpdated(true, q);
    }
    int32_t summaryRowOf(const char* code) {
        DlgReportPositionSummaryGrid& g = panel->summaryGrid();
        for (int32_t r = 0, n = g.getRowCount(); r < n; ++r)
            if (shownCell(g, r, kColCode) == wide(code)) return r;
        return -1;
    }
    static double number(const std::wstring& text) { return std::wcstod(text.c_str(), nullptr); }

    VXUIBase root;
    std::unique_ptr<VXWnd> wnd;
    std::unique_ptr<DlgReportPosition> panel;
};

// Opens on two exchanges, today's rb lot beside yesterday's two on SHFE and
// a part close: the summary follows each change in the order the user sorted
// it (the new position among the others, not after them) and ends equal to
// the broker's position answer; the details equal its detail answer.
TEST_F(PositionPanelSim, RowsEqualTheBrokersAnswersThroughAScriptedDay) {
    auto a = holding(2, "u1");
    open();
    ASSERT_TRUE(uiEventually([&] { return shownSummary() == brokersSummary(a); }))
        << to_utf8String(shownSummary()) << "vs the broker's\n" << to_utf8String(brokersSummary(a));

    const auto volumeOf = [&](const char* code) {
        const LocalPosInfoPtr p = a->getPosInfo(PosKey(key(code), DirectionType::Buy, HedgeType::Speculation));
        return p ? p->getVolume() : 0;
    };
    ASSERT_TRUE(order(a, "rb2410", '0', '0', 1, 3500));  // takes the one lot offered
    ASSERT_TRUE(order(a, "m2501", '0', '0', 3, 3100));
    ASSERT_TRUE(eventually([&] { return volumeOf("m2501") == 3; }));
    ASSERT_TRUE(order(a, "m2501", '1', '1', 1, 3090));
    // The day's end, not a moment between its orders that also matches.
    ASSERT_TRUE(eventually(
        [&] { return volumeOf("rb2410") == 3 && volumeOf("m2501") == 2 && accountHasBrokersPositions(a); }));
    const std::wstring expected = line(L"rb2410", '0', 3, 1, 2, 3) + line(L"m2501", '0', 2, 2, 0, 2) +
                                  line(L"m2409", '1', 1, 0, 1, 1);
    ASSERT_EQ(brokersSummary(a), expected) << "the script's day at the broker";
    EXPECT_TRUE(uiEventually([&] { return shownSummary() == expected; }))
        << to_utf8String(shownSummary()) << "vs\n" << to_utf8String(expected);
    EXPECT_EQ(panel->summaryGrid().getRegQuoteKeys().count(key("m2501")), 1u) << "the new position's quotes";

    panel->onButtonClicked(&panel->detailButton());
    run();
    EXPECT_EQ(shownDetails(), brokersDetails(a));
    EXPECT_EQ(shownDetails().size(), 4u) << "rb's two, m2409's and m2501's";
    EXPECT_EQ(panel->detailGrid().getRegQuoteKeys().count(key("m2501")), 1u) << "watched once shown";
}

// A quote of sc moves its floating profit (2 lots opened at 600, 1000 a
// point) and its last price, and repaints the shown grid; the other rows
// keep theirs. The snapshots stay in the process's quote service: sc is an
// instrument no other test here quotes.
TEST_F(PositionPanelSim, PushedQuotesMoveTheProfitCells) {
    auto a = holding(2, "u1", true);
    ASSERT_TRUE(eventually([&] { return accountHasBrokersPositions(a) && a->getPosInfoCount(1) == 3; }));
    DlgReportPosition& p = open();
    ASSERT_TRUE(uiEventually([&] { return p.summaryGrid().getRowCount() == 3; }));
    const CodeKeySet watched = p.summaryGrid().getRegQuoteKeys();
    EXPECT_TRUE(watched.count(key("sc2409")) && watched.count(key("rb2410"))) << "the grid watches its positions";
    const int32_t rb = summaryRowOf("rb2410");
    ASSERT_GE(rb, 0);
    const std::wstring rbProfit = shownCell(p.summaryGrid(), rb, kColProfit);

    struct Case {
        double last, profit;
    };
    for (const Case& c : {Case{610, 20000}, Case{595, -10000}}) {
        SCOPED_TRACE(c.last);
        const size_t dirty = hp().dirtyRects(wnd->getHWND()).size();
        pushLast("sc2409", c.last);
        EXPECT_TRUE(uiEventually([&] { return hp().dirtyRects(wnd->getHWND()).size() > dirty; })) << "repainted";
        const int32_t sc = summaryRowOf("sc2409");
        ASSERT_GE(sc, 0);
        EXPECT_DOUBLE_EQ(number(shownCell(p.summaryGrid(), sc, kColProfit)), c.profit);
        EXPECT_DOUBLE_EQ(number(shownCell(p.summaryGrid(), sc, kColLast)), c.last) << "the quote's own column";
        EXPECT_EQ(shownCell(p.summaryGrid(), summaryRowOf("rb2410"), kColProfit), rbProfit);
    }
}

}  // namespace
}  // namespace vxtest
