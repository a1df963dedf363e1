// The hub's routes: every post becomes one task on the UI thread's queue,
// coalesced as its route says, and reaches the groups it concerns before the
// windows registered for its id.

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "Halvane/MsgCenter/MsgIds.h"
#include "HubFixture.h"
#include "support/TestSupport.h"

using namespace hubtest;

namespace {

TEST_F(HubTest, RoutesCoalesceAndReachTheirWindows) {
    auto accA = account(11), accB = account(12);
    struct Case {
        const char* what;
        std::vector<uint32_t> registered;  // ids the plain window registers
        std::function<void(CompanyMsgCenter&)> post;
        std::vector<uint32_t> plainGets;  // what the plain window receives
        std::vector<uint32_t> groupGets;  // what the group's window receives
        uint64_t asserts;
    };
    const std::vector<Case> cases{
        {"100 x 4104 from four threads: one delivery", {kMsgQuotesUpdated},
         [](CompanyMsgCenter& h) {
             std::vector<std::thread> posters;
             for (int t = 0; t < 4; ++t)
                 posters.emplace_back([&h] {
                     for (int i = 0; i < 25; ++i) h.post(kMsgQuotesUpdated);
                 });
             for (auto& p : posters) p.join();
         },
         {kMsgQuotesUpdated}, {}, 0},
        {"1051 for two accounts: two deliveries", {kMsgOrdersChanged},
         [&](CompanyMsgCenter& h) {
             h.postAccGroupMsg(SelAccGroup(accA), kMsgOrdersChanged);
             h.postAccGroupMsg(SelAccGroup(accB), kMsgOrdersChanged);
         },
         {kMsgOrdersChanged, kMsgOrdersChanged}, {kMsgOrdersChanged}, 0},
        {"1051 twice for one account: one", {kMsgOrdersChanged},
         [&](CompanyMsgCenter& h) {
             h.postAccGroupMsg(SelAccGroup(accA), kMsgOrdersChanged);
             h.postAccGroupMsg(SelAccGroup(accA), kMsgOrdersChanged);
         },
         {kMsgOrdersChanged}, {kMsgOrdersChanged}, 0},
        {"1051 for an account the group did not select reaches only the registry", {kMsgOrdersChanged},
         [&](CompanyMsgCenter& h) { h.postAccGroupMsg(SelAccGroup(accB), kMsgOrdersChanged); },
         {kMsgOrdersChanged}, {}, 0},
        {"1059..1072 reach every group whichever account", {},
         [&](CompanyMsgCenter& h) {
             h.postAccGroupMsg(SelAccGroup(accB), kMsgAccNameChanged);
             h._post(kMsgAccAdded);
             h.postAccGroupMsg(SelAccGroup(accB), kMsgForQuotesChanged);
         },
         {}, {kMsgAccNameChanged, kMsgAccAdded, kMsgForQuotesChanged}, 0},
        {"global events below 1059 reach no group", {kMsgLogRecord},
         [&](CompanyMsgCenter& h) { h._post(kMsgLogRecord); }, {kMsgLogRecord}, {}, 0},
        {"4096 and 4108 are not application ids", {4096, 4108},
         [&](CompanyMsgCenter& h) {
             h.post(4096);
             h.post(4108);
         },
         {}, {}, 2},
        {"a group id outside 1045..1073 is recorded and still delivered", {1074},
         [&](CompanyMsgCenter& h) { h.postWndMsg(0, 1074, nullptr); }, {1074}, {1074}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecGroupWnd groupWnd;
        hub().getGroup()->selAccGroup() = SelAccGroup(accA);
        RecWnd plain(c.registered);
        vxtest::AssertCounter asserts;
        c.post(hub());
        run();
        EXPECT_EQ(plain.ids(), c.plainGets);
        EXPECT_EQ(groupWnd.ids(), c.groupGets);
        EXPECT_EQ(asserts.delta(), c.asserts);
    }
}

TEST_F(HubTest, TextsAreDeliveredEachInPostingOrder) {
    RecWnd wnd({kMsgBlockText});
    std::vector<std::wstring> texts;
    wnd.hook = [&](uint32_t, const void* payload) { texts.push_back(*static_cast<const std::wstring*>(payload)); };
    hub().postText(L"上期所");
    hub().postText(L"大商所");
    run();
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"上期所", L"大商所"}));
}

// The mark is cleared before delivery: a post from the handler is a new one.
TEST_F(HubTest, AHandlerRepostingItsIdCausesExactlyOneMoreDelivery) {
    RecWnd wnd({kMsgQuotesUpdated});
    wnd.hook = [&](uint32_t, const void*) {
        if (wnd.got.size() == 1) {
            hub().post(kMsgQuotesUpdated);
            hub().post(kMsgQuotesUpdated);
        }
    };
    hub().post(kMsgQuotesUpdated);
    run();
    EXPECT_EQ(wnd.ids(), (std::vector<uint32_t>{kMsgQuotesUpdated, kMsgQuotesUpdated}));
}

// Groups are served first; the notified set keeps a window from a second call.
TEST_F(HubTest, AWindowRegisteredAndInTheNamedGroupIsCalledOnce) {
    RecGroupWnd wnd;
    const uint32_t ids[] = {kMsgSelItemChanged};
    wnd.regMsgs(ids);
    RecWnd other({kMsgSelItemChanged});
    hub().postWndMsg(0, kMsgSelItemChanged, &other);
    run();
    EXPECT_EQ(wnd.got, (std::vector<Got>{{kMsgSelItemChanged, &other}}));
    EXPECT_EQ(other.got, (std::vector<Got>{{kMsgSelItemChanged, &other}}));
}

// A window destroyed by an earlier handler of the same delivery is skipped
// (the sanitizer catches a call into freed memory).
TEST_F(HubTest, AWindowDestroyedByAnEarlierHandlerIsNotCalled) {
    auto a = std::make_unique<RecWnd>(std::vector<uint32_t>{kMsgWatchListsChanged});
    auto b = std::make_unique<RecWnd>(std::vector<uint32_t>{kMsgWatchListsChanged});
    int calls = 0;
    a->hook = [&](uint32_t, const void*) { ++calls, b.reset(); };
    b->hook = [&](uint32_t, const void*) { ++calls, a.reset(); };
    hub().post(kMsgWatchListsChanged);
    run();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(!a != !b);
}

// Before a UI thread is attached tasks wait in the hub; attaching hands them
// over in posting order.
TEST_F(HubTest, PostsBeforeAttachWaitAndRunOnceAttached) {
    hub().attachUIThread(nullptr);
    RecWnd wnd({kMsgWatchListsChanged, kMsgSpreadListsChanged});
    hub().post(kMsgSpreadListsChanged);
    hub().post(kMsgWatchListsChanged);
    run();
    EXPECT_TRUE(wnd.got.empty());
    hub().attachUIThread(&app->uiThread());
    run();
    EXPECT_EQ(wnd.ids(), (std::vector<uint32_t>{kMsgSpreadListsChanged, kMsgWatchListsChanged}));
}

// After stop posts are accepted and reach no window.
TEST_F(HubTest, AfterStopPostsReachNoWindow) {
    RecGroupWnd groupWnd;
    RecWnd wnd({kMsgLogRecord});
    hub().stop();
    hub()._post(kMsgLogRecord);
    hub()._post(kMsgAccDeleted);
    run();
    EXPECT_TRUE(wnd.got.empty());
    EXPECT_TRUE(groupWnd.got.empty());
}

TEST_F(HubTest, RegistryIgnoresNullArgumentsAndUnregistersEverything) {
    WndMsgCenter& registry = hub().wndMsgCenter();
    RecWnd wnd;
    const uint32_t ids[] = {kMsgLogRecord, kMsgErrorRecord};
    registry.regMsgs(nullptr, ids, 2);
    registry.regMsgs(&wnd, nullptr, 2);
    registry.regMsgs(&wnd, ids, 0);
    EXPECT_FALSE(registry.isRegistered(&wnd, kMsgLogRecord));
    registry.regMsgs(&wnd, ids, 2);
    EXPECT_TRUE(registry.isRegistered(&wnd, kMsgErrorRecord));
    wnd.unregAll();
    hub()._post(kMsgLogRecord);
    run();
    EXPECT_TRUE(wnd.got.empty());
}

}  // namespace
