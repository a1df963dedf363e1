// The catalogue and status parsers: name tables (package 15), market status
// (17, 25, 23) and the global parameter (999), fed blocks encoded along the
// simulated server's templates, into the catalogue and the market list.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/Vexo/Parser/GlobalParamDPParser.h"
#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"
#include "tests/VXQuotation/CatalogFixture.h"
#include "tools/sim/quote/SimEncoder.h"

namespace {

// Feeds encoded blocks to the parsers and then reads the result from the two places they write to,
// the market held by QuoteDataMgr and the instrument records of the catalogue. The fixture loads
// the templates and registers one market before each test, because the blocks refer to that market
// by id. Helpers build the table content, encode and parse it, and look up what was stored. The
// global parameter is the exception: its value is read from the parser object itself.
constexpr int32_t kMarket = 2000;

// Keys are the template's item ids. Item 102 is the row action, where the tests use 0 for modify,
// 1 for add and 2 for remove; item 14 ends up as priceDecimals.
vxsim::ItemValues row(const std::string& code, int action, int decimals = 0) {
    return {{2, code},          {3, std::u16string(u"合约")}, {10, code},       {13, 1.0},
            {14, int64_t(decimals)}, {15, int64_t(1)},       {16, int64_t(100)}, {17, int64_t(0)},
            {18, int64_t(0)},   {19, int64_t(10)},          {102, int64_t(action)}};
}

class CatalogueParsers : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        vxtest::writeFile(dir / "vxtransclnt.xml", vxsim::kQuoteTemplates);
        // The template file has to be written before this call, which reads it from the folder.
        ASSERT_TRUE(VexoProtocolParsers::getInstance().load(true, dir.str(), dir.str()));
        QuoteMarketFields fields;
        fields.id = kMarket;
        fields.code = "SHFE";
        auto group = std::make_shared<QuoteGroupInfo>(0);
        group->setValues(100, 1);
        group->addTradeTime(900, 1015);
        QuoteDataMgr::getInstance().newUpdateMarket(fields, {group});
    }

    // Parses one block of a package with a fresh parser of that package.
    static bool parse(int package, const vxsim::BlockContent& content) {
        const vxsim::BlockEncoder encoder = vxsim::BlockEncoder::fromText(vxsim::kQuoteTemplates);
        const std::optional<vxsim::Bytes> block = encoder.encodeBlock(package, content);
        auto parser = VexoProtocolParsers::getInstance().getParser(package, false);
        // False covers three failures: content that did not encode, a package without a parser,
        // and a block the parser refused.
        return block && parser && parser->ParsePackage(block->data(), block->size());
    }

    static QuoteMarketPtr market(int32_t id = kMarket) {
        std::shared_lock lock(QuoteDataMgr::getInstance().marketLock());
        return QuoteDataMgr::getInstance().getMarket(id);
    }
    // A market without a code list counts as 0. The market itself must exist, as it does after
    // SetUp.
    static size_t codeCount() { return market()->getCodes() ? market()->getCodes()->size() : 0; }
    // Null means the code has no key or its key has no record. A removed instrument can still be
    // found here, so tests also look at getIsCurrent().
    static CodeInfoPtr record(const std::string& code) {
        CodeKey key = infos().getVXCodeKey(kMarket, code);
        return key ? toCodeInfo(key->getLinkedCodeInfo()) : nullptr;
    }

    // A mode of 0 makes a full table and 1 an incremental one; a negative mode leaves item 101 out
    // of the block. Items 21, 22 and 100 come back as the three values of the market's code list
    // stamp.
    static vxsim::BlockContent table(int mode, std::vector<vxsim::ItemValues> rows, int32_t version = 5) {
        vxsim::BlockContent c;
        c.items = {{11, int64_t(kMarket)}, {21, int64_t(version)}, {22, int64_t(9)}, {100, int64_t(3)}};
        if (mode >= 0) c.items[101] = int64_t(mode);
        c.rows = std::move(rows);
        return c;
    }
};

TEST_F(CatalogueParsers, AFullTableReplacesTheMarketsInstrumentsAndKeepsItsVersion) {
    ASSERT_TRUE(parse(15, table(0, {row("rb2505", 0), row("hc2505", 0), row("cu2505", 0)})));
    EXPECT_EQ(codeCount(), 3u);
    // The second full table has one row, so the count falls from 3 to 1 instead of staying at 3.
    ASSERT_TRUE(parse(15, table(0, {row("rb2505", 0)})));
    EXPECT_EQ(codeCount(), 1u);
    const CodeListStamp stamp = market()->getCodeListStamp();
    EXPECT_EQ(stamp.value1, 5);
    EXPECT_EQ(stamp.value2, 9);
    EXPECT_EQ(stamp.value3, 3);
    ASSERT_TRUE(record("rb2505"));
    EXPECT_TRUE(record("rb2505")->getIsCurrent());
    EXPECT_EQ(record("rb2505")->name, L"合约");
}

TEST_F(CatalogueParsers, AnIncrementalTableAddsModifiesAndRemovesByRowAction) {
    ASSERT_TRUE(parse(15, table(0, {row("rb2505", 0), row("hc2505", 0)})));
    ASSERT_TRUE(parse(15, table(1, {row("cu2505", 1), row("rb2505", 0, 2), row("hc2505", 2)})));
    ASSERT_TRUE(record("cu2505"));
    EXPECT_TRUE(record("cu2505")->getIsCurrent());
    EXPECT_EQ(record("rb2505")->priceDecimals, 2);
    // Removal clears the current flag but leaves the record reachable through its key.
    EXPECT_FALSE(record("hc2505")->getIsCurrent());
    EXPECT_EQ(codeCount(), 2u);  // rb2505 and cu2505
}

TEST_F(CatalogueParsers, ATableWithoutAModeIsIncremental) {
    ASSERT_TRUE(parse(15, table(0, {row("rb2505", 0)})));
    // As a full table this row would replace rb2505; as a modification it
    // leaves the market's list alone.
    ASSERT_TRUE(parse(15, table(-1, {row("cu2505", 0)})));
    EXPECT_EQ(codeCount(), 1u);
    EXPECT_TRUE(record("rb2505")->getIsCurrent());
}

TEST_F(CatalogueParsers, ARowWithAnUnknownActionIsDropped) {
    ASSERT_TRUE(parse(15, table(0, {row("rb2505", 0)})));
    // The table as a whole is still accepted; just the row is lost.
    ASSERT_TRUE(parse(15, table(1, {row("cu2505", 7)})));
    EXPECT_EQ(codeCount(), 1u);
    EXPECT_FALSE(record("cu2505"));
}

TEST_F(CatalogueParsers, AStatusBlockPassesOnlyWhatItCarries) {
    // Sending the package number as the status makes every round differ, so a value left from the
    // round before would fail the comparison. Slots the block does not carry read -1.
    for (int package : {17, 25, 23}) {
        vxsim::BlockContent c;
        c.items = {{11, int64_t(kMarket)}, {80, int64_t(package)}};
        ASSERT_TRUE(parse(package, c)) << package;
        EXPECT_EQ(market()->getFields().marketStatus, (std::array<int32_t, 4>{package, -1, -1, -1})) << package;
    }
}

TEST_F(CatalogueParsers, AStatusTurningTo2AsksForTheNameTableOnce) {
    std::vector<int32_t> asked;
    QuoteDataMgr::getInstance().setNameTableRequester([&](int32_t id) { asked.push_back(id); });
    // Only a change to 2 asks. In 1, 2, 2, 1, 2 that happens at the second and the fifth status,
    // giving two requests.
    for (int status : {1, 2, 2, 1, 2}) {
        vxsim::BlockContent c;
        c.items = {{11, int64_t(kMarket)}, {80, int64_t(status)}, {82, int64_t(0)}, {83, int64_t(0)}, {20, int64_t(20250102)}};
        ASSERT_TRUE(parse(17, c));
    }
    // The callback refers to the local vector, so it must be detached before that vector goes
    // away.
    QuoteDataMgr::getInstance().setNameTableRequester(nullptr);
    EXPECT_EQ(asked, (std::vector<int32_t>{kMarket, kMarket}));
}

TEST_F(CatalogueParsers, TheGlobalParameterIsAPercentage) {
    auto parser = VexoProtocolParsers::getInstance().getParser(999, false);
    auto* global = dynamic_cast<GlobalParamDPParser*>(parser.get());
    ASSERT_TRUE(global);
    // The rate before any block has arrived.
    EXPECT_DOUBLE_EQ(global->getRate(), 0.03);
    const vxsim::BlockEncoder encoder = vxsim::BlockEncoder::fromText(vxsim::kQuoteTemplates);
    const auto block = encoder.encodeBlock(999, {{{1, 2.5}}, {}});
    ASSERT_TRUE(block);
    ASSERT_TRUE(global->ParsePackage(block->data(), block->size()));
    // The block's 2.5 percent is stored as the fraction 0.025.
    EXPECT_DOUBLE_EQ(global->getRate(), 0.025);
    // A rate that is no number keeps the last one.
    const auto nan = encoder.encodeBlock(999, {{{1, std::nan("")}}, {}});
    ASSERT_TRUE(global->ParsePackage(nan->data(), nan->size()));
    EXPECT_DOUBLE_EQ(global->getRate(), 0.025);
}

}  // namespace
