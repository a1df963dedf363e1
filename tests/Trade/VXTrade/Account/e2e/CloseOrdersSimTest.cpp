// Closing orders against the simulated broker: how a close is fitted to the
// position it closes (today's and yesterday's lots apart on SHFE, one order
// elsewhere), what is refused, and pending closes cancelled first to free
// their lots, the freed close going out only once the cancellation is
// reported.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Account/e2e/OrdersSimFixture.h"
#include "Account/e2e/SavedRoots.h"
#include "Account/e2e/SimHoldings.h"
#include "Halvane/Logs/LogTypes.h"
#include "Trade/VXTrade/Order/CloseSmartOrders.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"

namespace vxtest {
namespace {

using Sent = std::vector<std::pair<char, int>>;  // offset, volume

class CloseOrdersSimTest : public OrdersSimTest {
protected:
    void SetUp() override {
        OrdersSimTest::SetUp();
        front.broker().setBook("rb2410", {{3480, 20}}, {{3500, 20}}, 3800, 3200);
        front.broker().setBook("m2409", {{3000, 20}}, {{3300, 20}}, 3600, 2700);
        auto u1 = *front.broker().account("9999", "u1");
        hold(u1, {"rb2410", "SHFE", THOST_FTDC_D_Buy, 5, 3500, "      11"});
        hold(u1, {"m2409", "DCE", THOST_FTDC_D_Buy, 9, 3100, "      12"});
        front.broker().addAccount(u1);
    }
    std::shared_ptr<Account> withPositions() { return readyWithPositions(2, "u1"); }
    static LocalPosInfoPtr longOf(const AccountBase& a, const char* code) {
        return a.getPosInfo(PosKey(key(code), DirectionType::Buy, HedgeType::Speculation));
    }
    static bool available(const AccountBase& a, const char* code, int today, int yesterday) {
        const LocalPosInfoPtr p = longOf(a, code);
        return p && p->getTdAvailable() == today && p->getYdAvailable() == yesterday;
    }
    InsertOrderInfoEx sellClose(const std::shared_ptr<Account>& a, const char* code, int volume, double price) {
        InsertOrderInfoEx r(key(code), SelAccGroup(a));
        r.direction = '1';
        r.offsetFlag = '1';
        r.price = price;
        r.volume = volume;
        r.priceType = PriceType::Limit;
        return r;
    }
    // u1's orders at the broker from the `from`-th on, as (offset, volume).
    Sent brokerOrders(size_t from, const char* code) {
        Sent out;
        size_t seen = 0;
        for (const auto& o : front.broker().orders()) {
            if (std::string(o.InvestorID) != "u1") continue;
            if (seen++ < from) continue;
            if (std::string(o.InstrumentID) == code) out.emplace_back(o.CombOffsetFlag[0], o.VolumeTotalOriginal);
        }
        return out;
    }
    size_t brokerCount() {
        size_t n = 0;
        for (const auto& o : front.broker().orders()) n += std::string(o.InvestorID) == "u1";
        return n;
    }
    size_t requestsNamed(const std::string& name) {
        const auto all = front.requests();
        return static_cast<size_t>(std::count(all.begin(), all.end(), name));
    }
    // The text of the account's records of the fitting that contain `part`.
    size_t fittingRecordsWith(const AccountBase& a, const std::wstring& part) {
        size_t n = 0;
        for (const auto& r : recordsOfType(a, kLogGenClose)) n += r->text.find(part) != std::wstring::npos;
        return n;
    }
};

// SHFE keeps today's 3 and yesterday's 5 lots apart: a close is split over
// them in the order of the close type, or rewritten to the one side that
// holds it; a DCE position goes out as entered; a wrong close type or a swap
// on a plain code sends nothing.
TEST_F(CloseOrdersSimTest, AClosingOrderIsFittedToTheDatedPosition) {
    auto a = withPositions();
    ASSERT_TRUE(start(a, '0', 3, 3500));  // today's 3 lots
    ASSERT_TRUE(eventually([&] { return available(*a, "rb2410", 3, 5); }));
    ASSERT_TRUE(eventually([&] { return available(*a, "m2409", 0, 9); }));
    struct Case {
        const char* name;
        const char* code;
        int volume;
        uint8_t closeType;
        bool swap;
        bool started;
        Sent sent;
        const wchar_t* record;
    } cases[] = {
        {"close today first", "rb2410", 6, 0, false, true, {{'3', 3}, {'4', 3}}, nullptr},
        {"close yesterday first", "rb2410", 6, 1, false, true, {{'4', 5}, {'3', 1}}, nullptr},
        {"today holds it", "rb2410", 2, 0, false, true, {{'3', 2}}, nullptr},
        {"yesterday holds it", "rb2410", 4, 1, false, true, {{'4', 4}}, nullptr},
        {"not dated goes out as entered", "m2409", 6, 0, false, true, {{'1', 6}}, nullptr},
        {"close type 2", "rb2410", 2, 2, false, false, {}, L"错误的closeType"},
        {"a swap on a plain code", "rb2410", 2, 0, true, false, {}, L"换仓只支持多腿合约"},
        {"more than held", "rb2410", 10, 0, false, true, {{'3', 3}, {'4', 5}},
         L"rb2410卖平仓10手，可用8手，平仓数量不合法，2手无法平仓"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = brokerCount();
        const size_t records = c.record ? fittingRecordsWith(*a, c.record) : 0;
        InsertOrderInfoEx r = sellClose(a, c.code, c.volume, 3600);
        r.rules.setCloseType(c.closeType);
        r.swapOrder = c.swap;
        auto root = startKept(r);
        EXPECT_EQ(root != nullptr, c.started);
        ASSERT_TRUE(eventually([&] { return brokerCount() == before + c.sent.size(); }));
        ASSERT_TRUE(front.quiesce());
        EXPECT_EQ(brokerOrders(before, c.code), c.sent);
        if (c.record) EXPECT_TRUE(eventually([&] { return fittingRecordsWith(*a, c.record) == records + 1; }));
        // The resting closes give their lots back for the next case.
        if (root) root->stop();
        ASSERT_TRUE(eventually([&] { return available(*a, "rb2410", 3, 5) && available(*a, "m2409", 0, 9); }));
    }
}

// Nothing free to close and no cancelling asked: the order goes out as
// entered (the broker refuses it), after the record that nothing is available.
TEST_F(CloseOrdersSimTest, WithNothingAvailableTheOrderGoesOnAndSaysSo) {
    auto a = withPositions();
    InsertOrderInfoEx r = sellClose(a, "rb2410", 2, 3490);
    r.direction = '0';  // closes a short position u1 does not hold
    const size_t inserts = requestsNamed("ReqOrderInsert");
    auto root = startKept(r);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getChild()->getType(), PlainFinalOrder::kType);
    EXPECT_EQ(root->getInsertOrderInfo().offsetFlag, '1');
    ASSERT_TRUE(eventually([&] { return root->isEnd_s(); }));
    EXPECT_EQ(requestsNamed("ReqOrderInsert"), inserts + 1);
    EXPECT_TRUE(root->getFlags() & SmartOrderBase::kError);
    EXPECT_TRUE(eventually(
        [&] { return fittingRecordsWith(*a, L"rb2410买平仓2手，可用0手，平仓数量不合法，2手无法平仓") == 1; }));
}

class CancelBeforeCloseSimTest : public CloseOrdersSimTest {
protected:
    // Pending closes of 3 and 2 lots at the broker (2 at the better price),
    // leaving 4 of the 9 lots available.
    std::shared_ptr<Account> withPendingCloses() {
        auto a = withPositions();
        InsertOrderInfoEx three = sellClose(a, "m2409", 3, 3120);
        InsertOrderInfoEx two = sellClose(a, "m2409", 2, 3110);
        m_three = startKept(three);
        m_two = startKept(two);
        EXPECT_TRUE(m_three && m_two);
        // The books move before the report links its final order: wait for both.
        EXPECT_TRUE(eventually([&] {
            return available(*a, "m2409", 0, 4) && finalOf(*m_two)->getOrderKey() != 0 &&
                   finalOf(*m_three)->getOrderKey() != 0;
        }));
        m_twoKey = finalOf(*m_two)->getOrderKey();
        return a;
    }
    std::shared_ptr<AccSmartOrder> closeSix(const std::shared_ptr<Account>& a) {
        InsertOrderInfoEx r = sellClose(a, "m2409", 6, 3200);
        r.rules.setCancelBeforeClose(true);
        return startKept(r);
    }
    static std::shared_ptr<AutoCancelSubCloseSmartOrderEx> cancelPart(const AccSmartOrder& root) {
        auto parts = std::dynamic_pointer_cast<CloseSmartOrders>(root.getChild());
        if (!parts || parts->getOrderCount() != 2) return nullptr;
        return std::dynamic_pointer_cast<AutoCancelSubCloseSmartOrderEx>(parts->getOrders().at(1));
    }

    std::shared_ptr<AccSmartOrder> m_three, m_two;
    int32_t m_twoKey = 0;
};

// A part of the 4 free lots goes out at once and one cancel frees the 2-lot
// close (the smallest sufficient choice); the 2 lots are closed only after
// the cancellation was reported.
TEST_F(CancelBeforeCloseSimTest, PendingClosesAreCancelledFirstAndTheFreedLotsClosedAfterTheReport) {
    auto a = withPendingCloses();
    const size_t before = brokerCount();
    const size_t cancels = requestsNamed("ReqOrderAction");
    auto root = closeSix(a);
    ASSERT_TRUE(root);
    auto part = cancelPart(*root);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->getCancelTarget(), m_twoKey);
    EXPECT_EQ(part->getPlannedVolume(), 2);
    ASSERT_TRUE(eventually([&] { return brokerCount() == before + 2; }));
    ASSERT_TRUE(front.quiesce());
    EXPECT_EQ(brokerOrders(before, "m2409"), (Sent{{'1', 4}, {'1', 2}}));
    EXPECT_EQ(requestsNamed("ReqOrderAction"), cancels + 1);
    // The freed close went out after the cancel and after the target's cancellation.
    const auto requests = front.requests();
    const auto lastCancel = std::find(requests.rbegin(), requests.rend(), "ReqOrderAction");
    const auto lastInsert = std::find(requests.rbegin(), requests.rend(), "ReqOrderInsert");
    EXPECT_LT(lastInsert - requests.rbegin(), lastCancel - requests.rbegin());
    EXPECT_TRUE(finalOf(*m_two)->getFlags() & SmartOrderBase::kCancelled);
    EXPECT_TRUE(m_three->getRootAction() == RootSmartOrderBase::kRunning);
    EXPECT_FALSE(part->isListening());
}

// The target trades 1 of its 2 lots before it is cancelled: the part closes
// the one lot the cancellation freed and says it freed less than planned.
TEST_F(CancelBeforeCloseSimTest, ATargetThatTradedMeanwhileFreesLessAndThePartSaysSo) {
    auto a = withPendingCloses();
    front.ignore("ReqOrderAction");  // the part's own cancel is lost
    const size_t before = brokerCount();
    auto root = closeSix(a);
    ASSERT_TRUE(root);
    auto part = cancelPart(*root);
    ASSERT_TRUE(part);
    ASSERT_TRUE(eventually([&] { return brokerCount() == before + 1; }));
    front.insertForeignOrder("9999", "u2", 5, foreignOrder("u2", '0', 3110, 1, 0, "m2409"));
    ASSERT_TRUE(eventually([&] {
        auto rec = a->positionSuit().orders().getOrderInfo(m_twoKey);
        return rec && rec->tradedVolume == 1;
    }));
    EXPECT_EQ(brokerCount(), before + 1);
    EXPECT_TRUE(a->cancelOrderByOrderKey(m_twoKey, 104).empty());
    ASSERT_TRUE(eventually([&] { return brokerCount() == before + 2; }));
    ASSERT_TRUE(front.quiesce());
    EXPECT_EQ(brokerOrders(before, "m2409"), (Sent{{'1', 4}, {'1', 1}}));
    const auto shortfalls = [&] {
        size_t n = 0;
        for (const auto& r : recordsOfType(*a, kLogCloseAutoCancel))
            n += r->text.find(L"撤单手数不足，预撤2，实撤1") != std::wstring::npos;
        return n;
    };
    EXPECT_TRUE(eventually([&] { return shortfalls() == 1; }));
}

// A cancel part lost with its process while its target was still pending
// comes back listening for the target's reports. The target's cancellation
// reported while the rebuilt tree is paused sends nothing; the resume closes
// the lots the cancellation freed, once.
TEST_F(CancelBeforeCloseSimTest, ARebuiltCancelPartClosesWhatItsTargetFreedOnResume) {
    auto a = withPendingCloses();
    front.ignore("ReqOrderAction");  // the part's own cancel is lost
    const size_t before = brokerCount();
    auto root = closeSix(a);
    ASSERT_TRUE(root);
    ASSERT_TRUE(eventually([&] { return brokerCount() == before + 1; }));
    ASSERT_TRUE(front.quiesce());
    const std::string row = savedRow(*root);
    // The process dies: every tree goes; the broker's orders stay.
    loseTrees(*a, roots);
    auto back = reloadRow(*a, row);
    ASSERT_TRUE(back);
    roots.push_back(back);
    EXPECT_EQ(back->getRootAction(), RootSmartOrderBase::kPaused);
    auto rebuilt = cancelPart(*back);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->getCancelTarget(), m_twoKey);
    EXPECT_TRUE(rebuilt->isListening());

    EXPECT_TRUE(a->cancelOrderByOrderKey(m_twoKey, 104).empty());
    ASSERT_TRUE(eventually([&] {
        auto rec = a->positionSuit().orders().getOrderInfo(m_twoKey);
        return rec && rec->isCanceled();
    }));
    ASSERT_TRUE(front.quiesce());
    EXPECT_EQ(brokerCount(), before + 1);
    EXPECT_FALSE(rebuilt->isListening());

    ASSERT_TRUE(back->resume(3306));
    ASSERT_TRUE(eventually([&] { return brokerCount() == before + 2; }));
    ASSERT_TRUE(front.quiesce());
    EXPECT_EQ(brokerOrders(before, "m2409"), (Sent{{'1', 4}, {'1', 2}}));
}

// A close never cancels a pending close of its own tree: its own earlier
// part is not offered as a target, whatever it holds.
TEST_F(CancelBeforeCloseSimTest, ClosesOfTheSameTreeAreNeverTargets) {
    auto a = withPendingCloses();
    auto root = closeSix(a);
    ASSERT_TRUE(root);
    auto part = cancelPart(*root);
    ASSERT_TRUE(part);
    // The tree's own closes of 4 and 2 lots are pending and filed with the
    // account; fitting 2 lots again below the same root may only choose the
    // other tree's 3-lot close, though its own 2-lot close would fit exactly.
    auto parts = std::dynamic_pointer_cast<CloseSmartOrders>(root->getChild());
    ASSERT_TRUE(parts);
    ASSERT_TRUE(eventually([&] {
        for (const SmartOrderRef& p : parts->getOrders().orders()) {
            auto one = std::dynamic_pointer_cast<SubCloseSmartOrderEx>(p);
            auto final = one ? std::dynamic_pointer_cast<FinalOrderBase>(one->getChild()) : nullptr;
            if (!final || final->getOrderKey() == 0 || !a->getFinalOrder(final->getOrderKey())) return false;
        }
        return available(*a, "m2409", 0, 0);
    }));
    RulePackage package;
    package.setCancelBeforeClose(true);
    std::unique_lock lock(root->rootLock());
    InsertOrderInfo& info = root->insertOrderInfo();
    const InsertOrderInfo kept = info;
    info.volume = 2;
    info.offsetFlag = '1';
    CloseSmartOrders::Fitting fitting = CloseSmartOrders::genOrder_rw(package, *root);
    info = kept;
    ASSERT_TRUE(fitting.orders);
    ASSERT_EQ(fitting.orders->getOrderCount(), 1u);
    auto only = std::dynamic_pointer_cast<AutoCancelSubCloseSmartOrderEx>(fitting.orders->getOrders().at(0));
    ASSERT_TRUE(only);
    EXPECT_EQ(only->getCancelTarget(), finalOf(*m_three)->getOrderKey());
    fitting.orders->release();
}

}  // namespace
}  // namespace vxtest
