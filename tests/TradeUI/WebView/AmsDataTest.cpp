// The account report window headless: the request body for tokens holding the
// characters JSON gives meaning to (exact bytes, and valid JSON giving back each
// value), "查询" without an account, the date band's layout and picture at
// 96 and 144 DPI (tests/TradeUI/WebView/golden; VX_UPDATE_GOLDEN=1 rewrites),
// and the report program's end when it ignores SIGTERM.

#include <cairo.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include <rapidjson/document.h>

#include "Include/VXTiming.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "TradeUI/WebView/AmsDataProgram.h"
#include "TradeUI/WebView/DlgWebAmsData.h"
#include "support/TestSupport.h"
#include "tests/TradeUI/DlgAccountService/DialogDriver.h"
#include "tests/VXCtrl/FakeWebRuntime.h"
#include "tests/VXCtrl/GoldenImage.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace vxtest {
namespace {

CTP_677::CThostFtdcCFMMCTradingAccountTokenField tokenOf(const char* account, const char* company, int keyId,
                                                          const char* token) {
    CTP_677::CThostFtdcCFMMCTradingAccountTokenField t{};
    std::strcpy(t.BrokerID, "9999");
    std::strcpy(t.ParticipantID, company);
    std::strcpy(t.AccountID, account);
    t.KeyID = keyId;
    std::strcpy(t.Token, token);
    return t;
}

// The members, their order and separators as the program expects them; every
// text a JSON string, so a quote or a backslash in the token cannot end it.
TEST(AmsDataBody, MembersInOrderWithEveryValueEscaped) {
    const struct {
        const char* name;
        int32_t begin, end;
        CTP_677::CThostFtdcCFMMCTradingAccountTokenField token;
        std::string body;
    } cases[] = {
        {"plain", 20240101, 20240131, tokenOf("u1", "9999", 1, "SIMTOKEN0001"),
         R"({"beginDate":20240101, "endDate":20240131, "account":"u1", "comID":"9999", "keyid":"1", "pwd":"SIMTOKEN0001"})"},
        {"quote and backslash", 20240101, 20240131, tokenOf("u1", "9999", 1, R"(a"b\c)"),
         R"({"beginDate":20240101, "endDate":20240131, "account":"u1", "comID":"9999", "keyid":"1", "pwd":"a\"b\\c"})"},
        {"control characters, a negative key", 0, 20241231, tokenOf("u\"1", "P\\", -7, "\t\n\x01}"),
         R"({"beginDate":0, "endDate":20241231, "account":"u\"1", "comID":"P\\", "keyid":"-7", "pwd":"\t\n\u0001}"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = DlgWebAmsData::reportBody(c.begin, c.end, c.token).value_or("");
        EXPECT_EQ(body, c.body);
        rapidjson::Document doc;
        doc.Parse(body.data(), body.size());
        ASSERT_FALSE(doc.HasParseError()) << body;
        EXPECT_EQ(doc["beginDate"].GetInt(), c.begin);
        EXPECT_EQ(doc["endDate"].GetInt(), c.end);
        EXPECT_STREQ(doc["account"].GetString(), c.token.AccountID);
        EXPECT_STREQ(doc["comID"].GetString(), c.token.ParticipantID);
        EXPECT_EQ(doc["keyid"].GetString(), std::to_string(c.token.KeyID));
        EXPECT_STREQ(doc["pwd"].GetString(), c.token.Token);
    }
    // A token field without its terminator ends at the field.
    auto full = tokenOf("u1", "9999", 1, "");
    std::memset(full.Token, 'k', sizeof full.Token);
    const std::string body = DlgWebAmsData::reportBody(1, 2, full).value_or("");
    EXPECT_NE(body.find("\"pwd\":\"" + std::string(sizeof full.Token, 'k') + "\"}"), std::string::npos) << body;
    EXPECT_EQ(DlgWebAmsData::reportUrl(40123), L"http://127.0.0.1:40123/api/dc/investor/report");
}

// A field with a byte outside UTF-8 would make the body invalid JSON: no body,
// so nothing is asked; UTF-8 beyond ASCII is taken.
TEST(AmsDataBody, ATextOutsideUtf8GivesNoBody) {
    for (const char* bad : {"\xff", "ab\xc3", "\xe4\xb8", "\xc0\xaf", "\xed\xa0\x80"}) {
        EXPECT_FALSE(DlgWebAmsData::reportBody(1, 2, tokenOf("u1", "9999", 1, bad)).has_value()) << bad;
        EXPECT_FALSE(DlgWebAmsData::reportBody(1, 2, tokenOf(bad, "9999", 1, "t")).has_value()) << bad;
    }
    const auto body = DlgWebAmsData::reportBody(1, 2, tokenOf("u1", "\xe4\xb8\xad", 1, "t"));
    ASSERT_TRUE(body.has_value());
    rapidjson::Document doc;
    doc.Parse(body->data(), body->size());
    ASSERT_FALSE(doc.HasParseError()) << *body;
    EXPECT_STREQ(doc["comID"].GetString(), "\xe4\xb8\xad");
}

// Which sockets listen on a port: only state 0A on that very port, IPv4 and
// IPv6 forms alike; lines that do not read are passed over.
TEST(AmsDataProgramPort, ListeningSocketsOfAPort) {
    const std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:DF05 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 111 1\n"
        "   1: 0100007F:DF05 0100007F:A000 01 00000000:00000000 00:00000000 00000000  1000        0 222 1\n"
        "   2: 0100007F:DF06 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 333 1\n"
        "   3: 00000000000000000000000000000000:DF05 00000000000000000000000000000000:0000 0A 0:0 00:0 0 0 0 444 1\n"
        "   4: 0100007F:DF05 00000000:0000 0A cut\n"
        "   5: 0100007F:XF05 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 555 1";
    EXPECT_EQ(AmsDataProgram::listeningInodes(table, 0xDF05), (std::vector<uint64_t>{111, 444}));
    EXPECT_EQ(AmsDataProgram::listeningInodes(table, 0xDF06), (std::vector<uint64_t>{333}));
    EXPECT_TRUE(AmsDataProgram::listeningInodes(table, 80).empty());
    EXPECT_TRUE(AmsDataProgram::listeningInodes("", 0xDF05).empty());
}

// The state letter of a process ('Z' a zombie); none once it is gone.
std::optional<char> processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), {});
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return std::nullopt;
    return stat[close + 2];
}

// Whether the process ignores SIGTERM (its mask of ignored signals in /proc).
bool ignoresTerm(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("SigIgn:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// A report program that ignores SIGTERM: a script that ignores it and becomes
// a sleeper (an ignored signal stays ignored across exec), never listening.
class AmsDataProgramStop : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / AmsDataProgram::kFolder);
        const auto program = dir / AmsDataProgram::kFolder / AmsDataProgram::kProgram;
        writeFile(program, "#!/bin/sh\ntrap '' TERM\nexec sleep 300\n");
        ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
        // Taken as started at once; SIGKILL after a short wait.
        timing.amsDataStartWait = std::chrono::milliseconds(0);
        timing.amsDataStopWait = std::chrono::milliseconds(200);
    }
    void TearDown() override {
        // Whatever the test left running goes, and is reaped; a pid that is
        // no longer a child of ours is left alone (it may be someone else's now).
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        timing = saved;
    }

    TempDir dir;
    TimingProfile& timing = TimingProfile::getInstance();
    const TimingProfile saved = TimingProfile::getInstance();
    pid_t pid = -1;
};

// SIGTERM changes nothing: after its wait stop() sends SIGKILL and reaps the
// program, so nothing runs on and no zombie is left.
TEST_F(AmsDataProgramStop, AProgramIgnoringSigtermIsKilledAndReaped) {
    AmsDataProgram program;
    ASSERT_TRUE(program.start(dir.str()));
    pid = program.pid();
    ASSERT_GT(pid, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ignoresTerm(pid) && processState(pid) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(ignoresTerm(pid)) << "the program never came to ignore SIGTERM";

    // A stop that waits for good is released by the test's own SIGKILL.
    auto stopped = std::async(std::launch::async, [&] { program.stop(); });
    const bool returned = stopped.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!returned) ::kill(pid, SIGKILL);
    stopped.get();
    EXPECT_TRUE(returned) << "stop() waited on after SIGTERM was ignored";
    EXPECT_FALSE(program.running());
    EXPECT_EQ(processState(pid), std::nullopt) << "the program still runs (or is an unreaped zombie) after stop()";
}

class AmsDataWindow : public UIFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    AmsDataWindow() {
        hp->setSystemDpi(GetParam());
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, GetParam(), true}});
    }
    FakeWebRuntime web;
};

// The band's row at the DPI's scale, the web view below it, and the band's
// picture; the window's title is the link's caption.
TEST_P(AmsDataWindow, DateBandLaysOutOneRow) {
    DlgWebAmsData dlg;
    dlg.createDefault(nullptr);
    ASSERT_TRUE(dlg.getHWND());
    EXPECT_EQ(dlg.getTitle(), L"交易分析报告");
    const float s = GetParam() / 96.0f;
    const auto u = [&](int v) { return static_cast<int>(v * s); };
    DateRangeView& band = dlg.band();
    EXPECT_EQ(band.getRect().bottom, u(46));
    EXPECT_EQ(dlg.web().getRect().top, u(46));
    const VXUIBase* row[] = {band.firstChild(), nullptr, nullptr, nullptr, nullptr};
    for (int i = 1; i < 5; ++i) row[i] = row[i - 1]->nextSibling();
    const int widths[] = {68, 100, 68, 100, 80};
    int left = u(8);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row[i]->getRect().left, left);
        EXPECT_EQ(row[i]->getRect().right - row[i]->getRect().left, u(widths[i]));
        EXPECT_EQ(row[i]->getRect().top, u(8));
        left += u(widths[i]) + u(8);
    }
    EXPECT_EQ(row[4], &band.queryButton());
    // Fixed dates: today's would change the picture every day.
    band.beginDate().year.setValue(2024);
    band.beginDate().month.setValue(1);
    band.beginDate().day.setValue(1);
    band.endDate().year.setValue(2024);
    band.endDate().month.setValue(1);
    band.endDate().day.setValue(31);
    EXPECT_EQ(DateRangeView::dateValue(band.beginDate()), 20240101);
    EXPECT_EQ(DateRangeView::dateValue(band.endDate()), 20240131);
    dlg.getRoot()->repaint();
    hp->dispatchPending();
    cairo_surface_t* whole = hp->surface(dlg.getHWND());
    ASSERT_TRUE(whole);
    const RECT r = band.getRect();
    cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.right - r.left, r.bottom - r.top);
    cairo_t* cr = cairo_create(part);
    cairo_set_source_surface(cr, whole, -r.left, -r.top);
    cairo_paint(cr);
    cairo_destroy(cr);
    EXPECT_TRUE(matchesGolden(part, "report-date-band-" + std::to_string(GetParam()), 8));
    cairo_surface_destroy(part);
    dlg.destroyWnd();
}

INSTANTIATE_TEST_SUITE_P(Dpi, AmsDataWindow, ::testing::Values(96u, 144u));

class AmsDataQuery : public UIFixture {
protected:
    FakeWebRuntime web;
};

// "查询" without an account: the assert record and the box, nothing asked.
TEST_F(AmsDataQuery, QueryWithoutAnAccountSaysSo) {
    DlgWebAmsData dlg;
    dlg.createDefault(nullptr);
    AssertCounter asserts;
    DialogDriver d(*hp, dlg, {});
    dlg.onButtonClicked(&dlg.band().queryButton());
    d.stop();
    EXPECT_EQ(d.boxes, std::vector<std::string>{"错误提示|账号信息为空，请先登录！"});
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_TRUE(web.rt.navs.empty());
    dlg.destroyWnd();
}

}  // namespace
}  // namespace vxtest
