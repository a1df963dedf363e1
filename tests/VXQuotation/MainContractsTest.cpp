/*
 * Checks two duties of QuoteDataMgr: marking main contracts from an ordered block of quote keys,
 * and asking for a market's name table when its status changes. The block and the request come in
 * as callbacks, so the cases swap the list or count the calls. onCodesUpdated rebuilds the marks,
 * which are then read from the quote keys and through getMajorCodeByVarietyCodeKey.
 */
#include <memory>
#include <optional>
#include <shared_mutex>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogFixture.h"
#include "VXQuotation/QuoteDataMgr.h"

namespace {

class MainContractsTest : public CatalogTest {
protected:
    static QuoteDataMgr& mgr() { return QuoteDataMgr::getInstance(); }

    // A quote key linked to a record of a variety.
    CodeKey addContract(int32_t market, const char* code, const CodeKey& variety) {
        CodeKey key = infos().getVXCodeKey(market, code);
        auto info = std::make_shared<CodeInfo>(CIS_QUOTE);
        info->vxCodeKey = key;
        info->tradeCodeKey = infos().getTradeCodeKey(std::string_view(code));
        info->varietyKey = variety;
        link(key, info);
        return key;
    }
    // The mark sits on the quote key, not on the record: 1 for the first contract of its variety
    // in the block, 2 for a later one, 0 for none.
    static uint8_t masterType(const CodeKey& key) { return key.asVXCodeKey()->getMasterType(); }
};

TEST_F(MainContractsTest, BlockOrderDecidesTheMainContract) {
    CodeKey rb = infos().getTradeCodeKey(std::string_view("rb"));
    CodeKey m = infos().getTradeCodeKey(std::string_view("m"));
    CodeKey rb1 = addContract(2000, "rb2510", rb);
    CodeKey rb2 = addContract(2000, "rb2601", rb);
    CodeKey m1 = addContract(2100, "m2509", m);
    // Has no record and so no variety; in the block it must be passed over without disturbing its
    // neighbours.
    CodeKey unlinked = infos().getVXCodeKey(2100, "zz0000");

    // Ranking is per variety: rb2 comes last of four keys but second of rb, so it gets 2, and m1
    // gets 1 although rb1 stands before it.
    auto block = std::make_shared<const std::vector<CodeKey>>(std::vector<CodeKey>{rb1, unlinked, m1, rb2});
    int resets = 0;
    // The second callback captures block by reference, so assigning to block below changes what
    // the next rebuild sees.
    mgr().setBlockAccess({[&resets] { ++resets; },
                          [&block]() -> std::optional<std::shared_ptr<const std::vector<CodeKey>>> { return block; }});
    mgr().onCodesUpdated();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(masterType(rb1), 1);
    EXPECT_EQ(masterType(rb2), 2);
    EXPECT_EQ(masterType(m1), 1);
    EXPECT_EQ(mgr().getMajorCodeByVarietyCodeKey(rb), rb1);
    EXPECT_EQ(mgr().getMajorCodeByVarietyCodeKey(m), m1);

    // A rebuild clears the marks of contracts that left the block.
    block = std::make_shared<const std::vector<CodeKey>>(std::vector<CodeKey>{rb2});
    mgr().onCodesUpdated();
    EXPECT_EQ(masterType(rb1), 0);
    EXPECT_EQ(masterType(m1), 0);
    EXPECT_EQ(masterType(rb2), 1);
    EXPECT_EQ(mgr().getMajorCodeByVarietyCodeKey(m), CodeKey());

    vxtest::AssertCounter asserts;
    EXPECT_EQ(mgr().getMajorCodeByVarietyCodeKey(CodeKey()), CodeKey());
    EXPECT_EQ(asserts.delta(), 1u);

    // The block exists but gives no list. Before any market holds a name
    // table (the trade front's list merged first at a start) that is normal.
    block = nullptr;
    // The callback now answers an optional that holds a null pointer. The marks of the last list
    // stay, so rb2 keeps its 1.
    mgr().onCodesUpdated();
    EXPECT_EQ(masterType(rb2), 1);
    EXPECT_EQ(asserts.delta(), 1u);

    // Once the quote server's names are in, an empty main-contract block is a fault.
    QuoteMarketFields f;
    f.code = "SHFE";
    f.id = 2000;
    ASSERT_TRUE(mgr().newUpdateMarket(f, {}));
    std::vector<CodeKey> names{rb1, rb2};
    QuoteMarketPtr market;
    {
        std::shared_lock lock(mgr().marketLock());
        // The pointer is copied out under the market lock, so the calls after this scope run
        // without holding it.
        market = mgr().getMarket(2000);
    }
    ASSERT_TRUE(market);
    // Gives the market its name table, the condition that turns the same null list from normal
    // into a recorded fault.
    market->updateCodes(CodeListStamp{}, &names);
    mgr().onCodesUpdated();
    EXPECT_EQ(masterType(rb2), 1);
    EXPECT_EQ(asserts.delta(), 2u);
}

TEST_F(MainContractsTest, StatusTwoAsksForTheNameTableOnce) {
    std::vector<int32_t> requested;
    mgr().setNameTableRequester([&requested](int32_t id) { requested.push_back(id); });
    QuoteMarketFields f;
    f.code = "SHFE";
    f.name = L"上期所";
    f.marketStatus = {1, 0, 0, 0};
    f.id = 2000;
    mgr().newUpdateMarket(f, {});

    mgr().updateMarketStatus(2000, 2, 7, 8, 20250602);
    mgr().updateMarketStatus(2000, 2, 7, 8, 20250602);
    mgr().updateMarketStatus(2999, 2, -1, -1, -1);  // unknown market
    // Only the step from 1 to 2 asks. The repeated 2 and the unknown market 2999 add nothing;
    // going back to 1 and again to 2 asks once more.
    EXPECT_EQ(requested, std::vector<int32_t>{2000});
    EXPECT_EQ(mgr().getMarkets().at(0)->getFields().marketStatus, (std::array<int32_t, 4>{2, 7, 8, 20250602}));
    mgr().updateMarketStatus(2000, 1, -1, -1, -1);
    mgr().updateMarketStatus(2000, 2, -1, -1, -1);
    EXPECT_EQ(requested.size(), 2u);
}

}  // namespace
