// The position grids' quick actions against the simulated broker, the boxes
// answered as the user would: what each action sends for a position of
// yesterday's and today's lots on SHFE and one on DCE, with the trade
// settings that steer them ("t4" leg order, "t9" confirmation, "t11" the
// volume a reverse may use), and what each refuses.

#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "OrderGridSimFixture.h"
#include "Account/e2e/BrokerBooksFixture.h"
#include "Account/e2e/SimHoldings.h"
#include "Halvane/Configure/Configs.h"
#include "Halvane/MsgCenter/MsgGroup.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/TradeOrderHooks.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "TradeUI/DlgReport/DlgReportPosition.h"
#include "TradeUI/DlgReport/DlgReportPositionGrids.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "VXQuotation/QuoteData.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"
#include "tests/support/TestSupport.h"

namespace vxtest {
namespace {

constexpr const char* kPosColumns = "合约,63,90,1|买卖,270,40,0|持仓,135,60,2|";

// One order as the broker received it.
struct Sent {
    std::string code;
    char direction, offset;
    int volume;
    friend bool operator==(const Sent&, const Sent&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Sent& s) {
        return os << s.code << " " << s.direction << "/" << s.offset << " " << s.volume;
    }
};

class PositionActionsSim : public OrderGridSim {
protected:
    void SetUp() override {
        OrderGridSim::SetUp();
        installOrderConfirmHooks();
        installPositionLookup();
        front.broker().setBook("m2409", {{2990, 5}}, {{3010, 5}}, 3300, 2700);
        // Counter-party prices: the books' best levels; limit prices as the
        // books' (a market order on SHFE goes at the side's limit price).
        TradeQuotes::setLookup([](const CodeKey& k) -> QuoteDataPtr {
            auto q = std::make_shared<QuoteData>(QS_CTP_MD);
            q->codeKey = k;
            q->lastPrice = 3499;
            q->askBid[0] = {5, 5, 3498, 3500};
            q->upperLimitPrice = 3800;
            q->lowerLimitPrice = 3200;
            if (k == CodeInfos::getInstance().getOrNewTradeCodeKey("m2409")) {
                q->askBid[0] = {5, 5, 2990, 3010};
                q->upperLimitPrice = 3300;
                q->lowerLimitPrice = 2700;
            }
            return q;
        });
        settings(R"({"t9":false})");
    }
    void TearDown() override {
        grid.reset();
        detail.reset();
        if (group) {
            selector->setGroupSelAccGroup(SelAccGroup());
            run();
            for (auto& m : members) m->setGroup(nullptr);
            members.clear();
            group.reset();
        }
        TradeQuotes::setLookup(nullptr);
        TradeOrderHooks::set({});
        MsgGroup::setPositionLookup(nullptr);
        settings("{}");
        OrderGridSim::TearDown();
    }

    // The investor holds rb2410 long 2 of yesterday and buys 1 today, and
    // m2409 short 1 of yesterday; the grids show it.
    std::shared_ptr<Account> holding(uint32_t id, const char* user) {
        auto sim = *front.broker().account("9999", user);
        hold(sim, {"rb2410", "SHFE", THOST_FTDC_D_Buy, 2, 3500, "      11"});
        hold(sim, {"m2409", "DCE", THOST_FTDC_D_Sell, 1, 3000, "      12"});
        front.broker().addAccount(sim);
        auto a = ready(id, user);
        EXPECT_TRUE(eventually([&] { return a->positionSuit().isGenerated(); }));
        front.broker().setBook("rb2410", {{3498, 20}}, {{3500, 1}}, 3800, 3200);
        EXPECT_TRUE(start(a, '0', 1, 3500));
        EXPECT_TRUE(eventually([&] {
            const LocalPosInfoPtr p = a->getPosInfo(rbLong());
            return p && p->tdVolume == 1 && p->ydVolume == 2 && a->getPosInfo(mShort());
        }));
        selector->setGroupSelAccGroup(SelAccGroup(a));
        run();
        grid = std::make_unique<DlgReportPositionSummaryGrid>(1);
        grid->loadHeaderT(kPosColumns);
        // A box nobody expects is recorded and closed rather than waited on.
        boxes.answer({});
        return a;
    }
    PosKey rbLong() { return PosKey(key("rb2410"), DirectionType::Buy, HedgeType::Speculation); }
    PosKey mShort() { return PosKey(key("m2409"), DirectionType::Sell, HedgeType::Speculation); }
    // A click on the position's row, as the user selects it; a position
    // not held is handed to the group directly.
    void select(const PosKey& pos) {
        for (int32_t r = 0, n = grid->getRowCount(); r < n; ++r) {
            const LocalPosInfoPtr row = grid->getRowData(r);
            if (row && static_cast<const PosKey&>(*row) == pos) {
                VXListRowContext ctx;
                ctx.row = r;
                ASSERT_TRUE(grid->onListViewRowSelectChanging(ctx, WndMsg::LButtonDown) ||
                            grid->getSelItemKey().compare(pos) != 0);
                ASSERT_EQ(grid->getSelItemKey().getPosKey(), pos);
                return;
            }
        }
        selector->clickGroupPosition(pos);
    }
    // The investor's orders at the broker from the `from`-th on.
    std::vector<Sent> sent(const char* user, size_t from = 0) {
        std::vector<Sent> out;
        size_t seen = 0;
        for (const auto& o : front.broker().orders()) {
            if (std::string(o.InvestorID) != user) continue;
            if (seen++ < from) continue;
            out.push_back({o.InstrumentID, o.Direction, o.CombOffsetFlag[0], o.VolumeTotalOriginal});
        }
        return out;
    }
    static int total(const std::vector<Sent>& orders) {
        return std::accumulate(orders.begin(), orders.end(), 0, [](int n, const Sent& s) { return n + s.volume; });
    }
    // A resting sell that closes `volume` lots of rb, frozen while it rests.
    bool restingClose(const std::shared_ptr<Account>& a, int volume) {
        auto node = startLimitOrder(SelAccGroup(a), "rb2410", '1', '1', volume, 3700);
        if (!node) return false;
        roots.push_back(node);
        return eventually([&] {
            const LocalPosInfoPtr p = a->getPosInfo(rbLong());
            return p && p->getAvailable() == 3 - volume;
        });
    }
    // The broker's status of the investor's resting close at 3700; 0 when none.
    char restingState(const char* user) {
        for (const auto& o : front.broker().orders())
            if (std::string(o.InvestorID) == user && o.LimitPrice == 3700) return o.OrderStatus;
        return 0;
    }
    // The boxes seen so far, for a failure's message.
    std::string seenText() const {
        std::wstring out;
        for (const SeenBox& b : boxes.seen) out += b.title + L": " + b.text + L"; ";
        return to_utf8String(out);
    }
    static std::wstring flat(std::wstring text) {
        std::erase(text, L'\n');
        std::erase(text, L'\r');
        return text;
    }

    BoxRecorder boxes{static_cast<HeadlessPlatform&>(UIPlatform::get())};
    std::unique_ptr<DlgReportPositionSummaryGrid> grid;
    std::unique_ptr<DlgReportPositionDetailGrid> detail;
    std::shared_ptr<AccGroup> group;
    std::vector<std::shared_ptr<Account>> members;
};

// 3 lots closed by half send 2 and by all send 3, the SHFE close as today's
// and earlier pieces; 1 lot closed by 30 % sends 1 with the plain close flag.
TEST_F(PositionActionsSim, PercentagesCloseTheirShareOfTheWholePosition) {
    auto a = holding(2, "u1");
    size_t before = sent("u1").size();
    select(rbLong());
    grid->onBtnClose50(2);
    ASSERT_TRUE(eventually([&] { return total(sent("u1", before)) == 2; })) << seenText();
    for (const Sent& s : sent("u1", before)) {
        EXPECT_EQ(s.direction, '1') << s;
        EXPECT_TRUE(s.offset == '3' || s.offset == '4') << s;
    }
    select(mShort());
    before = sent("u1").size();
    grid->onBtnClose30(2);
    ASSERT_TRUE(eventually([&] { return sent("u1", before).size() == 1; }));
    EXPECT_EQ(sent("u1", before), (std::vector<Sent>{{"m2409", '0', '1', 1}}));
    // "t9" off: a box only for the gate's own warnings (here the session
    // check of the simulated day), never the plain question.
    for (const SeenBox& b : boxes.seen) {
        const size_t bar = b.text.find(L'|');
        EXPECT_TRUE(bar != std::wstring::npos && bar + 1 < b.text.size() && b.text[bar + 1] != L'?') << seenText();
    }
}

TEST_F(PositionActionsSim, CloseAllOfThreeLotsSplitsTodayAndEarlierOnShfe) {
    auto a = holding(2, "u1");
    const size_t before = sent("u1").size();
    select(rbLong());
    grid->onBtnClose100(2);
    ASSERT_TRUE(eventually([&] { return total(sent("u1", before)) == 3; }));
    EXPECT_EQ(sent("u1", before), (std::vector<Sent>{{"rb2410", '1', '3', 1}, {"rb2410", '1', '4', 2}}));
}

// "t4" 0 closes first, 1 opens the reverse first; both with the whole 3 lots.
TEST_F(PositionActionsSim, ReverseSendsItsLegsInTheOrderOfT4) {
    struct Case {
        const char* t4;
        uint32_t id;
        const char* user;
        Sent first;
    };
    const Case cases[] = {{"0", 2, "u1", {"rb2410", '1', '3', 1}}, {"1", 3, "u2", {"rb2410", '1', '0', 3}}};
    for (const Case& c : cases) {
        settings(std::string(R"({"t9":false,"t4":)") + c.t4 + "}");
        auto a = holding(c.id, c.user);
        const size_t before = sent(c.user).size();
        select(rbLong());
        grid->onBtnReverse(2);
        ASSERT_TRUE(eventually([&] { return !sent(c.user, before).empty(); })) << c.t4;
        EXPECT_EQ(sent(c.user, before).front(), c.first) << "t4 " << c.t4;
    }
}

// With a close of 1 resting: "t11" on reverses all 3 (the resting close is
// cancelled first), off only the 2 available; with all 3 frozen and "t11"
// off the reverse and the lock refuse.
TEST_F(PositionActionsSim, FrozenLotsLimitReverseAndLockUnlessCancelledFirst) {
    settings(R"({"t9":false,"t11":false})");
    auto a = holding(2, "u1");
    ASSERT_TRUE(restingClose(a, 1));
    select(rbLong());
    size_t before = sent("u1").size();
    grid->onBtnLock(2);
    ASSERT_TRUE(eventually([&] { return !sent("u1", before).empty(); }));
    EXPECT_EQ(sent("u1", before), (std::vector<Sent>{{"rb2410", '1', '0', 2}})) << "lock sells to open the available";

    // "t11" on would cancel the resting close, an order of another tree: with
    // no confirmation to name it the reverse is refused and nothing goes.
    settings(R"({"t9":false,"t11":true,"t4":1})");
    before = sent("u1").size();
    boxes.seen.clear();
    boxes.answer({L"确定"});
    grid->onBtnReverse(2);
    ASSERT_TRUE(uiEventually([&] { return !boxes.seen.empty(); }));
    EXPECT_NE(flat(boxes.seen[0].text).find(L"平仓需先撤销委托："), std::wstring::npos) << seenText();
    drain(a);
    EXPECT_EQ(sent("u1", before).size(), 1u) << "only the drain's marker";
}

// With a close of 1 of the 3 lots resting ("t4" 1: the opening leg goes
// first and carries the volume): "t11" on would cancel the resting close, an
// order of another tree, and with no confirmation to name it the reverse is
// refused (nothing goes, the close stays); off, only the 2 available go, and
// the resting close stays.
TEST_F(PositionActionsSim, T11DecidesWhetherAReverseTakesTheFrozenLots) {
    struct Case {
        const char* t11;
        uint32_t id;
        const char* user;
        int volume;
        char restingState;  // the resting close's status at the broker afterwards
    };
    const Case cases[] = {{"true", 2, "u1", 0, THOST_FTDC_OST_NoTradeQueueing},
                          {"false", 3, "u2", 2, THOST_FTDC_OST_NoTradeQueueing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t11);
        settings(std::string(R"({"t9":false,"t4":1,"t11":)") + c.t11 + "}");
        auto a = holding(c.id, c.user);
        ASSERT_TRUE(restingClose(a, 1));
        select(rbLong());
        const size_t before = sent(c.user).size();
        boxes.seen.clear();
        if (c.volume == 0) boxes.answer({L"确定"});
        grid->onBtnReverse(2);
        if (c.volume == 0) {
            ASSERT_TRUE(uiEventually([&] { return !boxes.seen.empty(); }));
            EXPECT_NE(flat(boxes.seen[0].text).find(L"平仓需先撤销委托："), std::wstring::npos) << seenText();
            drain(a);
            EXPECT_EQ(sent(c.user, before).size(), 1u) << "only the drain's marker";
        } else {
            ASSERT_TRUE(eventually([&] { return !sent(c.user, before).empty(); }));
            EXPECT_EQ(sent(c.user, before).front(), (Sent{"rb2410", '1', '0', c.volume}));
            drain(a);
        }
        EXPECT_TRUE(eventually([&] { return restingState(c.user) == c.restingState; })) << restingState(c.user);
    }
}

// "全部平仓" from the panel with "持仓明细" shown: one close for each plain
// position, the legs of a held combination included, and none for the
// combination itself.
TEST_F(PositionActionsSim, CloseAllFromThePanelSkipsCombinationPositions) {
    auto sim = *front.broker().account("9999", "u1");
    hold(sim, {"rb2410", "SHFE", THOST_FTDC_D_Buy, 2, 3500, "      11"});
    holdCombination(sim, {"m2409", "DCE", THOST_FTDC_D_Buy, 1, 3005, "      12", 10, '4'},
                    {"m2501", "DCE", THOST_FTDC_D_Sell, 1, 3025, "      13", 10, '4'}, "SP m2409&m2501");
    front.broker().addAccount(sim);
    front.broker().setBook("m2501", {{3498, 5}}, {{3500, 5}}, 3800, 2800);
    auto a = readyWithPositions(2, "u1");
    const PosKey combination(key("SP m2409&m2501"), DirectionType::Buy, HedgeType::Speculation);
    ASSERT_TRUE(eventually([&] { return a->getPosInfo(combination) != nullptr; }));
    selector->setGroupSelAccGroup(SelAccGroup(a));
    run();
    DlgReportPosition panel;
    panel.onButtonClicked(&panel.detailButton());
    ASSERT_EQ(panel.shown(), DlgReportPosition::Shown::Detail);

    const size_t before = sent("u1").size();
    panel.runAction(DlgPosTools::kAllClose);
    ASSERT_TRUE(eventually([&] { return sent("u1", before).size() >= 3; }));
    drain(a);
    std::vector<std::string> codes;
    for (const Sent& s : sent("u1", before)) codes.push_back(s.code);
    ASSERT_FALSE(codes.empty());
    codes.pop_back();  // the drain's marker
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string>{"m2409", "m2501", "rb2410"}));
}

TEST_F(PositionActionsSim, NothingAvailableRefusesReverseAndLock) {
    settings(R"({"t9":false,"t11":false})");
    auto a = holding(2, "u1");
    ASSERT_TRUE(restingClose(a, 3));
    select(rbLong());
    const size_t before = sent("u1").size();
    boxes.answer({L"确定", L"确定"});
    grid->onBtnReverse(2);
    grid->onBtnLock(2);
    ASSERT_TRUE(uiEventually([&] { return boxes.seen.size() == 2; }));
    EXPECT_EQ(flat(boxes.seen[0].text), L"快捷反手操作失败，该合约可用数量为0，请撤销委托后重试。");
    EXPECT_EQ(flat(boxes.seen[1].text), L"可用数量为0");
    drain(a);
    EXPECT_EQ(sent("u1", before).size(), 1u) << "only the drain's marker";
}

// "t9" on: the box of the action; refused, nothing goes; agreed, the order.
TEST_F(PositionActionsSim, ConfirmationGatesTheOrder) {
    settings(R"({"t9":true})");
    auto a = holding(2, "u1");
    select(mShort());
    const size_t before = sent("u1").size();
    boxes.answer({L"取消"});
    grid->onBtnClose50(2);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, L"下单确认：快捷平仓50%");
    boxes.answer({L"确定"});
    grid->onBtnClose50(2);
    ASSERT_TRUE(eventually([&] { return !sent("u1", before).empty(); }));
    EXPECT_EQ(sent("u1", before), (std::vector<Sent>{{"m2409", '0', '1', 1}})) << "only the agreed one";
}

// "全部平仓" from the detail grid closes every position of the summary list,
// one order each; with a group selected it sends nothing.
TEST_F(PositionActionsSim, CloseAllClosesEveryPositionOnceAndNothingForAGroup) {
    auto a = holding(2, "u1");
    detail = std::make_unique<DlgReportPositionDetailGrid>(4);
    detail->setCloseAllList(1);
    const size_t before = sent("u1").size();
    detail->onBtnAllClose(2);
    ASSERT_TRUE(eventually([&] { return total(sent("u1", before)) == 4; }));
    std::vector<Sent> orders = sent("u1", before);
    EXPECT_EQ(std::count_if(orders.begin(), orders.end(), [](const Sent& s) { return s.code == "m2409"; }), 1);
    EXPECT_EQ(total(orders) - 1, 3) << "rb's 3 lots";

    group = std::make_shared<AccGroup>(AccountMgr::newAccID(), L"组", true);
    a->setGroup(group);
    group->_addAcc(a);
    members.push_back(a);
    selector->setGroupSelAccGroup(SelAccGroup(group));
    run();
    const size_t after = front.broker().orders().size();
    AssertCounter asserts;
    grid->onBtnAllClose(2);
    EXPECT_EQ(asserts.delta(), 1u);
    drain(a);
    EXPECT_EQ(front.broker().orders().size(), after + 1) << "only the drain's marker";
}

// No selection: "请选择账号"; a position no longer held: "请选择持仓".
TEST_F(PositionActionsSim, MissingSelectionOrPositionIsRefused) {
    auto a = holding(2, "u1");
    select(PosKey(key("m2501"), DirectionType::Buy, HedgeType::Speculation));
    boxes.answer({L"确定"});
    grid->onBtnClose30(2);
    ASSERT_TRUE(uiEventually([&] { return boxes.seen.size() == 1; })) << seenText();
    EXPECT_EQ(flat(boxes.seen[0].text), L"请选择持仓");
    selector->setGroupSelAccGroup(SelAccGroup());
    run();
    boxes.seen.clear();
    boxes.answer({L"确定"});
    grid->onBtnClose30(2);
    ASSERT_TRUE(uiEventually([&] { return boxes.seen.size() == 1; }));
    EXPECT_EQ(flat(boxes.seen[0].text), L"请选择账号");
}

}  // namespace
}  // namespace vxtest
