/*
 * Runs small ini texts through the ForexHoliday singleton and checks the holiday tables and
 * risk-free rate it then hands out. Holiday texts are written to HolidayX.ini and loaded by
 * loadHolidayText; the result is read back through getHolidays, by market and year or as a whole.
 * The cases that load several texts rely on their order: a good load replaces the earlier state,
 * while a failed one must leave it as it was.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogFixture.h"
#include "VXQuotation/ForexHoliday.h"
#include "VXQuotation/QuoteDataMgr.h"

namespace {

class ForexHolidayTest : public CatalogTest {
protected:
    // A case's hook counts into the case's own variable.
    void TearDown() override {
        // The singleton outlives the case, so a hook left set could write to a stack variable that
        // is gone.
        fh().setFirstHolidaysHook(nullptr);
        CatalogTest::TearDown();
    }

    // Answers the loader's error text, where an empty string means success. The same file is
    // overwritten on each call.
    std::wstring loadHolidayText(const std::string& text) {
        vxtest::writeFile(dir / "HolidayX.ini", text);
        return fh().loadHoliday(dir.str(), "HolidayX.ini");
    }
    static ForexHoliday& fh() { return ForexHoliday::getInstance(); }
    // Reads the dates through the market's record, so the link from market to set is tested too.
    // An unknown market and a missing year both give an empty list and can't be told apart here.
    static std::vector<uint32_t> datesOf(const char* market, uint32_t year) {
        auto record = fh().getHolidays()->getMarketInfo(market);
        if (!record) return {};
        for (const HolidayInfoPtr& c : record->getCalendars())
            if (c->getYear() == year) return c->getDates();
        return {};
    }
};

// Two levels: a holiday-YYYY section names a date set for each market, and the SET-YYYY section
// lists days by month. SHFE=CN leads to CN-2025, where "2=3, 4" becomes 20250203 and 20250204. The
// entry "3[x]" yields no date.
const char* kCalendar =
    "[holiday-2025]\n"
    "SHFE=CN\n"
    "DCE=CN\n"
    "CFFEX=FIN\n"
    "GFEX=NOSUCH\n"
    "[holiday-2024]\n"
    "SHFE=CN\n"
    "[CN-2025]\n"
    "01=1\n"
    "10=1,2,3[x],6\n"
    "2=3, 4\n"
    "[CN-2024]\n"
    "12=31\n"
    "[FIN-2025]\n"
    "5=1,2,x,40\n";

TEST_F(ForexHolidayTest, CalendarsAreSharedPerMarketAndSorted) {
    int hookRuns = 0;
    fh().setFirstHolidaysHook([&hookRuns] { ++hookRuns; });
    QuoteMarketFields shfe;
    shfe.id = 2000;
    shfe.code = "SHFE";
    shfe.name = L"上期所";
    QuoteDataMgr::getInstance().newUpdateMarket(shfe, {});

    vxtest::AssertCounter asserts;
    EXPECT_EQ(loadHolidayText(kCalendar), L"");
    EXPECT_EQ(hookRuns, 1);
    // "2" sorts after "10" in key order: the set is sorted, with one record.
    EXPECT_EQ(asserts.delta(), 1u);

    const std::vector<uint32_t> cn2025 = {20250101, 20250203, 20250204, 20251001, 20251002, 20251006};
    EXPECT_EQ(datesOf("SHFE", 2025), cn2025);
    EXPECT_EQ(datesOf("shfe", 2024), std::vector<uint32_t>{20241231});
    EXPECT_EQ(datesOf("CFFEX", 2025), (std::vector<uint32_t>{20250501, 20250502}));  // "x" and 40 skipped
    EXPECT_EQ(datesOf("GFEX", 2025), std::vector<uint32_t>{});  // its set does not exist

    auto tables = fh().getHolidays();
    // SHFE has calendars for 2024 and 2025, DCE only for 2025, so back() and [0] must be the same
    // object, not two equal copies.
    EXPECT_EQ(tables->getMarketInfo("SHFE")->getCalendars().back(), tables->getMarketInfo("DCE")->getCalendars()[0]);
    // CN-2025, CN-2024 and FIN-2025; the set NOSUCH adds nothing.
    EXPECT_EQ(tables->getCalendars().size(), 3u);

    // The market list takes the record of its code.
    auto market = QuoteDataMgr::getInstance().getMarkets().at(0);
    ASSERT_TRUE(market->getHolidays());
    EXPECT_TRUE(market->isHoliday(20251006));
    EXPECT_FALSE(market->isHoliday(20251007));

    // A second load replaces the tables without running the hook again.
    EXPECT_EQ(loadHolidayText("[holiday-2026]\nSHFE=CN\n[CN-2026]\n1=1\n"), L"");
    EXPECT_EQ(hookRuns, 1);
    EXPECT_EQ(datesOf("SHFE", 2026), std::vector<uint32_t>{20260101});
    EXPECT_EQ(datesOf("SHFE", 2025), std::vector<uint32_t>{});
}

TEST_F(ForexHolidayTest, WalkStopsAtTheFirstOtherSection) {
    // CN-2025 is defined on purpose: SHFE still has no 2025 dates because its line in the later
    // section was not read, not because the set is missing.
    EXPECT_EQ(loadHolidayText("[holiday-2024]\nSHFE=CN\n[holidayA]\nx=1\n[holidayB-holiday-2025]\nSHFE=CN\n"
                              "[CN-2024]\n1=1\n[CN-2025]\n1=1\n"),
              L"");
    EXPECT_EQ(datesOf("SHFE", 2024), std::vector<uint32_t>{20240101});
    EXPECT_EQ(datesOf("SHFE", 2025), std::vector<uint32_t>{});
}

TEST_F(ForexHolidayTest, BrokenFilesKeepThePreviousTables) {
    ASSERT_EQ(loadHolidayText(kCalendar), L"");
    // Kept to compare pointers: a failed load must leave the same table object in place, not an
    // equal rebuild.
    auto before = fh().getHolidays();

    struct Case {
        const char* what;
        std::string text;
        const wchar_t* error;
    } cases[] = {
        {"no holiday section", "[Alpha]\nSHFE=CN\n[CN-2025]\n1=1\n", L"加载节假日数据失败， 没有找到节假日信息"},
        {"section without ]", "[holiday-2025\nSHFE=CN\n", L"加载节假日数据失败"},
        {"line without =", "[holiday-2025]\nSHFE\n", L"加载节假日数据失败"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loadHolidayText(c.text), c.error) << c.what;
        EXPECT_EQ(fh().getHolidays(), before) << c.what;
    }
    EXPECT_EQ(fh().loadHoliday(dir.str(), "missing.ini"), L"加载节假日数据失败");
    EXPECT_EQ(fh().loadHoliday("", "HolidayX.ini"), L"加载节假日数据失败，路径或文件名为空");
    EXPECT_EQ(fh().loadHoliday(dir.str(), ""), L"加载节假日数据失败，路径或文件名为空");
    EXPECT_EQ(fh().getHolidays(), before);

    // A section at or after "holiday" that is no year section: empty tables.
    EXPECT_EQ(loadHolidayText("[zzz]\na=b\n"), L"");
    // This load counts as a success, so unlike the failures above it does replace the tables.
    EXPECT_TRUE(fh().getHolidays()->getCalendars().empty());
}

TEST_F(ForexHolidayTest, ForexRate) {
    EXPECT_EQ(fh().getRiskFreeRate(), INVALID_VALUE);
    // The file gives percent and the getter a fraction: 2.5 becomes 0.025. Rows depend on their
    // order, since the failing ones expect the 0.0175 left by the second row. Section and key are
    // matched without regard to case.
    struct Case {
        const char* text;
        const wchar_t* error;
        double rate;  // afterwards
    } cases[] = {
        {"[FOREX]\nriskfree=2.5\n", L"", 0.025},
        {"[forex]\nRISKFREE=1.75\nother=9\n", L"", 0.0175},
        {"[FOREX]\nusd=7.1\n", L"加载外汇数据失败，找不到RISKFREE", 0.0175},
        {"[RATES]\nriskfree=3\n", L"加载外汇数据失败，找不到FOREX", 0.0175},
        {"[FOREX]\nriskfree=abc\n", L"加载外汇数据失败，找不到RISKFREE", 0.0175},
        {"[FOREX\nriskfree=3\n", L"加载外汇数据失败", 0.0175},
    };
    for (const Case& c : cases) {
        vxtest::writeFile(dir / "forex.ini", c.text);
        EXPECT_EQ(fh().loadForexFile((dir / "forex.ini").string()), c.error) << c.text;
        EXPECT_DOUBLE_EQ(fh().getRiskFreeRate(), c.rate) << c.text;
    }
    EXPECT_EQ(fh().loadForexFile((dir / "none.ini").string()), L"加载外汇数据失败");

    // The data folder's copy comes first.
    vxtest::writeFile(std::string(PathConfig::getInstance().dirCacheCfgA()) + "/forex.ini", "[FOREX]\nriskfree=4\n");
    EXPECT_EQ(fh().loadForex(), L"");
    EXPECT_DOUBLE_EQ(fh().getRiskFreeRate(), 0.04);
}

}  // namespace
