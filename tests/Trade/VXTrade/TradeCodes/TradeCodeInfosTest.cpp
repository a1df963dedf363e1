// The trade code catalogue built from front answers: varieties, products,
// options with their underlyings, spreads, exchanges and the code search.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "TradeCodes/TradeCodeRecords.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/OptionData.h"
#include "support/TestSupport.h"

using namespace vxtest;

namespace {

std::string keyText(const CodeKey& key) {
    const TradeCodeKey* tk = key.asTradeCodeKey();
    return tk ? std::string(tk->text()) : std::string();
}

std::vector<std::string> keysOf(const std::vector<TradeCodeInfos::VarietyPtr>& list) {
    std::vector<std::string> out;
    for (const auto& v : list) out.push_back(keyText(v->getKey()));
    return out;
}

std::vector<std::string> codesOf(const std::vector<TradeCodeMatch>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(keyText(m.info->tradeCodeKey));
    return out;
}

class TradeCodeInfosTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LOCALAPPDATA", dir.str().c_str(), 1);
        ASSERT_TRUE(PathConfig::getInstance().chooseDataRoot());
        ASSERT_TRUE(PathConfig::getInstance().setDataRoot());
        // The process's list, as no download has filled it yet.
        CodeInfos::getInstance().setTradeCodeInfos(0, nullptr);
    }
    void TearDown() override { CodeInfos::getInstance().setTradeCodeInfos(0, nullptr); }

    // A front's lists: two exchanges out of order, futures of two exchanges,
    // options on m2509 with different underlyings of one prefix, a DCE spread
    // whose legs are listed and one whose second leg is not, and a TAS contract.
    void build() {
        codes.addExchange(exchangeRec("SHFE", L"上海期货交易所"));
        codes.addExchange(exchangeRec("DCE", L"大连商品交易所"));
        codes.sortExchanges();
        codes.varietys().addProduct(productRec("rb", L"螺纹钢", "SHFE", '1'));
        codes.varietys().addProduct(productRec("m", L"豆粕", "DCE", '1'));
        codes.varietys().addProduct(productRec("m_o", L"豆粕期权", "DCE", '2'));
        codes.varietys().addProduct(productRec("SP", L"跨期", "DCE", '3'));
        const InstrumentSpec specs[] = {
            {"rb2505", "SHFE", L"螺纹钢2505", "rb", '1', "20250515"},
            {"rb2501", "SHFE", L"螺纹钢2501", "rb", '1', "20250115"},
            {"m2509", "DCE", L"豆粕2509", "m", '1', "20250914"},
            {"m2601", "DCE", L"豆粕2601", "m", '1', "20260114"},
            {"m2509-C-3000", "DCE", L"豆粕购2509", "m_o", '2', "20250807", "m2509"},
            {"m2601-P-3000", "DCE", L"豆粕沽2601", "m_o", '2', "20251207", "m2601"},
            {"SP m2509&m2601", "DCE", L"豆粕跨期", "SP", '3', "20260114"},
            {"SP m2509&m2705", "DCE", L"豆粕跨期", "SP", '3', "20270514"},
            {"sc2501", "INE", L"原油", "sc", '1', "20250101"},  // product not listed, name without digits
        };
        for (const auto& s : specs) codes.addInstrument(temps, instrumentRec(s));
        codes.onInstrumentFinished(temps);
    }

    TempDir dir;
    TradeCodeInfos codes;
    TradeCodeTemps temps;
};

TEST_F(TradeCodeInfosTest, VarietiesProductsAndTheirOrders) {
    build();
    const auto& v = codes.varietys();
    EXPECT_EQ(keysOf(v.varieties()), (std::vector<std::string>{"m", "m_o", "rb", "sc", "~sp"}));
    EXPECT_EQ(keysOf(v.futureVarieties()), (std::vector<std::string>{"m", "rb", "sc"}));
    EXPECT_EQ(keysOf(v.optionVarieties()), (std::vector<std::string>{"m_o"}));
    // The product of an instrument listed before its product is made from the instrument.
    EXPECT_EQ(keysOf(v.products()), (std::vector<std::string>{"SP", "m", "m_o", "rb", "sc"}));

    EXPECT_EQ(v.getVarietyByCode("rb")->getProductNameW(), L"螺纹钢");
    EXPECT_EQ(v.getVarietyByCode("rb")->getItemCount(), 2u);
    EXPECT_EQ(v.getVarietyByCode("sc")->getProductNameW(), L"");  // trade name without digits
    EXPECT_EQ(v.getVarietyByCode("~sp")->getProductNameW(), L"套利");
    // Both options share one option variety named after their underlyings' variety.
    auto option = v.getVarietyByCode("m_o");
    ASSERT_TRUE(option);
    EXPECT_TRUE(option->isOption());
    EXPECT_EQ(option->getProductNameW(), L"豆粕");
    // The option product's underlying is the future product.
    ASSERT_TRUE(v.getProduct("m_o")->getUnderlyingVariety());
    EXPECT_EQ(v.getProduct("m_o")->getUnderlyingVariety(), v.getProduct("m"));
    EXPECT_FALSE(v.getVarietyByCode("zz"));
}

TEST_F(TradeCodeInfosTest, SpreadTakesTheEarlierLegExpiryOnlyWhenBothLegsAreListed) {
    AssertCounter asserts;
    build();
    EXPECT_EQ(codes.getCodeInfoByCode("SP m2509&m2601")->expireDate, 20250914);
    EXPECT_EQ(codes.getCodeInfoByCode("SP m2509&m2705")->expireDate, 20270514);
    EXPECT_GE(asserts.delta(), 1u);  // the missing leg is recorded
}

TEST_F(TradeCodeInfosTest, CodesExchangesAndTheirLookups) {
    build();
    EXPECT_EQ(codes.codeCount(), 9u);
    EXPECT_EQ(keyText(codes.getCodeInfo(0)->tradeCodeKey), "SP m2509&m2601");  // byte order
    EXPECT_FALSE(codes.getCodeInfo(9));
    ASSERT_EQ(codes.exchanges().size(), 2u);
    EXPECT_EQ(codes.exchanges()[0]->code(), "DCE");
    EXPECT_EQ(codes.getExchangeInfo("SHFE")->name, L"上海期货交易所");
    EXPECT_FALSE(codes.getExchangeInfo(""));
    EXPECT_EQ(codes.getExchangeInfoByCode("m2509")->code(), "DCE");
    EXPECT_FALSE(codes.getExchangeInfoByCode("sc2501"));  // exchange not listed
    EXPECT_FALSE(codes.getExchangeInfoByCode("zz9999"));  // code not listed
}

TEST_F(TradeCodeInfosTest, FilterPutsFuturesBeforeOptionsBeforeSpreads) {
    build();
    for (std::wstring typed : {L"m2", L"M2"}) {
        CodeInfoPtr best;
        auto result = codes.filter(typed, best);
        EXPECT_EQ(codesOf(result), (std::vector<std::string>{"m2509", "m2601", "m2509-C-3000", "m2601-P-3000",
                                                             "SP m2509&m2601", "SP m2509&m2705"}));
        EXPECT_FALSE(best);  // only starts-with and contains matches
        codes.filterCodes(result, L"m2601", best);
        EXPECT_EQ(codesOf(result), (std::vector<std::string>{"m2601", "m2601-P-3000", "SP m2509&m2601"}));
        ASSERT_TRUE(best);
        EXPECT_EQ(keyText(best->tradeCodeKey), "m2601");
    }
}

TEST_F(TradeCodeInfosTest, BestIsTheFirstExactMatchInCodeOrderNotInDisplayOrder) {
    build();
    CodeInfoPtr best;
    // "SP m2509&m2601" sorts first by code but is matched only by containment;
    // the option's exact match comes before the future's in code order.
    auto result = codes.filter(L"m2509-C-3000", best);
    ASSERT_EQ(codesOf(result), (std::vector<std::string>{"m2509-C-3000"}));
    EXPECT_EQ(keyText(best->tradeCodeKey), "m2509-C-3000");
    best.reset();
    result = codes.filter(L"rb2505", best);
    EXPECT_EQ(keyText(best->tradeCodeKey), "rb2505");
}

TEST_F(TradeCodeInfosTest, DuplicateAndUnkeyedInstrumentsAreRecordedAndKept) {
    AssertCounter asserts;
    codes.varietys().addProduct(productRec("rb", L"螺纹钢", "SHFE", '1'));
    codes.addInstrument(temps, instrumentRec({"rb2501", "SHFE", L"螺纹钢2501", "rb"}));
    codes.addInstrument(temps, instrumentRec({"rb2501", "SHFE", L"螺纹钢2501", "rb"}));
    codes.addInstrument(temps, instrumentRec({"", "SHFE", L"空", "rb"}));
    codes.onInstrumentFinished(temps);
    EXPECT_EQ(codes.codeCount(), 2u);
    EXPECT_GE(asserts.delta(), 2u);
    ASSERT_TRUE(codes.getCodeInfoByCode("rb2501"));
}

// A product code the front lists twice is kept twice; the later one comes
// first in the list, as a sorted insert before its equal put it, and is the
// one found by code. Codes sharing their first sixteen bytes keep byte order.
TEST_F(TradeCodeInfosTest, EqualAndLongProductCodesKeepTheirOrder) {
    AssertCounter asserts;
    const char* const added[] = {"zz_same_code_16_b", "rb", "zz_same_code_16_a", "rb", "zz_same_code_16"};
    const wchar_t* const names[] = {L"乙", L"螺纹钢", L"甲", L"螺纹钢新", L"丙"};
    for (size_t i = 0; i < std::size(added); ++i)
        codes.varietys().addProduct(productRec(added[i], names[i], "SHFE", '1'));
    codes.onInstrumentFinished(temps);
    EXPECT_EQ(asserts.delta(), 1u);  // the second "rb"
    const auto& products = codes.varietys().products();
    EXPECT_EQ(keysOf(products),
              (std::vector<std::string>{"rb", "rb", "zz_same_code_16", "zz_same_code_16_a", "zz_same_code_16_b"}));
    EXPECT_EQ(products[0]->getProductNameW(), L"螺纹钢新");
    EXPECT_EQ(products[1]->getProductNameW(), L"螺纹钢");
    EXPECT_EQ(codes.varietys().getProduct("rb"), products[0]);
}

TEST_F(TradeCodeInfosTest, RecordsWithoutNulAndBrokenGbkStayBounded) {
    CTP_677::CThostFtdcInstrumentField rec{};
    std::memset(&rec, 'A', sizeof rec);
    std::memset(rec.InstrumentName, 0xFE, sizeof rec.InstrumentName);  // not GBK
    rec.ProductClass = '1';
    TradeInstrumentFields f = toInstrumentFields(rec);
    EXPECT_EQ(f.instrumentId.size(), sizeof rec.InstrumentID);
    EXPECT_EQ(f.exchangeId.size(), sizeof rec.ExchangeID);
    EXPECT_EQ(f.productId.size(), sizeof rec.ProductID);
    // A code longer than a key holds is kept under the key's cut text; the
    // copy never reads past the field.
    codes.addInstrument(temps, rec);
    setField(rec.InstrumentID, "ab1234");
    codes.addInstrument(temps, rec);
    codes.onInstrumentFinished(temps);
    ASSERT_EQ(codes.codeCount(), 2u);
    ASSERT_TRUE(codes.getCodeInfoByCode(std::string(80, 'A')));
    ASSERT_TRUE(codes.getCodeInfoByCode("ab1234"));
    EXPECT_STREQ(codes.getCodeInfoByCode("ab1234")->getExchangeId(), "AAAAAAAA");
}

TEST_F(TradeCodeInfosTest, SnapshotReadersAnswerFromTheCatalogue) {
    std::wstring out = L"untouched";
    EXPECT_EQ(TradeCodeInfos::Varietys::getVarietyCount(), 0u);
    EXPECT_FALSE(TradeCodeInfos::Varietys::getVarietyName(0, out));
    build();
    auto snapshot = std::make_shared<TradeCodeInfos>();
    std::swap(*snapshot, codes);
    CodeInfos::getInstance().setTradeCodeInfos(20240612, snapshot);
    EXPECT_EQ(TradeCodeInfos::Varietys::getVarietyCount(), 5u);
    ASSERT_TRUE(TradeCodeInfos::Varietys::getVarietyName(1, out));
    EXPECT_EQ(out, L"豆粕期权");
    ASSERT_TRUE(TradeCodeInfos::Varietys::getVarietyName(0, out));
    EXPECT_EQ(out, L"豆粕");
    ASSERT_TRUE(TradeCodeInfos::Varietys::getVarietyCode(4, out));
    EXPECT_EQ(out, L"~sp");
    AssertCounter asserts;
    out = L"untouched";
    EXPECT_FALSE(TradeCodeInfos::Varietys::getVarietyName(5, out));
    EXPECT_EQ(out, L"untouched");
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(getExchangeInfoOfCode("rb2501")->code(), "SHFE");
}

// The front sends later months first: products and trade varieties still
// list their instruments in code order once the list is complete, and the
// lookups by index, by code and by key answer each record of its own code.
TEST_F(TradeCodeInfosTest, ListsAreInCodeOrderWhateverTheArrivalOrder) {
    codes.varietys().addProduct(productRec("m", L"豆粕", "DCE", '1'));
    codes.varietys().addProduct(productRec("m_o", L"豆粕期权", "DCE", '2'));
    const InstrumentSpec specs[] = {
        {"m2605", "DCE", L"豆粕2605", "m", '1', "20260514"},
        {"m2601", "DCE", L"豆粕2601", "m", '1', "20260114"},
        {"m2509", "DCE", L"豆粕2509", "m", '1', "20250914"},
        {"m2605-C-3000", "DCE", L"豆粕购2605", "m_o", '2', "20260407", "m2605"},
        {"m2509-C-3000", "DCE", L"豆粕购2509", "m_o", '2', "20250807", "m2509"},
        {"m2601-C-3000", "DCE", L"豆粕购2601", "m_o", '2', "20251207", "m2601"},
    };
    for (const auto& s : specs) codes.addInstrument(temps, instrumentRec(s));
    AssertCounter asserts;
    codes.onInstrumentFinished(temps);
    EXPECT_EQ(asserts.delta(), 0u);

    auto texts = [](const std::vector<CodeKey>& keys) {
        std::vector<std::string> out;
        for (const CodeKey& k : keys) out.push_back(keyText(k));
        return out;
    };
    const std::vector<std::string> futures{"m2509", "m2601", "m2605"};
    const std::vector<std::string> options{"m2509-C-3000", "m2601-C-3000", "m2605-C-3000"};
    const auto& v = codes.varietys();
    EXPECT_EQ(texts(v.getProduct("m")->getItems()), futures);
    EXPECT_EQ(texts(v.getVarietyByCode("m")->getItems()), futures);
    EXPECT_EQ(texts(v.getProduct("m_o")->getItems()), options);
    EXPECT_EQ(texts(v.getVarietyByCode("m_o")->getItems()), options);

    ASSERT_EQ(codes.codeCount(), 6u);
    for (size_t i = 0; i < codes.codeCount(); ++i) {
        CodeInfoPtr info = codes.getCodeInfo(i);
        ASSERT_TRUE(info);
        if (i > 0) {
            EXPECT_LT(keyText(codes.getCodeInfo(i - 1)->tradeCodeKey), keyText(info->tradeCodeKey));
        }
        EXPECT_EQ(codes.getCodeInfoByCode(keyText(info->tradeCodeKey)), info);
        EXPECT_EQ(codes.findByKey(info->tradeCodeKey), info);
    }
    // Each option's chain starts from its own underlying.
    EXPECT_EQ(codes.getCodeInfoByCode("m2601-C-3000")->getOptionGroup()->getUnderlyingCode(), "m2601");
}

// An empty list and one of 500,000, far past the reserved size: every code is
// kept and found, the first and last in byte order included, and the list
// grows geometrically. A growth by a fixed step (the list once grew by 128)
// reallocates thousands of times and moves about n squared over 256 keys, a
// billion here; doubling moves fewer keys than the list holds. Counted, never
// timed; the lists are timed by bench_tradecodes.
TEST_F(TradeCodeInfosTest, EmptyAndLongListsKeepAndFindEveryCodeAndGrowGeometrically) {
    for (const size_t count : {size_t(0), size_t(500000)}) {
        SCOPED_TRACE(count);
        TradeCodeInfos list;
        TradeCodeTemps listTemps;
        list.varietys().addProduct(productRec("rb", L"螺纹钢", "SHFE", '1'));
        size_t capacity = list.codeCapacity();
        size_t reallocations = 0, moved = 0;
        for (size_t i = 0; i < count; ++i) {
            list.addInstrument(listTemps, instrumentRec({fmt::format("rb{:06d}", i), "SHFE", L"螺纹钢", "rb"}));
            if (list.codeCapacity() != capacity) {
                ++reallocations;
                moved += i;  // the keys already in the list
                capacity = list.codeCapacity();
            }
        }
        // 20,480 reserved and doubled: 5 reallocations (8 at a growth of 1.5).
        EXPECT_LE(reallocations, 10u);
        EXPECT_LE(moved, 2 * count);
        list.onInstrumentFinished(listTemps);
        EXPECT_EQ(list.codeCount(), count);
        EXPECT_FALSE(list.getCodeInfo(count));
        if (count == 0) continue;
        EXPECT_EQ(keyText(list.getCodeInfo(0)->tradeCodeKey), "rb000000");
        EXPECT_EQ(keyText(list.getCodeInfo(count - 1)->tradeCodeKey), fmt::format("rb{:06d}", count - 1));
        for (const size_t i : {size_t(0), TradeCodeInfos::kReservedCodes, count / 2, count - 1}) {
            const CodeInfoPtr found = list.getCodeInfoByCode(fmt::format("rb{:06d}", i));
            ASSERT_TRUE(found) << i;
            EXPECT_EQ(list.findByKey(found->tradeCodeKey), found) << i;
        }
    }
}

}  // namespace
