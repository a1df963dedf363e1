/*
 * Tests how trading sessions, holiday calendars and code lists shape the answers of a quote
 * market. Session groups and a small holiday table are built first; the time tests then ask a
 * group for the trading day of a moment, passing it a market that supplies the calendar. The code
 * list tests go through the QuoteDataMgr singleton instead: holidays, market and code records are
 * set up there, and the lists are then filtered, changed and refreshed. Bad input must leave a
 * counted assert record and a usable result, so many tests compare both.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/VXFunctions.h"
#include "MarketFixture.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXQuotation/QuoteMarket.h"

namespace {

using std::chrono::system_clock;

// Takes local date and time as whole numbers; hhmm gains two zero digits for the seconds, so 2130
// becomes 213000.
system_clock::time_point at(uint32_t yyyymmdd, uint32_t hhmm) {
    return std::chrono::time_point_cast<system_clock::duration>(zonedTimeFromDateTime(yyyymmdd, hhmm * 100));
}

// Hours from 24 on belong to the next calendar day, so 3300 is 09:00 and 3730 to 3900 is 13:30 to
// 15:00 of the morning after the night session. This keeps the session list rising across
// midnight.
QuoteGroupInfoPtr nightGroup() {
    return vxtest::makeGroup(0, "ag", 100, {{2100, 2300}, {3300, 3415}, {3430, 3530}, {3730, 3900}});
}

QuoteGroupInfoPtr dayGroup() {
    return vxtest::makeGroup(1, "IF", 100, {{930, 1130}, {1300, 1500}});
}

// 2025: Dragon Boat Monday 2 June, National Day 1 to 8 October.
const char* kHolidays =
    "CN-2025=20250101,20250602,20251001,20251002,20251003,20251006,20251007,20251008\n"
    "SHFE=CN-2025\n";

std::shared_ptr<QuoteMarket> shfeMarket(std::vector<QuoteGroupInfoPtr> groups = {}) {
    // Static, so the fixture is parsed on the first call and every market made here uses the same
    // table.
    static HolidayInfos table = vxtest::loadHolidayFixture(kHolidays);
    QuoteMarketFields fields;
    fields.id = 2000;
    fields.code = "shfe";  // the calendar is found without regard to case
    return std::make_shared<QuoteMarket>(fields, std::move(groups), table.getMarketInfo("SHFE"));
}

TEST(QuoteGroupInfoTest, SessionsGiveMinutesAuctionWindowsAndNight) {
    QuoteGroupInfoPtr night = nightGroup();
    EXPECT_TRUE(night->hasNight());
    // The sum of the session lengths plus one: 21:00 to 23:00 gives 120, then 75, 60 and 90, for
    // 346 in all.
    EXPECT_EQ(night->getMinuteCount(), 1 + 120 + 75 + 60 + 90);
    using R = QuoteGroupInfo::Range;
    // An auction window covers the five to one minutes before an opening, but not before every
    // session: 21:00 and 33:00 have one, while the sessions after the breaks, 34:30 and 37:30,
    // have none.
    EXPECT_EQ(night->getAuctionWindows(), (std::vector<R>{{hhmmToMinutes(2055), hhmmToMinutes(2059)},
                                                          {hhmmToMinutes(3255), hhmmToMinutes(3259)}}));
    QuoteGroupInfoPtr day = dayGroup();
    EXPECT_FALSE(day->hasNight());
    EXPECT_EQ(day->getAuctionWindows(), (std::vector<R>{{hhmmToMinutes(925), hhmmToMinutes(929)}}));

    // Later trading today: the last auction window (bit 0) or last session (bit 1).
    EXPECT_TRUE(night->alsoHasTradingToday(1, 2200));   // 08:55 tomorrow is still ahead
    EXPECT_TRUE(night->alsoHasTradingToday(2, 1000));   // 10:00 -> 34:00 < 37:30
    EXPECT_FALSE(night->alsoHasTradingToday(2, 1400));  // the morning is over
    // With neither bit set the answer is false, even though at 10:00 the 13:00 session is still to
    // come.
    EXPECT_FALSE(day->alsoHasTradingToday(0, 1000));
}

// Sessions out of order are reported but not dropped, so callers can still meet a list that does
// not rise. Each counter measures from its own construction, which is why every block declares a
// new one.
TEST(QuoteGroupInfoTest, BadSessionsAreKeptWithARecord) {
    vxtest::AssertCounter asserts;
    QuoteGroupInfoPtr g = vxtest::makeGroup(0, "x", 100, {{2100, 2300}, {900, 1015}});
    EXPECT_EQ(asserts.delta(), 1u);  // 09:00 is not after 23:00
    EXPECT_EQ(g->getSessions().size(), 2u);
    EXPECT_EQ(g->getAuctionWindows().size(), 1u);

    // Here the fault lies within one session, whose end comes before its start; again one record
    // and the session stays.
    vxtest::AssertCounter reversed;
    QuoteGroupInfoPtr r = vxtest::makeGroup(0, "y", 100, {{1500, 1300}});
    EXPECT_EQ(reversed.delta(), 1u);
    EXPECT_EQ(r->getSessions().size(), 1u);

    // A group without sessions answers false and 0 rather than failing, and the two calls together
    // leave two records. The null market is passed along with the empty group.
    vxtest::AssertCounter empty;
    QuoteGroupInfo none;
    EXPECT_FALSE(none.hasNight());
    EXPECT_EQ(none.getTradingDay(system_clock::now(), nullptr), 0);
    EXPECT_EQ(empty.delta(), 2u);

    // Bytes outside ASCII in a group code are recorded once, yet the code is stored unchanged.
    vxtest::AssertCounter code;
    QuoteGroupInfo high;
    high.setCode("\xe9\xbb\x84");
    EXPECT_EQ(code.delta(), 1u);
    EXPECT_EQ(high.getCode(), "\xe9\xbb\x84");
}

// The day changes when the first auction window opens, not when trading starts. For the night
// group Friday 20:54 is still 6 June, while 20:55 is already Monday 9 June. The day group keeps
// the previous trading day until 09:25, so Monday 08:00 gives Friday 6 June; the night group gives
// Monday at that hour, because its trading day began on Friday evening.
TEST(QuoteGroupInfoTest, TradingDayOfAMoment) {
    auto market = shfeMarket();
    QuoteGroupInfoPtr night = nightGroup(), day = dayGroup();
    struct Case {
        const char* what;
        // Points at the local groups above, which must outlive the table.
        const QuoteGroupInfoPtr* group;
        uint32_t date, hhmm;
        int32_t expected;
    } cases[] = {
        {"Friday night belongs to Monday", &night, 20250606, 2130, 20250609},
        {"after midnight on Saturday", &night, 20250607, 100, 20250609},
        {"Monday morning of a night group", &night, 20250609, 1000, 20250609},
        {"Monday before the day auction, night group", &night, 20250609, 800, 20250609},
        {"minute before the night auction", &night, 20250606, 2054, 20250606},
        {"night auction begins", &night, 20250606, 2055, 20250609},
        {"night session ends", &night, 20250606, 2300, 20250609},
        {"minute after the night session", &night, 20250606, 2301, 20250609},
        {"morning before the first auction", &day, 20250609, 800, 20250606},
        {"minute before the day auction", &day, 20250609, 924, 20250606},
        {"day auction begins", &day, 20250609, 925, 20250609},
        {"morning session ends", &day, 20250609, 1130, 20250609},
        {"minute after the morning session", &day, 20250609, 1131, 20250609},
        {"afternoon session ends", &day, 20250609, 1500, 20250609},
        {"minute after the close", &day, 20250609, 1501, 20250609},
        {"Sunday afternoon", &day, 20250608, 1500, 20250606},
        {"holiday Monday, day group", &day, 20250602, 1000, 20250530},
        {"Friday night before a holiday Monday", &night, 20250530, 2130, 20250603},
        {"night before the National Day week", &night, 20250930, 2130, 20251009},
        {"inside the holiday week", &day, 20251005, 1000, 20250930},
        {"morning after the holiday week", &day, 20251009, 800, 20250930},
    };
    for (const Case& c : cases)
        EXPECT_EQ((*c.group)->getTradingDay(at(c.date, c.hhmm), market.get()), c.expected) << c.what;
}

TEST(QuoteGroupInfoTest, ABrokenCalendarEndsTheSearch) {
    // Every day of 2025 a holiday: the search gives up instead of looping.
    auto calendar = std::make_shared<HolidayInfo>("ALL-2025", 2025);
    for (int32_t d = 20250101; d <= 20251231; d = addDays(d, 1)) calendar->_addDay(static_cast<uint32_t>(d));
    HolidayInfos table;
    table.addHoliday(calendar);
    // The calendar has to be in the table before this line, since it is looked up here by the name
    // it was built with.
    table.addMarketInfo("SHFE", table.getHoliday("ALL-2025"));
    QuoteMarketFields fields;
    fields.id = 2000;
    QuoteMarket market(fields, {}, table.getMarketInfo("SHFE"));
    vxtest::AssertCounter asserts;
    // The exact day is left open when no trading day can be found; only a non-zero result and at
    // least one record are required.
    EXPECT_NE(dayGroup()->getTradingDay(at(20250609, 1000), &market), 0);
    EXPECT_GE(asserts.delta(), 1u);
}

TEST(QuoteMarketTest, TradingDaysSkipWeekendsAndHolidays) {
    auto market = shfeMarket();
    EXPECT_FALSE(market->isTradingDay(20250607));  // Saturday
    EXPECT_FALSE(market->isTradingDay(20251001));  // holiday Wednesday
    EXPECT_TRUE(market->isTradingDay(20250609));

    QuoteMarketFields fields;
    fields.id = 2100;
    // Without a calendar a date that is a holiday in the fixture is answered with false, and the
    // question itself leaves a record.
    QuoteMarket noCalendar(fields, {}, nullptr);
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(noCalendar.isHoliday(20251001));
    EXPECT_EQ(asserts.delta(), 1u);
}

// The permitted ids do not form one range: 2300 and 2999 pass while 2020, 2390 and 2590 between
// them and 2000 do not.
TEST(QuoteMarketTest, AllowedMarkets) {
    struct Case {
        int32_t id;
        bool allowed;
    } cases[] = {{1000, true}, {1001, false}, {2000, true}, {2300, true}, {2390, false}, {2020, false},
                 {2590, false}, {3000, false}, {1999, false}, {2999, true}};
    for (const Case& c : cases) EXPECT_EQ(isAllowMarket(c.id), c.allowed) << c.id;
}

// A star ends the comparison, so whatever follows it in the pattern is ignored: "ab*cd" matches
// "abxyz". It also matches an empty rest. Without a star the whole text must be equal, and case
// counts.
TEST(QuoteMarketTest, WildcardPatterns) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"ab*cd", "abxyz", true}, {"ab", "abc", false}, {"abc", "ab", false}, {"*", "", true},
        {"ag*", "ag2512", true},  {"ag*", "au2512", false}, {"AG*", "ag2512", false}, {"", "", true},
        {"ab*", "ab", true},      {"", "a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(wildcardMatch(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

// Gives each test one market with three groups and four codes that have records. The codes are not
// yet in the market's own list; a test puts them there with updateCodes.
class MarketCodesTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        QuoteDataMgr::getInstance().updateHolidays(
            std::make_shared<HolidayInfos>(vxtest::loadHolidayFixture(kHolidays)));
        QuoteMarketFields fields;
        fields.id = 2000;
        fields.code = "SHFE";
        QuoteDataMgr::getInstance().newUpdateMarket(
            fields, {vxtest::makeGroup(0, "ag", 100, {{2100, 2300}, {3300, 3530}}),
                     vxtest::makeGroup(1, "au", 100, {{2100, 2300}, {3300, 3530}}),
                     vxtest::makeGroup(2, "agO", 110, {{2100, 2300}, {3300, 3530}})});
        {
            // The lock is held only for the lookup; the pointer is kept and used after it is
            // released.
            std::shared_lock lock(QuoteDataMgr::getInstance().marketLock());
            market = QuoteDataMgr::getInstance().getMarket(2000);
        }
        // A fatal failure here leaves SetUp, and the test body is then not run with a null market.
        ASSERT_TRUE(market);
        // The tests rely on this order: keys[0] is ag2512, keys[1] ag2602, keys[2] au2512 and
        // keys[3] ag2512C6000. The number beside each code is its index in the group list above.
        for (auto [code, group] : std::vector<std::pair<const char*, uint32_t>>{
                 {"ag2512", 0}, {"ag2602", 0}, {"au2512", 1}, {"ag2512C6000", 2}})
            keys.push_back(addRecord(code, group));
    }

    // Links one record under both its market key and its trade key. The trade key is read only
    // after the setters have run.
    CodeKey addRecord(const char* code, uint32_t group) {
        CodeKey vx = infos().getVXCodeKey(2000, code);
        auto info = std::make_shared<CodeInfo>(CIS_QUOTE);
        info->setVXCodeKey(vx);
        info->setBRCode(code);
        info->setGroupIdx(group);
        link(vx, info);
        link(info->tradeCodeKey, info);
        return vx;
    }

    // Keeps the order in which the market returns the keys, so the comparisons below check order
    // as well as content.
    std::vector<std::string> filter(const char* g, const char* c) {
        std::vector<CodeKey> out;
        market->filterCodeKeys(g, c, out);
        std::vector<std::string> codes;
        for (const CodeKey& k : out) codes.emplace_back(k.asVXCodeKey()->code());
        return codes;
    }

    QuoteMarketPtr market;
    std::vector<CodeKey> keys;
};

TEST_F(MarketCodesTest, FiltersByGroupAndCodePatterns) {
    market->updateCodes({1, 2, 3}, &keys);
    using V = std::vector<std::string>;
    // A group pattern with a star decides alone, so "zz*" is ignored here. An exact group is
    // combined with the code pattern, which is why "au" with "ag*" finds nothing. An empty or
    // unknown group leaves the decision to the code pattern.
    EXPECT_EQ(filter("*", "zz*"), (V{"ag2512", "ag2602", "au2512", "ag2512C6000"}));
    EXPECT_EQ(filter("ag*", ""), (V{"ag2512", "ag2602", "ag2512C6000"}));
    EXPECT_EQ(filter("ag", ""), (V{"ag2512", "ag2602"}));
    EXPECT_EQ(filter("nosuch", "ag*"), (V{"ag2512", "ag2602", "ag2512C6000"}));
    EXPECT_EQ(filter("", "ag25*"), (V{"ag2512", "ag2512C6000"}));
    EXPECT_EQ(filter("au", "ag*"), V{});

    EXPECT_TRUE(market->isMatchCodeKey("ag", "ag26*", keys[1]));
    EXPECT_FALSE(market->isMatchCodeKey("au", "", keys[1]));
    EXPECT_TRUE(market->isMatchCodeKey("a*", "zz", keys[2]));

    // The groups give commodity bits.
    EXPECT_EQ(keys[3].getCodeInfo()->commodityType & (CT_FUTURE | CT_OPTION), CT_FUTURE | CT_OPTION);
}

TEST_F(MarketCodesTest, BadPatternsAndKeysGiveARecordAndNoCrash) {
    CodeKey unknown = infos().getVXCodeKey(2000, "zz9999");  // no record anywhere
    std::vector<CodeKey> withUnknown = keys;
    withUnknown.push_back(unknown);
    market->updateCodes({}, &withUnknown);

    vxtest::AssertCounter asserts;
    EXPECT_EQ(filter("", "").size(), keys.size());  // the key without a record is skipped
    EXPECT_EQ(asserts.delta(), 1u);

    // Overlong patterns match nothing and leave one record per call, even when they consist only
    // of stars.
    vxtest::AssertCounter longPattern;
    EXPECT_TRUE(filter(std::string(500, 'a').c_str(), "").empty());
    EXPECT_FALSE(market->isMatchCodeKey("", std::string(500, '*').c_str(), keys[0]));
    EXPECT_EQ(longPattern.delta(), 2u);

    // Puts back the list without the unknown key, so that key cannot add a record to the next
    // count.
    market->updateCodes({}, &keys);
    vxtest::AssertCounter nonAscii;
    EXPECT_TRUE(filter("", "\xe9\xbb\x84*").empty());
    EXPECT_EQ(nonAscii.delta(), 1u);

    // Counting starts before the market is made, so the three records cover its creation and both
    // index calls. The index beyond the list still leaves the record with group "m", and the
    // unknown type gives no commodity bits.
    vxtest::AssertCounter unknownType;
    auto info = std::make_shared<CodeInfo>(CIS_QUOTE);
    QuoteMarketFields fields;
    fields.id = 2100;
    fields.code = "DCE";
    QuoteDataMgr::getInstance().newUpdateMarket(fields, {vxtest::makeGroup(0, "m", 999, {{900, 1500}})});
    info->setVXCodeKey(infos().getVXCodeKey(2100, "m2509"));
    info->setGroupIdx(0);  // group type 999 is unknown
    info->setGroupIdx(7);  // beyond the list
    EXPECT_EQ(unknownType.delta(), 3u);
    EXPECT_EQ(info->commodityType, 0);
    ASSERT_TRUE(info->groupInfo);
    EXPECT_EQ(info->groupInfo->getCode(), "m");
}

TEST_F(MarketCodesTest, CopyOnWriteUpdates) {
    market->updateCodes({}, &keys);
    QuoteMarket::CodeListPtr before = market->getCodes();

    vxtest::AssertCounter asserts;
    CodeKey extra = addRecord("ag2604", 0);
    // Adds one key and removes one of the two named: 4 + 1 - 1 leaves 4. The absent key costs a
    // record but does not stop the rest. Remaining keys move up and the new one goes last.
    market->updateCodes({}, {extra}, {keys[0], infos().getVXCodeKey(2000, "absent1")});
    EXPECT_EQ(asserts.delta(), 1u);  // removing an absent key

    EXPECT_EQ(before->size(), 4u);  // a reader's snapshot never changes
    QuoteMarket::CodeListPtr after = market->getCodes();
    ASSERT_EQ(after->size(), 4u);
    EXPECT_EQ((*after)[0], keys[1]);
    EXPECT_EQ((*after)[3], extra);
    EXPECT_EQ(after->indexOf(extra), 3);

    vxtest::AssertCounter missing;
    // A null list empties the market's codes and is recorded, unlike an empty list, which is
    // accepted silently.
    market->updateCodes({}, nullptr);
    EXPECT_EQ(missing.delta(), 1u);
    EXPECT_TRUE(market->getCodes()->empty());
}

// An update with a known id changes the existing market object, so the pointer taken in SetUp sees
// the new groups. The calendar survives, and no second market appears.
TEST_F(MarketCodesTest, RefreshKeepsTheMarketAndTakesNewGroups) {
    EXPECT_TRUE(market->isHoliday(20251001));

    QuoteMarketFields fields;
    fields.id = 2000;
    fields.code = "SHFE";
    vxtest::AssertCounter asserts;
    QuoteDataMgr::getInstance().newUpdateMarket(fields, {vxtest::makeGroup(0, "ag", 100, {{900, 1500}})});
    EXPECT_EQ(asserts.delta(), 1u);  // fewer groups than before
    EXPECT_EQ(market->getGroups().size(), 1u);
    EXPECT_TRUE(market->isHoliday(20251001));
    EXPECT_EQ(QuoteDataMgr::getInstance().getMarkets().size(), 1u);
}

}  // namespace

// The holiday file is read beside the name tables: a market may take its codes
// before its holidays (no assert record) and gets them when the file is read.
TEST_F(CatalogTest, AMarketTakesItsCodesBeforeTheHolidayFileAndItsHolidaysAfter) {
    QuoteDataMgr& mgr = QuoteDataMgr::getInstance();
    // Clears the calendars left in the singleton, so the market really starts without one.
    mgr.updateHolidays(nullptr);
    QuoteMarketFields fields;
    fields.id = 2001;
    fields.code = "SHFE";
    mgr.newUpdateMarket(fields, {vxtest::makeGroup(0, "ag", 100, {{2100, 2300}, {3300, 3530}})});
    QuoteMarketPtr market;
    {
        std::shared_lock lock(mgr.marketLock());
        market = mgr.getMarket(2001);
    }
    ASSERT_TRUE(market);
    vxtest::AssertCounter asserts;
    const std::vector<CodeKey> none;
    market->updateCodes({1, 2, 3}, &none);
    EXPECT_EQ(asserts.delta(), 0u);
    // Loading the table must reach markets that already exist, since the same pointer is asked
    // again below.
    mgr.updateHolidays(std::make_shared<HolidayInfos>(vxtest::loadHolidayFixture(kHolidays)));
    EXPECT_TRUE(market->isHoliday(20251001));
    // False now comes from a calendar, so no record is added; a market lacking one would also say
    // false, but with a record.
    EXPECT_FALSE(market->isHoliday(20251009));
    EXPECT_EQ(asserts.delta(), 0u);
}
