// The quote package parsers: blocks of packages 10 and 16, encoded by the
// simulated server's encoder along the real templates, become snapshots in the
// quotation facade's maps.

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <memory>
#include <string>

#include "VXQuotation/VXQuotation.h"
#include "VXQuotation/Vexo/Parser/DynQuoteDPParser.h"
#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"
#include "tests/VXQuotation/CatalogFixture.h"
#include "tools/sim/quote/SimEncoder.h"

namespace {

// Sends encoded quote blocks through the parsers that the registry hands out for a reply or a push
// connection, then reads the snapshot back through the VXQuotation facade. The parsers find the
// instrument in the catalogue, so the fixture registers one ordinary instrument and one index
// before each test. Both have a price rate of 100, which is why raw prices in the blocks are a
// hundred times the expected ones. Replies and pushes of one instrument meet in the facade's
// lookup, where the push has precedence.
constexpr int32_t kMarket = 1;
constexpr int32_t kIndexMarket = 9;

class QuoteParsers : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        vxtest::writeFile(dir / "vxtransclnt.xml", vxsim::kQuoteTemplates);
        // Templates must be on disk before the load, and loaded before a test asks for a parser.
        ASSERT_TRUE(VexoProtocolParsers::getInstance().load(true, dir.str(), dir.str()));
        addInstrument(kMarket, "rb2505");
        addInstrument(kIndexMarket, "IDX1");
    }

    // The record gets both of its keys: blocks name market and code, while stored() looks up by
    // trade code alone. It is filled completely before the exclusive key lock is taken for the
    // add.
    static void addInstrument(int32_t market, const std::string& code) {
        auto record = std::make_shared<CodeInfo>(CIS_QUOTE);
        record->tradeCodeKey = infos().getTradeCodeKey(code);
        record->vxCodeKey = infos().getVXCodeKey(market, code);
        record->priceRate = 100;
        record->name = L"测试";
        std::unique_lock lock(infos().keyLock());
        infos().addCodeInfoUnsafe(record);
    }

    // Returns the snapshot the facade prefers, or null when neither connection delivered one.
    static QuoteDataPtr stored(const std::string& code) {
        return VXQuotation::getInstance().findQuoteData(infos().getTradeCodeKey(code));
    }

    // Runs one block through the connection's parser of its package.
    static bool parse(int package, bool push, const vxsim::BlockContent& content) {
        auto parser = VexoProtocolParsers::getInstance().getParser(package, push);
        auto block = encoder.encodeBlock(package, content);
        // False may also mean that there is no parser or that the content did not encode, so a
        // test expecting a refusal should check a further effect too.
        return parser && block && parser->ParsePackage(block->data(), block->size());
    }

    // A block without book rows. Time is packed down to milliseconds, so 93015500 is 09:30:15.500.
    // The last price is scaled to the rate of 100, and the conversion cuts fractions, so pass
    // prices with at most two decimals that scale exactly.
    static vxsim::BlockContent rb(double last, int32_t time = 93015500, double volume = 10) {
        vxsim::BlockContent c;
        c.items = {{10, std::string("rb2505")}, {11, int64_t(kMarket)}, {20, int64_t(20250102)},
                   {21, int64_t(20250102)},     {22, int64_t(time)},    {29, int64_t(last * 100)},
                   {35, volume},                {23, int64_t(350000)}};
        return c;
    }

    // One encoder serves all tests; it uses the same template text that SetUp writes for the
    // parsers.
    static inline const vxsim::BlockEncoder encoder = vxsim::BlockEncoder::fromText(vxsim::kQuoteTemplates);
};

}  // namespace

TEST_F(QuoteParsers, ParserClassesByPackageAndConnection) {
    auto& parsers = VexoProtocolParsers::getInstance();
    EXPECT_NE(dynamic_cast<DynQuoteDPParserPush*>(parsers.getParser(10, true).get()), nullptr);
    auto reply10 = parsers.getParser(10, false);
    EXPECT_NE(dynamic_cast<DynQuoteDPParser*>(reply10.get()), nullptr);
    // The reply parser must not be the push class, since the class decides the source and the map
    // of the snapshot.
    EXPECT_EQ(dynamic_cast<DynQuoteDPParserPush*>(reply10.get()), nullptr);
    EXPECT_NE(dynamic_cast<LIndexDPParserPush*>(parsers.getParser(16, true).get()), nullptr);
    auto reply16 = parsers.getParser(16, false);
    EXPECT_NE(dynamic_cast<LIndexDPParser*>(reply16.get()), nullptr);
    EXPECT_EQ(dynamic_cast<LIndexDPParserPush*>(reply16.get()), nullptr);
}

// A replied block: source 17, the replied map, prices divided by the rate and
// the update time split into seconds and milliseconds.
TEST_F(QuoteParsers, AReplyBlockBecomesAReplySnapshot) {
    ASSERT_TRUE(parse(10, false, rb(3512.5)));
    QuoteDataPtr q = stored("rb2505");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->quoteSource, QS_VEXO_REPLY);
    EXPECT_EQ(q->codeKey, infos().getTradeCodeKey("rb2505"));
    // Raw 351250 divided by 100.
    EXPECT_DOUBLE_EQ(q->lastPrice, 3512.5);
    EXPECT_DOUBLE_EQ(q->preClosePrice, 3500);
    EXPECT_EQ(q->tradingDay, 20250102);
    EXPECT_EQ(q->actionDay, 20250102);
    EXPECT_EQ(q->updateTime, 93015);
    EXPECT_EQ(q->updateMillisec, 500);
}

// A pushed block goes to the pushed map with source 18, and the pushed
// snapshot wins every later lookup over a reply.
TEST_F(QuoteParsers, APushedBlockWinsOverAReply) {
    ASSERT_TRUE(parse(10, true, rb(3510, 93015000, 10)));
    // The reply has a later time and a larger volume, yet the lookup still returns the push:
    // precedence goes by source and not by age.
    ASSERT_TRUE(parse(10, false, rb(3520, 93016000, 20)));
    QuoteDataPtr q = stored("rb2505");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->quoteSource, QS_VEXO_PUSH);
    EXPECT_DOUBLE_EQ(q->lastPrice, 3510);
}

// Under a presence mask a block changes only what it carries.
TEST_F(QuoteParsers, AMaskedBlockChangesOnlyItsItems) {
    // The first block fills fields that the second one leaves out, so their survival can be seen.
    vxsim::BlockContent full = rb(3500);
    full.items[26] = int64_t(349000);
    full.items[36] = 1234.0;
    for (int i = 0; i < 5; ++i)
        full.rows.push_back({{40, int64_t(349900 - i * 100)}, {41, int64_t(i + 1)}, {42, int64_t(350100 + i * 100)},
                             {43, int64_t(10 + i)}});
    ASSERT_TRUE(parse(10, true, full));
    QuoteDataPtr before = stored("rb2505");
    ASSERT_TRUE(before);
    // Row 4 has raw bid 349900 - 400 = 349500, which is 3495, and ask volume 10 + 4 = 14.
    EXPECT_DOUBLE_EQ(before->getAskBid(4).bidPrice, 3495);
    EXPECT_EQ(before->getAskBid(4).askVolume, 14);

    vxsim::BlockContent partial;
    // Code and market stay in the block because they identify the instrument; the last price is
    // the one other item sent.
    partial.items = {{10, std::string("rb2505")}, {11, int64_t(kMarket)}, {29, int64_t(350200)}};
    partial.rows = {{{40, int64_t(350100)}, {41, int64_t(7)}, {42, int64_t(350300)}, {43, int64_t(8)}},
                    {{40, int64_t(350000)}, {41, int64_t(9)}, {42, int64_t(350400)}, {43, int64_t(6)}}};
    ASSERT_TRUE(parse(10, true, partial));
    QuoteDataPtr after = stored("rb2505");
    ASSERT_TRUE(after);
    // The update makes a new snapshot, so a reader still holding the old one sees its values
    // unchanged. The comparisons below depend on that.
    EXPECT_NE(after, before);
    EXPECT_DOUBLE_EQ(after->lastPrice, 3502);
    EXPECT_DOUBLE_EQ(after->openPrice, 3490);
    EXPECT_DOUBLE_EQ(after->turnover, 1234);
    EXPECT_EQ(after->tradingDay, before->tradingDay);
    EXPECT_DOUBLE_EQ(after->getAskBid(0).bidPrice, 3501);
    EXPECT_EQ(after->getAskBid(1).askVolume, 6);
    // Levels 2 to 4 keep the copied values.
    for (int i = 2; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(after->getAskBid(i).bidPrice, before->getAskBid(i).bidPrice) << i;
        EXPECT_EQ(after->getAskBid(i).askVolume, before->getAskBid(i).askVolume) << i;
    }
}

TEST_F(QuoteParsers, RawPriceMarkers) {
    struct Case {
        int32_t raw;
        double price;
    } cases[] = {{INT32_MAX, DBL_MAX}, {INT32_MIN, 0.0}, {0, DBL_MIN}, {12345, 123.45}};
    // Every block is dated one second after the one before it, so each case arrives as a newer
    // quote.
    int32_t time = 93000000;
    for (const Case& c : cases) {
        vxsim::BlockContent b = rb(0, time += 1000);
        // Replaces the helper's scaled price with the exact raw value, which the markers need.
        b.items[29] = int64_t(c.raw);
        ASSERT_TRUE(parse(10, true, b));
        EXPECT_DOUBLE_EQ(stored("rb2505")->lastPrice, c.price) << c.raw;
    }
}

// A sixth book row must not land outside the five levels.
TEST_F(QuoteParsers, ASixthBookRowStaysOutOfTheBook) {
    vxsim::BlockContent b = rb(3500);
    for (int i = 0; i < 6; ++i)
        b.rows.push_back({{40, int64_t(100 * (i + 1))}, {41, int64_t(i)}, {42, int64_t(1)}, {43, int64_t(1)}});
    vxtest::AssertCounter asserts;
    // The surplus row is reported but does not cost the block; the first five levels are kept.
    ASSERT_TRUE(parse(10, true, b));
    EXPECT_GT(asserts.delta(), 0u);
    QuoteDataPtr q = stored("rb2505");
    ASSERT_TRUE(q);
    // Level 4 holds raw 500, so 5. Had the sixth row been written over it, the price would be 6.
    EXPECT_DOUBLE_EQ(q->getAskBid(4).bidPrice, 5);
}

// An unknown instrument abandons its block: nothing is stored.
TEST_F(QuoteParsers, AnUnknownInstrumentIsSkipped) {
    vxsim::BlockContent b = rb(3500);
    b.items[10] = std::string("zz9999");
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(parse(10, false, b));
    // The refusal is reported once, which sets it apart from a block that failed to encode.
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_FALSE(stored("zz9999"));
    // Nothing may land under the known instrument either. The check also relies on starting
    // without snapshots from other tests.
    EXPECT_FALSE(stored("rb2505"));
}

TEST_F(QuoteParsers, AnIndexBlockIgnoresItsOwnItems) {
    vxsim::BlockContent b;
    // Items 6001 and 6002 belong to the index package. They are passed over without an assertion,
    // and the shared items are read as in package 10.
    b.items = {{10, std::string("IDX1")}, {11, int64_t(kIndexMarket)}, {22, int64_t(100000000)},
               {29, int64_t(400012)}, {6001, int64_t(5)}, {6002, int64_t(6)}};
    vxtest::AssertCounter asserts;
    ASSERT_TRUE(parse(16, false, b));
    ASSERT_TRUE(parse(16, true, b));
    EXPECT_EQ(asserts.delta(), 0u);
    QuoteDataPtr q = stored("IDX1");
    ASSERT_TRUE(q);
    // The reply was parsed first and the push second, and the lookup returns the pushed one.
    EXPECT_EQ(q->quoteSource, QS_VEXO_PUSH);
    EXPECT_DOUBLE_EQ(q->lastPrice, 4000.12);
    EXPECT_EQ(q->updateTime, 100000);
}

// Day and time come from the network: values that are no date or clock time
// are not turned into a moment (the snapshot is dated when it arrived).
TEST_F(QuoteParsers, ImpossibleDaysAndTimesAreNotPassedOn) {
    // Read as a clock this is 99:99:99.999, and the day below would have month 21 and day 69.
    vxsim::BlockContent b = rb(3500, 999999999);
    b.items[21] = int64_t(130212169);
    ASSERT_TRUE(parse(10, false, b));
    QuoteDataPtr q = stored("rb2505");
    ASSERT_TRUE(q);
    // A rejected day becomes 0 and a rejected time -1, since 0 would be midnight. The block is
    // still accepted and its price is kept.
    EXPECT_EQ(q->actionDay, 0);
    EXPECT_EQ(q->updateTime, -1);
    EXPECT_GT(q->updateTicks, 0);
    EXPECT_DOUBLE_EQ(q->lastPrice, 3500);
}
