// Message groups: a window's selection change reaches the group's windows as
// 1045 with the sender, an equal one as 1046; directions follow the selected
// account's positions; everything runs on the UI thread.

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "Halvane/MsgCenter/MsgIds.h"
#include "HubFixture.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXQuotation/CodeInfos.h"
#include "support/TestSupport.h"

using namespace hubtest;

namespace {

// Drives a message group from a window, from another thread and through the hub, then compares the
// ids that recording windows received. The fixture replaces the position lookup with a fixed
// answer, so a direction taken from positions depends only on the account, instrument and
// direction asked about. Tests write the start state straight into the group through selItem() and
// selAccGroup(), which posts nothing, then act and call run() to deliver what is queued. A change
// requested from another thread shows in the group only after run().
class MsgGroupTest : public HubTest {
protected:
    MsgGroupTest() {
        rb = CodeInfos::getInstance().getTradeCodeKey(std::string_view("rb2510"));
        cu = CodeInfos::getInstance().getTradeCodeKey(std::string_view("cu2511"));
        spread = CodeInfos::getInstance().getTradeCodeKey(std::string_view("!A00000001"));
        // accA holds a long rb2510 position, and a short one in the spread's code.
        MsgGroup::setPositionLookup([this](const SelAccGroup& owner, const PosKey& pos) {
            if (owner.get() != accA) return false;
            // The hedge type is not compared, so a position matches under any of them. The
            // spread's short entry gives its table case something to ignore: without it the
            // direction would stay unset merely because no position was found.
            return (pos.code == rb && pos.direction == DirectionType::Buy) ||
                   (pos.code == spread && pos.direction == DirectionType::Sell);
        });
    }
    SelItemKey item(const CodeKey& code, DirectionType direction = {}) {
        SelItemKey it;
        it.kind = SelItemKey::KindCode;
        it.code = code;
        it.direction = direction;
        it.setHedgeType(HedgeType::Speculation);
        return it;
    }

    CodeKey rb, cu, spread;
    std::shared_ptr<Account> accA = account(21), accB = account(22);
};

TEST_F(MsgGroupTest, SelectionChangesPostAsTheGroupRulesSay) {
    ASSERT_TRUE(rb && cu && spread);
    ASSERT_EQ(spread.getType(), CKT_ARB);
    struct Case {
        const char* what;
        SelItemKey start;
        std::shared_ptr<Account> startAcc;
        std::function<bool(VXWndMsgGroupHandler&)> act;
        bool result;
        std::vector<uint32_t> groupGets;  // ids the group's other window receives
        // Has no effect in a case whose groupGets has neither 1045 nor 1046, since the payload
        // check then has nothing to look at.
        bool fromSender;                  // 1045/1046 carry the acting window
        DirectionType direction;          // of the selected item afterwards
        std::vector<uint32_t> plainGets;  // 1030 to a registered window
    };
    const std::vector<Case> cases{
        {"the selected instrument again: 1046 only", item(cu), accA,
         [&](VXWndMsgGroupHandler& h) { return h.setGroupSelItem(cu); }, false, {kMsgSelItemAgain}, true, {}, {}},
        {"a new instrument without position: 1045", item(cu), accB,
         [&](VXWndMsgGroupHandler& h) { return h.setGroupSelItem(rb); }, true, {kMsgSelItemChanged}, true, {}, {}},
        {"a new instrument held long: direction '0' and 1048", item(cu), accA,
         [&](VXWndMsgGroupHandler& h) { return h.setGroupSelItem(rb); }, true,
         {kMsgSelItemChanged, kMsgSelDirChanged}, true,
         DirectionType::Buy, {}},
        {"a spread never takes a direction from positions", item(cu), accA,
         [&](VXWndMsgGroupHandler& h) { return h.setGroupSelItem(spread); }, true, {kMsgSelItemChanged}, true, {}, {}},
        {"the direction it has: false, nothing", item(rb, DirectionType::Sell), accB,
         [&](VXWndMsgGroupHandler& h) { return h.setGroupSelItemDirType(DirectionType::Sell); }, false, {},
         true, DirectionType::Sell, {}},
        {"another direction: 1045 and 1048", item(rb, DirectionType::Sell), accB,
         [&](VXWndMsgGroupHandler& h) { return h.setGroupSelItemDirType(DirectionType::Buy); }, true,
         {kMsgSelItemChanged, kMsgSelDirChanged}, true, DirectionType::Buy, {}},
        {"a position row click: 1045, 1048, then 1049", item(cu), accA,
         [&](VXWndMsgGroupHandler& h) {
             // The direction comes from the clicked row. The expected null payload sets this apart
             // from setGroupSelItem, which names the acting window.
             return h.clickGroupPosition(PosKey(rb, DirectionType::Buy, HedgeType::Speculation));
         },
         true, {kMsgSelItemChanged, kMsgSelDirChanged, kMsgPositionClick}, false, DirectionType::Buy, {}},
        {"a double click on the selected position: 1046, then 1050", item(rb, DirectionType::Sell), accB,
         [&](VXWndMsgGroupHandler& h) {
             // The result tells whether the selection changed, not whether anything was posted:
             // rb2510 short is already selected, so it is false although 1050 still goes out.
             return h.dbclickGroupPosition(PosKey(rb, DirectionType::Sell, HedgeType::Speculation));
         },
         false, {kMsgSelItemAgain, kMsgPositionDbClick}, false, DirectionType::Sell, {}},
        {"the account it has: false, nothing", item(rb), accA,
         [&](VXWndMsgGroupHandler& h) { return h.setGroupSelAccGroup(SelAccGroup(accA)); }, false, {}, true,
         {}, {}},
        {"another account: 1047 and 1030; its long position gives 1045", item(rb), accB,
         [&](VXWndMsgGroupHandler& h) { return h.setGroupSelAccGroup(SelAccGroup(accA)); }, true,
         {kMsgSelAccChanged, kMsgSelItemChanged}, false, DirectionType::Buy, {kMsgDefSelChanged}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New windows for each case, so their recordings start empty. They are never cleared
        // below, which means the set-up itself must send them nothing.
        RecGroupWnd actor, other;
        RecWnd plain({kMsgDefSelChanged});
        std::shared_ptr<MsgGroup> group = hub().getGroup();
        group->selItem() = c.start;
        group->selAccGroup() = SelAccGroup(c.startAcc);
        // The default selection gets the same account as the group, so the two agree before the
        // action and a 1030 seen afterwards comes from the action alone.
        AccountMgr::getInstance().setDefSelAccGroup(SelAccGroup(c.startAcc));
        run();
        // Drops a 1030 that the set-up may have caused; otherwise it would be counted in
        // plainGets.
        plain.got.clear();
        EXPECT_EQ(c.act(actor), c.result);
        run();
        EXPECT_EQ(other.ids(), c.groupGets);
        for (const Got& g : other.got) {
            if (g.id == kMsgSelItemChanged || g.id == kMsgSelItemAgain)
                EXPECT_EQ(g.payload, c.fromSender ? actor.asSender() : nullptr);
        }
        // The acting window is not left out: it receives the same ids in the same order as the
        // other one.
        EXPECT_EQ(actor.ids(), c.groupGets);
        // For example, cu2511 to rb2510 under accA finds the long position and ends as Buy, while
        // the same step under accB finds none and stays unset.
        EXPECT_EQ(group->selItem().direction, c.direction);
        EXPECT_EQ(plain.ids(), c.plainGets);
    }
}

// The link selects on its own thread; the group takes it on the UI thread.
TEST_F(MsgGroupTest, TheLinksSelectionIsTakenOnTheUIThread) {
    RecGroupWnd wnd;
    std::shared_ptr<MsgGroup> group = hub().getGroup();
    group->selItem() = item(cu);
    std::thread link([&] { hub().selGroupCode(0, rb); });
    link.join();
    // The thread has been joined, so its call is complete, yet the group still has cu2511: the
    // call only queued the change.
    EXPECT_EQ(group->selItem().code, cu);
    run();
    EXPECT_EQ(group->selItem().code, rb);
    EXPECT_EQ(wnd.got, (std::vector<Got>{{kMsgSelItemChanged, nullptr}}));
    // The same instrument again: 1046 without sender, nothing else.
    hub().selGroupCode(0, rb);
    run();
    EXPECT_EQ(wnd.got.back(), (Got{kMsgSelItemAgain, nullptr}));
    EXPECT_EQ(wnd.got.size(), 2u);
}

// The accounts' new default selection reaches the groups on the UI thread.
TEST_F(MsgGroupTest, ANewDefaultSelectionIsTakenOnTheUIThread) {
    RecGroupWnd wnd;
    std::shared_ptr<MsgGroup> group = hub().getGroup();
    group->selItem() = item(rb);
    group->selAccGroup() = SelAccGroup(accB);
    std::thread accounts([&] { hub().onDefSelAccGroupChanged(SelAccGroup(accA)); });
    accounts.join();
    EXPECT_EQ(group->selAccGroup().get(), accB);
    run();
    EXPECT_EQ(group->selAccGroup().get(), accA);
    // The direction goes from unset to Buy here, but it is announced by 1045 alone, without a
    // 1048, as in the table's account change.
    EXPECT_EQ(wnd.ids(), (std::vector<uint32_t>{kMsgSelAccChanged, kMsgSelItemChanged}));
    EXPECT_EQ(group->selItem().direction, DirectionType::Buy);
}

// Positions queried: the group looks at the direction again.
TEST_F(MsgGroupTest, PositionsQueriedUpdateTheDirection) {
    RecGroupWnd wnd;
    std::shared_ptr<MsgGroup> group = hub().getGroup();
    group->selItem() = item(rb);
    group->selAccGroup() = SelAccGroup(accA);
    // The direct writes above bypass the position lookup, so the direction is still unset although
    // accA holds rb2510 long. This message makes the group look.
    hub().postAccGroupMsg(SelAccGroup(accA), kMsgPositionsQueried);
    run();
    EXPECT_EQ(group->selItem().direction, DirectionType::Buy);
    // The query's own message comes first, then the 1045 for the direction it led to.
    EXPECT_EQ(wnd.ids(), (std::vector<uint32_t>{kMsgPositionsQueried, kMsgSelItemChanged}));
}

// Without a group (released at shutdown) the operations answer their defaults
// with a record; the window's destruction touches nothing and records nothing.
TEST_F(MsgGroupTest, AWindowOutlivingShutdownTouchesNothing) {
    // Held by pointer so that it can be destroyed in mid-test, after the hub has stopped.
    auto wnd = std::make_unique<RecGroupWnd>();
    hub().stop();
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(wnd->setGroupSelItem(rb));
    EXPECT_EQ(wnd->getGroupSelItemKey().kind, SelItemKey::KindNone);
    EXPECT_FALSE(wnd->getGroupSelAccGroup());
    EXPECT_EQ(wnd->getAccRef(), nullptr);
    // One record for each of the four calls above. The counter starts after stop(), so records
    // made earlier do not count.
    EXPECT_EQ(asserts.delta(), 4u);
    wnd->postGroupMsg(kMsgOrdersChanged);
    wnd.reset();
    EXPECT_EQ(asserts.delta(), 4u);
    // Runs after the window is gone, so a message still queued for it would be delivered here.
    run();
}

TEST_F(MsgGroupTest, RemovingAHandlerNotInTheGroupIsRecorded) {
    RecGroupWnd wnd;
    MsgGroup::GroupThreadInfo& info = hub().getGroup()->threadInfo();
    vxtest::AssertCounter asserts;
    // The window joined the group when it was built, so this first removal finds it and records
    // nothing; only the second one misses.
    info.remove(&wnd);
    EXPECT_EQ(asserts.delta(), 0u);
    info.remove(&wnd);
    EXPECT_EQ(asserts.delta(), 1u);
    // Puts the window back, so that it is destroyed as a member of the group, the state in which
    // it was built.
    info.add(&wnd);
}

}  // namespace
