// The speed test headless: the latency grades at their edges, the chosen
// address moved, cleared and kept per server, the probe answers dropped at
// closing, "c12" written, and the server handed back to the login form.
// Answers of given latencies are added the way the probe threads add them;
// one front listens on loopback and is probed for real, one is silent.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/Login/DlgTradePing.h"
#include "Include/VXTiming.h"
#include "VXConfig/Paths.h"
#include "VXUtility/Json/Json.h"
#include "support/TestSupport.h"
#include "tests/Halvane/Configure/Proxy/LoopbackPeers.h"
#include "tests/Halvane/Login/DialogDriver.h"

namespace {

namespace fs = std::filesystem;
using logintest::drive;

// A TCP listener on a free loopback port is a front that answers probes.
using nettest::Listener;

TradeServerInfoPtr makeServer(const std::string& name, const std::vector<std::string>& ips) {
    std::string json = R"({"Name":")" + name + R"(","BrokerID":"9999","Dll":"missing_trader.so","IPs":[)";
    for (size_t i = 0; i < ips.size(); ++i) json += (i ? ",\"" : "\"") + ips[i] + "\"";
    json += "]}";
    JDoc doc(json.data(), json.size());
    return std::make_shared<TradeServerInfo>(JObj(doc.root()));
}

// Polls until the condition holds; false past a bound that only a hang reaches.
template <class F>
bool waitUntil(F&& cond) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct GradeCase {
    int ms;
    const wchar_t* text;
};

// Each edge falls into the slower grade; a failed measurement is the slowest.
TEST(SpeedTestGrade, EdgesFallIntoTheSlowerGrade) {
    const GradeCase cases[] = {{0, L"很快"},  {5, L"很快"},    {9, L"很快"},   {10, L"快"},    {49, L"快"},
                               {50, L"一般"}, {99, L"一般"},   {100, L"较慢"}, {120, L"较慢"}, {199, L"较慢"},
                               {200, L"很慢"}, {250, L"很慢"}, {-1, L"很慢"}};
    for (const auto& c : cases) EXPECT_STREQ(DlgTradePing::grade(c.ms), c.text) << c.ms;
}

TEST(SpeedTestColumns, TheDefaultLayoutGivesFourColumns) {
    HeaderData fields;
    fields.loadHeaderTA(DlgTradePing::GridFields);
    ASSERT_EQ(fields.getItemCount(), 4u);
    EXPECT_EQ(fields.getVisibleCount(), 4u);
    const int widths[] = {180, 338, 88, 68};
    const wchar_t* titles[] = {L"交易站点", L"服务器地址", L"网络状况", L"优选"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fields.getCol(i)->id, static_cast<int32_t>(i + 1));
        EXPECT_EQ(fields.getCol(i)->width, widths[i]);
        EXPECT_EQ(fields.getCol(i)->caption, titles[i]);
    }
}

struct LayoutCase {
    const char* text;
    size_t columns;
    uint32_t visible;
    int32_t firstWidth;  // of the first column, when there is one
};

// A broken field takes its default and never reads into the next column;
// out-of-range widths are clamped; only an empty segment ends the list.
TEST(SpeedTestColumns, BrokenLayoutFieldsTakeTheirDefaults) {
    const LayoutCase cases[] = {
        {"", 0, 0, 0},
        {"a,1,10,1,2,1|", 1, 1, 10},
        {"a,1,10,1,2,1", 1, 1, 10},              // unended: the text's end ends it
        {"a,1,10,1,2|b,2,20,1,2,0|", 2, 1, 10},  // five parts: shown
        {"a,1,x,1,2,1|", 1, 1, 28},              // no number: the default width
        {"a,1,10,1,2,1,7|", 1, 1, 10},           // a seventh part is ignored
        {"a,1,10,1,2,999|", 1, 1, 10},           // any non-zero shows
        {"a,1,9999999999,1,2,1|", 1, 1, 2000},
        {"a,1,-40,1,2,1|", 1, 1, 8},
        {",1,10,1,2,1|||", 1, 1, 10},
        {"a,1,10|||b,2,20|", 1, 1, 10},          // two bars end the list
    };
    for (const auto& c : cases) {
        HeaderData h;
        h.loadHeaderTA(c.text);
        EXPECT_EQ(h.getItemCount(), c.columns) << c.text;
        EXPECT_EQ(h.getVisibleCount(), c.visible) << c.text;
        if (c.columns) EXPECT_EQ(h.getCol(0)->width, c.firstWidth) << c.text;
    }
}

class SpeedTest : public vxtest::UIFixture {
protected:
    SpeedTest() {
        logintest::useInstallation(tmp.path());
        const std::string live = "tcp://127.0.0.1:" + std::to_string(listener.port());
        // The port of a closed listener: a silent front.
        uint16_t silent;
        {
            Listener gone;
            silent = gone.port();
        }
        a = makeServer("A", {"tcp://127.0.0.1:1", "tcp://127.0.0.1:2", "tcp://127.0.0.1:3", live});
        b = makeServer("B", {"tcp://127.0.0.1:4", "tcp://127.0.0.1:5",
                             "tcp://127.0.0.1:" + std::to_string(silent)});
        previousServers = TradeServers::getInstance().getServers();
        TradeServers::getInstance().setServers({a, b});
    }
    ~SpeedTest() override {
        TradeServers::getInstance().stopPing();
        // The process's server list is the next test's as this one found it.
        TradeServers::getInstance().setServers(previousServers);
        TimingProfile::getInstance() = m_savedTimings;
    }

    // The answer of one of the server's fronts with its latency, as a probe adds it.
    void answer(const TradeServerInfoPtr& server, size_t index, int ms) {
        CTPAddrPtr addr = server->getAddrs().at(index);
        addr->setLatency(ms);
        TradeServers::getInstance().addOnlineAddr(server, addr);
    }
    int rowOf(const char* text) {
        TradeServers& s = TradeServers::getInstance();
        for (size_t i = 0; i < s.getOnlineAddrCount(); ++i)
            if (std::string(s.getOnlineAddr(i).second->text()) == text) return static_cast<int>(i);
        return -1;
    }
    std::string loginFile() {
        std::ifstream in(fs::path(PathConfig::getInstance().dirUserA()) / "Login.json", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Probes of closed loopback ports fail at once and the listening one
    // answers at once: the pass ends with its last probe. The bounds only
    // stop a pass that hangs; on a loaded machine a probe thread may wait
    // seconds for its turn.
    TimingProfile m_savedTimings = [] {
        TimingProfile saved = TimingProfile::getInstance();
        TimingProfile::getInstance().ctpPingConnectTimeout = std::chrono::seconds(30);
        TimingProfile::getInstance().ctpPingPassTimeout = std::chrono::seconds(60);
        return saved;
    }();
    vxtest::TempDir tmp;
    Listener listener;
    TradeServerInfoPtr a, b;
    std::vector<TradeServerInfoPtr> previousServers;
};

// Answers of every grade; the real front's probe adds itself. A click on a
// row pins it; on close the list is empty, "c12" holds the pinned address
// and the form gets the row's server.
TEST_F(SpeedTest, AChosenRowIsPinnedAndTheAnswersAreDroppedAtClosing) {
    DlgTradePing dlg(nullptr, b);
    const std::string live = "tcp://127.0.0.1:" + std::to_string(listener.port());
    int liveRow = -1;
    TradeServers::getInstance().startPing();
    const logintest::Driven d = drive(*this, *hp, dlg,
                                      {[&] {
                                           // The loopback front answers its real probe; the
                                           // given answers follow once every probe of the pass
                                           // is over, so no failed probe writes over their latency.
                                           EXPECT_TRUE(waitUntil(
                                               [&] { return (liveRow = rowOf(live.c_str())) >= 0; }));
                                           EXPECT_TRUE(waitUntil([&] { return !a->isPinging() && !b->isPinging(); }));
                                           answer(a, 0, 5);
                                           answer(a, 1, 10);
                                           answer(a, 2, 50);
                                           answer(b, 0, 120);
                                           answer(b, 1, 250);
                                           dlg.repaint();
                                       },
                                       [&] {
                                           logintest::shot(*hp, dlg, "speed-test");
                                           dlg.grid().clickRow(rowOf("tcp://127.0.0.1:2"));
                                       },
                                       [&] {
                                           logintest::shot(*hp, dlg, "speed-test-chosen");
                                           dlg.okButton().onClicked();
                                       }});
    EXPECT_EQ(d.result, DlgResult::Dismiss);
    EXPECT_GE(liveRow, 0) << "the listening front did not answer its probe";
    EXPECT_EQ(TradeServers::getInstance().getOnlineAddrCount(), 0u);
    ASSERT_NE(a->getSelectedAddr(), nullptr);
    EXPECT_STREQ(a->getSelectedAddr()->text(), "tcp://127.0.0.1:2");
    EXPECT_EQ(dlg.grid().chosenServer(), a);
}

TEST_F(SpeedTest, RunPingReturnsTheChosenServerAndWritesC12) {
    DlgTradePing dlg(nullptr, nullptr);
    std::atomic<bool> added{false};
    // runPing: starts the pass, runs the dialog, saves "Login.json".
    std::thread pump([&] {
        // Until the dialog has run and closed; the bound only ends a hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < end) {
            app->uiThread().post([&] {
                if (!dlg.wnd().isRunning()) return;
                if (!added.exchange(true)) {
                    answer(b, 1, 250);
                    // The listening front may have answered first.
                    dlg.grid().clickRow(rowOf("tcp://127.0.0.1:5"));
                    dlg.okButton().onClicked();
                }
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (added.load() && !dlg.wnd().isRunning()) break;
        }
    });
    const TradeServerInfoPtr chosen = dlg.runPing();
    pump.join();
    app->uiThread().clearEvents();
    EXPECT_EQ(chosen, b);
    const std::string saved = loginFile();
    EXPECT_NE(saved.find("\"c12\":[[\"B\",\"tcp://127.0.0.1:5\"]]"), std::string::npos) << saved;
}

// Clicking the chosen row again clears the server's address and the dialog
// hands no server back; choosing a row of another server moves the mark and
// the first server keeps the address it got. The rows stand in the order of
// the answers, and the listening front's real probe may answer before, between
// or after the given answers: the rows are found by their addresses.
TEST_F(SpeedTest, ClickingTheChosenRowAgainClearsItAndAnotherServerMovesTheMark) {
    TradeServers& servers = TradeServers::getInstance();
    servers.startPing();
    answer(a, 1, 10);
    answer(b, 0, 120);
    const int rowA = rowOf("tcp://127.0.0.1:2"), rowB = rowOf("tcp://127.0.0.1:4");
    ASSERT_GE(rowA, 0);
    ASSERT_GE(rowB, 0);
    {
        DlgTradePing dlg(nullptr, a);
        dlg.grid().clickRow(rowA);
        ASSERT_NE(a->getSelectedAddr(), nullptr);
        EXPECT_STREQ(a->getSelectedAddr()->text(), "tcp://127.0.0.1:2");
        dlg.grid().clickRow(rowA);
        EXPECT_EQ(a->getSelectedAddr(), nullptr);
        EXPECT_EQ(dlg.grid().chosenServer(), nullptr);
        EXPECT_EQ(dlg.grid().chosenAddr(), nullptr);
    }
    {
        DlgTradePing dlg(nullptr, a);
        dlg.grid().clickRow(rowA);
        dlg.grid().clickRow(rowB);
        EXPECT_EQ(dlg.grid().chosenServer(), b);
        EXPECT_STREQ(dlg.grid().chosenAddr()->text(), "tcp://127.0.0.1:4");
        EXPECT_STREQ(b->getSelectedAddr()->text(), "tcp://127.0.0.1:4");
        EXPECT_STREQ(a->getSelectedAddr()->text(), "tcp://127.0.0.1:2");
    }
}

// The form's server and its chosen address are the chosen row at opening.
TEST_F(SpeedTest, TheFormsServerAndItsAddressAreChosenAtOpening) {
    a->setSelectedAddr("tcp://127.0.0.1:3");
    DlgTradePing dlg(nullptr, a);
    EXPECT_EQ(dlg.grid().chosenServer(), a);
    EXPECT_STREQ(dlg.grid().chosenAddr()->text(), "tcp://127.0.0.1:3");
}

// Without servers the dialog opens with no rows and closes cleanly.
TEST_F(SpeedTest, AnEmptyServerListShowsNoRows) {
    TradeServers::getInstance().setServers({});
    DlgTradePing dlg(nullptr, nullptr);
    TradeServers::getInstance().startPing();
    const logintest::Driven d = drive(*this, *hp, dlg, {[&] {
                                          EXPECT_EQ(dlg.grid().getRowCount(), 0);
                                          dlg.grid().clickRow(0);
                                          dlg.pingButton().onClicked();
                                          dlg.okButton().onClicked();
                                      }});
    EXPECT_EQ(d.result, DlgResult::Dismiss);
    EXPECT_EQ(dlg.grid().chosenServer(), nullptr);
}

// The grid's layout object, as a saved window layout holds it.
struct StoredGrid {
    explicit StoredGrid(const std::string& json) : doc(json.data(), json.size()) {}
    JDoc doc;
    JObj obj() const { return JObj(doc.root()); }
};

// The visible columns as "field,width|", the hidden fields after a "/".
std::string shownColumns(DlgTradePing::GridInfo& grid) {
    std::string text;
    const HeaderData& header = grid.header();
    for (int32_t c = 0; c < grid.getColCount(); ++c)
        text += std::to_string(header.getCol(static_cast<size_t>(c))->id) + "," + std::to_string(grid.getColWidth(c)) + "|";
    text += "/";
    for (size_t i = header.getVisibleCount(); i < header.getItemCount(); ++i) text += std::to_string(header.getCol(i)->id);
    return text;
}

struct StoredLayoutCase {
    const char* q;
    const char* shown;
};

// The stored layout decides which columns show, in which order and how wide;
// the others stay behind, hidden. Saving writes the same text back;
// restoring the defaults drops it.
TEST_F(SpeedTest, AStoredLayoutChangesTheColumns) {
    const StoredLayoutCase cases[] = {
        {"3,120|1,200|", "3,120|1,200|/24"},
        {"4|2,300|", "4,28|2,300|/13"},           // no width: 28
        {"2,50|7,99|2,60|1,70", "2,50|1,70|/34"},  // unknown and repeated ids skipped; the last bar optional
        {"1,10||3,30|", "1,10|/234"},               // two bars end the text
    };
    for (const auto& c : cases) {
        DlgTradePing dlg(nullptr, nullptr);
        StoredGrid stored(std::string(R"({"i":0,"q":")") + c.q + "\"}");
        dlg.grid().loadLayout(stored.obj());
        EXPECT_EQ(shownColumns(dlg.grid()), c.shown) << c.q;

        JDocMut out;
        out.create();
        dlg.grid().saveLayout(out);
        JDoc back;
        back = out;
        const std::string shown = c.shown;
        EXPECT_STREQ(back["q"].toStr(), shown.substr(0, shown.find('/')).c_str()) << c.q;

        // Restoring the defaults drops the stored layout.
        dlg.grid().restoreHeaders();
        EXPECT_EQ(shownColumns(dlg.grid()), "1,180|2,338|3,88|4,68|/") << c.q;
    }
}

// A stored layout that names no column, or is no text, leaves the default
// columns with a record; an empty or missing one leaves them silently.
TEST_F(SpeedTest, ABrokenStoredLayoutKeepsTheDefaultsWithARecord) {
    const struct {
        const char* json;
        bool recorded;
    } cases[] = {
        {R"({"i":0,"q":"9,100|8,50|"})", true},
        {R"({"i":0,"q":"x,100|,5|"})", true},
        {R"({"i":0,"q":"|1,100|"})", true},
        {R"({"i":0,"q":42})", true},
        {R"({"i":0,"q":""})", false},
        {R"({"i":0})", false},
    };
    for (const auto& c : cases) {
        DlgTradePing dlg(nullptr, nullptr);
        const vxtest::LogCapture records;
        dlg.grid().loadLayout(StoredGrid(c.json).obj());
        EXPECT_EQ(shownColumns(dlg.grid()), "1,180|2,338|3,88|4,68|/") << c.json;
        EXPECT_EQ(records.has("column layout"), c.recorded) << c.json << records.text();
    }
}

}  // namespace
