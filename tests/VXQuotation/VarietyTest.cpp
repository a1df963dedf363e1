/*
 * Builds instrument records in memory, files them under varieties and checks the lists that come
 * back. A futures variety keeps one list ordered by trade code, while an option variety files each
 * record twice: in a group by code prefix and in a chain by underlying, whose rows are ordered by
 * strike. Records may arrive through sorted inserts or through appends followed by one sort, and
 * both ways must agree. Bad input is expected to leave a countable assertion record, so many tests
 * open a counter just before the call they examine.
 */
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MarketFixture.h"
#include "VXQuotation/OptionData.h"
#include "VXQuotation/Variety.h"
#include "support/SavedCatalogueServices.h"

namespace {

class VarietyTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        services.install();
    }

    // Makes a record as an instrument download would and links it under its own trade code key, so
    // later lookups by code find the same object. Product class '1' is used for futures and '2'
    // for options; option type '1' is a call and '2' a put. A future keeps the invalid strike and
    // an empty underlying.
    std::shared_ptr<CodeInfo> record(const char* code, const char* exchange, char productClass, char optionsType = 0,
                                     double strike = INVALID_VALUE, const char* underlying = "",
                                     const char* expire = "20250815") {
        TradeInstrumentFields f;
        f.instrumentId = code;
        f.exchangeId = exchange;
        f.instrumentName = code;
        f.productId = getCodePrefix(code);
        f.productClass = productClass;
        f.positionDateType = std::string(exchange) == "SHFE" ? '1' : '2';
        f.optionsType = optionsType;
        f.strikePrice = strike;
        f.underlyingInstrId = underlying;
        f.expireDate = expire;
        // Year and month are the same for every record, whatever its code says, so the orders
        // expected below have to come from the code, the expiry or the strike.
        f.deliveryYear = 2025;
        f.deliveryMonth = 10;
        f.volumeMultiple = 10;
        f.priceTick = 1;
        // The trade name is left empty; a test that checks displayed names sets it afterwards.
        auto info = std::make_shared<CodeInfo>(f, CodeKey(), L"");
        link(info->tradeCodeKey, info);
        return info;
    }

    std::shared_ptr<CodeInfo> opt(const char* code, const char* exchange, char type, double strike,
                                  const char* underlying, const char* expire) {
        return record(code, exchange, '2', type, strike, underlying, expire);
    }

    // Turns keys into plain strings, so that a failed comparison prints readable codes. The keys
    // must be non-null trade code keys, because the result is dereferenced at once.
    static std::vector<std::string> texts(const std::vector<CodeKey>& keys) {
        std::vector<std::string> out;
        for (const CodeKey& k : keys) out.emplace_back(k.asTradeCodeKey()->text());
        return out;
    }

    vxtest::FakeServices services;
};

using V = std::vector<std::string>;

TEST_F(VarietyTest, FuturesAreListedByTradeCode) {
    auto variety = std::make_shared<Variety>(infos().getOrNewTradeCodeKey("rb"), L"螺纹钢", ET_SHFE, CT_FUTURE);
    // The search text is the code in capitals followed by the pinyin initials of the name: luo wen
    // gang gives LWG.
    EXPECT_EQ(variety->getSearchText(), L"RB LWG");
    auto rb2510 = record("rb2510", "SHFE", '1');
    rb2510->tradeName = L"螺纹钢2510";
    // The arrival order 2601, 2505, 2510 differs from the sorted order, so the list can come out
    // right only if inserting sorts.
    for (const char* code : {"rb2601", "rb2505"}) variety->addInstrument(*record(code, "SHFE", '1'));
    variety->addInstrument(*rb2510);
    EXPECT_EQ(texts(variety->getItems()), (V{"rb2505", "rb2510", "rb2601"}));

    vxtest::AssertCounter asserts;
    // Adding a record again is reported once but not refused: the list then holds rb2510 twice.
    variety->addInstrument(*rb2510);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(texts(variety->getItems()), (V{"rb2505", "rb2510", "rb2510", "rb2601"}));

    // Starts at a value other than the expected 0, which proves that the call writes the colour.
    uint8_t colour = 9;
    EXPECT_EQ(variety->getItemTextColor(1, &colour), L"螺纹钢2510(rb2510)");
    EXPECT_EQ(colour, 0);  // no quote key, no main-contract mark
    EXPECT_EQ(variety->getCodeInfo(0)->tradeCodeKey, infos().getOrNewTradeCodeKey("rb2505"));
    EXPECT_TRUE(variety->hasItem(infos().getOrNewTradeCodeKey("rb2601")));
    EXPECT_FALSE(variety->hasItem(infos().getOrNewTradeCodeKey("rb2701")));
    EXPECT_EQ(variety->getCellText(8117), L"螺纹钢");
    EXPECT_EQ(variety->getCellText(8118), L"rb");

    // Two reads past the end and an attempt to make the variety its own underlying leave three
    // records. The reads give an empty text and a null record, and the underlying stays unset.
    vxtest::AssertCounter bad;
    EXPECT_EQ(variety->getItemTextColor(99, nullptr), L"");
    EXPECT_FALSE(variety->getCodeInfo(99));
    variety->setUnderlyingVariety(variety);
    EXPECT_EQ(bad.delta(), 3u);
    EXPECT_FALSE(variety->getUnderlyingVariety());
}

// Eleven characters are 33 bytes: the 31-byte cut keeps ten whole ones.
TEST_F(VarietyTest, ALongProductNameKeepsWholeCharacters) {
    const std::wstring eleven = L"一二三四五六七八九十甲";
    Variety variety(infos().getOrNewTradeCodeKey("zz"), eleven, ET_SHFE, CT_FUTURE);
    // A plain cut at byte 31 would keep the first byte of the eleventh character, which is not
    // valid UTF-8. The result must therefore stop at 30 bytes.
    EXPECT_EQ(variety.getProductName(), "一二三四五六七八九十");
}

TEST_F(VarietyTest, SessionGroupReachesTheTradeVariety) {
    auto variety = std::make_shared<Variety>(infos().getOrNewTradeCodeKey("rb"), L"螺纹钢", ET_SHFE, CT_FUTURE);
    // This local hides the fixture's member of the same name for the rest of the test.
    const vxtest::SavedCatalogueServices services(&CatalogueServices::tradeVariety);
    // The lookup answers for "rb" only and gives out this test's variety. The lambda holds its own
    // shared pointer, so the variety stays alive for as long as the entry is installed.
    CatalogueServices::update([&](CatalogueServices& s) {
        s.tradeVariety = [variety](std::string_view code) -> std::shared_ptr<VarietyBase> {
            return code == "rb" ? variety : nullptr;
        };
    });
    auto rb = record("rb2510", "SHFE", '1');
    auto group = vxtest::makeGroup(0, "rb", 100, {{2100, 2300}, {3300, 3415}});
    // One call on the record has to update two places: the record itself and the variety found
    // through the lookup above.
    rb->_setGroupInfo(group);
    EXPECT_EQ(rb->groupInfo, group);
    EXPECT_EQ(variety->getGroupInfo(), group);

    vxtest::AssertCounter asserts;
    // A null group is reported and ignored, so the record keeps the session times it had.
    rb->_setGroupInfo(nullptr);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(rb->groupInfo, group);
}

TEST_F(VarietyTest, OptionsGroupByPrefixAndIntoChains) {
    auto variety = std::make_shared<VarietyOption>(infos().getOrNewTradeCodeKey("m_o"), L"豆粕", ET_DCE,
                                                   CT_FUTURE | CT_OPTION);
    auto c3000 = opt("m2509-C-3000", "DCE", '1', 3000, "m2509", "20250807");
    auto p3000 = opt("m2509-P-3000", "DCE", '2', 3000, "m2509", "20250807");
    auto c2900 = opt("m2509-C-2900", "DCE", '1', 2900, "m2509", "20250807");
    auto far = opt("m2601-C-3000", "DCE", '1', 3000, "m2601", "20251205");
    // The option with the later expiry is added first, yet its prefix group and its chain must
    // both come last.
    for (auto& o : {far, c3000, p3000, c2900}) variety->addInstrument(*o);

    // Four options make three groups, because the two m2509 calls share the prefix m2509-C.
    ASSERT_EQ(variety->getItemCount(), 3u);
    EXPECT_EQ(variety->getItemTextColor(0, nullptr), L"m2509-C");
    EXPECT_EQ(variety->getItemTextColor(1, nullptr), L"m2509-P");
    EXPECT_EQ(variety->getItemTextColor(2, nullptr), L"m2601-C");
    // The order of the groups is read before this call, but the order by strike inside a group is
    // checked only after it.
    variety->sortItems();
    EXPECT_EQ(texts(variety->getOptionGroups()[0]->items()), (V{"m2509-C-2900", "m2509-C-3000"}));

    // Chains ignore call and put, so the three m2509 options form one chain and m2601 the other.
    // An index past the last chain gives null.
    ASSERT_EQ(variety->getUnderlyingGroupCount(), 2u);
    auto near = variety->getUnderlyingGroup(0);
    EXPECT_EQ(near->getUnderlyingCode(), "m2509");  // nearer expiry first
    EXPECT_EQ(variety->getUnderlyingGroup(1)->getUnderlyingCode(), "m2601");
    EXPECT_FALSE(variety->getUnderlyingGroup(2));
    // 66 days fit a current day of 2 June 2025: 28 days left in June, 31 in July and 7 in August.
    // The fixed number means the test depends on the day it runs under.
    EXPECT_EQ(near->getDaysToExpiry(), 66);
    // A row holds the call and the put of one strike. Strike 2900 has only a call, and 3000 has
    // both, so two rows yield three keys, with the call before the put.
    ASSERT_EQ(near->getStrikeRows().size(), 2u);
    EXPECT_EQ(near->getStrikeRows()[0].strike, 2900);
    EXPECT_FALSE(near->getStrikeRows()[0].put);
    EXPECT_EQ(texts(near->getCodeKeys()), (V{"m2509-C-2900", "m2509-C-3000", "m2509-P-3000"}));
    // Adding to the variety also sets the link from the record back to its chain.
    EXPECT_EQ(c3000->getOptionGroup(), near);
    EXPECT_EQ(texts({near->getUnderlyingTradeCodeKey()}), V{"m2509"});

    // The option variety appends 期权 to the product name, while the code cell keeps the whole m_o.
    EXPECT_EQ(variety->getCellText(8117), L"豆粕期权");
    EXPECT_EQ(variety->getCellText(8118), L"m_o");
    vxtest::AssertCounter asserts;
    // An option variety does not answer this question: it returns false with one assertion record,
    // even for an option it holds.
    EXPECT_FALSE(variety->hasItem(c3000->tradeCodeKey));
    EXPECT_EQ(asserts.delta(), 1u);
    auto futures = std::make_shared<Variety>(infos().getOrNewTradeCodeKey("m"), L"豆粕", ET_DCE, CT_FUTURE);
    // A different variety is accepted as the underlying, unlike the self-reference in the futures
    // test.
    variety->setUnderlyingVariety(futures);
    EXPECT_EQ(variety->getUnderlyingVariety(), futures);
}

TEST_F(VarietyTest, IndexOptionChainsSortByExpiryThenUnderlying) {
    auto variety = std::make_shared<VarietyOption>(infos().getOrNewTradeCodeKey("IO_o"), L"沪深300", ET_CFFEX,
                                                   CT_OPTION);
    auto mo = opt("MO2506-C-6000", "CFFEX", '1', 6000, "MO2506", "20250620");
    auto io1 = opt("IO2506-P-3900", "CFFEX", '2', 3900, "IO2506", "20250620");
    auto io2 = opt("IO2506-C-3800", "CFFEX", '1', 3800, "IO2506", "20250620");
    auto ho = opt("HO2505-C-2700", "CFFEX", '1', 2700, "HO2505", "20250616");
    for (auto& o : {mo, io1, io2, ho}) variety->addInstrument(*o);

    std::vector<std::string> chains;
    for (size_t i = 0; i < variety->getUnderlyingGroupCount(); ++i)
        chains.push_back(variety->getUnderlyingGroup(i)->getUnderlyingCode());
    // Same expiry: by underlying code; the nearer HO2505 first.
    EXPECT_EQ(chains, (V{"HO2505", "IO2506", "MO2506"}));
    // The chain at index 1 is IO2506. Its put at 3900 was added before the call at 3800, yet the
    // rows start at 3800.
    auto io = variety->getUnderlyingGroup(1);
    EXPECT_EQ(io->getStrikeRows()[0].strike, 3800);
    // Index options settle on the index future of the month.
    EXPECT_EQ(texts({io->getUnderlyingTradeCodeKey()}), V{"IF2506"});
    // The month is kept and only the product letters change: IO2506 maps to IF2506, and MO2506 to
    // IM2506.
    EXPECT_EQ(texts({variety->getUnderlyingGroup(2)->getUnderlyingTradeCodeKey()}), V{"IM2506"});
}

// A whole download appends its instruments and sorts once. Whatever the
// arrival order, equal codes included, the lists, prefix groups and chains
// must come out as the sorted inserts leave them, with as many records.
TEST_F(VarietyTest, AppendedInstrumentsSortAsSortedInsertsDo) {
    using Records = std::vector<std::shared_ptr<CodeInfo>>;
    // Builds one variety by sorted inserts and one by appends, and compares
    // their lists and the assertion records each wrote.
    auto both = [](auto make, const Records& arrivals) {
        // The factory runs twice, so the two varieties share the records but not their lists.
        auto inserted = make(), appended = make();
        vxtest::AssertCounter insertAsserts;
        for (const auto& r : arrivals) inserted->addInstrument(*r);
        inserted->sortItems();
        // Read before the append run starts, so that records written by the appends cannot enter
        // this count.
        const uint64_t insertCount = insertAsserts.delta();
        vxtest::AssertCounter appendAsserts;
        // The second counter covers both the appends and the sort, so a duplicate's record counts
        // at whichever step it is written.
        for (const auto& r : arrivals) appended->appendInstrument(*r);
        appended->sortItems();
        EXPECT_EQ(appendAsserts.delta(), insertCount);
        EXPECT_EQ(texts(appended->getItems()), texts(inserted->getItems()));
        return std::make_pair(inserted, appended);
    };

    auto rb2505 = record("rb2505", "SHFE", '1'), rb2510 = record("rb2510", "SHFE", '1');
    auto rb2601 = record("rb2601", "SHFE", '1');
    auto futures = [&] {
        return std::make_shared<Variety>(infos().getOrNewTradeCodeKey("rb"), L"螺纹钢", ET_SHFE, CT_FUTURE);
    };
    // The second arrival list holds rb2510 twice, so the two ways must agree on the number of
    // records as well as on the order.
    for (const Records& arrivals : {Records{rb2601, rb2505, rb2510}, Records{rb2510, rb2601, rb2510, rb2505}}) {
        auto [inserted, appended] = both(futures, arrivals);
        // Two equally unsorted lists would still match each other. Neither arrival list begins
        // with rb2505, so finding it in front shows that sorting took place.
        EXPECT_EQ(texts(appended->getItems()).front(), "rb2505");
    }

    auto c3000 = opt("m2509-C-3000", "DCE", '1', 3000, "m2509", "20250807");
    auto p3000 = opt("m2509-P-3000", "DCE", '2', 3000, "m2509", "20250807");
    auto c2900 = opt("m2509-C-2900", "DCE", '1', 2900, "m2509", "20250807");
    auto p2800 = opt("m2509-P-2800", "DCE", '2', 2800, "m2509", "20250807");
    auto far = opt("m2601-C-3000", "DCE", '1', 3000, "m2601", "20251205");
    auto options = [&] {
        return std::make_shared<VarietyOption>(infos().getOrNewTradeCodeKey("m_o"), L"豆粕", ET_DCE,
                                               CT_FUTURE | CT_OPTION);
    };
    // The lists cover a mixed order, its exact reverse, and one in which m2509-C-2900 arrives
    // twice.
    for (const Records& arrivals : {Records{c3000, p3000, c2900, far, p2800}, Records{far, p2800, c2900, p3000, c3000},
                                    Records{c2900, c3000, c2900, far}}) {
        auto [inserted, appended] = both(options, arrivals);
        // Has to stop the test on a mismatch, because the loop uses one index for both varieties.
        // The same holds for the chain count below.
        ASSERT_EQ(appended->getItemCount(), inserted->getItemCount());
        for (size_t i = 0; i < inserted->getItemCount(); ++i) {
            EXPECT_EQ(appended->getItemTextColor(i, nullptr), inserted->getItemTextColor(i, nullptr));
            EXPECT_EQ(texts(appended->getOptionGroups()[i]->items()), texts(inserted->getOptionGroups()[i]->items()));
        }
        ASSERT_EQ(appended->getUnderlyingGroupCount(), inserted->getUnderlyingGroupCount());
        for (size_t i = 0; i < inserted->getUnderlyingGroupCount(); ++i)
            EXPECT_EQ(texts(appended->getUnderlyingGroup(i)->getCodeKeys()),
                      texts(inserted->getUnderlyingGroup(i)->getCodeKeys()));
    }
}

TEST_F(VarietyTest, ChainRowsAndBadOptionCodes) {
    auto chain = std::make_shared<OptionGroupByUnderlying>("m2509");
    auto call = opt("m2509-C-3000", "DCE", '1', 3000, "m2509", "20250807");
    // The record must be linked to the chain before it is added; an unlinked one is reported, as
    // the foreign option below shows.
    call->setOptionGroup(chain);
    chain->addOptionCodeInfo(*call);
    vxtest::AssertCounter twice;
    // The same option again is reported once and gets no second row.
    chain->addOptionCodeInfo(*call);
    EXPECT_EQ(twice.delta(), 1u);
    EXPECT_EQ(chain->getStrikeRows().size(), 1u);

    vxtest::AssertCounter foreign;
    auto other = opt("m2509-P-3100", "DCE", '2', 3100, "m2509", "20250901");
    chain->addOptionCodeInfo(*other);  // not linked to this chain, other expiry
    // One record is for the missing link and one for the expiry that differs from the chain's.
    EXPECT_EQ(foreign.delta(), 2u);
    // The chain keeps the expiry of its first option. Taking 1 September from the foreign one
    // would give 91 days.
    EXPECT_EQ(chain->getDaysToExpiry(), 66);

    // Well-formed codes give the part before the call or put letter, with or without hyphens.
    // Malformed ones leave one record each, and the result varies: the whole text for "12345" and
    // "2509-3000", nothing for "C-3000", and "m2509" when another letter follows the month.
    struct Case {
        const char* code;
        const char* underlying;
        uint64_t asserts;
    } cases[] = {
        {"m2509-C-3000", "m2509", 0}, {"SR501C5000", "SR501", 0}, {"IO2506-P-3900", "IO2506", 0},
        {"12345", "12345", 1},        {"2509-3000", "2509-3000", 1}, {"C-3000", "", 1}, {"m2509X3000", "m2509", 1},
    };
    for (const Case& c : cases) {
        // A new counter for each case keeps a record from one code out of the next code's count.
        vxtest::AssertCounter asserts;
        EXPECT_EQ(optionUnderlyingCode(c.code), c.underlying) << c.code;
        EXPECT_EQ(asserts.delta(), c.asserts) << c.code;
    }

    // A chain without options has no record to take an underlying from, so the key is null even
    // though the chain has a name.
    OptionGroupByUnderlying empty("x");
    EXPECT_FALSE(empty.getUnderlyingTradeCodeKey());
    EXPECT_TRUE(empty.getCodeKeys().empty());
}

// The rows are found by a binary search over strikes, so one strike that is
// not a number (a broken list record) would leave later strikes out of order
// (3100 filed before 3000) and each such option in a row of its own. It stays
// out of the chain, one record each; the others keep ascending strike rows.
TEST_F(VarietyTest, AStrikeThatIsNoNumberStaysOutOfTheChain) {
    // Comparisons with this value are false in both directions, so an ordered search cannot place
    // it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto chain = std::make_shared<OptionGroupByUnderlying>("m2509");
    // Both broken strikes arrive right after the first good one, so the next three would have to
    // be searched past them if they were filed.
    const std::vector<std::shared_ptr<CodeInfo>> arrivals = {
        opt("m2509-C-3000", "DCE", '1', 3000, "m2509", "20250807"),
        opt("m2509-C-X1", "DCE", '1', nan, "m2509", "20250807"),
        opt("m2509-P-X2", "DCE", '2', nan, "m2509", "20250807"),
        opt("m2509-C-2900", "DCE", '1', 2900, "m2509", "20250807"),
        opt("m2509-P-2950", "DCE", '2', 2950, "m2509", "20250807"),
        opt("m2509-C-3100", "DCE", '1', 3100, "m2509", "20250807"),
    };
    vxtest::AssertCounter asserts;
    for (const auto& r : arrivals) {
        // Linking comes first so that no record arises from a missing link, which leaves the two
        // expected records to the two broken strikes.
        r->setOptionGroup(chain);
        chain->addOptionCodeInfo(*r);
    }
    EXPECT_EQ(asserts.delta(), 2u);
    std::vector<double> strikes;
    for (const auto& row : chain->getStrikeRows()) strikes.push_back(row.strike);
    EXPECT_EQ(strikes, (std::vector<double>{2900, 2950, 3000, 3100}));
    EXPECT_EQ(texts(chain->getCodeKeys()), (V{"m2509-C-2900", "m2509-P-2950", "m2509-C-3000", "m2509-C-3100"}));
}

}  // namespace
