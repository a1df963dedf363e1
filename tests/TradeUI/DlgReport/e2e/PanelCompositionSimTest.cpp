// What the factory-built report panels put together, over accounts of the
// simulated broker: which grid a position panel shows for an account and for
// a group, the filter each order panel starts with, what a click or a double
// click on a position row hands to the window group, and the quotes a
// position panel lets go of when it is destroyed, at the quotation facade and
// at a running simulated quote server.

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "OrderGridSimFixture.h"
#include "Account/e2e/SimHoldings.h"
#include "Halvane/MsgCenter/MsgGroup.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "TradeUI/DlgReport/DlgReportOrder.h"
#include "TradeUI/DlgReport/DlgReportPosition.h"
#include "TradeUI/DlgReport/DlgReportPositionOption.h"
#include "VXQuotation/QuotePushTarget.h"
#include "VXQuotation/VXQuotation.h"
#include "VXQuotation/VXQuoteHandler.h"
#include "tests/VXQuotation/Vexo/e2e/SimQuoteLink.h"
#include "tests/support/TestSupport.h"
#include "tools/sim/quote/SimQuoteServer.h"

namespace vxtest {
namespace {

constexpr const char* kHandOverColumns = "合约,63,90,1|买卖,270,40,0|持仓,135,60,2|止盈,8031,70,2|止损,8032,70,2|";
constexpr int32_t kColHandCode = 0, kColHandStopProfit = 3, kColHandStopLoss = 4;
constexpr const char* kHeldCall = "cu2409C70000";

// What the quotation facade sends towards the quote server: the instruments
// registered and not yet unregistered.
class PushRecorder : public QuotePushTarget {
public:
    bool regPush(int, const CodeKeySet& keys) override {
        std::lock_guard lock(m_mutex);
        m_watched.insert(keys.begin(), keys.end());
        return true;
    }
    bool unregPush(const CodeKeySet& keys) override {
        std::lock_guard lock(m_mutex);
        for (const CodeKey& k : keys) m_watched.erase(k);
        return true;
    }
    bool unregPushAll() override {
        std::lock_guard lock(m_mutex);
        m_watched.clear();
        return true;
    }
    bool watches(const CodeKey& key) const {
        std::lock_guard lock(m_mutex);
        return m_watched.count(key) != 0;
    }

private:
    mutable std::mutex m_mutex;
    CodeKeySet m_watched;
};

class PanelCompositionSim : public OrderGridSim {
protected:
    void SetUp() override {
        OrderGridSim::SetUp();
        installPositionLookup();
    }
    void TearDown() override {
        selector->setGroupSelAccGroup(SelAccGroup());
        run();
        for (auto& m : members) m->setGroup(nullptr);
        members.clear();
        group.reset();
        MsgGroup::setPositionLookup(nullptr);
        OrderGridSim::TearDown();
    }
    // The investor of `user` holds rb2410 long 2, m2409 short 1 and 5 SHFE calls
    // of yesterday; logged in with its positions generated.
    std::shared_ptr<Account> holding(uint32_t id, const char* user) {
        auto sim = *front.broker().account("9999", user);
        sim.positions.clear();
        sim.details.clear();
        hold(sim, {"rb2410", "SHFE", THOST_FTDC_D_Buy, 2, 3500, "      11"});
        hold(sim, {"m2409", "DCE", THOST_FTDC_D_Sell, 1, 3000, "      12"});
        hold(sim, {kHeldCall, "SHFE", THOST_FTDC_D_Buy, 5, 800, "      13", 5});
        front.broker().addAccount(sim);
        auto a = readyWithPositions(id, user);
        EXPECT_TRUE(uiEventually([&] { return a->getPosInfo(pos("rb2410", DirectionType::Buy)) != nullptr; }));
        return a;
    }
    std::shared_ptr<AccGroup> groupOf(const std::vector<std::shared_ptr<Account>>& accounts) {
        group = std::make_shared<AccGroup>(AccountMgr::newAccID(), L"组", true);
        for (const auto& a : accounts) {
            a->setGroup(group);
            group->_addAcc(a);
            members.push_back(a);
        }
        return group;
    }
    static PosKey pos(const char* code, DirectionType d) {
        return PosKey(key(code), d, HedgeType::Speculation);
    }
    // The group's messages since the last call, in order.
    std::vector<uint32_t> groupIds() {
        run();
        std::vector<uint32_t> ids = selector->ids();
        selector->got.clear();
        return ids;
    }
    template <class Grid>
    static int32_t rowOf(Grid& grid, const PosKey& key) {
        for (int32_t r = 0, n = grid.getRowCount(); r < n; ++r) {
            const auto row = grid.getRowData(r);
            if (row && static_cast<const PosKey&>(*row) == key) return r;
        }
        return -1;
    }

    std::shared_ptr<AccGroup> group;
    std::vector<std::shared_ptr<Account>> members;
};

// The two position panels over one strip: a group shows only the totals
// grid (no radio buttons), an account the summary grid with "持仓汇总"
// checked. Each account grid lists its own kind of position (futures for
// 2002, options for 2019) and each grid has its rows as soon as it is built.
TEST_F(PanelCompositionSim, PositionPanelsShowTheGridOfTheSelectionKind) {
    auto a = holding(2, "u1");
    auto b = holding(3, "u2");
    struct Case {
        const char* name;
        std::function<std::unique_ptr<DlgReportPositionPanel>()> make;
        std::function<VXGridView&(DlgReportPositionPanel&)> summary, groupGrid;
        int32_t accountRows;  // futures or options of one account
        int32_t groupRows;    // the futures panel's totals list every position
    };
    const Case cases[] = {
        {"2002", [] { return std::make_unique<DlgReportPosition>(); },
         [](DlgReportPositionPanel& p) -> VXGridView& { return static_cast<DlgReportPosition&>(p).summaryGrid(); },
         [](DlgReportPositionPanel& p) -> VXGridView& { return static_cast<DlgReportPosition&>(p).groupGrid(); }, 2,
         3},
        {"2019", [] { return std::make_unique<DlgReportPositionOption>(); },
         [](DlgReportPositionPanel& p) -> VXGridView& { return static_cast<DlgReportPositionOption&>(p).summaryGrid(); },
         [](DlgReportPositionPanel& p) -> VXGridView& { return static_cast<DlgReportPositionOption&>(p).groupGrid(); },
         1, 1},
    };
    groupOf({a, b});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selector->setGroupSelAccGroup(SelAccGroup(group));
        run();
        auto panel = c.make();
        run();
        EXPECT_EQ(panel->shown(), DlgReportPositionPanel::Shown::Group);
        EXPECT_FALSE(c.groupGrid(*panel).isHidden());
        EXPECT_TRUE(c.summary(*panel).isHidden());
        EXPECT_TRUE(panel->summaryButton().isHidden());
        EXPECT_TRUE(panel->detailButton().isHidden());
        // Read at build: one total per position, each of both members.
        EXPECT_EQ(c.groupGrid(*panel).getRowCount(), c.groupRows);
        panel.reset();

        selector->setGroupSelAccGroup(SelAccGroup(a));
        run();
        panel = c.make();
        run();
        EXPECT_EQ(panel->shown(), DlgReportPositionPanel::Shown::Summary);
        EXPECT_FALSE(c.summary(*panel).isHidden());
        EXPECT_TRUE(c.groupGrid(*panel).isHidden());
        EXPECT_FALSE(panel->summaryButton().isHidden());
        EXPECT_EQ(panel->radios().selected(), &panel->summaryButton());
        EXPECT_EQ(c.summary(*panel).getRowCount(), c.accountRows);
    }
}

// The all-orders panel starts with filter 0 and lists the day's five
// orders; the cancellable-orders panel with filter 6 and the three that
// still rest. With nothing selected both show the account grid, empty.
TEST_F(PanelCompositionSim, OrderPanelsStartWithTheirFilter) {
    {
        DlgReportOrder all;
        DlgReportRevocableOrder live;
        EXPECT_TRUE(all.grid().isAccountGridVisible());
        EXPECT_FALSE(all.grid().isGroupGridVisible());
        EXPECT_TRUE(live.grid().isAccountGridVisible());
        EXPECT_EQ(all.grid().accountGrid().getRowCount(), 0);
        EXPECT_EQ(live.grid().accountGrid().getRowCount(), 0);
    }
    auto a = ready(2, "u1");
    ASSERT_TRUE(tradeDay(a));
    selector->setGroupSelAccGroup(SelAccGroup(a));
    run();
    DlgReportOrder all;
    DlgReportRevocableOrder live;
    run();
    EXPECT_EQ(all.grid().accountGrid().listKind(), 0);
    EXPECT_EQ(live.grid().accountGrid().listKind(), 6);
    all.grid().accountGrid().loadHeaderT(kColumns);
    live.grid().accountGrid().loadHeaderT(kColumns);
    EXPECT_EQ(gridRows(all.grid().accountGrid()), brokerRows(a, 0));
    EXPECT_EQ(gridRows(live.grid().accountGrid()), brokerRows(a, 6));
    EXPECT_EQ(live.grid().accountGrid().getRowCount(), 3);
}

// A click on a position row makes it the group's item (kind 3, its
// instrument, direction and hedge flag): 1045, 1048, then 1049. The same row
// again changes nothing: 1046 and 1049. A double click on a stop cell hands
// nothing over; elsewhere on the row it is 1046 and 1050.
TEST_F(PanelCompositionSim, PositionRowsAreHandedToTheWindowGroup) {
    auto a = holding(2, "u1");
    selector->setGroupSelAccGroup(SelAccGroup(a));
    run();
    DlgReportPosition panel;
    DlgReportPositionSummaryGrid& grid = panel.summaryGrid();
    grid.loadHeaderT(kHandOverColumns);
    std::vector<LocalPosInfoPtr> stopEditors;
    grid.stopEditor = [&](const LocalPosInfoPtr& p, VXUIBase*) { stopEditors.push_back(p); };
    groupIds();

    struct Case {
        const char* code;
        DirectionType direction;
    };
    for (const Case& c : {Case{"rb2410", DirectionType::Buy}, Case{"m2409", DirectionType::Sell}}) {
        SCOPED_TRACE(c.code);
        const PosKey key = pos(c.code, c.direction);
        VXListRowContext ctx;
        ctx.row = rowOf(grid, key);
        ASSERT_GE(ctx.row, 0);
        EXPECT_TRUE(grid.onListViewRowSelectChanging(ctx, WndMsg::LButtonDown));
        EXPECT_EQ(groupIds(), (std::vector<uint32_t>{kMsgSelItemChanged, kMsgSelDirChanged, kMsgPositionClick}));
        const SelItemKey& item = selector->getGroupSelItemKey();
        EXPECT_EQ(item.kind, SelItemKey::KindCode);
        EXPECT_EQ(item.code.getTradeCodeKey(), key.code);
        EXPECT_EQ(item.direction, c.direction);
        EXPECT_EQ(item.hedges, HedgeTypes{HedgeType::Speculation});

        EXPECT_FALSE(grid.onListViewRowSelectChanging(ctx, WndMsg::LButtonDown));
        EXPECT_EQ(groupIds(), (std::vector<uint32_t>{kMsgSelItemAgain, kMsgPositionClick}));

        for (int32_t col : {kColHandStopProfit, kColHandStopLoss}) grid.onGridViewItemDblClicked(ctx.row, col, RECT{}, POINT{});
        EXPECT_EQ(groupIds(), std::vector<uint32_t>{}) << "stop cells publish nothing";
        EXPECT_EQ(stopEditors.size(), 2u);
        stopEditors.clear();
        grid.onGridViewItemDblClicked(ctx.row, kColHandCode, RECT{}, POINT{});
        EXPECT_EQ(groupIds(), (std::vector<uint32_t>{kMsgSelItemAgain, kMsgPositionDbClick}));
    }
}

// Destroying a position panel unregisters the instruments of its rows from
// the quote service, except those another consumer still watches. Both
// position panels show an account's positions, each its own kind.
TEST_F(PanelCompositionSim, ClosingAPositionPanelReleasesItsQuotes) {
    PushRecorder server;
    VXQuotation::getInstance().setPushTarget(&server);
    auto a = holding(2, "u1");
    selector->setGroupSelAccGroup(SelAccGroup(a));
    run();
    const CodeKey rb = key("rb2410"), m = key("m2409"), call = key(kHeldCall);
    // The account watches its own positions for their profit; without its
    // watch the panels are the only consumers.
    a->unregAll();
    for (const CodeKey& k : {rb, m, call}) ASSERT_FALSE(server.watches(k)) << tradeCodeOf(k);
    VXQuoteHandlerBase other;
    {
        DlgReportPosition futures;
        DlgReportPositionOption options;
        run();
        for (const CodeKey& k : {rb, m, call}) {
            EXPECT_TRUE(VXQuotation::getInstance().isRegPush(k)) << tradeCodeOf(k);
            EXPECT_TRUE(server.watches(k)) << tradeCodeOf(k);
        }
        other.addRegQuote(rb);
    }
    run();
    EXPECT_TRUE(server.watches(rb)) << "still watched by another consumer";
    EXPECT_TRUE(VXQuotation::getInstance().isRegPush(rb));
    for (const CodeKey& k : {m, call}) {
        EXPECT_FALSE(server.watches(k)) << tradeCodeOf(k);
        EXPECT_FALSE(VXQuotation::getInstance().isRegPush(k)) << tradeCodeOf(k);
    }
    other.unregAll();
    EXPECT_FALSE(server.watches(rb));
    // The next test of the process meets the facade as the program has it.
    VXQuotation::getInstance().setPushTarget(&VXQuotation::getInstance().getQuoteServer().getPushServer());
}

// The same panels with the quotation facade's own connection logged in at a
// simulated quote server: what the server's push port holds registered is the
// only judge, so a release that never leaves the process (or leaves as a
// frame the server reads otherwise) fails here.
class PanelQuotesAtServerSim : public PanelCompositionSim {
protected:
    using Instrument = vxsim::SimQuotePush::Instrument;

    void SetUp() override {
        PanelCompositionSim::SetUp();
        if (HasFatalFailure()) return;
        // Restored by the binding fixture's tear-down.
        TimingProfile::getInstance().quoteRequestTimeout = ms(2000);
        VXQuotation& facade = VXQuotation::getInstance();
        facade.setPushTarget(&facade.getQuoteServer().getPushServer());
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(quotesim::connectFacade(quoteDir.str(), sim));
    }
    void TearDown() override {
        QuoteServer& main = VXQuotation::getInstance().getQuoteServer();
        main.getPushServer().stopAndWait();
        main.stopAndWait();
        sim.stop();
        PanelCompositionSim::TearDown();
    }
    // The instrument as the push frames name it: the quote key's market and code.
    static Instrument atServer(const char* code) { return {TradableCodes::kMarket, code}; }
    // Waits (bounded) until the server holds exactly `expected` of `watched`.
    bool serverHolds(const std::set<Instrument>& watched, const std::set<Instrument>& expected) {
        return eventually([&] { return held(watched) == expected; });
    }
    std::set<Instrument> held(const std::set<Instrument>& watched) {
        std::set<Instrument> out;
        for (const Instrument& i : sim.push().registered())
            if (watched.count(i)) out.insert(i);
        return out;
    }

    vxsim::SimMarket market{5};
    vxsim::SimQuoteServer sim{market};
    TempDir quoteDir;
};

// Open both position panels over an account: the server holds the account's
// instruments; close them while another consumer still watches rb2410: the
// server lets go of the others and keeps rb2410 until that consumer goes too.
TEST_F(PanelQuotesAtServerSim, ClosingAPositionPanelReleasesItsInstrumentsAtTheServer) {
    auto a = holding(2, "u1");
    selector->setGroupSelAccGroup(SelAccGroup(a));
    run();
    // The account watches its own positions for their profit; without its
    // watch the panels are the only consumers. Released before the records
    // gain their quote keys, so nothing of it reaches the server.
    a->unregAll();
    tradable.setUpMarket();
    for (const char* code : {"rb2410", "m2409", kHeldCall}) tradable.addQuoteSide(key(code));
    const Instrument rb = atServer("rb2410"), m = atServer("m2409"), call = atServer(kHeldCall);
    const std::set<Instrument> all{rb, m, call};
    ASSERT_EQ(held(all), std::set<Instrument>{});

    VXQuoteHandlerBase other;
    {
        DlgReportPosition futures;
        DlgReportPositionOption options;
        run();
        ASSERT_TRUE(serverHolds(all, all)) << "held while open: " << testing::PrintToString(held(all));
        other.addRegQuote(key("rb2410"));
    }
    run();
    // One panel's release goes out in one frame: once m2409 is gone, a
    // wrongful release of rb2410 in that frame would be gone as well.
    ASSERT_TRUE(serverHolds(all, {rb})) << "held after closing: " << testing::PrintToString(held(all));
    EXPECT_EQ(sim.push().badRegFrames(), 0u);
    other.unregAll();
    EXPECT_TRUE(serverHolds(all, {})) << "held at the end: " << testing::PrintToString(held(all));
    // Nothing else the panels watched (an underlying, say) stays behind.
    EXPECT_TRUE(eventually([&] { return sim.push().registered().empty(); }))
        << testing::PrintToString(sim.push().registered());
}

}  // namespace
}  // namespace vxtest
