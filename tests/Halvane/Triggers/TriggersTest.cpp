// Trading-status triggers: the three sets fire by the status a key moves to,
// once, in the order they were added.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Halvane/Triggers/Triggers.h"
#include "VXQuotation/CodeInfos.h"
#include "support/TestSupport.h"

namespace {

// The tests rely on equal text giving an equal key from the shared code table: the first leg of a
// combination has to match a key made separately from "rb2510".
CodeKey key(const char* text) { return CodeInfos::getInstance().getTradeCodeKey(std::string_view(text)); }

class TriggersTest : public ::testing::Test {
protected:
    // One trigger in each set for the key, named by its set.
    void armAll(const CodeKey& k) {
        triggers.openSet.add(k, [this] { fired.push_back("open"); });
        triggers.callAuctionSet.add(k, [this] { fired.push_back("auction"); });
        triggers.continuousSet.add(k, [this] { fired.push_back("continuous"); });
    }
    Triggers triggers;
    std::vector<std::string> fired;
};

TEST_F(TriggersTest, StatusChangesFireTheirSets) {
    // The open set fires only in the rows where trading is true, while the target status alone
    // picks between the other two: '2' runs continuous, '3' runs auction, '6' neither. So '2' to
    // '3' without a trading value gives just "auction", and '0' to '3' with true gives "auction"
    // and then "open".
    struct Case {
        char from, to;
        std::optional<bool> trading;  // as the status table reports it
        std::vector<std::string> fired;
    } cases[] = {
        {'1', '2', true, {"continuous", "open"}},
        {'2', '6', false, {}},
        {'2', '3', std::nullopt, {"auction"}},
        {'0', '3', true, {"auction", "open"}},
        {'3', '2', std::nullopt, {"continuous"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((std::string{c.from, '>', c.to}));
        // New sets for each row, because triggers that did not fire stay armed: the three left by
        // the '2' to '6' row would otherwise fire in later rows.
        Triggers fresh;
        std::vector<std::string> got;
        const CodeKey k = key("rb2510");
        // Open is added first yet expected last, so the order between sets comes from
        // onTradeStatusChanged and not from the order of these adds.
        fresh.openSet.add(k, [&] { got.push_back("open"); });
        fresh.callAuctionSet.add(k, [&] { got.push_back("auction"); });
        fresh.continuousSet.add(k, [&] { got.push_back("continuous"); });
        fresh.onTradeStatusChanged(k, c.from, c.to, c.trading);
        EXPECT_EQ(got, c.fired);
    }
}

TEST_F(TriggersTest, ATriggerFiresOnceAndOnlyForItsKey) {
    const CodeKey rb = key("rb2510"), rb1 = key("rb2601");
    triggers.continuousSet.add(rb, [this] { fired.push_back("a"); });
    triggers.continuousSet.add(rb1, [this] { fired.push_back("other"); });
    triggers.continuousSet.add(rb, [this] { fired.push_back("b"); });
    triggers.onTradeStatusChanged(rb, '1', '2', true);
    // The repeated change finds nothing left for rb, so "a" and "b" appear once each; the one
    // trigger still counted below is the one for rb1.
    triggers.onTradeStatusChanged(rb, '1', '2', true);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(triggers.continuousSet.size(), 1u);
}

TEST_F(TriggersTest, EqualStatusesAreRecordedAndGoOn) {
    const CodeKey rb = key("rb2510");
    armAll(rb);
    vxtest::AssertCounter asserts;
    // With no trading value the open set stays quiet, so only "continuous" runs despite the
    // record.
    triggers.onTradeStatusChanged(rb, '2', '2', std::nullopt);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(fired, (std::vector<std::string>{"continuous"}));
}

TEST_F(TriggersTest, ATwoLegCodeWaitsUnderItsFirstLeg) {
    const CodeKey combo = key("SP rb2510&rb2601");
    const CodeKey leg0 = key("rb2510");
    triggers.openSet.add(combo, [this] { fired.push_back("combo"); });
    // Firing under the combination's own key must find nothing, which shows the trigger was filed
    // under the leg and not under both keys.
    triggers.openSet.trigger(combo);
    EXPECT_TRUE(fired.empty());
    triggers.openSet.trigger(leg0);
    EXPECT_EQ(fired, (std::vector<std::string>{"combo"}));
}

TEST_F(TriggersTest, BadKeysAndUnknownIds) {
    vxtest::AssertCounter asserts;
    // An empty key is refused: the returned id is 0, one record is made and nothing is stored.
    EXPECT_EQ(triggers.openSet.add(CodeKey(), [this] { fired.push_back("x"); }), 0);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(triggers.openSet.size(), 0u);
    // A combination whose legs cannot be split waits under its own key.
    const CodeKey broken = key("rb2510&");
    const int32_t id = triggers.openSet.add(broken, [this] { fired.push_back("broken"); });
    // The counter runs on from the top of the test: one record for the empty key, one for the
    // unsplittable code.
    EXPECT_EQ(asserts.delta(), 2u);
    EXPECT_NE(id, 0);
    triggers.openSet.del(id + 1000);  // unknown: nothing
    EXPECT_EQ(triggers.openSet.size(), 1u);
    triggers.openSet.trigger(broken);
    EXPECT_EQ(fired, (std::vector<std::string>{"broken"}));
    // Deleted before its change: never fires.
    const int32_t gone = triggers.callAuctionSet.add(broken, [this] { fired.push_back("gone"); });
    triggers.callAuctionSet.del(gone);
    triggers.callAuctionSet.trigger(broken);
    // Still 1, from "broken" above.
    EXPECT_EQ(fired.size(), 1u);
}

// Callbacks run after the lock is released: one may add to its own set.
TEST_F(TriggersTest, ACallbackMayAddToItsOwnSet) {
    const CodeKey rb = key("rb2510");
    triggers.openSet.add(rb, [this, rb] {
        fired.push_back("first");
        triggers.openSet.add(rb, [this] { fired.push_back("second"); });
    });
    triggers.openSet.trigger(rb);
    // The callback's own trigger is gone and the one it added waits: a trigger added during a
    // firing is left for the next one.
    EXPECT_EQ(triggers.openSet.size(), 1u);
    triggers.openSet.trigger(rb);
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
