// Reports and trades routed to a linked final order: it finishes once the
// order has ended and every traded lot has arrived, whichever comes last, and
// a trade delivered twice is counted once.

#include <chrono>
#include <functional>

#include "Order/OrderFixture.h"
#include "VXUtility/Json/Json.h"

namespace orders {
namespace {

class RouteTest : public OrderTest {
protected:
    // A root of 2 lots whose final order was sent on session (1, 100) with this
    // request id and waits for its first report.
    std::shared_ptr<AccSmartOrder> requesting(int requestId = 41) {
        auto r = root();
        auto f = finalOf(*r);
        f->setRequestID(requestId);
        f->setSession(1, 100);
        account->addFinalRequesting(f);
        return r;
    }
    // A final order of 2 lots linked to order key 12.
    std::shared_ptr<FinalOrderBase> linked(std::shared_ptr<AccSmartOrder>& r) {
        account->positionSuit().setGenerated(true);
        r = requesting();
        account->onRtnOrder(report('3', 0));
        return finalOf(*r);
    }
    // The root as the store saves it, then released as a killed process loses it.
    static std::string saveAndRelease(const std::shared_ptr<AccSmartOrder>& r) {
        JDocMut doc;
        doc.create();
        {
            std::shared_lock lock(r->rootLock());
            r->save(doc);
        }
        std::unique_lock lock(r->rootLock());
        r->release();
        return JsonText(doc).text();
    }
    static CTP_677::CThostFtdcOrderField report(char status, int traded, int seq = 12, int requestId = 41) {
        Order o;
        o.seq = seq;
        o.volume = 2;
        o.status = status;
        o.traded = traded;
        auto rec = books::orderReport(o);
        rec.RequestID = requestId;
        rec.FrontID = 1;
        rec.SessionID = 100;
        return rec;
    }
    static CTP_677::CThostFtdcTradeField fill(const char* id, int seq = 12) {
        books::Trade t;
        t.id = id;
        t.seq = seq;
        return books::tradeReport(t);
    }
};

TEST_F(RouteTest, TheOrderFinishesWhenTheLastOfReportAndTradesArrives) {
    for (bool tradesFirst : {false, true}) {
        SCOPED_TRACE(tradesFirst);
        account->clearOrders();
        account->positionSuit().clear();
        std::shared_ptr<AccSmartOrder> r;
        auto f = linked(r);
        ASSERT_EQ(account->getFinalOrder(12), f);
        if (!tradesFirst) account->onRtnOrder(report('0', 2));
        auto first = fill("   1");
        account->onTradeReturn(&first);
        EXPECT_FALSE(f->isEnd_s());
        auto second = fill("   2");
        account->onTradeReturn(&second);
        if (tradesFirst) {
            EXPECT_FALSE(f->isEnd_s()) << "the order has not ended yet";
            account->onRtnOrder(report('0', 2));
        }
        EXPECT_TRUE(f->isEnd_s());
        EXPECT_TRUE(f->getFlags() & SmartOrderBase::kAllTraded);
        EXPECT_EQ(r->getRootAction(), RootSmartOrderBase::kCompleted);
        EXPECT_EQ(r->recorder().getTradedVolume(), 2);
    }
}

// An insert ended as lost on proof (an order answer asked long after its
// send did not name it) is reported after all: the late report links the
// ended order to its key, and the fills reach its root, once each.
TEST_F(RouteTest, AReportAfterALostInsertWasEndedReachesItsRootAndBooksTheFill) {
    account->positionSuit().setGenerated(true);
    auto r = requesting();
    auto f = finalOf(*r);
    f->setSentAt(1);
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    account->settleLostInserts(now);
    ASSERT_TRUE(f->isEnd_s());
    ASSERT_TRUE(f->getFlags() & SmartOrderBase::kError);
    EXPECT_EQ(account->requestingCount(), 0u);
    vxtest::AssertCounter asserts;
    account->onRtnOrder(report('0', 2));
    EXPECT_EQ(f->getOrderKey(), 12);
    EXPECT_EQ(account->getFinalOrder(12, {1, 100}), f);
    for (const char* id : {"   1", "   2", "   2"}) {
        auto one = fill(id);
        account->onTradeReturn(&one);
    }
    EXPECT_EQ(r->recorder().getTradedVolume(), 2);
    EXPECT_TRUE(f->getFlags() & SmartOrderBase::kAllTraded);
    EXPECT_EQ(asserts.delta(), 0u);
    // Taken once: the same request id reported again is no longer ours to link.
    account->onRtnOrder(report('0', 2, 13));
    EXPECT_EQ(account->getFinalOrder(13, {1, 100}), nullptr);
}

// A root that asks its final order to close out from inside the route of a
// report, as a strategy reacting to the report would.
class CloseOutOnReport : public AccSmartOrder {
public:
    using AccSmartOrder::AccSmartOrder;
    void onFinalOrder_rw(FinalOrderBase& final, const OrderInfo& report) override {
        AccSmartOrder::onFinalOrder_rw(final, report);
        answers.push_back(final.changeOrderToClose_rw(false, 5003));
    }
    std::vector<bool> answers;
};

// Asked from inside the route of a report (on the trader thread, under the
// root lock), a close-out only asks for the cancel: nothing waits there for
// the answer that thread would bring. This account is not logged in, so the
// cancel fails with the account's record, and no assertion is written.
TEST_F(RouteTest, ACloseOutAskedWhileAReportIsRoutedAsksForTheCancelWithoutWaiting) {
    account->positionSuit().setGenerated(true);
    auto r = root<CloseOutOnReport>(request(2, '1', '1'));
    auto f = finalOf(*r);
    f->setRequestID(41);
    f->setSession(1, 100);
    account->addFinalRequesting(f);
    vxtest::AssertCounter asserts;
    const size_t refusedBefore = errorRecordsWith(L"撤单失败");
    account->onRtnOrder(report('3', 0));
    EXPECT_EQ(r->answers, std::vector<bool>({false}));
    EXPECT_EQ(asserts.delta(), 0u);
    EXPECT_EQ(errorRecordsWith(L"撤单失败"), refusedBefore + 1) << "the cancel was tried";
    EXPECT_EQ(f->getOrderKey(), 12) << "the report still linked the order";
    EXPECT_EQ(account->waitingSyncCancels(), 0u) << "no answer is awaited";
}

// The account deleted while its order works: every request of the final
// order is refused with one assertion record and nothing else happens.
TEST_F(RouteTest, AnOrderWhoseAccountIsGoneRefusesEachRequestWithOneRecord) {
    auto gone = std::make_shared<Account>(AccountMgr::newAccID(), "u9", L"", "pw");
    auto r = request(2, '1', '1');
    r.target = SelAccGroup(gone);
    // Built while the account exists: a close is fitted to its account's position.
    AccountMgr::getInstance().addAcc(gone, nullptr);
    auto made = root(r);
    ASSERT_EQ(AccountMgr::getInstance().delAcc(gone), L"");
    auto f = finalOf(*made);
    ASSERT_TRUE(f);
    f->setOrderID(57);
    const std::pair<const char*, std::function<bool()>> requests[] = {
        {"send", [&] { return f->doOrder_rw(3306); }},
        {"cancel", [&] { return f->cancelOrder_rw(104); }},
        {"close out", [&] { return f->changeOrderToClose_rw(true, 5003); }},
        {"origin volume", [&] { return f->getOriginOrderVolume() != 0; }},
    };
    for (const auto& [name, call] : requests) {
        vxtest::AssertCounter asserts;
        std::unique_lock lock(made->rootLock());
        EXPECT_FALSE(call()) << name;
        EXPECT_EQ(asserts.delta(), 1u) << name;
    }
    EXPECT_FALSE(f->getFlags() & SmartOrderBase::kError) << "nothing was refused by a broker";
    EXPECT_EQ(f->getFinalAction(), FinalOrderBase::kNone);
}

// Reports no broker should send reach a working order of 2 lots: each is
// one assertion record, and the order stays linked, working and untraded.
TEST_F(RouteTest, ReportsThatCannotBeRecordOnceAndLeaveTheOrderWorking) {
    struct Case {
        const char* name;
        std::function<void(AccountBase&, FinalOrderBase&, AccSmartOrder&)> deliver;
    };
    const Case cases[] = {
        {"a status no own status stands for",
         [](AccountBase& a, FinalOrderBase&, AccSmartOrder&) { a.onRtnOrder(report('z', 0)); }},
        {"more traded than ordered",
         [](AccountBase& a, FinalOrderBase&, AccSmartOrder&) { a.onRtnOrder(report('1', 3)); }},
        {"another order's report", [](AccountBase&, FinalOrderBase& f, AccSmartOrder& r) {
             const OrderInfo other(report('0', 2, 99));
             std::unique_lock lock(r.rootLock());
             f.onRtnOrderRoute_rw(other);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        account->clearOrders();
        account->positionSuit().clear();
        std::shared_ptr<AccSmartOrder> r;
        auto f = linked(r);
        const uint16_t flags = f->getFlags();
        vxtest::AssertCounter asserts;
        c.deliver(*account, *f, *r);
        EXPECT_EQ(asserts.delta(), 1u);
        EXPECT_EQ(f->getFlags(), flags);
        EXPECT_EQ(f->getOrderKey(), 12);
        EXPECT_EQ(account->getFinalOrder(12), f);
        EXPECT_EQ(r->getRootAction(), RootSmartOrderBase::kNew);
        EXPECT_EQ(r->recorder().getTradedVolume(), 0) << "only trades count";
    }
}

TEST_F(RouteTest, ATradeDeliveredTwiceCountsOnce) {
    std::shared_ptr<AccSmartOrder> r;
    auto f = linked(r);
    auto t = fill("   1");
    account->onTradeReturn(&t);
    // The same trade again, as the trade query answers it: the books take it once.
    account->onQueriedTrade(&t, nullptr, 0, true);
    EXPECT_EQ(f->tradedRecord().total(), 1u);
    EXPECT_EQ(r->recorder().getTradedVolume(), 1);
}

}  // namespace
}  // namespace orders

namespace orders {
namespace {

// Reports booked before the positions are generated reach the tree once, at
// the replay of generation.
TEST_F(RouteTest, ReportsBeforeGenerationAreRoutedOnceAtTheReplay) {
    auto r = requesting();
    auto f = finalOf(*r);
    account->onRtnOrder(report('0', 2));
    auto first = fill("   1"), second = fill("   2");
    account->onTradeReturn(&first);
    account->onTradeReturn(&second);
    EXPECT_EQ(f->getOrderKey(), 0) << "not routed before generation";
    account->positionSuit().setGenerated(true);
    account->onInitialized();
    EXPECT_EQ(account->getFinalOrder(12), f);
    EXPECT_TRUE(f->isEnd_s());
    EXPECT_EQ(r->recorder().getTradedVolume(), 2);
    EXPECT_EQ(r->recorder().getOrderIds(), std::deque<int32_t>({12}));
}

// A root saved before a kill comes back while the account books what the
// broker answers at the restart: the order ended, with a trade from before
// the kill and one made while down. Whether the replay of generation runs
// before the saved root is loaded (the login account logs in first) or after,
// the restored final order takes the order's end and the new trade, each
// once; a later delivery of the same trade counts nothing.
TEST_F(RouteTest, ARootRestoredBeforeOrAfterTheReplayTakesTheFillsWhileDownOnce) {
    struct Case {
        const char* name;
        bool keyed;         // the first report came before the kill
        bool replayFirst;
    };
    const Case cases[] = {
        {"keyed, replay first", true, true},
        {"keyed, loaded first", true, false},
        {"by request id, replay first", false, true},
        {"by request id, loaded first", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Before the kill: sent on session (1, 100); keyed, it traded 1 lot.
        std::string saved;
        {
            std::shared_ptr<AccSmartOrder> r;
            if (c.keyed) {
                linked(r);
                auto before = fill("   1");
                account->onTradeReturn(&before);
                ASSERT_EQ(r->recorder().getTradedVolume(), 1);
            } else {
                // Its first report never came: it waits by its request id.
                r = requesting();
            }
            saved = saveAndRelease(r);
        }
        account->clearOrders();
        account->positionSuit().clear();

        // The restart: the broker's answers are booked, then the replay and
        // the load in the order of the case.
        vxtest::AssertCounter asserts;
        account->onRtnOrder(report('0', 2));
        auto first = fill("   1"), second = fill("   2");
        account->onQueriedTrade(&first, nullptr, 0, false);
        account->onQueriedTrade(&second, nullptr, 0, true);
        const JDoc doc(saved.data(), saved.size());
        const auto replay = [&] {
            account->positionSuit().setGenerated(true);
            account->onInitialized();
        };
        if (c.replayFirst) replay();
        account->loadOrder(doc.root());
        account->catchUpRestored();  // as the store's loader does after the day's orders
        if (!c.replayFirst) replay();

        const auto f = account->getFinalOrder(12);
        ASSERT_TRUE(f) << "filed by its key";
        auto* node = static_cast<AccSmartOrder*>(f->getRootRef()->getOrder());
        EXPECT_TRUE(f->isEnd_s());
        EXPECT_TRUE(f->getFlags() & SmartOrderBase::kAllTraded);
        EXPECT_EQ(node->recorder().getTradedVolume(), 2);
        account->onTradeReturn(&second);
        account->catchUpRestored();
        EXPECT_EQ(node->recorder().getTradedVolume(), 2) << "a trade counts once";
        EXPECT_EQ(asserts.delta(), 0u);
        account->clearOrders();
        account->positionSuit().clear();
    }
}

// Several roots come back from the store after the replay ran: one catch-up
// after the load hands each final order its own reports and trades, whether it
// was keyed before the kill or still waited by its request id.
TEST_F(RouteTest, RootsRestoredTogetherCatchUpInOnePass) {
    std::string saved[2];
    {
        std::shared_ptr<AccSmartOrder> keyed;
        linked(keyed);  // key 12
        const std::shared_ptr<AccSmartOrder> waiting = requesting(42);
        saved[0] = saveAndRelease(keyed);
        saved[1] = saveAndRelease(waiting);
    }
    account->clearOrders();
    account->positionSuit().clear();

    vxtest::AssertCounter asserts;
    account->onRtnOrder(report('0', 2));
    account->onRtnOrder(report('0', 2, 13, 42));
    auto a1 = fill("   1"), a2 = fill("   2"), b1 = fill("   3", 13), b2 = fill("   4", 13);
    account->onQueriedTrade(&a1, nullptr, 0, false);
    account->onQueriedTrade(&a2, nullptr, 0, false);
    account->onQueriedTrade(&b1, nullptr, 0, false);
    account->onQueriedTrade(&b2, nullptr, 0, true);
    account->positionSuit().setGenerated(true);
    account->onInitialized();
    for (const std::string& text : saved) {
        const JDoc doc(text.data(), text.size());
        account->loadOrder(doc.root());
    }
    account->catchUpRestored();

    for (int key : {12, 13}) {
        SCOPED_TRACE(key);
        const auto f = account->getFinalOrder(key);
        ASSERT_TRUE(f) << "filed by its key";
        auto* node = static_cast<AccSmartOrder*>(f->getRootRef()->getOrder());
        EXPECT_TRUE(f->isEnd_s());
        EXPECT_TRUE(f->getFlags() & SmartOrderBase::kAllTraded);
        EXPECT_EQ(node->recorder().getTradedVolume(), 2) << "its own two trades, not the other's";
    }
    EXPECT_EQ(asserts.delta(), 0u);
    account->clearOrders();
    account->positionSuit().clear();
}

}  // namespace
}  // namespace orders
