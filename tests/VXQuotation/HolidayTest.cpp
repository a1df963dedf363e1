/*
 * Checks the holiday tables without the ini loader: calendars are filed with addHoliday, attached
 * to markets with addMarketInfo, and then asked for single dates. Doubtful input, such as unsorted
 * days or a repeated name, is not refused; the tests expect it to be kept, with an assert record
 * that AssertCounter counts from its construction on.
 */
#include <memory>

#include <gtest/gtest.h>

#include "MarketFixture.h"
#include "VXQuotation/Holiday.h"

namespace {

// Adds the days in the order given, so a case can hand over an unsorted calendar.
std::shared_ptr<HolidayInfo> calendar(const char* name, uint32_t year, std::initializer_list<uint32_t> dates) {
    auto c = std::make_shared<HolidayInfo>(name, year);
    for (uint32_t d : dates) c->_addDay(d);
    return c;
}

TEST(HolidayTest, MarketsFindTheirCalendarsByYearAndCode) {
    // DCE gets its 2025 calendar before its 2024 one, so the year order checked below comes from
    // sorting and not from the text.
    HolidayInfos table = vxtest::loadHolidayFixture(
        "CN-2024=20241001\n"
        "CN-2025=20250101,20250128\n"
        "SHFE=CN-2025\n"
        "DCE=CN-2025\n"
        "DCE=CN-2024\n");
    auto shfe = table.getMarketInfo("shfe");  // case ignored
    ASSERT_TRUE(shfe);
    EXPECT_TRUE(shfe->isHoliday(20250128));
    EXPECT_FALSE(shfe->isHoliday(20250127));
    EXPECT_FALSE(shfe->isHoliday(20261001));  // no calendar for 2026
    EXPECT_FALSE(shfe->isHoliday(20241001));  // SHFE has no 2024 calendar

    auto dce = table.getMarketInfo("DCE");
    ASSERT_TRUE(dce);
    ASSERT_EQ(dce->getCalendars().size(), 2u);
    EXPECT_EQ(dce->getCalendars()[0]->getYear(), 2024u);  // sorted by year
    EXPECT_EQ(dce->getCalendars()[1], shfe->getCalendars()[0]);  // one calendar shared
    EXPECT_TRUE(dce->isHoliday(20241001));

    EXPECT_FALSE(table.getMarketInfo(""));
    EXPECT_FALSE(table.getHoliday(""));
    EXPECT_FALSE(table.getHoliday("cn-2025"));  // calendar names are byte-wise
    EXPECT_TRUE(table.isHoliday(20250101));     // first market record: DCE
}

TEST(HolidayTest, DescendingDatesAreSortedSoLookupsHold) {
    // Months read in text order: 10 before 2.
    auto c = calendar("CN-2025", 2025, {20251001, 20251002, 20250204, 20250203});
    HolidayInfos table;
    vxtest::AssertCounter asserts;
    table.addHoliday(c);
    // The days step back twice, to 20250204 and to 20250203, yet the calendar gives a single
    // record.
    EXPECT_EQ(asserts.delta(), 1u);
    table.addMarketInfo("SHFE", table.getHoliday("CN-2025"));
    auto shfe = table.getMarketInfo("SHFE");
    for (uint32_t d : {20251001u, 20251002u, 20250204u, 20250203u}) EXPECT_TRUE(shfe->isHoliday(d)) << d;
    EXPECT_FALSE(shfe->isHoliday(20250205));
}

TEST(HolidayTest, InconsistentInputIsKeptWithARecord) {
    HolidayInfos table;
    table.addHoliday(calendar("CN-2025", 2025, {20250101}));
    vxtest::AssertCounter asserts;
    auto wrongYear = std::make_shared<HolidayInfo>("X-2025", 2025);
    wrongYear->_addDay(20240101);
    EXPECT_EQ(wrongYear->getDates().size(), 1u);

    table.addHoliday(calendar("CN-2025", 2025, {20250201}));  // duplicate name
    EXPECT_EQ(table.getCalendars().size(), 2u);

    auto unknown = calendar("ZZ-2025", 2025, {20250301});
    table.addMarketInfo("INE", unknown);  // never filed with addHoliday
    EXPECT_TRUE(table.getMarketInfo("INE")->isHoliday(20250301));

    // Two 2025 calendars for one market: only the first counts.
    table.addMarketInfo("INE", table.getCalendars()[0]);
    EXPECT_FALSE(table.getMarketInfo("INE")->isHoliday(20250101));
    // One each for the 2024 day in a 2025 calendar, the repeated name, the calendar never filed
    // and the second 2025 calendar of INE.
    EXPECT_EQ(asserts.delta(), 4u);

    vxtest::AssertCounter empty;
    EXPECT_FALSE(HolidayInfos().isHoliday(20250101));
    EXPECT_EQ(empty.delta(), 1u);

    // Lookup, still ignoring case, must work in the new object, so moving may not leave the index
    // tied to the old one.
    HolidayInfos moved = std::move(table);
    EXPECT_TRUE(moved.getMarketInfo("ine"));
}

}  // namespace
