// The condition-order files without a window: the export read back by the
// import field by field, the rows and headers the import refuses with their
// rows, columns and reasons, the cells it refuses rather than bends, the
// encodings and line forms it reads and the broken ones it names, the file
// checks, and the export read by a spreadsheet-like reader (Python's csv module).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Halvane/Logs/LogTypes.h"
#include "Include/VXFunctions.h"
#include "ConditionFixture.h"
#include "Position/BooksFixture.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "TradeUI/DlgReport/ConditionCsv.h"
#include "tests/Trade/VXTrade/EmptyConditionRules.h"
#include "tests/support/TestSupport.h"

namespace conditioncsvtest {

using Rejected = std::vector<std::pair<int32_t, std::wstring>>;

// The rows and reasons of the rejected rows, for cases that check only those.
Rejected reasonsOf(const ConditionCsv::Result& r) {
    Rejected out;
    for (const ConditionCsv::Rejection& x : r.rejected) out.emplace_back(x.row, x.reason);
    return out;
}

class ConditionCsvTest : public ::testing::Test, public books::BooksEnv {
protected:
    void SetUp() override {
        setUpBooks();
        vxtest::emptyConditionRules();
        ConditionRules::getInstance().setClock([] { return int64_t(1718157600); });
    }
    void TearDown() override {
        vxtest::emptyConditionRules();
        ConditionRules::getInstance().setClock({});
        tearDownBooks();
    }
    static ConditionRules& registry() { return ConditionRules::getInstance(); }

    // A limit buy of 2 lots at 3500 on rb2410 for the books' account.
    ConditionRuleRef newRule(uint8_t triggerType) { return conditiontest::limitBuy(account->getID(), rb, triggerType); }
    static std::string utf8(const std::wstring& text) { return to_utf8String(text); }
    // A UTF-8 file of the header and the rows, each line ended by CR LF.
    static std::string file(const std::wstring& header, const std::vector<std::wstring>& rows) {
        std::wstring text = header + L"\r\n";
        for (const std::wstring& r : rows) text += r + L"\r\n";
        return utf8(text);
    }
};

constexpr const wchar_t* kHeader = L"账号,合约代码,价格,数量,买卖,开平,投保,条件类型,有效期,触发时间,";

// Everything the import reads of an order, for comparing two orders.
std::wstring fieldsOf(const ConditionRule& r) {
    return fmt::format(L"acc={} code={} price={:.6f} type={} vol={} dir={} off={} hedge={} close={} trig={} "
                       L"tpt={} cmp={} tp={} cnt={} time={} valid={} sl={}/{}/{} tp={}/{} state={}",
                       r.getAccGroupKey().getID(), to_wide(tradeCodeOf(r.codeKey)),
                       r.price, r.priceType, r.volume, int(r.direction), int(r.offset), int(r.hedge),
                       r.rulePackage.getCloseType(), r.triggerType, r.triggerPriceType, r.compareType,
                       r.triggerPrice, r.triggerCount, r.triggerTime, r.validity, r.stopLoss, r.stopLossFloat,
                       r.stopLossPriceType, r.takeProfit, r.takeProfitPriceType, r.getState());
}

// Export, then import: every account order comes back paused, field by field,
// under no key yet; the trigger time is column 17's, not the fire time of
// column 25; a group's order has an empty line; "--" prices are refused.
TEST_F(ConditionCsvTest, ExportThenImportRecreatesEveryAccountOrder) {
    std::vector<ConditionRuleRef> rules;
    auto limit = newRule(ConditionRule::kTriggerTime);
    limit->price = 3500.123456789;
    limit->triggerTime = 93000;
    limit->validity = ConditionRule::kValidAlways;
    limit->stopLoss = 5;
    limit->stopLossFloat = 2;
    limit->stopLossPriceType = 1;
    limit->takeProfit = 7;
    limit->takeProfitPriceType = 4;
    rules.push_back(limit);
    auto price = newRule(ConditionRule::kTriggerPrice);
    price->priceType = 2;
    price->price = INVALID_VALUE;
    price->triggerPriceType = 6;
    price->compareType = ConditionRule::kLessEqual;
    price->triggerPrice = 3480.5;
    price->triggerCount = 3;
    rules.push_back(price);
    auto close = newRule(ConditionRule::kTriggerOpen);
    close->offset = '3';
    close->direction = '1';
    close->hedge = '3';
    close->codeKey = m09;
    close->rulePackage.setCloseType(RulePackage::kCloseYesterdayFirst);
    rules.push_back(close);
    auto group = newRule(ConditionRule::kTriggerPreOrder);
    group->accGroupKey = SelAccGroupKey(SelAccGroupKeyView::kGroup, account->getID());
    rules.push_back(group);
    auto noPrice = newRule(ConditionRule::kTriggerContinuous);
    noPrice->price = INVALID_VALUE;
    rules.push_back(noPrice);
    for (const auto& r : rules) ASSERT_EQ(registry().addRule(r, 3362, false), L"");
    // Fired yesterday at a time that is not the trigger time.
    limit->setState(ConditionRule::kPaused);

    const ReportExportText text = ConditionCsv::exportText(ConditionRules::kRules);
    const ConditionCsv::Result back = ConditionCsv::read(text.bytes());
    EXPECT_EQ(back.error, L"");
    // Rows are numbered without the group's empty line.
    EXPECT_EQ(reasonsOf(back), (Rejected{{4, L"无效的价格"}}));
    ASSERT_EQ(back.rules.size(), 3u);
    limit->price = 3500.123457;
    const std::vector<ConditionRuleRef> expected{limit, price, close};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fieldsOf(*back.rules[i]), fieldsOf(*expected[i])) << i;
        EXPECT_EQ(back.rules[i]->getID(), 0) << "no key before the registry stamps it";
    }

    // The paused filter exports only paused orders.
    limit->setState(ConditionRule::kRunning);
    {
        std::unique_lock lock(registry().lock());
        auto& paused = registry().getRulesUnsafe(ConditionRules::kPausedRules);
        paused.erase(std::find(paused.begin(), paused.end(), limit));
    }
    const ConditionCsv::Result pausedOnly = ConditionCsv::read(ConditionCsv::exportText(ConditionRules::kPausedRules).bytes());
    EXPECT_EQ(pausedOnly.rules.size(), 2u);
    EXPECT_EQ(reasonsOf(pausedOnly), (Rejected{{3, L"无效的价格"}}));
}

// The header and the 28 fields of a line, as a spreadsheet-like reader reads
// the file: Python's csv module with the tab as delimiter.
TEST_F(ConditionCsvTest, PythonCsvReadsTheSameCells) {
    auto rule = newRule(ConditionRule::kTriggerPrice);
    rule->triggerPrice = 3490;
    ASSERT_EQ(registry().addRule(rule, 3362, false), L"");
    vxtest::TempDir dir;
    const std::string path = (dir.path() / "out.csv").string();
    ASSERT_EQ(writeReportFile(path, ConditionCsv::exportText(ConditionRules::kRules)), ReportExportResult::Written);
    const std::string command =
        "python3 -c \"import csv,sys\nfor row in csv.reader(open(sys.argv[1], encoding='utf-16', newline=''), "
        "delimiter='\\t'):\n    print('|'.join(row))\" " + path;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ASSERT_EQ(pclose(pipe), 0) << out;
    std::wstring expected;
    for (const wchar_t* name : ConditionCsv::exportHeader()) expected += std::wstring(name) + L"|";
    expected += L"\n";
    for (const std::wstring& cell : ConditionCsv::historyCells(*rule)) expected += cell + L"|";
    expected += L"\n";
    EXPECT_EQ(to_wideFromUtf8(out), expected);
}

// Headers without required names end the import before any row.
TEST_F(ConditionCsvTest, MissingRequiredNamesAreListedInOrder) {
    const std::wstring eight = L"缺少字段：合约代码,价格,数量,买卖,开平,有效期,投保,条件类型";
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring error;
    } cases[] = {
        {"only 账号 and a tab", utf8(L"账号\t\r\nu1\t\r\n"), eight},
        // The line's end ends the last cell too: the same as with the tab.
        {"only 账号", utf8(L"账号\r\nu1\r\n"), eight},
        {"only 账号, no line end", utf8(L"账号"), eight},
        {"names are not trimmed", utf8(L" 账号,合约代码,价格,数量,买卖,开平,有效期,投保,条件类型\r\n"),
         L"缺少字段：账号"},
        {"no header at all", "\r\n\r\n\n", L"缺少字段：账号,合约代码,价格,数量,买卖,开平,有效期,投保,条件类型"},
    };
    for (const Case& c : cases) {
        const ConditionCsv::Result r = ConditionCsv::read(c.bytes);
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_TRUE(r.rules.empty() && r.rejected.empty()) << c.name;
    }
}

// One row at a time under the same header: what it becomes or why it is refused.
TEST_F(ConditionCsvTest, EachRowIsReadOrRefusedWithItsReason) {
    struct Case {
        std::wstring row;
        std::wstring reason;  // empty: accepted
        std::function<void(const ConditionRule&)> check;
    } cases[] = {
        {L"u1,rb2410,3500.5,2,买,开仓,投机,开盘触发,当日有效,,", L"",
         [](const ConditionRule& r) {
             EXPECT_EQ(r.priceType, 3);
             EXPECT_EQ(r.price, 3500.5);
             EXPECT_EQ(r.getState(), ConditionRule::kPaused);
         }},
        {L"u1,rb2410,对手价,2,买,开仓,投机,开盘触发,当日有效,,", L"",
         [](const ConditionRule& r) {
             EXPECT_EQ(r.priceType, 2);
             EXPECT_EQ(r.price, INVALID_VALUE);
         }},
        {L"u1,rb2410,abc,2,买,开仓,投机,开盘触发,当日有效,,", L"无效的价格", {}},
        {L"u1,rb2410,,2,买,开仓,投机,开盘触发,当日有效,,", L"无效的价格", {}},
        {L"u1,rb2410,--,2,买,开仓,投机,开盘触发,当日有效,,", L"无效的价格", {}},
        {L"u1,rb2410,1e300,2,买,开仓,投机,开盘触发,当日有效,,", L"无效的价格", {}},
        {L"u1,rb2410,3500,2,买,开仓,投机,时间触发,当日有效,9:5:0,", L"",
         [](const ConditionRule& r) { EXPECT_EQ(r.triggerTime, 90500u); }},
        {L"u1,rb2410,3500,2,买,开仓,投机,时间触发,当日有效,09:05,", L"无效的触发时间", {}},
        {L"u1,rb2410,3500,2,买,开仓,投机,时间触发,当日有效,-1:0:0,", L"无效的触发时间", {}},
        {L"u1,rb2410,3500,2,买,开仓,投机,开盘触发,无效,,", L"无效的有效日期类型", {}},
        // A text that names no validity is refused, not read as 当日有效.
        {L"u1,rb2410,3500,2,买,开仓,投机,开盘触发,每日,,", L"无效的有效日期类型", {}},
        {L"u1,rb2410,3500,2,买,开仓,投机,开盘触发,,,", L"无效的有效日期类型", {}},
        {L"u1,rb2410,3500,2,买,开仓,投机,开盘触发,永久有效", L"",
         [](const ConditionRule& r) { EXPECT_EQ(r.validity, ConditionRule::kValidAlways); }},
        {L"u1,rb2410,3500,0,买,开仓,投机,开盘触发,当日有效,,", L"无效的数量", {}},
        {L"u1,rb2410,3500,-3,买,开仓,投机,开盘触发,当日有效,,", L"无效的数量", {}},
        {L"u1,rb2410,3500,x,买,开仓,投机,开盘触发,当日有效,,", L"无效的数量", {}},
        {L"u9,rb2410,3500,2,买,开仓,投机,开盘触发,当日有效,,", L"账号不存在", {}},
        {L"\"u1\",rb2410,3500,2,买,开仓,投机,开盘触发,当日有效,,", L"账号不存在", {}},
        {L"u1,,3500,2,买,开仓,投机,开盘触发,当日有效,,", L"合约代码不存在", {}},
        {L"u1,rb2410,3500,2,买,开仓,投,开盘触发,当日有效,,", L"无效的投机类型", {}},
        {L"u1,rb2410,3500,2,买入,开仓,投机,开盘触发,当日有效,,", L"无效的买卖方向", {}},
        {L"u1,rb2410,3500,2,买,开,投机,开盘触发,当日有效,,", L"无效的开平类型", {}},
        {L"u1,rb2410,3500,2,买,开仓,投机,开盘,当日有效,,", L"无效的条件类型", {}},
        {L"u1,rb2410,3500,2,买,开仓,投机,价格触发,当日有效,,", L"缺少字段：触发价格类型", {}},
        // Validity is checked before the price, the price before the direction.
        {L"u1,rb2410,abc,2,卖出,开仓,投机,开盘触发,无效,,", L"无效的有效日期类型", {}},
        {L"u1,rb2410,abc,2,卖出,开仓,投机,开盘触发,当日有效,,", L"无效的价格", {}},
    };
    for (const Case& c : cases) {
        const ConditionCsv::Result r = ConditionCsv::read(file(kHeader, {c.row}));
        ASSERT_EQ(r.error, L"") << utf8(c.row);
        if (c.reason.empty()) {
            ASSERT_EQ(r.rules.size(), 1u) << utf8(c.row) << " " << utf8(ConditionCsv::rejectedText(r));
            if (c.check) c.check(*r.rules[0]);
        } else {
            EXPECT_TRUE(r.rules.empty()) << utf8(c.row);
            EXPECT_EQ(reasonsOf(r), (Rejected{{1, c.reason}})) << utf8(c.row);
        }
    }
}

// A price trigger's and the stop settings' own columns: required only where
// they are used; a closing order's stop columns are not read.
TEST_F(ConditionCsvTest, PriceTriggerAndStopColumns) {
    const std::wstring header = std::wstring(kHeader) + L"触发价格类型,触发比较方式,触发价格,触发次数,止损价位,止损浮动,止盈价位,止盈委托价,";
    struct Case {
        std::wstring row;
        std::wstring reason;
    } cases[] = {
        {L"u1,rb2410,3500,2,买,开仓,投机,价格触发,当日有效,,最新价,<=,3490,2,0,0,0,,", L""},
        {L"u1,rb2410,3500,2,买,开仓,投机,价格触发,当日有效,,现价,<=,3490,2,0,0,0,,", L"无效的触发价格类型"},
        {L"u1,rb2410,3500,2,买,开仓,投机,价格触发,当日有效,,最新价,<,3490,2,0,0,0,,", L"无效的触发比较方式"},
        {L"u1,rb2410,3500,2,买,开仓,投机,价格触发,当日有效,,最新价,>=,x,2,0,0,0,,", L"无效的触发价格"},
        // A stop-loss distance needs its price type, which the header lacks.
        {L"u1,rb2410,3500,2,买,开仓,投机,开盘触发,当日有效,,,,,,5,1,0,,", L"缺少字段：止损价格类型"},
        {L"u1,rb2410,3500,2,卖,平仓,投机,开盘触发,当日有效,,,,,,5,1,0,,", L""},
        {L"u1,rb2410,3500,2,买,开仓,投机,开盘触发,当日有效,,,,,,0,0,4,最新,", L"无效的止盈价格类型"},
        {L"u1,rb2410,3500,2,买,开仓,投机,开盘触发,当日有效,,,,,,0,0,4,市价,", L""},
    };
    for (const Case& c : cases) {
        const ConditionCsv::Result r = ConditionCsv::read(file(header, {c.row}));
        if (c.reason.empty()) EXPECT_EQ(r.rules.size(), 1u) << utf8(c.row) << utf8(ConditionCsv::rejectedText(r));
        else EXPECT_EQ(reasonsOf(r), (Rejected{{1, c.reason}})) << utf8(c.row);
    }
    // Both rows of a pair are taken: nothing checks for duplicates.
    const std::wstring row = L"u1,rb2410,3500,2,买,开仓,投机,开盘触发,当日有效,,,,,,0,0,0,,";
    const ConditionCsv::Result two = ConditionCsv::read(file(header, {row, L"", row}));
    ASSERT_EQ(two.rules.size(), 2u);
    EXPECT_NE(two.rules[0], two.rules[1]);
}

// Encodings and line forms, each with its exact reasons and row numbers.
TEST_F(ConditionCsvTest, EncodingsAndLineFormsOfTheCorpus) {
    const std::wstring good = L"u1,rb2410,3500,2,买,开仓,投机,开盘触发,当日有效,,";
    const std::wstring bad = L"u1,rb2410,3500,2,买,开仓,投机,开盘触发,无效,,";
    const std::wstring text = std::wstring(kHeader) + L"\r\n" + good + L"\r\n\r\n" + bad + L"\n" + good + L"\r";
    std::string utf16le = "\xFF\xFE";
    for (char16_t u : to_u16(text)) {
        utf16le.push_back(static_cast<char>(u & 0xFF));
        utf16le.push_back(static_cast<char>(u >> 8));
    }
    const Rejected badSecond{{2, L"无效的有效日期类型"}};
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring error;
        size_t rules;
        Rejected rejected;
    } cases[] = {
        {"UTF-16LE with its mark", utf16le, L"", 2, badSecond},
        {"UTF-16LE with an odd byte", utf16le + "\x41", L"", 2, badSecond},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8(text), L"", 2, badSecond},
        {"UTF-8 without a mark", utf8(text), L"", 2, badSecond},
        {"GB18030", to_gbk(text), L"", 2, badSecond},
        {"UTF-16 big-endian", "\xFE\xFF" + utf8(text), L"无法识别的编码格式", 0, {}},
        {"two bytes", "\xFF\xFE", L"文件内容无效", 0, {}},
        {"no final line end", utf8(std::wstring(kHeader) + L"\n" + bad + L"\n" + good), L"", 1,
         Rejected{{1, L"无效的有效日期类型"}}},
        {"NUL bytes inside a cell", utf8(std::wstring(kHeader) + L"\n") + std::string("u1\0,rb2410", 10) +
                                        utf8(L",3500,2,买,开仓,投机,开盘触发,当日有效,,\n"),
         L"", 0, Rejected{{1, L"账号不存在"}}},
        {"tabs and commas mixed", utf8(std::wstring(kHeader) + L"\nu1\trb2410,3500\t2,买\t开仓,投机\t开盘触发,当日有效\n"),
         L"", 1, {}},
    };
    for (const Case& c : cases) {
        const ConditionCsv::Result r = ConditionCsv::read(c.bytes);
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_EQ(r.rules.size(), c.rules) << c.name << " " << utf8(ConditionCsv::rejectedText(r));
        EXPECT_EQ(reasonsOf(r), c.rejected) << c.name;
    }
    // Text read by its code page: GB18030 names and cells come back as written.
    const ConditionCsv::Result gb = ConditionCsv::read(to_gbk(std::wstring(kHeader) + L"\n" + good + L"\n"));
    ASSERT_EQ(gb.rules.size(), 1u);
    EXPECT_EQ(gb.rules[0]->hedge, '1');
    EXPECT_EQ(ConditionCsv::rejectedText(ConditionCsv::read(utf16le)), L"第2行“有效期”列“无效”：无效的有效日期类型");
}

// A row of 100,000 cells reads its known columns and stops looking after the
// last of them.
TEST_F(ConditionCsvTest, VeryLongLinesAreRead) {
    std::wstring row = L"u1,rb2410,3500,2,买,开仓,投机,开盘触发,当日有效,,";
    row.append(100000, L',');
    std::wstring header = kHeader;
    header.append(100000, L'\t');
    const ConditionCsv::Result r = ConditionCsv::read(file(header, {row, row}));
    EXPECT_EQ(r.rules.size(), 2u);
}

// The file checks before anything is decoded.
TEST_F(ConditionCsvTest, FileChecks) {
    vxtest::TempDir dir;
    const auto path = [&](const char* name) { return (dir.path() / name).string(); };
    std::ofstream(path("two")) << "ab";
    std::ofstream(path("ok")) << utf8(std::wstring(kHeader) + L"\nu1,rb2410,3500,2,买,开仓,投机,开盘触发,当日有效\n");
    std::filesystem::create_directory(path("folder"));
    {
        std::ofstream(path("huge"));
        std::filesystem::resize_file(path("huge"), ConditionCsv::kMaxFileBytes + 1);
    }
    struct Case {
        const char* name;
        std::wstring error;
        size_t rules;
    } cases[] = {
        {"missing", L"文件不存在", 0}, {"folder", L"无法打开文件", 0}, {"two", L"文件内容无效", 0},
        {"huge", L"文件内容无效", 0},  {"ok", L"", 1},
    };
    for (const Case& c : cases) {
        const ConditionCsv::Result r = ConditionCsv::readFile(path(c.name));
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_EQ(r.rules.size(), c.rules) << c.name;
    }

    // A named pipe is refused at once, without waiting for a writer.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    auto pending = std::async(std::launch::async, [&] { return ConditionCsv::readFile(path("pipe")).error; });
    const bool answered = pending.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!answered) {
        // Let the reader go before failing: a writer ends its wait.
        const int writer = ::open(path("pipe").c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    ASSERT_TRUE(answered) << "the import waited on the pipe";
    EXPECT_EQ(pending.get(), L"无法打开文件");
}

// An instrument nobody knows is accepted and added paused; it fails only when
// resumed, with the start's own reason.
TEST_F(ConditionCsvTest, UnknownInstrumentFailsOnlyAtResume) {
    const ConditionCsv::Result r =
        ConditionCsv::read(file(kHeader, {L"u1,zz9999,3500,2,买,开仓,投机,开盘触发,当日有效,,"}));
    ASSERT_EQ(r.rules.size(), 1u);
    ASSERT_EQ(registry().addRule(r.rules[0], kLogUserConditionImport, false), L"");
    EXPECT_EQ(r.rules[0]->getState(), ConditionRule::kPaused);
    EXPECT_EQ(r.rules[0]->resume(), L"没有找到合约信息");
}

// Every cell that is not exactly a value of its column refuses its row, named
// with the row and the column and quoted (cut when long): the cell is never
// read as the number it starts with, rounded, or taken as a time of no day.
TEST_F(ConditionCsvTest, BadCellsAreRefusedWithTheirRowAndColumn) {
    const std::wstring header = std::wstring(kHeader) + L"触发价格类型,触发比较方式,触发价格,触发次数,止损价位,止损委托价,";
    const std::wstring huge(65536, L'9');
    struct Case {
        std::wstring row, column, cell, reason;  // reason empty: the row is taken
    } cases[] = {
        {L"u1,rb2410,3500,1.9,买,开仓,投机,开盘触发,当日有效,,", L"数量", L"1.9", L"无效的数量"},
        {L"u1,rb2410,3500,2e3,买,开仓,投机,开盘触发,当日有效,,", L"数量", L"2e3", L"无效的数量"},
        {L"u1,rb2410,3500,3500abc,买,开仓,投机,开盘触发,当日有效,,", L"数量", L"3500abc", L"无效的数量"},
        {L"u1,rb2410,3500, 2,买,开仓,投机,开盘触发,当日有效,,", L"数量", L" 2", L"无效的数量"},
        {L"u1,rb2410,3500,,买,开仓,投机,开盘触发,当日有效,,", L"数量", L"", L"无效的数量"},
        {L"u1,rb2410,3500,2147483648,买,开仓,投机,开盘触发,当日有效,,", L"数量", L"2147483648", L"无效的数量"},
        {L"u1,rb2410,3500," + huge + L",买,开仓,投机,开盘触发,当日有效,,", L"数量", std::wstring(24, L'9') + L"…",
         L"无效的数量"},
        {L"u1,rb2410,-3500,2,买,开仓,投机,开盘触发,当日有效,,", L"价格", L"-3500", L"无效的价格"},
        {L"u1,rb2410,3500abc,2,买,开仓,投机,开盘触发,当日有效,,", L"价格", L"3500abc", L"无效的价格"},
        {L"u1,rb2410,2e3,2,买,开仓,投机,开盘触发,当日有效,,", L"价格", L"2e3", L"无效的价格"},
        {L"u1,rb2410,0,2,买,开仓,投机,开盘触发,当日有效,,", L"价格", L"0", L"无效的价格"},
        {L"u1,rb2410,3500.,2,买,开仓,投机,开盘触发,当日有效,,", L"价格", L"3500.", L"无效的价格"},
        {L"u1,rb2410,0." + huge + L",2,买,开仓,投机,开盘触发,当日有效,,", L"价格",
         L"0." + std::wstring(22, L'9') + L"…", L"无效的价格"},
        {L"u1,rb2410,3500,2,买,开仓,投机,时间触发,当日有效,25:61:61,", L"触发时间", L"25:61:61", L"无效的触发时间"},
        {L"u1,rb2410,3500,2,买,开仓,投机,时间触发,当日有效,9:05:00 ,", L"触发时间", L"9:05:00 ", L"无效的触发时间"},
        {L"u1,rb2410,3500,2,买,开仓,投机,时间触发,当日有效,,", L"触发时间", L"", L"无效的触发时间"},
        {L"u1,rb2410,3500,2,买,开仓,投机,价格触发,当日有效,,最新价,<=,-3500,1,,,", L"触发价格", L"-3500",
         L"无效的触发价格"},
        {L"u1,rb2410,3500,2,买,开仓,投机,价格触发,当日有效,,最新价,<=,3490,1.5,,,", L"触发次数", L"1.5",
         L"无效的触发次数"},
        {L"u1,rb2410,3500,2,买,开仓,投机,开盘触发,当日有效,,,,,,5abc,对手价,", L"止损价位", L"5abc",
         L"无效的止损价位"},
        {L"u1,rb2410\x01,3500,2,买,开仓,投机,开盘触发,当日有效,,", L"合约代码", L"rb2410?", L"合约代码不存在"},
        {L"u1,rb2410,3500,2,买,开仓,投机,开盘触发,当日有效,,,,,,,,", L"", L"", L""},
    };
    std::vector<std::wstring> rows;
    for (const Case& c : cases) rows.push_back(c.row);
    const ConditionCsv::Result r = ConditionCsv::read(file(header, rows));
    ASSERT_EQ(r.error, L"");
    EXPECT_EQ(r.rules.size(), 1u);
    size_t next = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        if (c.reason.empty()) continue;
        ASSERT_LT(next, r.rejected.size());
        EXPECT_EQ(r.rejected[next++], (ConditionCsv::Rejection{static_cast<int32_t>(i + 1), c.column, c.cell, c.reason}))
            << utf8(c.row.substr(0, 80));
    }
    EXPECT_EQ(next, r.rejected.size());
    // Each line of the box: the row, the column, the cell as written, the reason.
    const std::wstring text = ConditionCsv::rejectedText(r);
    EXPECT_EQ(text.substr(0, text.find(L"\r\n")), L"第1行“数量”列“1.9”：无效的数量");
    EXPECT_NE(text.find(L"\r\n第5行“数量”列（空）：无效的数量\r\n"), std::wstring::npos);
}

// A column the header lacks is named in the reason alone, with the row.
TEST_F(ConditionCsvTest, MissingColumnIsNamedInTheReason) {
    const ConditionCsv::Result r =
        ConditionCsv::read(file(kHeader, {L"u1,rb2410,3500,2,买,开仓,投机,价格触发,当日有效,,"}));
    ASSERT_EQ(r.rejected.size(), 1u);
    EXPECT_EQ(r.rejected[0], (ConditionCsv::Rejection{1, L"", L"", L"缺少字段：触发价格类型"}));
    EXPECT_EQ(ConditionCsv::rejectedText(r), L"第1行：缺少字段：触发价格类型");
}

// A byte that breaks the file's encoding ends the import naming its offset from
// the file's start; a UTF-8 file with one stray byte is not read as GB18030
// (which would report every header name missing), wherever the byte is.
TEST_F(ConditionCsvTest, BrokenEncodingNamesTheByteOffset) {
    const std::string head = utf8(std::wstring(kHeader) + L"\r\n");
    const std::string row = utf8(L"u1,rb2410,3500,2,买,开仓,投机,开盘触发,当日有效,,\r\n");
    std::string utf16 = "\xFF\xFE";
    for (char16_t u : to_u16(std::wstring(kHeader) + L"\r\n")) {
        utf16.push_back(static_cast<char>(u & 0xFF));
        utf16.push_back(static_cast<char>(u >> 8));
    }
    const size_t lone = utf16.size();
    utf16 += std::string("\x00\xD8\x41\x00", 4);  // a high surrogate, then 'A'
    const std::string gb = to_gbk(std::wstring(kHeader) + L"\r\n");
    const auto at = [](size_t offset, const wchar_t* encoding) {
        return fmt::format(L"文件编码无效：偏移{}字节处不是有效的{}字符", offset, encoding);
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring error;
    } cases[] = {
        {"UTF-8, a stray byte in a row", head + "u1\xFF" + row, at(head.size() + 2, L"UTF-8")},
        {"UTF-8, a stray byte in the header", utf8(L"账号,") + "\xC0" + head + row, at(utf8(L"账号,").size(), L"UTF-8")},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + head + "\xFE" + row, at(head.size() + 3, L"UTF-8")},
        {"UTF-16LE, half a pair", utf16, at(lone, L"UTF-16LE")},
        {"GB18030, a byte no character starts with", gb + "u1,\xFF" + to_gbk(L"rb2410\r\n"), at(gb.size() + 3, L"GB18030")},
    };
    for (const Case& c : cases) {
        const ConditionCsv::Result r = ConditionCsv::read(c.bytes);
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_TRUE(r.rules.empty() && r.rejected.empty()) << c.name;
    }
}

// The demo's sample file, written as a spreadsheet writes it (UTF-8 with its
// mark, commas, no comma after the last cell): every row reads.
TEST_F(ConditionCsvTest, ShippedSampleFileReadsWhole) {
    const ConditionCsv::Result r = ConditionCsv::readFile(VX_GOLDEN_DIR "/../../../../cfg/demo/ConditionOrders.csv");
    EXPECT_EQ(r.error, L"");
    EXPECT_TRUE(r.rejected.empty()) << utf8(ConditionCsv::rejectedText(r));
    ASSERT_EQ(r.rules.size(), 3u);
    EXPECT_EQ(r.rules[0]->stopLoss, 5u);
    EXPECT_EQ(r.rules[0]->takeProfit, 10u);
    EXPECT_EQ(r.rules[1]->triggerTime, 145500u);
    EXPECT_EQ(r.rules[1]->rulePackage.getCloseType(), RulePackage::kCloseYesterdayFirst);
    // The last column of a line without a trailing comma is read.
    EXPECT_EQ(r.rules[1]->validity, ConditionRule::kValidAlways);
}

}  // namespace conditioncsvtest
