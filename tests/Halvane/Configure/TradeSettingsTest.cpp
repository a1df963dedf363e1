/*
 * Checks how the switches and limits in the "Trade" object of "Global.json" are read, defaulted,
 * changed and saved. Most tests put a text into the user folder, load a Configs over it and
 * compare its getters; the saving tests then load a second store or parse the file again, so only
 * what reached the disk can pass. Calls fall into two groups: some getters are called with no lock
 * held, while the Unsafe calls and limit getters such as getR14 run under tradeLock(), shared for
 * reading and unique for writing.
 */
#include <atomic>
#include <mutex>
#include <string>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "ConfigFixture.h"
#include "Halvane/Configure/Configs.h"
#include "VXUtility/Json/Json.h"

using namespace cfgtest;

namespace {

// "t4", "r2", "r4", "r8", "r10", "r14" and "r16" are absent because they hold numbers; the round
// trip sets those one by one with the integer and real setters.
const char* const kBoolKeys[] = {"t1", "t2", "t3", "t5", "t6", "t7", "t8", "t9", "t10", "t11",
                                 "t12", "t13", "t14", "t15", "t16", "r1", "r3", "r5", "r6",
                                 "r7", "r9", "r11", "r12", "r13", "r15", "r17"};

// Order options default to true except "t5" and "t6"; risk switches to false but "r5".
bool defaultOf(const std::string& key) {
    // Has to come before the prefix rule, which would answer true for both keys. "t8" passes on to
    // the 't' test and gives true, "r1" fails both tests below and gives false.
    if (key == "t5" || key == "t6") return false;
    return key[0] == 't' || key == "r5";
}

}  // namespace

class TradeSettings : public ConfigTree {
protected:
    // A store whose user "Global.json" holds the given text.
    std::unique_ptr<Configs> withGlobal(const std::string& json) {
        writePlain(user() / "Global.json", json);
        auto c = std::make_unique<Configs>(*m_paths);
        // EXPECT, not ASSERT: gtest's ASSERT macros return without a value and do not compile in a
        // function that returns a pointer.
        EXPECT_EQ(loadAll(*c), L"");
        return c;
    }
};

TEST_F(TradeSettings, GettersReadExactTypesElseDefaults) {
    struct Case {
        const char* trade;
        bool confirmCancel;  // "t8", default true
        // Only the integer 1 gives 1; the real 1.0 and -1 read as 0 like a missing key.
        uint8_t reverse;     // "t4"
        // Integers and reads of reals both count and the sign is kept, so -3 gives -3.0, but the
        // text "5" gives 0.0.
        double r14;
        bool r5;  // default true
        bool r6;  // default false
    } cases[] = {
        {R"({"t8":"false"})", true, 0, 0.0, true, false},
        {R"({"t8":false,"t4":1,"r14":5.0,"r5":false,"r6":true})", false, 1, 5.0, false, true},
        // A hand-typed integer limit is the same percentage, not 0 (a limit off).
        // Only 1 opens first: 257 (1 when cut to a byte) and 2 close first.
        {R"({"t4":257,"r14":5})", true, 0, 5.0, true, false},
        {R"({"t4":2})", true, 0, 0.0, true, false},
        {R"({"r14":-3})", true, 0, -3.0, true, false},
        {R"({"r14":"5"})", true, 0, 0.0, true, false},
        {R"({"t4":-1,"r5":1,"r6":"true"})", true, 0, 0.0, true, false},
        {R"({"t4":1.0})", true, 0, 0.0, true, false},
        // The first of duplicate keys decides.
        {R"({"t8":false,"t8":true})", false, 0, 0.0, true, false},
        {R"([{"t8":false}])", true, 0, 0.0, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.trade);
        auto c = withGlobal(std::string(R"({"Trade":)") + k.trade + "}");
        EXPECT_EQ(c->isConfirmCancel(), k.confirmCancel);
        EXPECT_EQ(c->getReverseMode(), k.reverse);
        EXPECT_EQ(c->isWarnOverExchangeMaxVolume(), k.r5);
        EXPECT_EQ(c->isWarnCloseFeeOverOpen(), k.r6);
        // Taken after the getters above, so none of them runs while this thread holds the lock; a
        // standard shared mutex must not be locked twice by one thread.
        std::shared_lock lock(c->tradeLock());
        EXPECT_EQ(c->getR14(), k.r14);
    }
}

TEST_F(TradeSettings, EveryDefaultWithoutUserFile) {
    Configs c(*m_paths);
    ASSERT_EQ(loadAll(c), L"");
    const bool trueByDefault[] = {
        c.isAddToWatchListAfterOrder(), c.isResetPriceAfterOrder(), c.isResetVolumeAfterOrder(),
        c.isConfirmThreeKeyOrder(),     c.isConfirmCancel(),        c.isConfirmPositionQuickOrder(),
        c.isConfirmKeyboardOrder(),     c.isCancelPendingBeforeClose(), c.isConfirmChangeOrder(),
        c.isOutOfHoursToCondition(),    c.isAutoConfirmPopup(),     c.isAutoConfirmSettlement(),
        c.isConfirmArbitrageOrder(),    c.isWarnOverExchangeMaxVolume()};
    for (bool v : trueByDefault) EXPECT_TRUE(v);
    EXPECT_EQ(c.getReverseMode(), 0);
    EXPECT_FALSE(c.isWarnCloseFeeOverOpen());
    EXPECT_FALSE(c.isCancelPendingOnClose());
    EXPECT_FALSE(c.isPreventSelfTrade());
    EXPECT_FALSE(c.isWarnColdContract());
    std::shared_lock lock(c.tradeLock());
    EXPECT_FALSE(c.isLimitOrderVolume());
    EXPECT_FALSE(c.isWarnMarketVolumeOverBook());
    EXPECT_FALSE(c.isWarnSpreadTicks());
    EXPECT_FALSE(c.isWarnPriceDeviation());
    EXPECT_FALSE(c.isLimitOpenOnEquityLoss());
    EXPECT_FALSE(c.isLimitOpenOnMarginRate());
    EXPECT_EQ(c.getR4() + c.getR8() + c.getR10(), 0u);
    // No default is passed in this call or the next, so a missing key itself has to read as zero.
    EXPECT_EQ(c.getTradeUIntUnsafe("r2"), 0u);
    EXPECT_EQ(c.getTradeRealUnsafe("r16"), 0.0);
}

TEST_F(TradeSettings, GlobalJsonRoundTripsThroughAFreshStore) {
    {
        // The inner scope destroys this store before the second one loads, which leaves the file
        // as the only way for values to pass between them.
        Configs c(*m_paths);
        ASSERT_EQ(loadAll(c), L"");
        {
            // Held for the whole batch of Unsafe writes and released at the end of this block,
            // before save() is called.
            std::unique_lock lock(c.tradeLock());
            // Every bool the opposite of its default, so nothing passes by default.
            for (const char* key : kBoolKeys) {
                c.setTradeBoolUnsafe(key, !defaultOf(key));
            }
            c.setTradeUIntUnsafe("t4", 1);
            c.setTradeUIntUnsafe("r2", 50);
            c.setTradeUIntUnsafe("r4", 3);
            c.setTradeUIntUnsafe("r8", 4);
            c.setTradeUIntUnsafe("r10", 5);
            c.setTradeRealUnsafe("r14", 5.0);  // a whole percent stays a real
            c.setTradeRealUnsafe("r16", 80.5);
        }
        c.setAgreementAccepted(true);
        c.global().setBool("c4", false);
        c.global().setStr("c21", L"布局一");
        ASSERT_TRUE(c.save());
    }

    Configs c(*m_paths);
    ASSERT_EQ(loadAll(c), L"");
    EXPECT_TRUE(c.isAgreementAccepted());
    EXPECT_FALSE(c.global().getBool("c4", true));
    EXPECT_EQ(c.global().getStr("c21", L""), L"布局一");
    {
        std::shared_lock lock(c.tradeLock());
        for (const char* key : kBoolKeys) {
            // The fallback is the opposite of the expected value, so a key lost in the save fails.
            // For "t5" the fallback is false and the saved value must be true.
            EXPECT_EQ(c.getTradeBoolUnsafe(key, defaultOf(key)), !defaultOf(key)) << key;
        }
        EXPECT_EQ(c.getTradeUIntUnsafe("r2"), 50u);
        EXPECT_EQ(c.getR4(), 3u);
        EXPECT_EQ(c.getR8(), 4u);
        EXPECT_EQ(c.getR10(), 5u);
        EXPECT_EQ(c.getR14(), 5.0);
        EXPECT_EQ(c.getTradeRealUnsafe("r16"), 80.5);
        EXPECT_TRUE(c.isLimitOrderVolume());
        EXPECT_TRUE(c.isLimitOpenOnMarginRate());
    }
    EXPECT_EQ(c.getReverseMode(), 1);
    EXPECT_FALSE(c.isConfirmThreeKeyOrder());
    EXPECT_TRUE(c.isWarnColdContract());

    // Written through a temporary file: nothing else is left in the folder.
    for (const auto& e : fs::directory_iterator(user())) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "Global.json" || name == "Login.json") << name;
    }
}

TEST_F(TradeSettings, OtherRootKeysAndSoundSlotsSurviveASave) {
    auto c = withGlobal(R"({"aus":[[true,"a.wav"]],"c99":{"x":1},"Trade":{"c0":{"v":1},"t1":false}})");
    ASSERT_TRUE(c->save());
    // Parsed directly instead of through Configs, so that keys without a getter, such as "c99" and
    // "c0", can be seen.
    JDoc doc;
    ASSERT_TRUE(doc.load((user() / "Global.json").c_str()));
    EXPECT_TRUE(doc["aus"].isArr());
    EXPECT_EQ(doc["c99"]["x"].toInt(), 1);
    EXPECT_TRUE(doc["Trade"]["c0"].isObj());
    EXPECT_FALSE(doc["Trade"]["t1"].toBool(true));
    // The input has no "c13", and the fallback of true would fail here: the save itself must have
    // written it as false.
    EXPECT_FALSE(doc["c13"].toBool(true));
}

TEST_F(TradeSettings, ReadersAndAWriterShareTheDocument) {
    Configs c(*m_paths);
    ASSERT_EQ(loadAll(c), L"");
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                (void)c.isConfirmCancel();
                // Locked only after isConfirmCancel, which is called bare and so has to stand up
                // to the writer on its own; getR14 relies on this lock.
                std::shared_lock lock(c.tradeLock());
                (void)c.getR14();
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        // One unique lock covers both writes and is released in each pass, which lets the readers
        // in between.
        std::unique_lock lock(c.tradeLock());
        c.setTradeBoolUnsafe("t8", i % 2 == 0);
        c.setTradeRealUnsafe("r14", i * 0.5);
    }
    // Must precede the joins, since the readers loop until they see it.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_FALSE(c.isConfirmCancel());  // the last write, i = 199
    std::shared_lock lock(c.tradeLock());
    EXPECT_EQ(c.getR14(), 99.5);
}

// A "Trade" that is no object would refuse every write of the settings pages
// silently; it is replaced by an empty object, so what the user sets is saved.
TEST_F(TradeSettings, ATradeOfAnotherKindIsReplacedSoSettingsAreSaved) {
    // An array, a number and a text. The array even contains "t8":false, yet the default of true
    // must be read.
    for (const char* trade : {"[{\"t8\":false}]", "5", "\"x\""}) {
        SCOPED_TRACE(trade);
        // "c13" backs isAgreementAccepted; finding it still true at the end shows that replacing
        // "Trade" leaves its neighbours alone.
        auto c = withGlobal(std::string(R"({"Trade":)") + trade + R"(,"c13":true})");
        EXPECT_TRUE(c->isConfirmCancel());
        {
            std::unique_lock lock(c->tradeLock());
            c->setTradeBoolUnsafe("t8", false);
        }
        ASSERT_TRUE(c->save());
        Configs again(*m_paths);
        ASSERT_EQ(loadAll(again), L"");
        EXPECT_FALSE(again.isConfirmCancel());
        EXPECT_TRUE(again.isAgreementAccepted());
    }
}
