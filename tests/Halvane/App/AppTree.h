#pragma once
// A fixture installation "<tmp>/inst" (bin/, cfg/ with a scrambled "License",
// "Server", "TradeCfg/VXTrade", "Global.json", "Report/Report.json", the quote
// server list, a default layout) with a working folder and a LOCALAPPDATA of
// its own, and a runner that starts the program's entry on it in a child
// process: every case gets fresh process-wide services, as a real start does.
// The child runs headless; it records the system boxes and the toolkit's boxes
// (and closes them), the shutdown steps, and answers the login window as the
// case says.

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "Halvane/Frame/MainWnd.h"
#include "Halvane/HalvaneApp.h"
#include "Halvane/HalvaneMain.h"
#include "Halvane/Login/DlgLogin.h"
#include "Include/VXFunctions.h"
#include "Include/VXSecret.h"
#include "TradeUI/DlgAccountService/DlgChangePasswordBase.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "support/TestSupport.h"

namespace apptest {

namespace fs = std::filesystem;

inline void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    vxtest::writeFile(p, bytes);
}

inline std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program's diagnostic log of today in the data folder's Log folder.
inline std::string todaysLogName() {
    char day[16];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(day, sizeof day, "%Y%m%d", &tm);
    return std::string("Halvane_") + day + ".log";
}

inline void writeScrambled(const fs::path& p, const std::string& plain) {
    std::string out(plain.size(), '\0');
    VXSecret secret;
    secret.encode(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(),
                  reinterpret_cast<uint8_t*>(out.data()));
    writeFile(p, out);
}

inline constexpr const char* kQuoteServers = R"(<?xml version="1.0" encoding="utf-8"?>
<Root><Service type="RTData"><CloudService category="Public"><ClusterGroup><Cluster><Name>L</Name><Servers>
<Server><Name>local</Name><Address port="7709">127.0.0.1</Address><PushPort port="7710"/></Server>
</Servers></Cluster></ClusterGroup></CloudService></Service></Root>)";

class AppTree {
public:
    AppTree() {
        inst = tmp.path() / "inst";
        work = tmp.path() / "work";
        local = tmp.path() / "local";
        fs::create_directories(inst / "bin");
        fs::create_directories(work);
        fs::create_directories(local);
        license = R"({"SoftType":1,"AppName":"测试终端","TradeServerOnLineTimes":[[800,1600]]})";
        server = R"({"VexoUser":{"UserName":"u","Password":"p","BrokerID":1},"CTPServer":{"IPs":[]}})";
        trade = R"({"Servers":[{"Name":"模拟","BrokerID":"9999","Dll":"thosttraderapi_se.so","IPs":["tcp://127.0.0.1:1"]}]})";
    }

    // Writes the files of the members; a member set to "-" is left out.
    void write() const {
        auto put = [](const fs::path& p, const std::string& text, bool scrambled) {
            if (text == "-") return;
            scrambled ? writeScrambled(p, text) : writeFile(p, text);
        };
        put(cfg() / "License", license, true);
        put(cfg() / "Server", server, true);
        put(cfg() / "TradeCfg" / "VXTrade", trade, true);
        put(cfg() / "Global.json", R"({"aus":[]})", false);
        put(cfg() / "Report" / "Report.json", R"({"ReportOrder":"x"})", false);
        put(cfg() / "PublicZEZAV.xml", quoteServers, false);
        put(cfg() / "UICfg" / "Layouts.json", layout, false);
        put(cfg() / "UICfg" / "Default", layoutFile, false);
    }

    fs::path cfg() const { return inst / "cfg"; }

    vxtest::TempDir tmp;
    fs::path inst, work, local;
    std::string license, server, trade;
    std::string quoteServers = kQuoteServers;
    // The layout list and the one system layout's factory copy.
    std::string layout = R"({"Layouts":{"默认":{"FileName":"Default","i":1}},"LastLayout":"默认"})";
    std::string layoutFile = R"({"MainWindow":{"Window":{"isMax":true}}})";
};

// The full shutdown's steps in their order.
inline const std::vector<std::string> kNormalShutdown = {
    "main window destroyed", "ConditionRules pause", "AccountMgr exit", "VXQuotation stop", "HVClientLink stop",
    "ArbPositions save", "ConditionRules save", "QueueEvents and pool stop", "AccountMgr save", "LocalData shutdown",
    "CompanyMsgCenter stop", "AccountMgr clear", "OrderRules save", "ArbPositions clearOrders",
    "VexoProtocolParsers release", "CodeInfos save", "TradeCodesReceiver clear", "exit callbacks", "AudioPlayer stop",
    "CTPTradeStatusesGlobal reset", "AccountMgr clear again", "VXAppBase exit", "LastOrderInfos clear"};

// What the child saw.
struct ChildResult {
    int code = -1;
    std::vector<std::string> boxes;  // "caption|text"
    std::vector<std::string> steps;  // shutdown steps in order
    std::vector<std::string> notes;  // what the login action wrote down
    std::vector<std::string> dialogs;  // password dialogs seen: "title|account|state|focus"
    bool mainWndShown = false;
};

// What the child does with the login window each time it finds it idle.
using LoginAction = std::function<void(DlgLogin& dlg, std::vector<std::string>& notes)>;
// What the child does with another window on top (a dialog of the login
// window); set before runProgram, it is copied into the child.
using OtherAction = std::function<void(VXWnd& top, std::vector<std::string>& notes)>;
inline OtherAction& otherAction() {
    static OtherAction action;
    return action;
}
// What the child notes when the main window shows.
inline std::function<void(std::vector<std::string>& notes)>& atMainWindow() {
    static std::function<void(std::vector<std::string>&)> action;
    return action;
}
// Set before runProgram: once the main window has shown, the child asks the
// application to close it (HalvaneApp::requestClose, as the user's close button
// does: the layout is saved or asked about) instead of ending the loop with the
// quit code; the code is then the window's own.
inline bool& closeMainWindowByUser() {
    static bool byUser = false;
    return byUser;
}

// Set before runProgram: once the main window has shown (and atMainWindow has
// run), the child picks "退出系统" in the frame's system menu, as the user
// does, instead of ending the loop with the quit code.
inline bool& quitThroughMenu() {
    static bool byMenu = false;
    return byMenu;
}

// Set before runProgram: the main window's hand-overs do nothing until this
// answers true (it may note), so that what a window over it started can end
// first; bounded by the function itself.
inline std::function<bool(std::vector<std::string>& notes)>& mainWindowWait() {
    static std::function<bool(std::vector<std::string>&)> wait;
    return wait;
}

// Set before runProgram: the result the child closes the toolkit's boxes with
// (4, "否" or "取消", unless a case needs "是": 2).
inline int& boxAnswer() {
    static int answer = 4;
    return answer;
}

namespace detail {

// Password dialogs the answerer has seen and closed in this child.
inline std::atomic<int> passwordDialogsSeen{0};
// The password dialogs already closed: a dialog stays shown until its own loop
// sees the close, and under load further hand-overs are queued before that.
inline std::set<HWND>& closedPasswordDialogs() {
    static std::set<HWND> closed;
    return closed;
}

inline std::string joinLines(const DlgConfirmMultiLineBase& body) {
    std::wstring text;
    for (const auto& [p, n] : body.lines()) text.append(p, static_cast<size_t>(n));
    return to_utf8String(text);
}

// Runs in the loops of the child, once per hand-over: closes boxes, answers the login window,
// ends the main loop with `quitCode` once the main window shows.
inline void answer(HeadlessPlatform* hp, ChildResult* out, LoginAction login, int quitCode) {
    VXAppBase* app = VXAppBase::getApp();
    // The topmost shown window of ours.
    VXWnd* top = nullptr;
    HWND topHwnd = nullptr;
    for (HWND h : hp->zOrder()) {
        // The error pop-up stands on top without taking the user's input.
        VXWnd* wnd = hp->isWindowVisible(h) ? app->uiThread().findWnd(h) : nullptr;
        if (wnd && !dynamic_cast<WndPopError*>(wnd)) {
            top = wnd;
            topHwnd = h;
            break;
        }
    }
    if (top) {
        auto* single = dynamic_cast<DlgConfirmSingleLineBase*>(top->getRoot());
        auto* multi = dynamic_cast<DlgConfirmMultiLineBase*>(top->getRoot());
        if (single || multi) {
            const std::string text =
                multi ? joinLines(*multi) : to_utf8String(std::wstring(single->text() ? single->text() : L""));
            out->boxes.push_back(to_utf8String(top->getTitle()) + "|" + text);
            // Closed at once: the box's loop sees it gone when this event returns.
            top->closeWnd(boxAnswer());
            top->destroyWnd();
        } else if (auto* pw = dynamic_cast<DlgChangePasswordBase*>(top->getRoot())) {
            if (!closedPasswordDialogs().insert(topHwnd).second) return;
            out->dialogs.push_back(to_utf8String(top->getTitle()) + "|" + to_utf8String(pw->accountEdit().getText()) +
                                   (pw->accountEdit().isDisabled() ? "|disabled" : "|enabled") +
                                   (top->getFocusView() == &pw->oldEdit() ? "|focus=old" : "|focus=other"));
            ++passwordDialogsSeen;
            top->closeWnd(4);
        } else if (auto* dlg = dynamic_cast<DlgLogin*>(top->getRoot())) {
            if (login) login(*dlg, out->notes);
        } else if (MainWnd::get() && top == MainWnd::get()) {
            if (mainWindowWait() && !mainWindowWait()(out->notes)) return;
            const bool first = !out->mainWndShown;
            if (first && atMainWindow()) atMainWindow()(out->notes);
            out->mainWndShown = true;
            if (quitThroughMenu()) {
                if (first) {
                    MainFrame& frame = MainWnd::get()->frame();
                    frame.menuBar().menus().onBarTitleChanged(MainMenuBar::kSys);
                    frame.onListViewRowClicked(&frame.menuBar().menus(), MenuSys::kQuit, POINT{});
                }
            } else if (!closeMainWindowByUser()) {
                UIPlatform::get().postQuitMessage(quitCode);
            } else if (!first) {
                // A hand-over later than the one that noted: what it changed has settled.
                static bool closing = false;
                if (!closing) HalvaneApp::get()->requestClose();
                closing = true;
            }
        } else if (otherAction()) {
            otherAction()(*top, out->notes);
        }
    }
}

// One line per record: line breaks inside a box text are written as \r \n.
inline std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

inline std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'r' || s[i + 1] == 'n')) {
            out += s[i + 1] == 'r' ? '\r' : '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

inline void writeAll(int fd, const std::string& s) {
    size_t at = 0;
    while (at < s.size()) {
        ssize_t n = ::write(fd, s.data() + at, s.size() - at);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

}  // namespace detail

// Starts the entry on the tree in a child process. `inChild` runs first in the
// child (simulators, marker files).
inline ChildResult runProgram(const AppTree& tree, LoginAction login = {}, int quitCode = 0,
                              std::function<void()> inChild = {}) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::chdir(tree.work.c_str()) != 0) ::_exit(90);
        ::setenv("LOCALAPPDATA", tree.local.c_str(), 1);
        if (inChild) inChild();
        auto platform = std::make_unique<HeadlessPlatform>();
        HeadlessPlatform* hp = platform.get();
        UIPlatform::install(std::move(platform));
        PathConfig::getInstance().resetToExecutable((tree.inst / "bin" / "Halvane").wstring());
        ChildResult result;
        HalvaneMain::setStepTrace([&result](const char* step) { result.steps.push_back(step); });
        int code;
        {
            HalvaneApp app;
            // A thread hands the answerer to the UI thread every few
            // milliseconds: an event that posted itself again would keep a
            // start-up loop (which runs every queued event) busy for ever.
            std::atomic<bool> stop{false};
            std::thread pump([&] {
                while (!stop.load()) {
                    app.uiThread().post([hp, &result, login, quitCode] { detail::answer(hp, &result, login, quitCode); });
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
            code = wWinMain(nullptr, nullptr, L"", 0);
            stop.store(true);
            pump.join();
            app.uiThread().clearEvents();
            // The system's boxes come before the toolkit's in the start-up.
            std::vector<std::string> system;
            for (const auto& b : hp->messageBoxes()) system.push_back(to_utf8String(b.caption) + "|" + to_utf8String(b.text));
            result.boxes.insert(result.boxes.begin(), system.begin(), system.end());
        }
        // The program's log is complete on disk before the parent reads it:
        // the last owner of the logger waits for its records.
        spdlog::shutdown();
        vx::log::mainHolder().logger.reset();
        std::string text = std::to_string(code) + "\n" + (result.mainWndShown ? "1" : "0") + "\n";
        for (const auto& b : result.boxes) text += "B" + detail::escape(b) + "\n";
        for (const auto& s : result.steps) text += "S" + s + "\n";
        for (const auto& n : result.notes) text += "N" + detail::escape(n) + "\n";
        for (const auto& d : result.dialogs) text += "D" + detail::escape(d) + "\n";
        detail::writeAll(fds[1], text);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildResult r;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) {
        ADD_FAILURE() << "the child ended abnormally, status " << status;
        return r;
    }
    size_t line = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string l = text.substr(at, end - at);
        at = end + 1;
        if (line == 0) r.code = std::stoi(l);
        else if (line == 1) r.mainWndShown = l == "1";
        else if (l.empty()) continue;
        else if (l[0] == 'B') r.boxes.push_back(detail::unescape(l.substr(1)));
        else if (l[0] == 'S') r.steps.push_back(l.substr(1));
        else if (l[0] == 'N') r.notes.push_back(detail::unescape(l.substr(1)));
        else if (l[0] == 'D') r.dialogs.push_back(detail::unescape(l.substr(1)));
        ++line;
    }
    return r;
}

}  // namespace apptest
