// The program's start-up on fixture installations: each failure shows its box
// and ends with its code; the exits after the application object run the
// early shutdown in its order; the marker files and "UseLocalDataPath" act.

#include <ctime>
#include <fstream>
#include <iterator>

#include "App/AppTree.h"

namespace apptest {
namespace {

const std::vector<std::string> kEarlyShutdown = {
    "AccountMgr exit", "VXQuotation stop", "CompanyMsgCenter stop", "LocalData shutdown", "CodeInfos clear",
    "exit callbacks", "AudioPlayer stop", "CTPTradeStatusesGlobal reset", "AccountMgr clear again",
    "VXAppBase exit", "LastOrderInfos clear"};

// The market-data library the program loads from its own folder.
void installMdLibrary(const AppTree& tree) {
    fs::create_symlink(SIMCTPMD, tree.inst / "bin" / "thostmduserapi_se.so");
}

struct FailureCase {
    const char* name;
    std::function<void(AppTree&)> prepare;
    int code;
    std::vector<std::string> boxes;  // with "{cfg}" and "{user}" for the folders
    bool earlyShutdown;
};

TEST(Startup, EachFailureShowsItsBoxAndEndsWithItsCode) {
    const std::string cfgFail = "错误|配置文件加载失败\r\n";
    const std::vector<FailureCase> cases = {
        {"no License", [](AppTree& t) { t.license = "-"; }, 1, {"错误|License文件加载失败"}, false},
        {"License not JSON", [](AppTree& t) { t.license = "{not json"; }, 1, {"错误|License文件加载失败"}, false},
        {"profile path cut at 259",
         [](AppTree& t) {
             // A root of 250: "<root>/cfg" fits, "<root>/cfg/License" does not.
             const fs::path deep = t.tmp.path() / std::string(244 - t.tmp.str().size(), 'p') / "inst";
             fs::create_directories(deep / "bin");
             t.inst = deep;
         },
         1, {"错误|License文件加载失败"}, false},
        {"server file missing", [](AppTree& t) { t.server = "-"; }, 1, {cfgFail + "{cfg}/Server"}, false},
        {"trade servers without records", [](AppTree& t) { t.trade = R"({"Servers":[]})"; }, 1,
         {cfgFail + "{cfg}/TradeCfg/VXTrade"}, false},
        {"user settings malformed",
         [](AppTree& t) { writeFile(t.local / "Halvane" / "User" / "Global.json", "{]"); }, 1,
         {cfgFail + "{user}/Global.json"}, false},
        {"data path over the limit",
         [](AppTree& t) {
             t.local = t.local / std::string(200, 'd') / std::string(60, 'e');
             fs::create_directories(t.local);
         },
         1, {}, false},
        {"quote-server list missing", [](AppTree& t) { t.quoteServers = "-"; }, 2,
         {"错误|服务器地址配置文件加载失败"}, false},
        {"logger fails, quote list missing",
         [](AppTree& t) {
             t.quoteServers = "-";
             fs::create_directories(t.local / "Halvane" / "Log" / todaysLogName());
         },
         2, {"日志加载失败|错误", "错误|服务器地址配置文件加载失败"}, false},
        {"market-data library missing", [](AppTree&) {}, 0, {"错误提示|加载CTP行情库失败，thostmduserapi_se.so"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppTree tree;
        c.prepare(tree);
        tree.write();
        ChildResult r = runProgram(tree);
        EXPECT_EQ(r.code, c.code);
        if (std::string(c.name) == "data path over the limit") {
            ASSERT_EQ(r.boxes.size(), 1u);
            EXPECT_EQ(r.boxes[0].rfind(cfgFail, 0), 0u) << r.boxes[0];
        } else {
            std::vector<std::string> expected;
            for (std::string b : c.boxes) {
                if (auto at = b.find("{cfg}"); at != std::string::npos) b.replace(at, 5, tree.cfg().string());
                if (auto at = b.find("{user}"); at != std::string::npos)
                    b.replace(at, 6, (tree.local / "Halvane" / "User").string());
                expected.push_back(b);
            }
            EXPECT_EQ(r.boxes, expected);
        }
        EXPECT_EQ(r.steps, c.earlyShutdown ? kEarlyShutdown : std::vector<std::string>{});
        EXPECT_FALSE(r.mainWndShown);
    }
}

// The login window closed by the user: 0 after the early shutdown, whose exit
// callbacks ran; nothing of an account was written.
TEST(Startup, LoginClosedByTheUserLeavesWithZeroAfterTheEarlyShutdown) {
    AppTree tree;
    tree.write();
    installMdLibrary(tree);
    ChildResult r = runProgram(tree, [](DlgLogin& dlg, auto&) { dlg.wnd().closeWnd(4); });
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.boxes.empty());
    EXPECT_EQ(r.steps, kEarlyShutdown);
    for (const auto& entry : fs::recursive_directory_iterator(tree.local))
        EXPECT_NE(entry.path().filename(), "CodeInfos.json");
}

// A login window that ends with a result the start-up does not know (neither 1, 2
// nor 4): one "assert" record, and the start-up goes on as after a login, to the
// main window and the full shutdown.
TEST(Startup, AnUnknownLoginWindowResultIsRecordedAndTheStartUpGoesOn) {
    AppTree tree;
    tree.write();
    installMdLibrary(tree);
    ChildResult r = runProgram(tree, [](DlgLogin& dlg, auto&) { dlg.wnd().closeWnd(DlgResult::No3); }, 10);
    EXPECT_EQ(r.code, 10);
    EXPECT_TRUE(r.mainWndShown);
    EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
    EXPECT_EQ(r.steps, kNormalShutdown);
    const std::string log = readText(tree.local / "Halvane" / "Log" / todaysLogName());
    const size_t result = log.find("login window result 3");
    ASSERT_NE(result, std::string::npos) << log;
    const size_t line = log.find('\n', result);
    const size_t next = log.find('\n', line + 1);
    const std::string assertLine = log.substr(line + 1, next - line - 1);
    EXPECT_NE(assertLine.find("assert"), std::string::npos) << assertLine;
    EXPECT_NE(assertLine.find("HalvaneMain.cpp"), std::string::npos) << assertLine;
}

// A "DebugMode" file or folder in the working folder: the log says so right
// after the start record.
TEST(Startup, DebugModeMarkerFileOrFolderIsLogged) {
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        AppTree tree;
        tree.quoteServers = "-";  // ends right after the log started
        tree.write();
        if (folder) fs::create_directories(tree.work / "DebugMode");
        else writeFile(tree.work / "DebugMode", "");
        runProgram(tree);
        const std::string log = readText(tree.local / "Halvane" / "Log" / todaysLogName());
        const size_t start = log.find("===== Start App ...");
        ASSERT_NE(start, std::string::npos) << log;
        const size_t next = log.find('\n', start);
        EXPECT_NE(log.find("== Debug Mode ==", next), std::string::npos);
        EXPECT_EQ(log.find("== Debug Mode =="), log.find("== Debug Mode ==", next));
    }
}

TEST(Startup, WithoutDebugModeMarkerNoDebugRecord) {
    AppTree tree;
    tree.quoteServers = "-";
    tree.write();
    runProgram(tree);
    const std::string log = readText(tree.local / "Halvane" / "Log" / todaysLogName());
    EXPECT_NE(log.find("===== Start App ..."), std::string::npos);
    EXPECT_EQ(log.find("== Debug Mode =="), std::string::npos);
}

// "UseLocalDataPath": the data lives in the installation; LOCALAPPDATA stays empty.
TEST(Startup, UseLocalDataPathCreatesNothingUnderLocalAppData) {
    AppTree tree;
    tree.license = R"({"AppName":"T","UseLocalDataPath":true})";
    tree.quoteServers = "-";
    tree.write();
    EXPECT_EQ(runProgram(tree).code, 2);
    EXPECT_TRUE(fs::is_empty(tree.local));
    EXPECT_TRUE(fs::is_directory(tree.inst / "Log"));
    EXPECT_TRUE(fs::is_directory(tree.inst / "User"));
}

}  // namespace
}  // namespace apptest
