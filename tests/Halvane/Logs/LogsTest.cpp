/*
 * Checks the in-memory record list, the account's day file, the events posted for a record, the
 * fixed texts and the panel cells. Much of this goes through the one Logs instance of the process,
 * so records left by one test are still there in the next, and tests that count take the size
 * first. The file tests set a TestAccount, open the file with loadNoShared, add records, and flush
 * before reading the bytes back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/xchar.h>

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "LogsTestSupport.h"

using logstest::TestAccount;

namespace {

// A record line: "M" or "E", "|", "MM-DD hh:mm:ss.mmm", "|", source, "|",
// type, "|", text (which may itself hold "|").
struct RecordLine {
    std::wstring source, type, text;
};

// Returns nothing when the line does not fit the pattern. The first check asks for 21 characters
// (flag, bar, an 18-character stamp and one more), so the indexes up to 20 used below are in
// range. Only the first two bars after the stamp's bar split fields; a later one stays in the
// text.
std::optional<RecordLine> splitRecordLine(const std::wstring& line) {
    static const std::wstring stamp = L"00-00 00:00:00.000";
    if (line.size() < 3 + stamp.size() || (line[0] != L'M' && line[0] != L'E') || line[1] != L'|')
        return std::nullopt;
    // A 0 in the template accepts a digit, and other characters must match exactly. This checks
    // the shape only: 99-99 would pass as a date.
    for (size_t k = 0; k < stamp.size(); ++k) {
        const wchar_t c = line[2 + k];
        if (stamp[k] == L'0' ? !(c >= L'0' && c <= L'9') : c != stamp[k]) return std::nullopt;
    }
    size_t at = 2 + stamp.size();
    if (line[at] != L'|') return std::nullopt;
    const size_t second = line.find(L'|', at + 1);
    if (second == std::wstring::npos) return std::nullopt;
    const size_t third = line.find(L'|', second + 1);
    if (third == std::wstring::npos) return std::nullopt;
    return RecordLine{line.substr(at + 1, second - at - 1), line.substr(second + 1, third - second - 1),
                      line.substr(third + 1)};
}

// Takes the pending posts out of the hub, so the next call returns only what was posted in
// between.
std::vector<uint32_t> takeIds() {
    std::vector<uint32_t> out;
    for (const auto& d : CompanyMsgCenter::getInstance().takePending()) out.push_back(d.id);
    return out;
}

}  // namespace

TEST(LogsList, The888thRecordLeavesTheNewest800) {
    Logs::LogFile list;
    for (int i = 1; i <= 887; ++i) list.add(false, 2, L"", std::to_wstring(i));
    EXPECT_EQ(list.size(), 887u);
    // The cut goes well below the limit: adding number 888 drops the 88 oldest, 1 to 88. Index 0
    // is the newest, so index 799 holds 888 - 799 = 89, and an index past the end gives null.
    list.add(false, 2, L"", L"888");
    ASSERT_EQ(list.size(), 800u);
    EXPECT_EQ(list.at(0)->text, L"888");
    EXPECT_EQ(list.at(799)->text, L"89");
    EXPECT_EQ(list.at(800), nullptr);
}

TEST(LogsFile, LoginWritesHeldRecordsOldestFirstInTheLinePattern) {
    TestAccount account;
    Logs& logs = Logs::getInstance();
    // Not logged in: records are held. Records earlier tests of this process
    // left are held too and come first.
    logs.ordinary().close();
    const size_t earlier = logs.ordinary().size();
    logs.addLogText(9, L"", L"first");
    logs.addErrorText(1, L"12345678", L"a|b");  // "|" stays as it is
    logs.addLogText(7777, L"src", L"unknown type");

    std::wstring error = L"x";
    // Opening the file writes out the records held so far; an empty error means success. The next
    // record is added with the file already open.
    logs.ordinary().loadNoShared(error);
    EXPECT_EQ(error, L"");
    logs.addLogText(3301, L"12345678(甲)", L"登录成功");
    logs.ordinary().flush();

    EXPECT_EQ(to_utf8String(logs.ordinary().path()), account.logPath(20240102));
    bool bom = false;
    const auto all = logstest::fileLines(vxtest::readFile(account.logPath(20240102)), &bom);
    EXPECT_TRUE(bom);
    ASSERT_EQ(all.size(), earlier + 4);
    const std::vector<std::wstring> lines(all.end() - 4, all.end());
    // Source, type name and text for each line. Type 7777 has no name, so its field is empty, but
    // the record is still written.
    const wchar_t* expected[4][3] = {{L"", L"启动程序", L"first"},
                                     {L"12345678", L"错误", L"a|b"},
                                     {L"src", L"", L"unknown type"},
                                     {L"12345678(甲)", L"交易账号", L"登录成功"}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(to_utf8String(lines[i]));
        const std::optional<RecordLine> r = splitRecordLine(lines[i]);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->source, expected[i][0]);
        EXPECT_EQ(r->type, expected[i][1]);
        EXPECT_EQ(r->text, expected[i][2]);
    }
    EXPECT_EQ(lines[1][0], L'E');
    EXPECT_EQ(lines[0][0], L'M');
}

// Records before the login and records of the debug list are not failures:
// the first wait for the file, the second never have one. Nothing is
// reported, and the held record reaches the file when the login opens it.
TEST(LogsFile, RecordsWithoutAFileYetAreNoError) {
    TestAccount account(L"87654321");
    Logs& logs = Logs::getInstance();
    logs.ordinary().close();
    logs.ordinary().clearFailureReported();
    vxtest::LogCapture capture;
    logs.debug().add(false, 2, L"", L"debug only");
    logs.addLogText(9, L"", L"before the login");
    EXPECT_EQ(capture.text(), "");
    std::wstring error;
    logs.ordinary().loadNoShared(error);
    ASSERT_EQ(error, L"");
    logs.ordinary().flush();
    const auto lines = logstest::fileLines(vxtest::readFile(account.logPath(20240102)));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(L"before the login"), std::wstring::npos);
    EXPECT_EQ(capture.text(), "");
}

TEST(LogsFile, AFileWithContentGetsNoSecondMark) {
    TestAccount account;
    Logs::getInstance().ordinary().close();
    const size_t earlier = Logs::getInstance().ordinary().size();  // held records of earlier tests
    // The length is given because the literal holds zero bytes, which would otherwise end the
    // string early. The literal is split after FE because a hex escape would take the A as another
    // digit. The 8 bytes are the mark, A, CR and LF, two bytes each.
    vxtest::writeFile(account.logPath(20240102), std::string("\xFF\xFE" "A\0\r\0\n\0", 8));
    std::wstring error;
    Logs::getInstance().ordinary().loadNoShared(error);
    ASSERT_EQ(error, L"");
    Logs::getInstance().addLogText(2, L"", L"more");
    Logs::getInstance().ordinary().flush();
    const std::string bytes = vxtest::readFile(account.logPath(20240102));
    EXPECT_EQ(bytes.find("\xFF\xFE", 2), std::string::npos);
    const auto lines = logstest::fileLines(bytes);
    ASSERT_EQ(lines.size(), earlier + 2);
    EXPECT_EQ(lines[0], L"A");
    EXPECT_NE(lines.back().find(L"more"), std::wstring::npos);
}

TEST(LogsFile, ASecondProgramCannotOpenTheSameAccountButReadersCan) {
    TestAccount account;
    Logs::getInstance().ordinary().close();
    const size_t earlier = Logs::getInstance().ordinary().size();  // held records of earlier tests
    std::wstring error;
    Logs::getInstance().ordinary().loadNoShared(error);
    ASSERT_EQ(error, L"");
    Logs::getInstance().addLogText(2, L"", L"held");
    Logs::getInstance().ordinary().flush();

    // The child has a copy of the parent's path settings and trading day, so its own LogFile goes
    // for the same path while the parent keeps the file open.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Logs::LogFile second;
        std::wstring err;
        second.loadNoShared(err);
        // The child reports through its exit status, since a failed expectation there would not
        // reach the parent's test result. _exit skips destructors and exit handlers, so objects
        // copied from the parent, such as the account's temporary folder, are not destroyed in the
        // child as well.
        _exit(err == L"无法打开日志文件，主账号只能登录一个程序" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // A process that only reads is not blocked.
    std::ifstream reader(account.logPath(20240102), std::ios::binary);
    ASSERT_TRUE(reader.good());
    const auto lines = logstest::fileLines(vxtest::readFile(account.logPath(20240102)));
    ASSERT_EQ(lines.size(), earlier + 1);
    EXPECT_NE(lines.back().find(L"held"), std::wstring::npos);
}

TEST(LogsFile, ANewTradingDaysFileHoldsOnlyRecordsFromTheSwitchOn) {
    TestAccount account;
    Logs& logs = Logs::getInstance();
    // The list is the process's: earlier tests may have left records in it,
    // which the first open writes to the day's file before ours.
    const size_t before = logs.ordinary().size();
    std::wstring error;
    logs.ordinary().loadNoShared(error);
    logs.addLogText(2, L"", L"day one");
    TestAccount::setDay(20240103);
    logs.onTradingDayChanged(20240103);
    logs.addLogText(2, L"", L"day two");
    logs.ordinary().flush();

    const auto oldLines = logstest::fileLines(vxtest::readFile(account.logPath(20240102)));
    bool bom = false;
    const auto newLines = logstest::fileLines(vxtest::readFile(account.logPath(20240103)), &bom);
    ASSERT_GE(oldLines.size(), 2u);
    // The switch record is the last line of the old file, so "day one" stands just before it.
    EXPECT_NE(oldLines[oldLines.size() - 2].find(L"day one"), std::wstring::npos);
    EXPECT_NE(oldLines.back().find(L"切换交易日：20240103"), std::wstring::npos);
    EXPECT_TRUE(bom);
    ASSERT_EQ(newLines.size(), 1u);
    EXPECT_NE(newLines[0].find(L"day two"), std::wstring::npos);
    // The switch does not empty the list: it now also holds day one, the switch record and day
    // two.
    EXPECT_EQ(logs.ordinary().size(), before + 3);
}

TEST(LogsFile, NoAccountFolderFailsTheLogin) {
    // An earlier test of this process may have set an account: clear it.
    PathConfig::getInstance().setAccount(L"");
    vxtest::AssertCounter asserts;
    // A list of its own, so the size check below can count from zero.
    Logs::LogFile list;
    std::wstring error;
    list.loadNoShared(error);  // no account set in this process
    EXPECT_EQ(error, L"无法打开日志文件，主账号只能登录一个程序");
    EXPECT_FALSE(list.hasFile());
    list.add(false, 2, L"", L"kept in memory");
    EXPECT_EQ(list.size(), 1u);
    EXPECT_GE(asserts.delta(), 1u);
}

TEST(LogsEvents, OrdinaryErrorAndReturnRecordsPostTheirEvents) {
    Logs& logs = Logs::getInstance();
    std::vector<std::wstring> popped;
    // The sink refers to the local vector, so it has to be removed before the test returns.
    logs.setPopErrorSink([&](const Logs::LogMsgPtr& r) { popped.push_back(r->text); });
    // Drops posts left by earlier tests, since the checks below compare the whole list of ids.
    takeIds();

    logs.addLogText(2, L"", L"m");
    EXPECT_EQ(takeIds(), (std::vector<uint32_t>{kMsgLogRecord}));
    logs.addErrorText(1, L"", L"e");
    EXPECT_EQ(takeIds(), (std::vector<uint32_t>{kMsgErrorRecord}));
    EXPECT_EQ(popped, (std::vector<std::wstring>{L"e"}));

    LogRtnOrder rtn;
    rtn.instrumentId = "rb2405";
    rtn.direction = '0';
    rtn.offsetFlag = '0';
    rtn.hedgeFlag = '1';
    rtn.priceType = '1';
    rtn.volumeTotalOriginal = 2;
    rtn.statusMsg = "已撤单";
    rtn.brokerOrderSeq = 77;
    // Status 4 and 5 make an error record and 3 an ordinary one. A quiet call keeps the record and
    // its main event but posts no trade-log event and pops up nothing, as the row for 5 shows.
    struct Case {
        char status;
        bool quiet;
        std::vector<uint32_t> events;
        bool error;
        size_t popups;
    } cases[] = {
        {'4', false, {kMsgErrorRecord, kMsgTradeLogRecord}, true, 1},
        {'5', true, {kMsgErrorRecord}, true, 0},
        {'3', false, {kMsgLogRecord, kMsgTradeLogRecord}, false, 0},
    };
    for (const auto& c : cases) {
        popped.clear();
        rtn.submitStatus = c.status;
        logs.logRtnOrder(5, 6, L"acc", rtn, c.quiet);
        EXPECT_EQ(takeIds(), c.events) << c.status;
        auto r = logs.ordinary().at(0);
        EXPECT_EQ(r->isError, c.error);
        EXPECT_EQ(r->type, 247);
        // The parts follow the fields: 5 and 6 are the first two arguments, direction 0 gives 买入,
        // offset 0 开仓, hedge 1 投机 and price type 1 市价. The ordered volume is 2, and the traded
        // volume was left at its default, hence 成0手.
        EXPECT_EQ(r->text, L"[5:6]：rb2405 买入 开仓 投机 委2手 成0手 市价 已撤单 委托号77");
        EXPECT_EQ(popped.size(), c.popups);
    }
    logs.setPopErrorSink(nullptr);
}

TEST(LogsTexts, FixedTextsAndTheirLimits) {
    Logs& logs = Logs::getInstance();
    vxtest::AssertCounter asserts;

    const size_t held = logs.ordinary().size();  // earlier tests of this process add records
    logs.logError(Logs::RequestId{9}, L"a", nullptr);  // nothing without information
    EXPECT_EQ(logs.ordinary().size(), held);
    LogBrokerError info{31, "资金不足"};
    logs.logError(Logs::RequestId{9}, L"a", &info);
    EXPECT_EQ(logs.ordinary().at(0)->text, L"[请求号9]：[错误号31]资金不足");
    EXPECT_EQ(logs.ordinary().at(0)->type, 102);
    // With a type number instead of a RequestId, missing information still makes a record, with a
    // fixed text.
    logs.logError(104, L"a", nullptr);
    EXPECT_EQ(logs.ordinary().at(0)->text, L"未知错误");

    // A limit price beyond 1e18 prints "--"; a market order its price type.
    LogOrderParams p;
    p.direction = '1';
    p.offset = '3';
    p.hedge = '1';
    p.volume = 3;
    p.orderCondition = 3;
    p.price = 1e19;
    logs.logSmartOrder(11, L"a", p, 3304);
    EXPECT_EQ(logs.ordinary().at(0)->text, L"[11]： 卖平今3手 -- 超价0 投机 FAK 平今优先");
    // Limit prices print as the wide formatter prints them, to the key's
    // decimals (2 without an instrument), halves and large values included.
    p.priceType = 3;
    for (const double price : {3500.0, 3500.005, 0.125, 0.375, -12.5, 2.675, 123456789.987654321, 9.99e17}) {
        p.price = price;
        logs.logSmartOrder(11, L"a", p, 3304);
        // The price is first rounded to six decimals and then printed with two. 0.125 and 0.375
        // are exact halves in binary, while 2.675 is stored slightly below its value and prints as
        // 2.67. 9.99e17 is still under the limit and prints as a number.
        const std::wstring digits = fmt::format(L"{:.2f}", std::round(price * 1e6) / 1e6);
        EXPECT_EQ(logs.ordinary().at(0)->text, L"[11]： 卖平今3手 " + digits + L" 超价0 投机 FAK 平今优先") << price;
    }
    // The price is still 9.99e17 from the loop, but a market order prints 市价 in its place.
    p.priceType = 1;
    p.offset = '0';
    p.ruleDescriptions = {L"拆单", L"追单"};
    logs.logSmartOrder(12, L"a", p, 3304);
    EXPECT_EQ(logs.ordinary().at(0)->text, L"[12]： 卖开仓3手 市价 超价0 投机 FAK 拆单; 追单");

    // No key: nothing is logged.
    const size_t before = logs.ordinary().size();
    logs.logOrder(3304, 1, 2, L"a", CodeKey(), p);
    EXPECT_EQ(logs.ordinary().size(), before);

    // A 300-character text keeps 255 characters and writes one "assert".
    const uint64_t assertsBefore = asserts.delta();
    logs.addLog(2, L"", L"{}", std::wstring(300, L'x'));
    EXPECT_EQ(logs.ordinary().at(0)->text.size(), 255u);
    // The counter covers the whole test, so only the difference from just before the call is
    // compared.
    EXPECT_EQ(asserts.delta() - assertsBefore, 1u);

    LogSPLWatcher w{CodeKey(), '2', '1'};
    // Prints as volume 2 and three values: 3500.1234567 rounds to six decimals as 3500.123457, 0
    // stays 0, and INVALID_VALUE becomes "--".
    LogSPLEntry e{2, 3500.1234567, 0, INVALID_VALUE};
    logs.addLog(L"a", &w, &e);
    EXPECT_EQ(logs.ordinary().at(0)->text, L"删除止损止盈： 多 投机 数量:2 3500.123457 / 0 / --");
    EXPECT_EQ(logs.ordinary().at(0)->type, 3347);
}

TEST(LogsRecord, PanelCellsOfARecord) {
    vxtest::AssertCounter asserts;
    // The day starts at 1704153600 seconds, and 9 * 3600 + 30 * 60 + 15 = 34215 more make
    // 1704187815; the last three digits are milliseconds.
    Logs::LogMsg r(true, 245, L"甲", 1704187815123, L"text");  // 2024-01-02 09:30:15.123 local
    wchar_t buf[Logs::kTextChars];
    uint32_t colour = 0;
    EXPECT_STREQ(r.getValue(203, buf, colour), L"2024-01-02 09:30:15.123");
    EXPECT_EQ(colour, 0xFF0000FFu);
    EXPECT_STREQ(r.getValue(8000, buf, colour), L"甲");
    EXPECT_STREQ(r.getValue(8007, buf, colour), L"交易：撤单");
    EXPECT_STREQ(r.getValue(8008, buf, colour), L"text");
    // An unknown column gives null and records the one assert counted below.
    EXPECT_EQ(r.getValue(1, buf, colour), nullptr);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(r.fileLine(), L"E|01-02 09:30:15.123|甲|交易：撤单|text\r\n");
}
