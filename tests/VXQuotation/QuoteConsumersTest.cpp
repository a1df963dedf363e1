// Quote consumers and the facade's reference counts: a key is subscribed
// when its first consumer comes and unsubscribed when its last one goes, and
// weak consumers are called with every stored push of their keys.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "VXQuotation/VXQuotation.h"
#include "tests/VXQuotation/CatalogFixture.h"

namespace {

// What the push connection would have sent.
class RecordingPush : public QuotePushTarget {
public:
    struct Frame {
        int kind;  // 0 replace, 1 add, 2 remove, 3 remove all
        CodeKeySet keys;
    };
    bool regPush(int kind, const CodeKeySet& keys) override { return record(kind, keys); }
    bool unregPush(const CodeKeySet& keys) override { return record(2, keys); }
    bool unregPushAll() override { return record(3, {}); }
    std::vector<Frame> frames;
    bool refuse = false;  // a send ring without room

private:
    bool record(int kind, const CodeKeySet& keys) {
        if (refuse) return false;
        frames.push_back({kind, keys});
        return true;
    }
};

class WeakConsumer : public VXQuoteHandlerWRefBaseT<WeakConsumer> {
public:
    void onQuote(const QuoteDataPtr& quote) override {
        quotes.push_back(quote);
        if (onEach) onEach(*this);
    }
    std::vector<QuoteDataPtr> quotes;
    std::function<void(WeakConsumer&)> onEach;
};

class Consumers : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        facade().setPushTarget(&push);
    }
    void TearDown() override {
        facade().setPushTarget(nullptr);
        CatalogTest::TearDown();
    }

    static VXQuotation& facade() { return VXQuotation::getInstance(); }
    static CodeKey key(const char* code) { return infos().getTradeCodeKey(code); }
    static std::shared_ptr<QuoteData> pushed(const char* code, double volume) {
        auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
        q->codeKey = key(code);
        q->tradingDay = 0;  // no day: the road's trading-day step stays out
        q->updateTime = 100000;
        q->volume = volume;
        q->lastPrice = 100;
        return q;
    }
    // A push through the store and the road, as the push parsers deliver it.
    static void deliver(const std::shared_ptr<QuoteData>& q) {
        if (facade().onQuoteDataPush(q)) infos().onQuoteDataUpdated(true, q);
    }

    RecordingPush push;
};

}  // namespace

TEST_F(Consumers, ASharedKeyIsSubscribedOnceAndDroppedWithItsLastConsumer) {
    VXQuoteHandler first, second;
    first.addRegQuote(key("rb2410"));
    second.addRegQuote(key("rb2410"));
    ASSERT_EQ(push.frames.size(), 1u);
    EXPECT_EQ(push.frames[0].kind, 1);
    EXPECT_EQ(push.frames[0].keys, CodeKeySet{key("rb2410")});

    first.unregAll();
    EXPECT_EQ(push.frames.size(), 1u);  // somebody still watches it
    EXPECT_TRUE(facade().isRegPush(key("rb2410")));
    second.unregAll();
    ASSERT_EQ(push.frames.size(), 2u);
    EXPECT_EQ(push.frames[1].kind, 2);
    EXPECT_FALSE(facade().isRegPush(key("rb2410")));
}

// One consumer holding both key forms of an instrument counts twice: dropping
// one form keeps it watched; the instrument goes with the last form.
TEST_F(Consumers, BothKeyFormsInOneWatchSetAreOneInstrument) {
    const CodeKey quoteKey = addTradedRecord(1, "sc2506", {});
    const CodeKey tradeKey = key("sc2506");
    VXQuoteHandler consumer;
    consumer._regQuote(std::vector<CodeKey>{quoteKey, tradeKey});
    ASSERT_EQ(push.frames.size(), 1u);
    EXPECT_EQ(push.frames[0].keys, CodeKeySet{tradeKey});
    consumer._regQuote(std::vector<CodeKey>{quoteKey});
    EXPECT_EQ(push.frames.size(), 1u);
    EXPECT_TRUE(facade().isRegPush(tradeKey));
    consumer.unregAll();
    ASSERT_EQ(push.frames.size(), 2u);
    EXPECT_EQ(push.frames[1].kind, 2);
    EXPECT_EQ(push.frames[1].keys, CodeKeySet{tradeKey});
    EXPECT_FALSE(facade().isRegPush(quoteKey));
}

// A key the catalogue links to its instrument only after it was registered is
// dropped as it was registered: its entry goes, the removal names what was
// added, and nothing is left behind.
TEST_F(Consumers, AKeyLinkedAfterItsRegistrationIsDroppedAsRegistered) {
    const CodeKey early = infos().getVXCodeKey(1, "sc2509");
    VXQuoteHandler consumer;
    consumer.addRegQuote(early);
    ASSERT_EQ(push.frames.size(), 1u);
    addTradedRecord(1, "sc2509", {});
    vxtest::AssertCounter asserts;
    consumer.unregAll();
    EXPECT_EQ(asserts.delta(), 0u);
    ASSERT_EQ(push.frames.size(), 2u);
    EXPECT_EQ(push.frames[1].kind, 2);
    EXPECT_EQ(push.frames[1].keys, push.frames[0].keys);
    EXPECT_FALSE(facade().isRegPush(early));
    EXPECT_FALSE(facade().isRegPush(key("sc2509")));
}

// Replacing {B, C} by {A, B} adds A and drops C; B is not touched.
TEST_F(Consumers, ReplacingAWatchSetSendsOnlyTheDifference) {
    VXQuoteHandler consumer;
    consumer._regQuote(std::vector<CodeKey>{key("hc2410"), key("ag2412")});
    push.frames.clear();
    consumer._regQuote(std::vector<CodeKey>{key("cu2411"), key("hc2410"), key("cu2411")});
    ASSERT_EQ(push.frames.size(), 2u);
    EXPECT_EQ(push.frames[0].kind, 1);
    EXPECT_EQ(push.frames[0].keys, CodeKeySet{key("cu2411")});
    EXPECT_EQ(push.frames[1].kind, 2);
    EXPECT_EQ(push.frames[1].keys, CodeKeySet{key("ag2412")});

    // A null key is refused with one record, the others are kept.
    vxtest::AssertCounter asserts;
    consumer._regQuote(std::vector<CodeKey>{CodeKey(), key("hc2410")});
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(consumer.getRegKeys(), CodeKeySet{key("hc2410")});
    consumer._regQuote(std::vector<CodeKey>{});
    EXPECT_FALSE(facade().isRegPush(key("hc2410")));
}

TEST_F(Consumers, ADestroyedConsumerLeavesASharedKeySubscribed) {
    VXQuoteHandler keeper;
    keeper.addRegQuote(key("rb2410"));
    { VXQuoteHandler gone; gone.addRegQuote(key("rb2410")); }
    EXPECT_TRUE(facade().isRegPush(key("rb2410")));
    EXPECT_EQ(push.frames.size(), 1u);
}

TEST_F(Consumers, WeakConsumersAreCalledWithEveryPushButNotWithReplies) {
    auto consumer = std::make_shared<WeakConsumer>();
    consumer->_regQuote(std::vector<CodeKey>{key("rb2410")});
    CompanyMsgCenter::getInstance().takePending();
    for (int i = 1; i <= 5; ++i) deliver(pushed("rb2410", i));
    EXPECT_EQ(consumer->quotes.size(), 5u);

    // A burst of quotes reaches the windows as one message.
    size_t quoteMessages = 0;
    for (const MsgDelivery& d : CompanyMsgCenter::getInstance().takePending())
        quoteMessages += d.id == kMsgQuotesUpdated;
    EXPECT_EQ(quoteMessages, 1u);

    auto reply = pushed("rb2410", 9);
    reply->quoteSource = QS_VEXO_REPLY;
    if (facade().onQuoteDataReply(reply)) infos().onQuoteDataUpdated(false, reply);
    EXPECT_EQ(consumer->quotes.size(), 5u);
}

// Between the last owner letting go and the destructor, pushes skip the
// consumer; the destructor then unsubscribes its key.
TEST_F(Consumers, AnExpiredWeakConsumerIsSkippedAndItsKeyDropped) {
    auto consumer = std::make_shared<WeakConsumer>();
    consumer->_regQuote(std::vector<CodeKey>{key("ag2412")});
    std::weak_ptr<WeakConsumer> ref = consumer;
    QuoteRegister::WeakRef expiredRef = consumer->getWeakRef();
    consumer.reset();
    EXPECT_TRUE(ref.expired());
    EXPECT_FALSE(facade().isRegPush(key("ag2412")));
    ASSERT_EQ(push.frames.size(), 2u);
    EXPECT_EQ(push.frames[1].kind, 2);
    deliver(pushed("ag2412", 1));  // nobody to call, no error
}

TEST_F(Consumers, AConsumerMayUnregisterInsideItsOwnCallback) {
    auto consumer = std::make_shared<WeakConsumer>();
    consumer->onEach = [](WeakConsumer& self) { self.unregAll(); };
    consumer->_regQuote(std::vector<CodeKey>{key("cu2411")});
    deliver(pushed("cu2411", 1));
    deliver(pushed("cu2411", 2));
    EXPECT_EQ(consumer->quotes.size(), 1u);
    EXPECT_FALSE(facade().isRegPush(key("cu2411")));
}

// After a push login every key is offered again: removal of all, then the
// full list as one replacement.
TEST_F(Consumers, AFullReRegistrationReplacesTheServerList) {
    VXQuoteHandler consumer;
    consumer._regQuote(std::vector<CodeKey>{key("rb2410"), key("hc2410")});
    push.frames.clear();
    {
        std::unique_lock lock(facade().regLock());
        facade().reRegAllQuotesUnsafe();
    }
    ASSERT_EQ(push.frames.size(), 1u);
    EXPECT_EQ(push.frames[0].kind, 0);
    EXPECT_EQ(push.frames[0].keys, (CodeKeySet{key("rb2410"), key("hc2410")}));
    consumer.unregAll();
    push.frames.clear();
    {
        std::unique_lock lock(facade().regLock());
        facade().reRegAllQuotesUnsafe();
    }
    ASSERT_EQ(push.frames.size(), 1u);
    EXPECT_EQ(push.frames[0].kind, 3);
}

// A frame the send ring refuses: one record; the key stays registered and is
// sent with the next full re-registration.
TEST_F(Consumers, ARefusedRegistrationIsSentAtTheNextFullReRegistration) {
    VXQuoteHandler consumer;
    push.refuse = true;
    vxtest::AssertCounter asserts;
    consumer.addRegQuote(key("ag2412"));
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_TRUE(facade().isRegPush(key("ag2412")));
    push.refuse = false;
    {
        std::unique_lock lock(facade().regLock());
        facade().reRegAllQuotesUnsafe();
    }
    ASSERT_EQ(push.frames.size(), 1u);
    EXPECT_EQ(push.frames[0].kind, 0);
    EXPECT_EQ(push.frames[0].keys, CodeKeySet{key("ag2412")});
}
