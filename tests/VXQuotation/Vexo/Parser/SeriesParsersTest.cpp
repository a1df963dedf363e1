// The series and option parsers: trend blocks (package 11) become day series
// in the trend store, bar blocks (13) a list of bars, option blocks (5, 205)
// option records; rows, counts and days the server gets wrong are refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/Trend/TrendDatas.h"
#include "VXQuotation/Vexo/Parser/KLineDPParser.h"
#include "VXQuotation/Vexo/Parser/OptionsInfoDPParser.h"
#include "VXQuotation/Vexo/Parser/TrendDPParser.h"
#include "VXQuotation/Vexo/Parser/VexoProtocolParsers.h"
#include "tests/VXQuotation/CatalogFixture.h"
#include "tools/sim/quote/SimEncoder.h"

namespace {

constexpr int32_t kMarket = 1;

// One bar row as the server sends it (prices raw, rate 100).
vxsim::ItemValues row(int32_t date, int time, double close) {
    return {{21, int64_t(date)}, {22, int64_t(time)}, {29, int64_t(close * 100)}, {35, 10.0}};
}

class SeriesParsers : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        vxtest::writeFile(dir / "vxtransclnt.xml", vxsim::kQuoteTemplates);
        ASSERT_TRUE(VexoProtocolParsers::getInstance().load(true, dir.str(), dir.str()));
        day = TradeDates::getInstance().getLocalTradingDayNow();
        TrendDatasManager::getInstance().setRequester(nullptr);
        CompanyMsgCenter::getInstance().takePending();
    }

    static CodeKey addInstrument(const std::string& code, bool sessions = true) {
        return addTradedRecord(kMarket, code, sessions ? daySessions() : nullptr);
    }

    vxsim::BlockContent trend(const std::string& code, std::vector<vxsim::ItemValues> rows, int32_t tradingDay = 0) {
        vxsim::BlockContent c;
        c.items = {{10, code}, {11, int64_t(kMarket)}, {20, int64_t(tradingDay ? tradingDay : day)},
                   {23, int64_t(349000)}, {24, int64_t(349500)}, {60, int64_t(0)}};
        c.rows = std::move(rows);
        return c;
    }

    // Runs blocks through one parser of the package, as a connection does.
    static bool parse(DynPackageParser& parser, int package, const vxsim::BlockContent& content) {
        auto block = encoder.encodeBlock(package, content);
        return block && parser.ParsePackage(block->data(), block->size());
    }
    static bool parse(int package, const vxsim::BlockContent& content) {
        auto parser = VexoProtocolParsers::getInstance().getParser(package, false);
        return parser && parse(*parser, package, content);
    }

    static DayTrendDataPtr stored(const CodeKey& key) {
        auto datas = TrendDatasManager::getInstance().getnTrendDatas(key);
        auto group = datas->getDayTrendDatas();
        if (!group) group = datas->getDayTrendDatas(1);
        if (!group || group->getDays().empty()) return nullptr;
        return group->getDays().back();
    }
    static bool posted(uint32_t id) {
        auto pending = CompanyMsgCenter::getInstance().takePending();
        return std::any_of(pending.begin(), pending.end(), [id](const MsgDelivery& d) { return d.id == id; });
    }

    int32_t day = 0;
    static inline const vxsim::BlockEncoder encoder = vxsim::BlockEncoder::fromText(vxsim::kQuoteTemplates);
};

}  // namespace

TEST_F(SeriesParsers, ParserClassesByPackage) {
    auto& parsers = VexoProtocolParsers::getInstance();
    EXPECT_NE(dynamic_cast<TrendDPParser*>(parsers.getParser(11, false).get()), nullptr);
    EXPECT_NE(dynamic_cast<KLineDPParser*>(parsers.getParser(13, false).get()), nullptr);
    EXPECT_NE(dynamic_cast<OptionsInfoDPParser*>(parsers.getParser(5, false).get()), nullptr);
    EXPECT_NE(dynamic_cast<OptionsInfoDPParserEx*>(parsers.getParser(205, false).get()), nullptr);
}

// Header and rows become the current day's series with a point per bar, and
// the store announces it.
TEST_F(SeriesParsers, ATrendBlockBecomesTheDaySeriesWithItsPoints) {
    const CodeKey key = addInstrument("rb2505");
    ASSERT_TRUE(parse(11, trend("rb2505", {row(day, 900, 3500), row(day, 901, 3501.5), row(day, 902, 3499)})));
    DayTrendDataPtr series = stored(key);
    ASSERT_TRUE(series);
    EXPECT_TRUE(series->isTradingDay());
    EXPECT_EQ(series->trendType, DayTrendData::kTrendTypeDay);
    EXPECT_EQ(series->tradingDay, day);
    EXPECT_DOUBLE_EQ(series->preClose, 3490);
    EXPECT_DOUBLE_EQ(series->preSettlement, 3495);
    EXPECT_DOUBLE_EQ(series->maxPrice, 3501.5);
    EXPECT_DOUBLE_EQ(series->minPrice, 3499);
    EXPECT_EQ(series->minuteCount, 225);
    ASSERT_EQ(series->datas.barCount(), 3u);
    EXPECT_EQ(series->datas.points(), (std::vector<TrendPoint>{{0, 350000}, {1, 350150}, {2, 349900}}));
    EXPECT_EQ(series->datas.bar(1).time, 901);
    EXPECT_DOUBLE_EQ(series->datas.bar(1).volume, 10);
    EXPECT_TRUE(posted(kMsgTrendArrived));
}

TEST_F(SeriesParsers, ItemFiftyFiveMakesASeriesOfTypeOne) {
    const CodeKey key = addInstrument("rb2506");
    vxsim::BlockContent c = trend("rb2506", {row(day, 900, 3500)});
    c.items[55] = int64_t(1);
    ASSERT_TRUE(parse(11, c));
    DayTrendDataPtr series = stored(key);
    ASSERT_TRUE(series);
    EXPECT_EQ(series->trendType, 1);
    EXPECT_FALSE(TrendDatasManager::getInstance().getnTrendDatas(key)->getDayTrendDatas());
}

// A raw 0 is "not yet known": the row keeps the previous row's close, and the
// range of closes does not move.
TEST_F(SeriesParsers, ACloseOfRawZeroLeavesTheRangeAlone) {
    const CodeKey key = addInstrument("rb2507");
    ASSERT_TRUE(parse(11, trend("rb2507", {row(day, 900, 3500), row(day, 901, 0), row(day, 902, 3502)})));
    DayTrendDataPtr series = stored(key);
    ASSERT_TRUE(series);
    ASSERT_EQ(series->datas.barCount(), 3u);
    EXPECT_DOUBLE_EQ(series->datas.bar(1).close, 3500);
    EXPECT_DOUBLE_EQ(series->maxPrice, 3502);
    EXPECT_DOUBLE_EQ(series->minPrice, 3500);
}

// The row buffer is not cleared between rows: an item a row leaves out (here
// a row cut after its date and time) keeps the previous row's value.
TEST_F(SeriesParsers, AnItemARowLeavesOutKeepsThePreviousRowsValue) {
    const CodeKey key = addInstrument("rb2509");
    auto head = encoder.encodeBlock(11, trend("rb2509", {}));
    ASSERT_TRUE(head);
    std::string block = head->b.substr(0, head->b.size() - 2);  // without the empty array's count
    vxsim::Bytes full;
    full.i32(day).i32(900);
    for (int price : {349000, 351000, 348000, 350000, 350000}) full.i32(price);
    full.f64(10).f64(35000).f64(4).f64(1000).f32(1).f32(2).f32(3);
    vxsim::Bytes cut;
    cut.i32(day).i32(901);
    vxsim::Bytes rows;
    rows.u16(2).u8(0).u16(uint16_t(full.size())).raw(full.b).u16(uint16_t(cut.size())).raw(cut.b);
    block += rows.b;
    auto parser = VexoProtocolParsers::getInstance().getParser(11, false);
    ASSERT_TRUE(parser->ParsePackage(reinterpret_cast<const uint8_t*>(block.data()), uint32_t(block.size())));
    DayTrendDataPtr series = stored(key);
    ASSERT_TRUE(series);
    ASSERT_EQ(series->datas.barCount(), 2u);
    const TrendData& second = series->datas.bar(1);
    EXPECT_EQ(second.time, 901);
    EXPECT_DOUBLE_EQ(second.close, 3500);
    EXPECT_DOUBLE_EQ(second.open, 3490);
    EXPECT_DOUBLE_EQ(second.volume, 10);
    EXPECT_DOUBLE_EQ(second.amount, 1000);
    EXPECT_DOUBLE_EQ(second.avgFallIntens, 3);
}

// Rows the server gets wrong are dropped one by one; the rest of the block is kept.
TEST_F(SeriesParsers, RowsOutOfOrderOrOutsideTheSessionsAreDropped) {
    const struct {
        const char* code;
        std::vector<int> times;
        std::vector<int16_t> kept;
    } cases[] = {
        {"ta01", {900, 902, 901, 903}, {900, 902, 903}},   // back in time
        {"ta02", {900, 901, 901}, {900, 901}},             // the same minute twice
        {"ta03", {900, 1016, 1030, 1031}, {900, 1030, 1031}},  // in the morning break
        {"ta04", {859, 900, 1500, 1501}, {900, 1500}},     // before the open, after the close
        {"ta05", {900, 961, 2500}, {900}},                 // not a time of day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const CodeKey key = addInstrument(c.code);
        std::vector<vxsim::ItemValues> rows;
        for (int t : c.times) rows.push_back(row(day, t, 3500));
        ASSERT_TRUE(parse(11, trend(c.code, rows)));
        DayTrendDataPtr series = stored(key);
        ASSERT_TRUE(series);
        std::vector<int16_t> times;
        for (const TrendData& b : series->datas.bars()) times.push_back(b.time);
        EXPECT_EQ(times, c.kept);
        EXPECT_EQ(series->datas.pointCount(), c.kept.size());
    }
}

// A block whose trading day, row count or instrument cannot be right stores
// nothing; the limits are checked on both sides.
TEST_F(SeriesParsers, ABlockOfAFarDayTooManyRowsOrAnUnknownInstrumentIsRefused) {
    // A day without sessions: every minute of it, 00:00 to 24:00, is a bar.
    auto wholeDay = [&](uint32_t n) {
        std::vector<vxsim::ItemValues> rows;
        for (uint32_t i = 0; i < n; ++i) rows.push_back(row(day, int(i / 60 * 100 + i % 60), 3500));
        return rows;
    };
    const int32_t nearest = day;
    const int32_t latest = addDays(nearest, TradeDates::kQuoteDayMaxDaysAfter);
    const int32_t earliest = addDays(nearest, -TradeDates::kQuoteDayMaxDaysBefore);
    const struct {
        const char* code;
        std::vector<vxsim::ItemValues> rows;
        int32_t tradingDay;
        bool storedSeries;
    } cases[] = {
        {"tb01", wholeDay(TrendDPParser::kMaxRows), nearest, true},
        {"tb02", wholeDay(TrendDPParser::kMaxRows + 1), nearest, false},
        {"tb03", {row(latest, 900, 3500)}, latest, true},
        {"tb04", {row(day, 900, 3500)}, addDays(latest, 1), false},
        {"tb05", {row(earliest, 900, 3500)}, earliest, true},
        {"tb06", {row(day, 900, 3500)}, addDays(earliest, -1), false},
        {"tb07", {row(day, 900, 3500)}, 29991231, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const CodeKey key = addInstrument(c.code, false);
        ASSERT_TRUE(parse(11, trend(c.code, c.rows, c.tradingDay)));
        EXPECT_EQ(stored(key) != nullptr, c.storedSeries);
    }
    // Not in the catalogue: the block is abandoned at its market id.
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(parse(11, trend("zz9999", {row(day, 900, 3500)})));
    EXPECT_GE(asserts.delta(), 1u);
    EXPECT_FALSE(TrendDatasManager::getInstance().getTrendDatas(infos().getVXCodeKey(kMarket, "zz9999")));
}

// Bars are read in place; counts arrive as doubles and are cut to 32 bits.
TEST_F(SeriesParsers, BarBlocksFillTheBarListAndAnOversizeOneIsRefused) {
    addInstrument("rb2508");
    KLineDPParser parser;
    parser.setItems(VexoProtocolParsers::getInstance().getItems(13));
    vxsim::BlockContent c;
    c.items = {{10, std::string("rb2508")}, {11, int64_t(kMarket)}};
    c.rows = {{{21, int64_t(20250102)}, {26, int64_t(350000)}, {27, int64_t(352000)}, {28, int64_t(349000)},
               {33, int64_t(351000)}, {34, int64_t(INT32_MAX)}, {35, 1234.9}, {36, 5e9}, {39, 1e12},
               {6001, int64_t(-2)}}};
    ASSERT_TRUE(parse(parser, 13, c));
    ASSERT_EQ(parser.getBars().size(), 1u);
    const KLineData& bar = *parser.getBars().front();
    EXPECT_EQ(bar.date, 20250102);
    EXPECT_DOUBLE_EQ(bar.open, 3500);
    EXPECT_DOUBLE_EQ(bar.high, 3520);
    EXPECT_DOUBLE_EQ(bar.low, 3490);
    EXPECT_DOUBLE_EQ(bar.price33, 3510);
    EXPECT_EQ(bar.price34, DBL_MAX);
    EXPECT_EQ(bar.volume, 1234);
    EXPECT_DOUBLE_EQ(bar.turnover, 5e9);
    EXPECT_EQ(bar.openInterest, 0);  // beyond 32 bits
    EXPECT_EQ(bar.value6001, -2);

    c.rows.assign(KLineDPParser::kMaxRows + 1, vxsim::ItemValues{{21, int64_t(20250103)}});
    ASSERT_TRUE(parse(parser, 13, c));
    EXPECT_EQ(parser.getBars().size(), 1u);
    c.rows.resize(KLineDPParser::kMaxRows);
    ASSERT_TRUE(parse(parser, 13, c));
    EXPECT_EQ(parser.getBars().size(), 1u + KLineDPParser::kMaxRows);

    vxtest::AssertCounter asserts;
    c.items[10] = std::string("zz9998");
    EXPECT_FALSE(parse(parser, 13, c));
    EXPECT_GE(asserts.delta(), 1u);
}

// Both option packages read the same items: two blocks give two records in
// block order, each under its own key.
TEST_F(SeriesParsers, OptionBlocksBecomeRecordsInBlockOrder) {
    addInstrument("rb2505");
    for (int package : {5, 205}) {
        SCOPED_TRACE(package);
        auto parser = VexoProtocolParsers::getInstance().getParser(package, false);
        auto* options = dynamic_cast<OptionsInfoDPParserBase*>(parser.get());
        ASSERT_TRUE(options);
        vxsim::BlockContent call;
        call.items = {{6, 0.25},           {10, std::string("rb2505C3600")}, {11, int64_t(kMarket)},
                      {3001, std::string("rb2505.SHFE")}, {3003, int64_t(1)}, {3005, int64_t(20250425)},
                      {3006, int64_t(10)}, {3002, int64_t(7)},              {3027, std::string("x")}};
        vxsim::BlockContent put;
        put.items = {{10, std::string("rb2505P3600")}, {11, int64_t(kMarket)}, {3003, int64_t(5)}};
        ASSERT_TRUE(parse(*parser, package, call));
        ASSERT_TRUE(parse(*parser, package, put));
        auto infos_ = options->takeInfos();
        ASSERT_EQ(infos_.size(), 2u);
        EXPECT_EQ(options->getInfoCount(), 0u);
        const OptionInfo& c = *infos_[0];
        EXPECT_EQ(c.code, infos().getVXCodeKey(kMarket, "rb2505C3600"));
        EXPECT_DOUBLE_EQ(c.volatility, 0.25);
        EXPECT_EQ(c.exerciseStyle, '1');
        EXPECT_EQ(c.optionDate, 20250425);
        EXPECT_EQ(c.optionUnit, 10);
        EXPECT_STREQ(c.underlyingSuffix, "SHFE");
        EXPECT_EQ(c.underlyingKey, infos().getTradeCodeKey("rb2505"));
        EXPECT_EQ(c.underlyingCodeKey, infos().getVXCodeKey(kMarket, "rb2505"));
        const OptionInfo& p = *infos_[1];
        EXPECT_EQ(p.code, infos().getVXCodeKey(kMarket, "rb2505P3600"));
        EXPECT_EQ(p.exerciseStyle, 0);  // 5 is no style
        EXPECT_EQ(p.optionUnit, 1);
        EXPECT_EQ(p.volatility, INVALID_VALUE);
        EXPECT_FALSE(p.underlyingKey);
    }
}

// A block without a code text, or with one no key can hold, names no
// instrument: it gives no record.
TEST_F(SeriesParsers, AnOptionBlockWithoutAUsableCodeGivesNoRecord) {
    auto parser = VexoProtocolParsers::getInstance().getParser(5, false);
    auto* options = dynamic_cast<OptionsInfoDPParserBase*>(parser.get());
    ASSERT_TRUE(options);
    for (const std::string& code : {std::string(), std::string(VXCodeKey::kMaxCode + 1, 'c')}) {
        vxsim::BlockContent c;
        c.items = {{6, 0.3}, {11, int64_t(kMarket)}};
        if (!code.empty()) c.items[10] = code;
        ASSERT_TRUE(parse(*parser, 5, c));
    }
    vxsim::BlockContent noMarket;
    noMarket.items = {{10, std::string("rb2505C3700")}};
    ASSERT_TRUE(parse(*parser, 5, noMarket));
    EXPECT_EQ(options->getInfoCount(), 0u);
}
