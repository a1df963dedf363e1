// The demo front's control lines and its funded-accounts file, bad input
// included.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Include/VXFunctions.h"
#include "e2e/SimSupport.h"
#include "support/TestSupport.h"
#include "tools/sim/ctp_trader/SimAccountsFile.h"
#include "tools/sim/ctp_trader/SimControl.h"
#include "tools/sim/ctp_trader/SimTradeFront.h"

using vxtest::Session;

extern char** environ;
using vxtest::SpiEvent;

namespace {

const char* kAccounts = R"({"day": "20240612", "prices": {"rb2410": 3500, "m2409": 2950.5},
  "accounts": [{"b": "9999", "u": "u1", "pw": "secret", "name": "张三", "bal": 100000.5,
                "banks": [{"id": "1", "br": "0001", "acc": "6222", "name": "工商银行", "bal": 50000}],
                "pos": [{"i": "rb2410", "x": "SHFE", "d": "2", "td": 2, "yd": 3, "ps": 3500},
                        {"i": "m2409", "x": "DCE", "d": "3", "td": -4}],
                "st": "statement", "notices": ["n1", 5], "tnotices": ["t1"]},
               {"b": "9999", "u": "u2", "pw": "x"}]})";

}  // namespace

TEST(SimAccountsFile, FundedAccountsAreRead) {
    simctp::SimBroker broker;
    ASSERT_TRUE(simctp::loadAccountsText(kAccounts, broker).isOk());
    EXPECT_EQ(broker.tradingDay(), "20240612");
    auto a = broker.account("9999", "u1");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->password, "secret");
    EXPECT_EQ(a->name, "张三");
    EXPECT_DOUBLE_EQ(a->money.balance(), 100000.5);
    ASSERT_EQ(a->banks.size(), 1u);
    EXPECT_DOUBLE_EQ(a->banks[0].balance, 50000);
    ASSERT_EQ(a->positions.size(), 2u);
    EXPECT_EQ(a->positions[0].yesterday, 3);
    EXPECT_EQ(a->positions[1].direction, THOST_FTDC_PD_Short);
    EXPECT_EQ(a->positions[1].today, 0);  // a negative volume is none
    EXPECT_EQ(a->notices, std::vector<std::string>{"n1"});
    EXPECT_TRUE(broker.account("9999", "u2"));
    EXPECT_DOUBLE_EQ(broker.lastPrices()["m2409"], 2950.5);
}

TEST(SimAccountsFile, BrokenFilesAreRefusedWithAReason) {
    const char* cases[] = {
        "", "[]", "{", "{\"accounts\": 5}", "{\"accounts\": [5]}", "{\"accounts\": [{\"u\": \"u1\"}]}",
        "{\"accounts\": [{\"b\": \"1\", \"u\": \"u\", \"pos\": [{\"x\": \"SHFE\"}]}]}",
    };
    for (const char* text : cases) {
        simctp::SimBroker broker;
        auto status = simctp::loadAccountsText(text, broker);
        EXPECT_FALSE(status.isOk()) << text;
        EXPECT_FALSE(status.why().empty()) << text;
    }
    simctp::SimBroker broker;
    EXPECT_FALSE(simctp::loadAccountsFile("/nonexistent/accounts.json", broker).isOk());
}

// `help` names every command a demo user or a script types, one a line
// with its arguments, and each named command is one the control runs (a
// line of its usage is never "unknown").
TEST(SimControl, HelpListsTheCommands) {
    simctp::SimTradeFront front;
    simctp::SimControl control(front);
    const std::string help = control.execute("help");
    ASSERT_TRUE(help.ends_with("\nok")) << help;
    std::set<std::string> named;
    for (size_t at = 0, end; (end = help.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = help.substr(at, end - at);
        named.insert(line.substr(0, line.find_first_of(" |")));
    }
    for (const char* command : {"help", "status", "book", "price", "clock", "orders", "trades", "deposit", "funds", "notice",
                                "forceclose", "disconnect", "quiesce"})
        EXPECT_TRUE(named.contains(command)) << command;
    EXPECT_EQ(control.execute("help me"), "error unknown command");
    // Lines of the usage's form run: the status of rb, a book, the orders.
    EXPECT_EQ(control.execute("status SHFE rb 2"), "ok");
    EXPECT_EQ(control.execute("book rb2410 3499 1 3500 1"), "ok");
    EXPECT_EQ(control.execute("orders u1"), "ok");
}

TEST(SimControl, CommandLinesAndTheirAnswers) {
    simctp::SimTradeFront front;
    ASSERT_TRUE(front.start());
    ASSERT_TRUE(simctp::loadAccountsText(kAccounts, front.broker()).isOk());
    simctp::SimControl control(front);
    struct Case {
        const char* line;
        const char* answer;
    };
    const Case cases[] = {
        {"price rb2410 3600", "ok"},
        {"price rb2410 3600 3550", "ok"},
        {"price rb2410 abc", "error bad price"},
        {"price rb2410 nan", "error bad price"},
        {"price rb2410", "error unknown command"},
        {"book rb2410 3499 10 3500 10", "ok"},
        {"book rb2410 3499 -1 3500 10", "error bad book"},
        {"book rb2410 3499 10 x 10", "error bad book"},
        {"clock 21:05:00", "ok"},
        {"clock wall", "ok"},
        {"clock 2105", "error bad clock"},
        {"deposit 9999 u1 1000.5", "ok"},
        {"deposit 9999 nobody 1", "error unknown account"},
        {"bank 9999 u1", "1 6222 50000.00\nok 1000.50 0.00 101001.00"},
        {"bank 9999 u2", "ok 0.00 0.00 0.00"},
        {"bank 9999 nobody", "error unknown account"},
        {"bank 9999", "error unknown command"},
        {"bank 9999 u1 more", "error unknown command"},
        {"funds 9999 u1", "ok 101001.00 0.00 101001.00"},
        {"funds 9999 nobody", "error unknown account"},
        {"funds 9999", "error unknown command"},
        {"forquoterefuse 询价被拒", "ok"},
        {"forquoterefuse", "error unknown command"},
        {"refuse ReqQryOrder -2 3", "ok"},
        {"refuse ReqQryOrder x", "error bad number"},
        {"fail ReqQryInvestor 90 CTP:查询未就绪", "ok"},
        {"answer ReqUserLogin OnRspUserLogin 140 CTP:首次登录必须修改密码", "ok"},
        {"answer ReqUserLogin OnRspUserLogin x text", "error bad error id"},
        {"ignore ReqQryNotice", "ok"},
        {"drop ReqQryTrade 1", "ok"},
        {"dropafter ReqQryTrade 1", "ok"},
        {"dropafter ReqQryTrade x", "error bad number"},
        {"delay ReqQryInvestor 20", "ok"},
        {"delay ReqQryInvestor -1", "error bad number"},
        {"rate 3", "ok"},
        {"rate -1", "error bad rate"},
        {"inflight 0", "ok"},
        {"inflight x", "error bad limit"},
        {"silent 2", "error unknown command"},
        {"silent 0", "ok"},
        {"status SHFE rb2410 2", "ok"},
        {"status SHFE rb2410 22", "error bad status"},
        {"notice 9999 * 保证金通知", "ok"},
        {"day 2024061", "error bad day"},
        {"day 20240613", "ok"},
        {"forceclose 9999 u1 rb2410 long 1 3450", "ok"},
        {"forceclose 9999 u1 rb2410 short 1 3450", "error no such position"},
        {"forceclose 9999 u1 rb2410 long 0 3450", "error bad force close"},
        {"forceclose 9999 u1 rb2410 up 1 3450", "error bad force close"},
        // The forced close's trade: instrument, direction, offset, volume, price.
        {"trades u1", "rb2410 1 2 1 3450\nok"},
        {"trades u2", "ok"},
        {"trades", "error unknown command"},
        {"", "error empty command"},
        {"   \t", "error empty command"},
        {"bogus", "error unknown command"},
        {"orders", "error unknown command"},
        {"orders nobody", "ok"},
        {"received ReqUserLogin ReqAuthenticate", "ok 0"},
        {"received", "error unknown command"},
        {"disconnect", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(control.execute(c.line), c.answer) << c.line;
    EXPECT_EQ(front.broker().tradingDay(), "20240613");
    auto a = front.broker().account("9999", "u1");
    ASSERT_TRUE(a);
    // The deposit went into the balance that the day advance carried over.
    EXPECT_DOUBLE_EQ(a->money.preBalance, 100000.5 + 1000.5);
    EXPECT_DOUBLE_EQ(a->positions[0].preSettlement, 3600);
}

namespace {

std::string exchange(int fd, const std::string& lines, size_t answers) {
    ::send(fd, lines.data(), lines.size(), MSG_NOSIGNAL);
    std::string got;
    char buf[256];
    while (std::count(got.begin(), got.end(), '\n') < static_cast<long>(answers)) {
        ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

int connectTo(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Over the control socket: a pushed notice reaches the logged-in library; an
// over-long line drops the client, and the next client is served.
TEST(SimControl, ControlSocketDrivesTheFront) {
    simctp::SimTradeFront front;
    ASSERT_TRUE(front.start());
    ASSERT_TRUE(simctp::loadAccountsText(kAccounts, front.broker()).isOk());
    simctp::SimControl control(front);
    ASSERT_TRUE(control.listen());
    Session s(SIMCTPTRADER_677, front.address());
    ASSERT_TRUE(s.login("u1", "secret"));
    ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin"));

    int fd = connectTo(control.port());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(exchange(fd, "notice 9999 u1 强平通知\r\nbogus\n", 2), "ok\nerror unknown command\n");
    // The logins that reached the broker (the screen scripts' proof of a login sent).
    EXPECT_EQ(exchange(fd, "received ReqUserLogin ReqAuthenticate\nreceived ReqQryOrder\n", 2), "ok 2\nok 0\n");
    SpiEvent e;
    ASSERT_TRUE(s.spi->waitFor("OnRtnTradingNotice", &e));
    EXPECT_EQ(from_gbk(vxtest::get(e.as<CTP_677::CThostFtdcTradingNoticeInfoField>().FieldContent)), L"强平通知");
    // No line end within the limit: the client is dropped.
    EXPECT_EQ(exchange(fd, std::string(simctp::SimControl::kMaxLine + 10, 'x'), 1), "");
    ::close(fd);
    fd = connectTo(control.port());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(exchange(fd, "price rb2410 1\n", 1), "ok\n");
    ::close(fd);
    control.stop();
}

namespace {

// The demo program in a process of its own, started on free ports with the
// funded accounts of kAccounts; ended when this goes away.
struct DemoProgram {
    vxtest::TempDir dir;
    pid_t pid = -1;
    std::string address;  // the front, as RegisterFront takes it
    uint16_t controlPort = 0;

    // False, with the program's output so far in `why`, when it did not come up.
    bool start(std::string& why, const std::vector<std::string>& more = {}) {
        vxtest::writeFile(dir / "accounts.json", kAccounts);
        const std::string out = (dir / "out.txt").string();
        std::vector<std::string> argv = {SIM_CTP_TRADE_FRONT, "0", "--accounts", (dir / "accounts.json").string(),
                                         "--control", "0"};
        argv.insert(argv.end(), more.begin(), more.end());
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid = -1;
            why = "spawn failed";
            return false;
        }
        // Two lines: the front address, then "control <port>".
        std::string text;
        for (int i = 0; i < 1000 && std::count(text.begin(), text.end(), '\n') < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            text = vxtest::readFile(out);
        }
        why = text;
        const size_t nl = text.find('\n');
        if (nl == std::string::npos) return false;
        address = text.substr(0, nl);
        const std::string second = text.substr(nl + 1);
        if (second.rfind("control ", 0) != 0) return false;
        controlPort = static_cast<uint16_t>(std::stoi(second.substr(8)));
        return true;
    }
    std::string output() const { return vxtest::readFile(dir / "out.txt"); }
    // Ends the program as a demo's stop does; its exit status.
    int stop() {
        if (pid <= 0) return -1;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
    ~DemoProgram() { stop(); }
};

}  // namespace

// The demo program: funded accounts from the file, the front address and the
// control port on its output, and a command that reaches a logged-in library.
TEST(SimControl, DemoProgramServesTheAccountsFile) {
    DemoProgram program;
    std::string why;
    ASSERT_TRUE(program.start(why)) << why;

    Session s(SIMCTPTRADER_677, program.address);
    ASSERT_TRUE(s.login("u1", "secret"));
    SpiEvent e;
    ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin", &e));
    EXPECT_EQ(e.errorId, 0);
    CTP_677::CThostFtdcQryTradingAccountField q{};
    ASSERT_EQ(s.api->ReqQryTradingAccount(&q, 5), 0);
    ASSERT_TRUE(s.spi->waitFor("OnRspQryTradingAccount", &e));
    EXPECT_DOUBLE_EQ(e.as<CTP_677::CThostFtdcTradingAccountField>().Balance, 100000.5);
    int fd = connectTo(program.controlPort);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(exchange(fd, "status SHFE rb2410 6\n", 1), "ok\n");
    ::close(fd);
    ASSERT_TRUE(s.spi->waitFor("OnRtnInstrumentStatus", &e));
    EXPECT_EQ(e.as<CTP_677::CThostFtdcInstrumentStatusField>().InstrumentStatus, THOST_FTDC_IS_Closed);
}

// The broker's kept day ("--state"): missing at the first start, or damaged,
// the day starts afresh and the output says so once, after the lines the
// scripts read first; the day is written at the stop and read back at the
// next start without a word.
TEST(SimControl, AMissingOrDamagedKeptDayStartsANewDaySaidOnce) {
    vxtest::TempDir keep;
    const std::string state = (keep / "Accounts.state.json").string();
    const auto saidNewDay = [](const std::string& out) {
        size_t n = 0;
        for (size_t at = out.find("a new day"); at != std::string::npos; at = out.find("a new day", at + 1)) ++n;
        return n;
    };
    const auto run = [&](const char* what) {
        DemoProgram program;
        std::string why;
        EXPECT_TRUE(program.start(why, {"--state", state})) << what << ": " << why;
        const std::string out = program.output();
        EXPECT_EQ(program.stop(), 0) << what;
        return out;
    };
    std::string out = run("missing");
    EXPECT_EQ(saidNewDay(out), 1u) << out;
    EXPECT_NE(out.find("no day kept in " + state), std::string::npos) << out;
    ASSERT_TRUE(std::filesystem::exists(state)) << "the stop writes the day";
    out = run("kept");
    EXPECT_EQ(saidNewDay(out), 0u) << out;
    for (const char* damage : {"{\"v\":1,\"day\":", "", "\x01\xff not json"}) {
        vxtest::writeFile(keep / "Accounts.state.json", damage);
        out = run("damaged");
        EXPECT_EQ(saidNewDay(out), 1u) << damage << "\n" << out;
        EXPECT_NE(out.find(state), std::string::npos) << "names the file: " << out;
        out = run("written again at the stop");
        EXPECT_EQ(saidNewDay(out), 0u) << damage << "\n" << out;
    }
}

// A test in another process asks the front to be still: once "quiesce" is
// answered, a request whose answer the front held back and a push sent just
// before have both reached the library's callbacks, with no wait on our side.
// Without the probe the answer would still be on its way (it leaves 300 ms
// after the request).
TEST(SimControl, QuiesceFromAnotherProcessLeavesNothingInFlight) {
    DemoProgram program;
    std::string why;
    ASSERT_TRUE(program.start(why)) << why;
    Session s(SIMCTPTRADER_677, program.address);
    ASSERT_TRUE(s.login("u1", "secret"));
    ASSERT_TRUE(s.spi->waitFor("OnRspUserLogin"));
    int fd = connectTo(program.controlPort);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(exchange(fd, "delay ReqQryTradingAccount 300\n", 1), "ok\n");
    CTP_677::CThostFtdcQryTradingAccountField q{};
    ASSERT_EQ(s.api->ReqQryTradingAccount(&q, 7), 0);
    EXPECT_EQ(exchange(fd, "notice 9999 u1 追加保证金\nquiesce\n", 2), "ok\nok\n");
    EXPECT_EQ(s.spi->count("OnRspQryTradingAccount"), 1u);
    EXPECT_EQ(s.spi->count("OnRtnTradingNotice"), 1u);
    // A still front answers the probe again at once, and an argument is refused.
    EXPECT_EQ(exchange(fd, "quiesce\nquiesce now\n", 2), "ok\nerror unknown command\n");
    ::close(fd);
}
