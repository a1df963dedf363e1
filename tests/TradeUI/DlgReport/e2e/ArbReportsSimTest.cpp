// The spread position and spread order panels against the simulated broker:
// a spread order over u1 (leg A, m2409) and u2 (leg B, m2501) sent by the
// engine, its legs filled by a third investor, the panels fed by the hub's
// 1040 and 1041 on a headless UI thread. Rows are compared with the spread
// store and with the broker's trades; the cancel reaches the broker's legs.

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "Account/e2e/ArbSimFixture.h"
#include "GridCells.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Trade/VXTrade/Position/ArbDPosInfo.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "TradeUI/DlgReport/DlgReportOrderArbitrage.h"
#include "TradeUI/DlgReport/DlgReportPositionArbitrage.h"
#include "VXQuotation/VXQuotation.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"
#include "tests/TradeUI/DlgTrade/e2e/HeadlessPanelSim.h"

namespace vxtest {
namespace {

class ArbReportsSim : public HeadlessPanelSim<ArbSimTest> {
protected:
    void SetUp() override {
        HeadlessPanelSim::SetUp();
        (void)VXQuotation::getInstance();  // the catalogue reads leg quotes through it
        hub().takePending();
        hub().attachUIThread(&uiApp->uiThread());
        selector = std::make_unique<hubtest::RecGroupWnd>();
        // Cancels need no confirmation by the trade settings: the spread
        // cancel asks all the same.
        settings(R"({"t8":false})");
        a = logIn(2, "u1");
        b = logIn(3, "u2");
        arb = addSpread(*a, *b);
        pushLegQuote("m2409", 3000, 3001);
        pushLegQuote("m2501", 2951, 2952);
    }
    void TearDown() override {
        for (const auto& o : ArbPositions::getInstance().getOrders()) o->cancel(kLogUserSpreadOrder);
        orders.reset();
        positions.reset();
        selector->setGroupSelAccGroup(SelAccGroup());
        run();
        selector.reset();
        hub().attachUIThread(nullptr);
        uiApp->uiThread().clearEvents();
        a.reset();
        b.reset();
        HeadlessPanelSim::TearDown();
        hub().stop();
        hub().takePending();
    }
    static CompanyMsgCenter& hub() { return CompanyMsgCenter::getInstance(); }
    void run() { uiApp->uiThread().processEvents(); }
    template <class F>
    bool uiEventually(F&& cond) {
        return eventually(
            [&] {
                run();
                return cond();
            },
            ms(20000));
    }
    void openPanels() {
        orders = std::make_unique<DlgReportOrderArbitrage>();
        positions = std::make_unique<DlgReportPositionArbitrage>();
    }
    // A buy of 2 spreads at 50, both legs in the broker's book.
    std::shared_ptr<ArbSmartOrder> sendSpread() {
        auto order = startSpreadOrder(*arb, '0', 2, 50, 0, {});
        EXPECT_TRUE(order);
        if (!order) return nullptr;
        EXPECT_TRUE(eventually([&] { return order->getLegOrderedVolume(0) == 2 && order->getLegOrderedVolume(1) == 2; },
                               ms(20000)));
        return order;
    }
    // A third investor takes both legs of `order`: the order ends and its
    // detail position opens. Null when either did not happen in time.
    ArbDPosInfoRef fillLegs(const ArbSmartOrder& order) {
        counterparty("m2409", '1', '0', 3001, 2);
        counterparty("m2501", '0', '0', 2951, 2);
        if (!eventually([&] { return order.isEnd(); }, ms(20000))) return nullptr;
        const ArbDPosInfoRef detail =
            ArbPositions::getInstance().details().getDPosInfoByID(order.getOpenArbDPosID_rs());
        if (!detail || !eventually([&] { return detail->getStatus() == APS_NORMAL; }, ms(20000))) return nullptr;
        return detail;
    }
    // The group's hand-over messages since the last call.
    std::vector<uint32_t> handOvers() {
        run();
        std::vector<uint32_t> ids;
        for (uint32_t id : selector->ids())
            if (id == kMsgSelItemAgain || id == kMsgSelDirChanged || id == kMsgPositionClick ||
                id == kMsgPositionDbClick)
                ids.push_back(id);
        selector->got.clear();
        return ids;
    }
    // A per-leg cell text: "A : B".
    static std::wstring perLeg(int legA, int legB) { return std::to_wstring(legA) + L" : " + std::to_wstring(legB); }
    static double number(const std::wstring& text) { return std::wcstod(text.c_str(), nullptr); }
    template <class Grid>
    static std::wstring cell(Grid& grid, int32_t row, int32_t field) {
        return reportgrid::cellText(grid, row, field);
    }
    static std::wstring text(const ArbSmartOrder& order, int field) {
        std::shared_lock lock(order.rootLock());
        ItemTextColor c;
        const wchar_t* t = order.getText(field, c);
        return t ? t : L"";
    }
    static VXListRowContext rowCtx(int32_t row) { return reportgrid::mouseRow(row); }
    // The broker's trades of an investor in an instrument: volume and the
    // volume-weighted price.
    std::pair<int, double> brokerFill(const char* investor, const char* code) {
        int volume = 0;
        double value = 0;
        for (const auto& t : front.broker().trades())
            if (std::string(t.InvestorID) == investor && std::string(t.InstrumentID) == code) {
                volume += t.Volume;
                value += t.Price * t.Volume;
            }
        return {volume, volume ? value / volume : 0};
    }
    std::vector<CTP_677::CThostFtdcOrderField> brokerOrders(const char* investor) {
        std::vector<CTP_677::CThostFtdcOrderField> out;
        for (const auto& o : front.broker().orders())
            if (std::string(o.InvestorID) == investor) out.push_back(o);
        return out;
    }

    std::unique_ptr<hubtest::RecGroupWnd> selector;  // group 0
    std::shared_ptr<Account> a, b;
    std::shared_ptr<ArbCodeInfo> arb;
    std::unique_ptr<DlgReportOrderArbitrage> orders;
    std::unique_ptr<DlgReportPositionArbitrage> positions;
};

// Both legs fill: the order row shows the store's finished order with its
// volume and the legs' volumes the broker booked, the detail and summary rows
// the position the broker's trades make (A bought 2 at its fill, B sold 2:
// the spread opened at their difference), whatever account or group is
// selected. The finished order stays listed with its final state
// until the new trading day clears the store and posts 1040.
TEST_F(ArbReportsSim, FilledSpreadRowsEqualTheStoreAndTheBrokersTrades) {
    openPanels();
    selector->setGroupSelAccGroup(SelAccGroup(a));
    const auto order = sendSpread();
    ASSERT_TRUE(order);
    ASSERT_TRUE(uiEventually([&] { return orders->grid().getRowCount() == 1; }));
    const std::wstring working = cell(orders->grid(), 0, 8030);

    const ArbDPosInfoRef detail = fillLegs(*order);
    ASSERT_TRUE(detail);

    const auto [volumeA, priceA] = brokerFill("u1", "m2409");
    const auto [volumeB, priceB] = brokerFill("u2", "m2501");
    EXPECT_EQ(volumeA, 2);
    EXPECT_EQ(volumeB, 2);
    EXPECT_EQ(detail->getPosVol(), 2);
    EXPECT_DOUBLE_EQ(detail->getAvgOpenPrice(), priceA - priceB);
    // The legs as the broker booked them: each leg order and what it traded.
    const auto legA = brokerOrders("u1"), legB = brokerOrders("u2");
    ASSERT_EQ(legA.size(), 1u);
    ASSERT_EQ(legB.size(), 1u);

    positions->onButtonClicked(&positions->detailButton());
    for (const SelAccGroup& selection : {SelAccGroup(a), SelAccGroup(b), SelAccGroup()}) {
        SCOPED_TRACE(selection ? "an account" : "nothing");
        selector->setGroupSelAccGroup(selection);
        ASSERT_TRUE(uiEventually([&] { return cell(orders->grid(), 0, 8030) == text(*order, 8030); }));
        ASSERT_EQ(orders->grid().getRowCount(), 1);
        EXPECT_NE(cell(orders->grid(), 0, 8030), working) << "the final state";
        EXPECT_EQ(cell(orders->grid(), 0, 65), std::to_wstring(order->getID()));
        EXPECT_EQ(cell(orders->grid(), 0, 8022), L"2");
        EXPECT_EQ(cell(orders->grid(), 0, 8057), perLeg(legA[0].VolumeTotalOriginal, legB[0].VolumeTotalOriginal));
        EXPECT_EQ(cell(orders->grid(), 0, 8029), perLeg(legA[0].VolumeTraded, legB[0].VolumeTraded));
        EXPECT_EQ(cell(orders->grid(), 0, 113), std::to_wstring(std::min(volumeA, volumeB)));

        ASSERT_EQ(positions->detailGrid().getRowCount(), 1);
        EXPECT_EQ(cell(positions->detailGrid(), 0, 8025), std::to_wstring(detail->getID()));
        EXPECT_EQ(cell(positions->detailGrid(), 0, 135), std::to_wstring(volumeA));
        EXPECT_EQ(cell(positions->detailGrid(), 0, 8020), L"正常");
        EXPECT_EQ(cell(positions->detailGrid(), 0, 8123), perLeg(volumeA, volumeB));
        EXPECT_DOUBLE_EQ(number(cell(positions->detailGrid(), 0, 136)), priceA - priceB);
        ASSERT_EQ(positions->summaryGrid().getRowCount(), 1);
        EXPECT_EQ(cell(positions->summaryGrid(), 0, 135), L"2");
        EXPECT_EQ(cell(positions->summaryGrid(), 0, 8123), perLeg(volumeA, volumeB));
        EXPECT_DOUBLE_EQ(number(cell(positions->summaryGrid(), 0, 136)), priceA - priceB);
        EXPECT_EQ(cell(positions->summaryGrid(), 0, 8021), L"买多");
    }

    // Bursts of 1040 and 1041 change nothing of a finished order.
    for (int i = 0; i < 5; ++i) {
        hub()._post(kMsgSpreadOrdersChanged);
        hub()._post(kMsgSpreadPositionsChanged);
    }
    run();
    ASSERT_EQ(orders->grid().getRowCount(), 1);
    EXPECT_EQ(cell(orders->grid(), 0, 8030), text(*order, 8030));

    // Selected and finished: the cancel stops at its third check.
    VXListRowContext ctx = rowCtx(0);
    orders->grid().onListViewRowSelectChanging(ctx, WndMsg::LButtonDown);
    boxes->answer({L"确定"});
    orders->onButtonClicked(&orders->cancelButton());
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].text, L"委托已结束");

    hub().onTradingDayChanged(20240613);
    ASSERT_TRUE(uiEventually([&] { return orders->grid().getRowCount() == 0; }));
    EXPECT_EQ(positions->detailGrid().getRowCount(), 1) << "the position outlives the day";
    boxes->seen.clear();
    boxes->answer({L"确定"});
    orders->onButtonClicked(&orders->cancelButton());
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].text, L"没有找到委托信息") << "kept, but gone from the store";
}

// The hand-over of a position the broker's fills opened: selecting its
// detail row posts 1048 and 1049, a click on it again 1046 and 1049, a double
// click 1046 and 1050; its summary row the same by its spread. A second
// spread filled while "持仓汇总" is shown is in the detail grid when
// "持仓明细" comes back, newest first, and the first position's row, now the
// second, is still the kept one.
TEST_F(ArbReportsSim, HandOverAndRadioSwitchFollowTheBrokersFills) {
    openPanels();
    selector->setGroupSelAccGroup(SelAccGroup(a));
    const auto first = sendSpread();
    ASSERT_TRUE(first);
    const ArbDPosInfoRef opened = fillLegs(*first);
    ASSERT_TRUE(opened);
    positions->onButtonClicked(&positions->detailButton());
    DlgReportPositionArbitrageDetail& detail = positions->detailGrid();
    ASSERT_TRUE(uiEventually([&] { return detail.getRowCount() == 1; }));
    handOvers();

    VXListRowContext row0 = rowCtx(0);
    detail.onListViewRowSelectChanging(row0, WndMsg::LButtonDown);
    EXPECT_EQ(detail.keptId(), opened->getID());
    EXPECT_EQ(selector->getGroupSelItemKey().detailId, opened->getID());
    EXPECT_EQ(handOvers(), (std::vector<uint32_t>{kMsgSelDirChanged, kMsgPositionClick}));
    detail.onRowClicked(row0, POINT{}, nullptr);
    EXPECT_EQ(handOvers(), (std::vector<uint32_t>{kMsgSelItemAgain, kMsgPositionClick}));
    detail.onListViewRowLDBDown(row0, POINT{}, nullptr);
    EXPECT_EQ(handOvers(), (std::vector<uint32_t>{kMsgSelItemAgain, kMsgPositionDbClick}));

    positions->onButtonClicked(&positions->summaryButton());
    DlgReportPositionArbitrageSummary& summary = positions->summaryGrid();
    ASSERT_EQ(summary.getRowCount(), 1);
    summary.onListViewRowSelectChanging(row0, WndMsg::LButtonDown);
    EXPECT_EQ(selector->getGroupSelItemKey().kind, SelItemKey::KindArbPos);
    EXPECT_EQ(handOvers(), (std::vector<uint32_t>{kMsgSelDirChanged, kMsgPositionClick}));
    summary.onRowClicked(row0, POINT{}, nullptr);
    EXPECT_EQ(handOvers(), (std::vector<uint32_t>{kMsgSelItemAgain, kMsgPositionClick}));

    const auto second = sendSpread();
    ASSERT_TRUE(second);
    const ArbDPosInfoRef added = fillLegs(*second);
    ASSERT_TRUE(added);
    ASSERT_TRUE(uiEventually([&] { return cell(summary, 0, 135) == L"4"; }));

    positions->onButtonClicked(&positions->detailButton());
    ASSERT_EQ(detail.getRowCount(), 2);
    EXPECT_EQ(cell(detail, 0, 8025), std::to_wstring(added->getID()));
    EXPECT_EQ(cell(detail, 1, 8025), std::to_wstring(opened->getID()));
    EXPECT_EQ(detail.keptId(), opened->getID());
    VXListRowContext row1 = rowCtx(1);
    EXPECT_TRUE(detail.isRowSelected(row1));
    EXPECT_FALSE(detail.isRowSelected(row0));
}

// With "t8" off, nothing selected is refused first; a live order still asks
// "是否要撤销套利委托 {id}", "否" leaves both legs working, "是" cancels
// each working leg at the broker.
TEST_F(ArbReportsSim, CancelAsksEvenWithoutTheSettingAndCancelsEveryWorkingLeg) {
    openPanels();
    selector->setGroupSelAccGroup(SelAccGroup(a));
    boxes->answer({L"确定"});
    orders->onButtonClicked(&orders->cancelButton());
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].text, L"请选择要撤销的套利委托");

    const auto order = sendSpread();
    ASSERT_TRUE(order);
    ASSERT_TRUE(uiEventually([&] { return orders->grid().getRowCount() == 1; }));
    VXListRowContext ctx = rowCtx(0);
    orders->grid().onListViewRowSelectChanging(ctx, WndMsg::LButtonDown);
    ASSERT_EQ(orders->grid().keptId(), order->getID());

    const std::wstring question = L"是否要撤销套利委托 " + std::to_wstring(order->getID());
    boxes->seen.clear();
    boxes->answer({L"否"});
    orders->onButtonClicked(&orders->cancelButton());
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].text, question);
    ASSERT_TRUE(front.quiesce());
    for (const char* investor : {"u1", "u2"}) {
        ASSERT_EQ(brokerOrders(investor).size(), 1u) << investor;
        EXPECT_NE(brokerOrders(investor)[0].OrderStatus, THOST_FTDC_OST_Canceled) << investor;
    }

    boxes->seen.clear();
    boxes->answer({L"是"});
    orders->grid().onListViewRowLDBDown(ctx, POINT{}, nullptr);
    ASSERT_EQ(boxes->seen.size(), 1u);
    EXPECT_EQ(boxes->seen[0].text, question);
    ASSERT_TRUE(eventually(
        [&] {
            for (const char* investor : {"u1", "u2"}) {
                const auto legs = brokerOrders(investor);
                if (legs.size() != 1 || legs[0].OrderStatus != THOST_FTDC_OST_Canceled) return false;
            }
            return true;
        },
        ms(20000)));
    ASSERT_TRUE(eventually([&] { return order->isEnd(); }, ms(20000)));
    EXPECT_TRUE(uiEventually([&] { return cell(orders->grid(), 0, 8030) == text(*order, 8030); }));
}

}  // namespace
}  // namespace vxtest
