// Subscriptions of the CTP market-data client at a simulated front: one
// subscription per front instrument whatever the number of registrants,
// resends of unconfirmed ids, and the full re-registration.

#include "Halvane/MsgCenter/MsgIds.h"
#include "VXQuotation/ArbFormula.h"
#include "support/TestSupport.h"
#include "tests/VXQuotation/CTP/e2e/CTPFixture.h"

using namespace ctptest;

namespace {

class Watcher : public VXQuoteHandlerWRefBaseT<Watcher> {
public:
    void onQuote(const QuoteDataPtr&) override {}
};

class CTPSubscribeTest : public CTPClientTest {
protected:
    void loginAtOneFront() {
        addFronts({5});
        startClient();
        ASSERT_TRUE(eventually([&] { return loggedInAt(0); }));
    }
    static std::optional<bool> subscribed(const CodeKey& key) { return VXQuotaCTP::getInstance().isSubscribed(key); }
    // The spread A-B of two contracts, filed in the catalogue.
    std::shared_ptr<ArbCodeInfo> addSpread(const CodeKey& a, const CodeKey& b) {
        auto spread = std::make_shared<ArbCodeInfo>();
        spread->setLegInfo(0, a, 1, '1', 1);
        spread->setLegInfo(1, b, 1, '1', 1);
        ArbFormulaCheck check;
        std::wstring error, warnings;
        EXPECT_TRUE(check.validate(L"A-B", 2, error, warnings));
        EXPECT_TRUE(spread->setFormula(check, 2));
        EXPECT_TRUE(PathConfig::getInstance().setAccount(L"8800"));
        infos().addArbCodes({spread});
        return spread;
    }
};

}  // namespace

// A contract and a spread using it as a leg subscribe it once; it stays while
// either needs it and is unsubscribed at once when both went.
TEST_F(CTPSubscribeTest, AnInstrumentNeededTwiceIsSubscribedOnceAndDroppedWithTheLast) {
    const CodeKey near = addRecord("rb2505", ET_SHFE, CT_FUTURE);
    const CodeKey far = addRecord("rb2510", ET_SHFE, CT_FUTURE);
    std::shared_ptr<ArbCodeInfo> spread;
    ASSERT_NO_FATAL_FAILURE(spread = addSpread(near, far));
    loginAtOneFront();

    auto contract = std::make_shared<Watcher>();
    auto spreadWatcher = std::make_shared<Watcher>();
    contract->_regQuote(std::vector<CodeKey>{near});
    spreadWatcher->_regQuote(std::vector<CodeKey>{spread->getCodeKey()});
    ASSERT_TRUE(eventually([&] { return subscribed(near) == true && subscribed(far) == true; }));
    EXPECT_EQ(fronts[0]->subscribeCount("rb2505"), 1);
    EXPECT_EQ(fronts[0]->subscribeCount("rb2510"), 1);
    EXPECT_TRUE(push.keys().empty());

    contract.reset();
    EXPECT_EQ(subscribed(near), true);
    spreadWatcher.reset();
    EXPECT_FALSE(subscribed(near));
    EXPECT_FALSE(subscribed(far));
    EXPECT_TRUE(eventually([&] { return fronts[0]->unsubscribed().size() == 2; }));
}

// A spread deleted while a window watches it (the spread-list editor's
// "删除" under the spread quote panel): its record is gone when the watcher
// lets go, and its legs must still be dropped, silently, also when a full
// re-registration (the login's) meets the deleted spread first.
TEST_F(CTPSubscribeTest, ASpreadDeletedWhileWatchedDropsItsLegsWhenLetGo) {
    const CodeKey near = addRecord("rb2505", ET_SHFE, CT_FUTURE);
    const CodeKey far = addRecord("rb2510", ET_SHFE, CT_FUTURE);
    std::shared_ptr<ArbCodeInfo> spread;
    ASSERT_NO_FATAL_FAILURE(spread = addSpread(near, far));
    loginAtOneFront();
    auto contract = std::make_shared<Watcher>();
    contract->_regQuote(std::vector<CodeKey>{near});
    auto spreadWatcher = std::make_shared<Watcher>();
    spreadWatcher->_regQuote(std::vector<CodeKey>{spread->getCodeKey()});
    ASSERT_TRUE(eventually([&] { return subscribed(near) == true && subscribed(far) == true; }));

    vxtest::AssertCounter asserts;
    infos().delArbCodes({spread->getCodeKey()});
    spreadWatcher.reset();
    EXPECT_EQ(asserts.delta(), 0u);
    EXPECT_EQ(subscribed(near), true);  // the contract's own registration stays
    EXPECT_FALSE(subscribed(far).has_value());
    EXPECT_TRUE(eventually([&] { return fronts[0]->unsubscribed().size() == 1; }));
}

// An option brings its underlying; the underlying goes when the option goes
// unless something else still needs it.
TEST_F(CTPSubscribeTest, AnOptionBringsItsUnderlying) {
    const CodeKey underlying = addRecord("m2505", ET_DCE, CT_FUTURE);
    const CodeKey option = addRecord("m2505-C-3000", ET_DCE, CT_OPTION, "m2505");
    loginAtOneFront();
    auto optionWatcher = std::make_shared<Watcher>();
    optionWatcher->_regQuote(std::vector<CodeKey>{option});
    EXPECT_TRUE(subscribed(option).has_value());
    EXPECT_TRUE(subscribed(underlying).has_value());
    auto futureWatcher = std::make_shared<Watcher>();
    futureWatcher->_regQuote(std::vector<CodeKey>{underlying});
    optionWatcher.reset();
    EXPECT_FALSE(subscribed(option).has_value());
    EXPECT_TRUE(subscribed(underlying).has_value());
}

// Ids the front does not confirm are sent again every resend period until it
// does; then the resends stop.
TEST_F(CTPSubscribeTest, UnconfirmedSubscriptionsAreResentUntilAnswered) {
    const CodeKey future = addRecord("rb2505", ET_SHFE, CT_FUTURE);
    addFronts({5});
    fronts[0]->setWithholdSubscriptions(true);
    startClient();
    ASSERT_TRUE(eventually([&] { return loggedInAt(0); }));
    auto watcher = std::make_shared<Watcher>();
    watcher->_regQuote(std::vector<CodeKey>{future});
    ASSERT_TRUE(eventually([&] { return fronts[0]->subscribeCount("rb2505") >= 3; }));
    EXPECT_EQ(subscribed(future), false);

    fronts[0]->setWithholdSubscriptions(false);
    ASSERT_TRUE(eventually([&] { return subscribed(future) == true; }));
    const int sent = fronts[0]->subscribeCount("rb2505");
    std::this_thread::sleep_for(TimingProfile::getInstance().ctpMdSubscribeResend * 4);
    EXPECT_EQ(fronts[0]->subscribeCount("rb2505"), sent);
}

// A resend crossing the late answer of the first request brings two answers
// for one id: the second is no fault (it wrote an assert record per id, eight
// at once when the demo's front was slow).
TEST_F(CTPSubscribeTest, ASecondAnswerForAnIdIsTakenQuietly) {
    const CodeKey future = addRecord("rb2505", ET_SHFE, CT_FUTURE);
    const CodeKey later = addRecord("rb2510", ET_SHFE, CT_FUTURE);
    addFronts({5});
    fronts[0]->setAnswerSubscriptionsTwice(true);
    startClient();
    ASSERT_TRUE(eventually([&] { return loggedInAt(0); }));
    vxtest::AssertCounter asserts;
    auto watcher = std::make_shared<Watcher>();
    watcher->_regQuote(std::vector<CodeKey>{future});
    ASSERT_TRUE(eventually([&] { return subscribed(future) == true; }));
    // The answers of one connection come in order: once a later id is
    // confirmed, both answers of the first were taken.
    auto second = std::make_shared<Watcher>();
    second->_regQuote(std::vector<CodeKey>{later});
    ASSERT_TRUE(eventually([&] { return subscribed(later) == true; }));
    EXPECT_EQ(asserts.delta(), 0u);
    // Let go of both before the next case files the same ids.
    watcher.reset();
    second.reset();
    EXPECT_TRUE(eventually([&] { return !subscribed(future) && !subscribed(later); }));
}

// A full re-registration keeps confirmed instruments without sending them
// again and unsubscribes those no longer needed.
TEST_F(CTPSubscribeTest, AFullReRegistrationSendsOnlyWhatChanged) {
    const CodeKey a = addRecord("rb2505", ET_SHFE, CT_FUTURE);
    const CodeKey b = addRecord("rb2510", ET_SHFE, CT_FUTURE);
    loginAtOneFront();
    ASSERT_TRUE(eventually([&] { return posted(kMsgQuotesReRegistered); }));  // the login's own re-registration ran
    VXQuotaCTP& ctp = VXQuotaCTP::getInstance();
    {
        std::unique_lock reg(VXQuotation::getInstance().regLock());
        EXPECT_TRUE(ctp.reRegPush({a, b}).empty());
    }
    ASSERT_TRUE(eventually([&] { return subscribed(a) == true && subscribed(b) == true; }));
    {
        std::unique_lock reg(VXQuotation::getInstance().regLock());
        EXPECT_TRUE(ctp.reRegPush({a}).empty());
    }
    EXPECT_EQ(subscribed(a), true);
    EXPECT_FALSE(subscribed(b));
    EXPECT_TRUE(eventually([&] { return fronts[0]->unsubscribed() == std::vector<std::string>{"rb2510"}; }));
    EXPECT_EQ(fronts[0]->subscribeCount("rb2505"), 1);
}
