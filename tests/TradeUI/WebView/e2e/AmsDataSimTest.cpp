// The account report window against the simulated broker's centre token and
// the fake report program, headless: the request the program receives (exact
// bytes, for a token holding a quote and a backslash too) and the answer shown
// under the program's address; the program's life (reused while it runs,
// ended and reaped with its window, started again when it died); and what each
// failure says: no program, its port taken before it listened, a silent token
// request, a token that comes after the window closed.

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "AccountDialogSim.h"
#include "TradeUI/WebView/DlgWebAmsData.h"
#include "VXUtility/OS/SocketIO.h"
#include "tests/VXCtrl/FakeWebRuntime.h"
#include "tools/sim/amsdata/SimAmsData.h"

namespace vxtest {
namespace {

namespace fs = std::filesystem;

// The state letter of a process in /proc ('Z' a zombie), none when it is gone.
std::optional<char> processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const size_t close = stat.rfind(')');
    if (!in.good() && stat.empty()) return std::nullopt;
    if (close == std::string::npos || close + 2 >= stat.size()) return std::nullopt;
    return stat[close + 2];
}

class AmsDataSim : public AccountDialogSim {
protected:
    void SetUp() override {
        AccountDialogSim::SetUp();
        // The program's folder of this test alone: its request files are ours.
        fs::create_directories(folder / "ams-data");
        fs::create_symlink(SIM_AMSDATA_RELEASE, folder / "ams-data" / "release");
        AmsDataProgram::setBaseFolder(folder.str());
        // A sanitized program on a loaded machine may take seconds to listen,
        // or to fail: the open waits for either.
        TimingProfile::getInstance().amsDataStartWait = std::chrono::seconds(30);
    }
    void TearDown() override {
        dlg.reset();
        AmsDataProgram::setBaseFolder({});
        AmsDataProgram::setPortPicker({});
        AccountDialogSim::TearDown();
    }
    fs::path requestFile(int n) const { return folder / "ams-data" / ("request-" + std::to_string(n) + ".txt"); }
    std::optional<vxsim::AmsRecordedRequest> request(int n) {
        DialogDriver::runUntil([&] { return fs::exists(requestFile(n)); });
        std::ifstream in(requestFile(n), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        return vxsim::parseAmsRequest(bytes);
    }
    std::vector<Runtime::Nav> pages() const {
        std::vector<Runtime::Nav> out;
        for (const auto& n : web.rt.navs)
            if (n.method == "HTML") out.push_back(n);
        return out;
    }
    void setDates(int32_t begin, int32_t end) {
        for (auto [edit, value] : {std::pair{&dlg->band().beginDate(), begin}, std::pair{&dlg->band().endDate(), end}}) {
            edit->year.setValue(value / 10000);
            edit->month.setValue(value / 100 % 100);
            edit->day.setValue(value % 100);
        }
    }
    void query() { dlg->onButtonClicked(&dlg->band().queryButton()); }

    TempDir folder;
    FakeWebRuntime web;
    std::unique_ptr<DlgWebAmsData> dlg = std::make_unique<DlgWebAmsData>();
};

// Each "查询" asks for a token and posts the body built from it and the dates,
// byte for byte, as a form post; the program's page naming the account shows
// under the program's address.
TEST_F(AmsDataSim, ReportRequestArrivesExactlyAndItsAnswerShows) {
    auto account = loggedIn();
    dlg->startHelper(account, nullptr);
    ASSERT_TRUE(dlg->getHWND());
    ASSERT_TRUE(dlg->program().running());
    const uint16_t port = dlg->program().port();
    setDates(20240101, 20240131);
    const struct {
        const char* token;
        const char* pwd;  // as the body carries it
    } cases[] = {{"SIMTOKEN0001", "SIMTOKEN0001"}, {R"(a"b\c)", R"(a\"b\\c)"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        front.broker().setToken(c.token);
        const size_t shown = pages().size();
        query();
        const auto r = request(++n);
        ASSERT_TRUE(r) << "the program got no request";
        EXPECT_EQ(r->method, "POST");
        EXPECT_EQ(r->path, "/api/dc/investor/report");
        EXPECT_EQ(r->contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(r->body, std::string(R"({"beginDate":20240101, "endDate":20240131, "account":"u1", "comID":"9999", "keyid":"1", "pwd":")") +
                               c.pwd + "\"}");
        DialogDriver::runUntil([&] { return pages().size() > shown; });
        ASSERT_GT(pages().size(), shown) << "no answer shown";
        EXPECT_NE(pages().back().body.find("账户 u1"), std::string::npos) << pages().back().body;
        EXPECT_EQ(pages().back().base, L"http://127.0.0.1:" + std::to_wstring(port) + L"/");
    }
    EXPECT_EQ(countOf("ReqQueryCFMMCTradingAccountToken"), 2u);
    EXPECT_EQ(dlg->url(), DlgWebAmsData::reportUrl(port));
    // The token went nowhere but into the body.
    EXPECT_EQ(diag->count(R"(a"b\c)"), 0);
}

// Opened twice, one program on one port; closing the window ends and reaps
// it; a program that died from outside is started again, on a new port.
TEST_F(AmsDataSim, ProgramLivesWithItsWindow) {
    auto account = loggedIn();
    dlg->startHelper(account, nullptr);
    const pid_t first = dlg->program().pid();
    const uint16_t port = dlg->program().port();
    ASSERT_GT(first, 0);
    dlg->startHelper(account, nullptr);
    EXPECT_EQ(dlg->program().pid(), first);
    EXPECT_EQ(dlg->program().port(), port);

    dlg->destroyWnd();
    EXPECT_FALSE(dlg->program().running());
    EXPECT_EQ(processState(first), std::nullopt) << "ended and reaped, no zombie";

    dlg->startHelper(account, nullptr);
    const pid_t second = dlg->program().pid();
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
    ::kill(second, SIGKILL);
    // Its last thread may still be going when the killed one shows as a
    // zombie: an open finds it ended once it can be reaped.
    ASSERT_TRUE(eventually([&] {
        dlg->startHelper(account, nullptr);
        return dlg->program().pid() != second;
    }));
    EXPECT_EQ(processState(second), std::nullopt) << "the dead one was reaped";
    EXPECT_GT(dlg->program().pid(), 0);
    EXPECT_NE(dlg->program().pid(), second);
    EXPECT_TRUE(dlg->getHWND());
    dlg->destroyWnd();
}

// The program missing or failing on a port taken since it was chosen:
// "打开ams-data失败" and no window, nothing left running.
TEST_F(AmsDataSim, ProgramThatCannotStartIsReported) {
    auto account = loggedIn();
    TempDir empty;
    const auto taken = vxnet::listenLoopback(0, 1);
    ASSERT_TRUE(taken);
    const struct {
        const char* name;
        std::function<void()> setup;
    } cases[] = {
        {"no program", [&] { AmsDataProgram::setBaseFolder(empty.str()); }},
        {"port taken",
         [&] {
             AmsDataProgram::setBaseFolder(folder.str());
             AmsDataProgram::setPortPicker([&] { return std::optional<uint16_t>(taken->port); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        DialogDriver d(*hp, *dlg, {});
        dlg->startHelper(account, nullptr);
        d.stop();
        EXPECT_EQ(d.boxes, std::vector<std::string>{"错误提示|打开ams-data失败"});
        EXPECT_FALSE(dlg->getHWND());
        EXPECT_FALSE(dlg->program().running());
    }
    ::close(taken->fd);
}

// A silent broker: "获取Token失败", nothing posted. A token that comes after
// the window closed posts nothing and shows nothing.
TEST_F(AmsDataSim, TokenFailuresPostNothing) {
    auto account = loggedIn();
    dlg->startHelper(account, nullptr);
    // The first sending and each sending again.
    front.ignore("ReqQueryCFMMCTradingAccountToken", 4);
    {
        DialogDriver d(*hp, *dlg, {});
        query();
        DialogDriver::runUntil([&] { return !d.boxes.empty() && idle(*account); });
        d.stop();
        ASSERT_FALSE(d.boxes.empty());
        for (const std::string& box : d.boxes) EXPECT_EQ(box, "错误提示|获取Token失败");
    }
    const size_t asked = countOf("ReqQueryCFMMCTradingAccountToken");
    query();
    dlg->destroyWnd();
    DialogDriver d(*hp, *dlg, {});
    DialogDriver::runUntil([&] { return countOf("ReqQueryCFMMCTradingAccountToken") > asked && idle(*account); });
    DialogDriver::runUntil([] { return !VXAppBase::getApp()->uiThread().hasPendingEvents(); });
    d.stop();
    EXPECT_GT(countOf("ReqQueryCFMMCTradingAccountToken"), asked);
    EXPECT_TRUE(d.boxes.empty());
    EXPECT_FALSE(fs::exists(requestFile(1)));
    EXPECT_TRUE(pages().empty());
}

}  // namespace
}  // namespace vxtest
