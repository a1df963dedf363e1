// Saved smart-order trees: the order parameters "e", a node's creation time
// and flags, a final order's "fo1", "fo2" and pending action, and the reload
// that files restored final orders with their account by order key, by
// request id, or not at all.

#include <limits>
#include <shared_mutex>

#include <fmt/format.h>

#include "Order/OrderFixture.h"
#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "VXUtility/Json/Json.h"

namespace orders {
namespace {

// A price that was never set is written as the largest finite double, not left out, so the array
// keeps its length and each later element its place. Matching the whole text pins the order of the
// elements as well as the defaults.
TEST(InsertOrderInfoJson, DefaultsAndWrappedNegativesRoundTrip) {
    InsertOrderInfo fresh;
    EXPECT_EQ(textOf([&](JObjMut& o) { fresh.save(o); }),
              R"({"e":[0,0,1.7976931348623157e308,0,0,0,51,49,49,1,"",false]})");
    InsertOrderInfo info;
    info.overPriceTicks = -2;
    info.volume = 7;
    info.price = 3500;
    const std::string json = textOf([&](JObjMut& o) { info.save(o); });
    // The negative tick count goes out as unsigned 32 bits: 4294967296 - 2 = 4294967294. load has
    // to turn that back into -2.
    EXPECT_NE(json.find("4294967294"), std::string::npos);
    JDoc doc(json.data(), json.size());
    InsertOrderInfo back;
    back.load(doc.root());
    EXPECT_EQ(back.overPriceTicks, -2);
    EXPECT_EQ(back.volume, 7);
    // This holds only if save writes the whole-number price as a real, because load does not take
    // a bare integer 3500 as a price (see the next test).
    EXPECT_EQ(back.price, 3500);
}

// A price of 3500 without a decimal point is refused, not converted. The loss is limited to that
// one element: the volume that follows it still loads.
TEST(InsertOrderInfoJson, AnIntegerPriceReadsAbsentWithARecord) {
    const std::string json = R"({"e":[48,48,3500,0,1,3,51,49,49,1,"",false]})";
    JDoc doc(json.data(), json.size());
    vxtest::AssertCounter asserts;
    InsertOrderInfo back;
    back.load(doc.root());
    EXPECT_EQ(back.price, INVALID_VALUE);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(back.volume, 1);
}

TEST(InsertOrderInfoJson, TheRemarkIsCutTo63Characters) {
    // The input is 17 characters over the limit. The remark is not the last element, so the cut
    // must not disturb the reading of the array around it.
    const std::string json = R"({"e":[48,48,1.5,0,1,3,51,49,49,1,")" + std::string(80, 'x') + R"(",false]})";
    JDoc doc(json.data(), json.size());
    InsertOrderInfo back;
    back.load(doc.root());
    EXPECT_EQ(std::string(back.remark), std::string(63, 'x'));
}


// A pending action as stored: only kinds 1 and 3 make one; every malformed
// element is one assertion record and reads as its default.
TEST(PendingActionJson, StoredActionsReadBackOrAreRefused) {
    struct Case {
        const char* json;
        int32_t kind;  // 0: no action
        // Compared only for kind 1, as volume is only for kind 3; in other rows the value is a
        // filler.
        double price;
        uint32_t volume;
        bool done;
        size_t asserts;
    };
    // A bad parameter does not cost the action: act0 1 with an integer price still gives a kind 1
    // action, with price 0 and one record. A bad kind gives no action, but only the positive codes
    // 2 and 9 leave a record; a negative, real or absent act0 is passed over silently.
    const Case cases[] = {
        {R"({"act1":[3512.5],"act0":1,"act2":false})", 1, 3512.5, 0, false, 0},
        {R"({"act1":[5],"act0":3,"act2":true})", 3, 0, 5, true, 0},
        {R"({"act1":[1.5],"act0":1,"act2":1})", 1, 1.5, 0, false, 0},  // done only as a boolean
        {R"({"act1":[3500],"act0":1})", 1, 0, 0, false, 1},            // an integer price
        {R"({"act0":1})", 1, 0, 0, false, 1},                          // no parameter
        {R"({"act1":[-5],"act0":3})", 3, 0, 0, false, 1},
        {R"({"act0":2})", 0, 0, 0, false, 1},  // a volume change is never stored
        {R"({"act1":[1],"act0":9})", 0, 0, 0, false, 1},
        {R"({"act0":-1})", 0, 0, 0, false, 0},
        {R"({"act0":1.0})", 0, 0, 0, false, 0},
        {R"({})", 0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        JDoc doc(c.json, strlen(c.json));
        // Made before newAction runs, so that delta() covers the records of this row's load.
        vxtest::AssertCounter asserts;
        const auto action = FinalOrderBase::ActionBase::newAction(doc.root());
        EXPECT_EQ(asserts.delta(), c.asserts);
        // An assertion that stops the test, since the casts below rely on the kind being the
        // expected one. No action counts as kind 0.
        ASSERT_EQ(action ? action->kind() : 0, c.kind);
        if (!action) continue;
        EXPECT_EQ(action->done, c.done);
        if (c.kind == FinalOrderBase::ChangePriceAction::kKind)
            EXPECT_EQ(static_cast<const FinalOrderBase::ChangePriceAction&>(*action).price, c.price);
        else
            EXPECT_EQ(static_cast<const FinalOrderBase::CancelPartAction&>(*action).volume, c.volume);
        // The well-formed ones are written back as they were read.
        if (&c - cases < 2)
            EXPECT_EQ(textOf([&](JObjMut& o) { action->save(o); }), c.json) << "written as read";
    }
}

// Kind 2 has a name although newAction refuses it from storage. Kind 0 gives an empty name, while
// codes outside 0 to 3 give "Unknown".
TEST(PendingActionJson, KindsAreNamedInTheUsersRecords) {
    const std::pair<int32_t, std::wstring> names[] = {
        {0, L""}, {1, L"改价"}, {2, L"改量"}, {3, L"部分撤单"}, {4, L"Unknown"}, {-1, L"Unknown"}};
    for (const auto& [kind, name] : names) EXPECT_EQ(FinalOrderBase::ActionBase::kindName(kind), name) << kind;
}

using ReloadTest = OrderTest;

// Creation times past 2038 do not wrap: the seconds keep 64 bits both ways.
TEST_F(ReloadTest, TheCreationTimeKeeps64Bits) {
    // 4102444800 lies above 2147483647, the signed 32-bit limit; cut to that width it would read
    // as -192522496.
    const std::string json = R"({"o1":5,"o2":4102444800,"o0":16,"o5":[0]})";
    JDoc doc(json.data(), json.size());
    auto r = root();
    auto f = std::make_shared<PlainFinalOrder>(r.get(), r, doc.root());
    EXPECT_EQ(f->getCreateTime(), 4102444800);
    EXPECT_NE(textOf([&](JObjMut& o) { f->save_rr(o); }).find(R"("o2":4102444800)"), std::string::npos);
    // Releasing a node is done under its root's exclusive lock, here and in the tests below.
    std::unique_lock lock(r->rootLock());
    f->release();
}

// An empty array, a negative value and an absent "o5" are treated alike. These rows lack "o2" and
// "fo1" as well, yet the count stays at one record.
TEST_F(ReloadTest, FlagsThatAreNotStoredReadAsNoneWithARecord) {
    for (const char* json : {R"({"o1":5,"o0":16,"o5":[]})", R"({"o1":5,"o0":16,"o5":[-1]})", R"({"o1":5,"o0":16})"}) {
        SCOPED_TRACE(json);
        JDoc doc(json, strlen(json));
        auto r = root();
        vxtest::AssertCounter asserts;
        auto f = std::make_shared<PlainFinalOrder>(r.get(), r, doc.root());
        EXPECT_EQ(asserts.delta(), 1u);
        EXPECT_EQ(f->getFlags(), 0);
        std::unique_lock lock(r->rootLock());
        f->release();
    }
}

// Nothing runs after a restart until the user resumes it: a root saved
// running reads back paused; every other action reads back as it was.
TEST_F(ReloadTest, ARootSavedRunningComesBackPaused) {
    const std::pair<int, uint8_t> cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 3}, {4, 4}};
    for (const auto& [saved, read] : cases) {
        // "rob0" holds the finish time (0 while unfinished), the log type and, last, the root
        // action, which each case fills in.
        const std::string json = R"({"e":[48,48,3500.0,0,2,3,51,49,49,1,"",false],"o1":9,"o2":1718150400,)"
                                 R"("o0":1,"o5":[0],"r":1,"a":"rb2410","rob0":[0,3306,)" +
                                 std::to_string(saved) + "]}";
        JDoc doc(json.data(), json.size());
        auto r = std::make_shared<AccSmartOrder>(doc.root());
        roots.push_back(r);
        EXPECT_EQ(r->getRootAction(), read) << saved;
    }
}

// A released tree has nothing left to run: resuming it is refused and its
// root action stays where it was.
TEST_F(ReloadTest, AReleasedRootIsNotResumed) {
    auto r = root();
    {
        std::unique_lock lock(r->rootLock());
        r->release();
    }
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(r->resume(3306));
    EXPECT_EQ(asserts.delta(), 1u);
    // Neither the release nor the refused resume moves the action from the value a fresh root has.
    EXPECT_EQ(r->getRootAction(), RootSmartOrderBase::kNew);
}

TEST_F(ReloadTest, RestoredFinalOrdersAreFiledByKeyByRequestIdOrNotAtAll) {
    struct Case {
        int32_t requestId;
        int32_t orderKey;
        size_t requesting;
        size_t ordering;
    };
    // An order key of 57 puts the order in the ordering table, a request id of 31 alone puts it in
    // the requesting table, and with neither it is in no table.
    for (const Case& c : {Case{0, 57, 0, 1}, Case{31, 0, 1, 0}, Case{0, 0, 0, 0}}) {
        SCOPED_TRACE(c.orderKey);
        auto r = root();
        auto f = finalOf(*r);
        f->setRequestID(c.requestId);
        if (c.orderKey) f->setOrderID(c.orderKey);
        std::string json;
        {
            std::shared_lock lock(r->rootLock());
            json = textOf([&](JObjMut& o) { r->save(o); });
        }
        JDoc doc(json.data(), json.size());
        // Loading does the filing itself. The counts below are absolute, so they also show that
        // setting ids on the original order files nothing.
        auto back = loadOrder(doc.root());
        ASSERT_TRUE(back);
        auto* node = static_cast<AccSmartOrder*>(back->getOrder());
        auto restored = finalOf(*node);
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->getRequestID(), c.requestId);
        EXPECT_EQ(restored->getOrderKey(), c.orderKey);
        EXPECT_EQ(account->requestingCount(), c.requesting);
        EXPECT_EQ(account->orderingCount(), c.ordering);
        if (c.orderKey) EXPECT_EQ(account->getFinalOrder(c.orderKey), restored);
        {
            std::unique_lock lock(back->rootLock());
            // Takes the restored order out of the account's table; otherwise it would be counted
            // again in the next case, which uses the same account.
            node->release();
        }
        EXPECT_EQ(account->requestingCount() + account->orderingCount(), 0u) << "release leaves the tables";
    }
}

TEST_F(ReloadTest, AFinalOrderKeepsItsKeysAndEarlierIds) {
    const std::string json =
        R"({"o1":5,"o2":1718150400,"o0":16,"o5":[0],"fo1":[3,57,0],"fo2":[41,49],"tiv0":[["  7",41,2]],"tiv1":[2]})";
    JDoc doc(json.data(), json.size());
    auto r = root();
    auto f = std::make_shared<PlainFinalOrder>(r.get(), r, doc.root());
    EXPECT_EQ(f->getRequestID(), 3);
    EXPECT_EQ(f->getOrderKey(), 57);
    EXPECT_EQ(f->getEarlierOrderIDs(), std::vector<int32_t>({41, 49}));
    // The origin is the first of the earlier ids, 41, and not the current key 57.
    EXPECT_EQ(f->getOriginOrderID(), 41);
    // The trade id is looked up with the same leading blanks it was stored with.
    ASSERT_TRUE(f->tradedRecord().find("  7"));
    EXPECT_EQ(f->tradedRecord().total(), 0u) << "the total is not read back";
    std::unique_lock lock(r->rootLock());
    f->release();
}

// The request's session and send time: rows written before either was kept
// read 0 (unknown session, sent long ago); a saved final order writes both.
TEST_F(ReloadTest, AFinalOrderKeepsItsRequestsSessionAndSendTime) {
    // The session is the fourth and fifth element of "fo1" and the send time the sixth. A send
    // time that is not a number reads as 0 and leaves the session intact. 1718150400123 does not
    // fit in 32 bits, hence the 64-bit field.
    const struct {
        const char* fo1;
        std::pair<int32_t, int32_t> session;
        int64_t sentAt;
    } cases[] = {
        {"[3,0,1]", {0, 0}, 0},
        {"[3,0,1,1,100]", {1, 100}, 0},
        {"[3,0,1,1,100,1718150400123]", {1, 100}, 1718150400123},
        {"[3,0,1,1,100,\"x\"]", {1, 100}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fo1);
        const std::string json = std::string(R"({"o1":5,"o2":1718150400,"o0":16,"o5":[0],"fo1":)") + c.fo1 + "}";
        JDoc doc(json.data(), json.size());
        auto r = root();
        auto f = std::make_shared<PlainFinalOrder>(r.get(), r, doc.root());
        EXPECT_EQ(f->getSession(), c.session);
        EXPECT_EQ(f->getSentAt(), c.sentAt);
        JDocMut saved;
        saved.create();
        {
            // This shared lock must end with the block: the same thread takes the same mutex
            // exclusively further down and would otherwise wait for itself.
            std::shared_lock lock(r->rootLock());
            f->save_rr(saved);
        }
        const JsonText text(saved);
        // The closing bracket in the pattern makes sure that exactly six elements are written, so
        // a short row is filled up on saving: [3,0,1] becomes [3,0,1,0,0,0].
        EXPECT_NE(text.text().find(fmt::format(R"("fo1":[3,0,1,{},{},{}])", c.session.first, c.session.second,
                                               c.sentAt)),
                  std::string::npos)
            << text.text();
        std::unique_lock lock(r->rootLock());
        f->release();
    }
}

// The code must be an integer that names an account root; 1.0 is refused although its value is
// whole. Unlike a pending action's kind, a negative, real or absent code does leave a record here.
TEST_F(ReloadTest, CodesThatNameNoAccountRootAreRefused) {
    for (const char* json : {R"({"o0":2})", R"({"o0":-1})", R"({"o0":1.0})", R"({})"}) {
        JDoc doc(json, strlen(json));
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(loadOrder(doc.root())) << json;
        EXPECT_EQ(asserts.delta(), 1u) << json;
    }
}

}  // namespace
}  // namespace orders
