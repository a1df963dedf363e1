// The main window headless, over a layout registry of its own: how the saved window
// state opens, what a close writes or asks (auto-save on and off, a layout folder that
// refuses the write), switching layouts, the arrangement changes that mark the layout
// modified, the power events, and the error pop-up fed from many threads while the
// window goes away.

#include "Halvane/Frame/MainWnd.h"

#include <atomic>
#include <cstring>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Frame/DlgLock.h"
#include "Halvane/Frame/FramePanels.h"
#include "Halvane/Logs/LogTypes.h"
#include "Include/VXTiming.h"
#include "Platform/Power/SleepWatch.h"
#include "Platform/UI/UIPlatform.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXCtrl/WinDock/UIBaseFactory.h"
#include "VXCtrl/WinDock/VXDockWnd.h"
#include "VXCtrl/WinDock/VXNotePanel.h"
#include "support/ReadOnlyDir.h"
#include "support/TestSupport.h"
#include "tests/Halvane/Frame/FrameFixture.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace fs = std::filesystem;

namespace mainwndtest {
namespace {

// Its delayed write of the list waits for the test.
using ManualLayouts = frametest::CountingLayouts;

void writeText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two system layouts; the first docks two note panels and floats a third.
constexpr const char* kRegistry =
    R"({"Layouts":{"默认":{"FileName":"Default","i":1},"宽":{"FileName":"Wide","i":1}},"LastLayout":"默认"})";
constexpr const char* kDocks =
    R"("h":"","Docks":[{"h":"","UIBase":{"n":"行情","i":7},"i":101},{"h":"","UIBase":{"n":"持仓","i":7},"i":101}],"i":102)";
constexpr const char* kFloating =
    R"("DockWnds":[{"h":"","Docks":[{"h":"","UIBase":{"n":"成交","i":7},"i":101}],"i":102,)"
    R"("Window":{"Title":"成交","Pos.x":300,"Pos.y":200,"Size.w":400,"Size.h":300,"isMax":false,"isMin":false}}])";

// Polls until the condition holds, for at most ten seconds.
template <class F>
bool eventually(F f) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!f()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

std::string layoutWithWindow(const std::string& window) {
    return std::string(R"({"MainWindow":{)") + kDocks + R"(,"Window":)" + window + "}," + kFloating + "}";
}

class MainWndTest : public vxtest::BoxFixture {
protected:
    MainWndTest() {
        installUIBaseFactory();
        installEditionPanelTitles();
        writeText(factory() / "Layouts.json", kRegistry);
        writeText(factory() / "Default", layoutWithWindow("{}"));
        writeText(factory() / "Wide", layoutWithWindow(R"({"isMax":true})"));
        fs::create_directories(account());
    }
    void TearDown() override {
        closeWindow();
        MainWnd::setResumeTaskSink({});
        Configs::getInstance().global().setBool("c4", true);
        VXUIDock::setPanelFactory(nullptr);
        clearUIBases();
        app->uiThread().clearEvents();
        BoxFixture::TearDown();
    }

    fs::path account() const { return dir.path() / "account" / "Layout"; }
    fs::path factory() const { return dir.path() / "factory"; }

    // A new registry and the main window on its current layout, shown; the changes
    // of its first sizing are forgotten unless the case keeps them.
    void open(bool keepFirstChanges = false) {
        closeWindow();
        layouts = std::make_unique<ManualLayouts>(LayoutFolders{account().string(), factory().string(), 1920});
        LayoutInfoPtr current = layouts->load();
        ASSERT_TRUE(current);
        wnd = std::make_unique<MainWnd>(current, *layouts);
        wnd->showByLayout();
        settle();
        if (!keepFirstChanges) wnd->setModified(false);
    }

    // The window and its floating windows gone, and the quit its end posted taken
    // off the queue, so that the next box's loop runs.
    void closeWindow() {
        wnd.reset();
        VXDockWnds::getInstance().closeAll();
        settle();
        MSG m;
        while (hp->peekMessage(&m, true)) {
        }
    }

    // Runs posted messages and events until nothing is left.
    void settle() {
        for (int i = 0; i < 6; ++i) {
            hp->dispatchPending();
            app->uiThread().processEvents();
        }
    }

    // Answers a box that shows when the event runs with that button, noting its
    // title; a close that asks nothing leaves `asked` empty.
    void answerBox(const std::wstring& button) {
        app->uiThread().post([this, button] {
            VXWnd* top = vxtest::topWnd(*hp);
            auto* body = top ? dynamic_cast<DlgConfirmMultiLineBase*>(top->getRoot()) : nullptr;
            if (!body) return;
            asked.push_back(top->getTitle());
            VXButtonTextView* b = vxtest::findButton(top->getRoot(), button);
            ASSERT_NE(b, nullptr);
            const RECT r = b->getRect();
            vxtest::clickAt(*hp, top->getHWND(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        });
    }

    bool windowOpen() const { return wnd && wnd->getHWND() && hp->isWindow(wnd->getHWND()); }

    vxtest::TempDir dir;
    std::unique_ptr<ManualLayouts> layouts;
    std::unique_ptr<MainWnd> wnd;
    std::vector<std::wstring> asked;
};

TEST_F(MainWndTest, WindowOpensMaximisedUnlessTheLayoutSaysIsMaxFalse) {
    const struct {
        const char* window;
        bool maximised;
    } cases[] = {
        {"{}", true},
        {R"({"isMax":"no"})", true},
        {R"({"isMax":true})", true},
        {R"({"isMax":false,"Pos.x":40,"Pos.y":30,"Size.w":1000,"Size.h":700})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        writeText(factory() / "Default", layoutWithWindow(c.window));
        open();
        EXPECT_EQ(hp->isZoomed(wnd->getHWND()), c.maximised);
        if (!c.maximised) {
            RECT r{};
            hp->getWindowRect(wnd->getHWND(), &r);
            EXPECT_EQ(r.left, 40);
            EXPECT_EQ(r.right - r.left, 1000);
        }
    }
}

TEST_F(MainWndTest, LayoutBuildsTheDocksTheFloatingWindowsAndTheTitle) {
    open();
    EXPECT_EQ(wnd->frame().dock().tree().kind(), 102);
    ASSERT_EQ(VXDockWnds::getInstance().windows().size(), 1u);
    EXPECT_EQ(hp->getWindowText(wnd->getHWND()), app->getAppName());
    EXPECT_EQ(wnd->getMinTrackSize().cx, 800);
    EXPECT_EQ(wnd->getMinTrackSize().cy, 600);
}

// With auto-save off the close asks; each answer decides what is written and
// whether the window closes.
TEST_F(MainWndTest, CloseQuestionAnswersDecideWhatIsWritten) {
    const struct {
        const wchar_t* answer;
        bool layoutWritten, listWritten, closed;
    } cases[] = {
        {L"取消", false, false, false},
        {L"否", false, true, true},
        {L"是", true, true, true},
    };
    Configs::getInstance().global().setBool("c4", false);
    for (const auto& c : cases) {
        SCOPED_TRACE(to_utf8String(c.answer));
        fs::remove_all(account());
        fs::create_directories(account());
        open();
        wnd->onLayoutChanged();
        asked.clear();
        answerBox(c.answer);
        wnd->postClose();
        settle();
        EXPECT_EQ(asked, std::vector<std::wstring>{L"操作提示：保存布局"});
        EXPECT_EQ(fs::exists(account() / "Default"), c.layoutWritten);
        EXPECT_EQ(fs::exists(account() / "Layouts.json"), c.listWritten);
        EXPECT_EQ(windowOpen(), !c.closed);
        // Only a written layout is no longer modified.
        EXPECT_EQ(wnd->isModified(), !c.layoutWritten);
    }
}

// With auto-save on nothing is asked; the layout is written only when it changed,
// the list in every case.
TEST_F(MainWndTest, AutoSaveNeverAsksAndWritesTheLayoutOnlyWhenChanged) {
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        fs::remove_all(account());
        fs::create_directories(account());
        open();
        if (changed) wnd->onLayoutChanged();
        asked.clear();
        answerBox(L"取消");
        wnd->postClose();
        settle();
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(fs::exists(account() / "Default"), changed);
        EXPECT_TRUE(fs::exists(account() / "Layouts.json"));
        EXPECT_FALSE(windowOpen());
    }
}

// The first sizing of the docking area counts as a change: the first close of a
// window the user never touched still saves (or asks).
TEST_F(MainWndTest, FirstSizingOfTheDockingAreaMarksTheLayoutModified) {
    open(true);
    EXPECT_TRUE(wnd->isModified());
}

// A saved layout holds the docks and the floating windows, and comes back from its file.
TEST_F(MainWndTest, SavedLayoutComesBackFromItsFile) {
    open();
    wnd->onLayoutChanged();
    ASSERT_TRUE(wnd->saveLayoutModify());
    EXPECT_FALSE(wnd->isModified());
    const std::string saved = readText(account() / "Default");
    JDoc doc(saved.data(), saved.size());
    ASSERT_TRUE(doc.isValid()) << saved;
    EXPECT_EQ(JObj(doc["MainWindow"]).get("i").toInt(), 102);
    EXPECT_TRUE(JObj(doc["MainWindow"]).get("Window").isObj());
    ASSERT_EQ(JArr(doc["DockWnds"]).size(), 1u);
    EXPECT_NE(saved.find("成交"), std::string::npos);

    // The next start reads the account's copy, not the factory's.
    std::string other = layoutWithWindow("{}");
    other.replace(other.find("行情"), std::strlen("行情"), "别的");
    writeText(factory() / "Default", other);
    open();
    ASSERT_EQ(wnd->frame().dock().tree().kind(), 102);
    auto* first = dynamic_cast<VXNotePanel*>(wnd->frame().dock().tree().dock(0)->panel());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), L"行情");
    EXPECT_EQ(VXDockWnds::getInstance().windows().size(), 1u);
}

// "还原布局": the factory copy replaces the account's arrangement on the screen; the
// account's file stays as it was until the layout is saved.
TEST_F(MainWndTest, RestoreAppliesTheFactoryCopyAndLeavesTheFileAlone) {
    std::string own = layoutWithWindow("{}");
    own.replace(own.find("行情"), std::strlen("行情"), "自己的");
    writeText(account() / "Default", own);
    open();
    auto firstPanel = [this] {
        auto* note = dynamic_cast<VXNotePanel*>(wnd->frame().dock().tree().dock(0)->panel());
        return note ? note->getName() : std::wstring(L"none");
    };
    ASSERT_EQ(firstPanel(), L"自己的");
    wnd->restoreLayout();
    EXPECT_EQ(firstPanel(), L"行情");
    settle();  // the closed floating windows go through the event queue
    EXPECT_EQ(readText(account() / "Default"), own);
    EXPECT_EQ(VXDockWnds::getInstance().windows().size(), 1u);
}

// A layout folder that refuses the write: the layout stays modified, the save says
// so, and the close goes on.
TEST_F(MainWndTest, RefusedWriteKeepsTheLayoutModifiedAndTheCloseGoesOn) {
    open();
    wnd->onLayoutChanged();
    vxtest::ReadOnlyDir readOnly(account());
    if (!readOnly.held()) GTEST_SKIP() << "the folder cannot be made read-only here";
    EXPECT_FALSE(wnd->saveLayoutModify());
    EXPECT_TRUE(wnd->isModified());
    wnd->postClose();
    settle();
    EXPECT_FALSE(windowOpen());
    EXPECT_TRUE(wnd->isModified());
}

// Clicking another layout's tab while the current one is unchanged switches at once;
// a changed one under auto-save is written first.
TEST_F(MainWndTest, SwitchingLayoutsAsksOnlyAboutChanges) {
    Configs::getInstance().global().setBool("c4", false);
    open();
    answerBox(L"取消");
    wnd->loadLayout(1);
    // The switch leaves the layout unchanged; the new floating windows report their
    // first placement later, as the first sizing does.
    EXPECT_FALSE(wnd->isModified());
    settle();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(wnd->getLayout()->getName(), L"宽");
    EXPECT_EQ(layouts->getLastLayout(), L"宽");

    wnd->onLayoutChanged();
    answerBox(L"取消");
    wnd->loadLayout(0);
    settle();
    EXPECT_EQ(asked, std::vector<std::wstring>{L"操作提示：保存布局"});
    EXPECT_EQ(wnd->getLayout()->getName(), L"宽");  // 取消 stays

    Configs::getInstance().global().setBool("c4", true);
    wnd->loadLayout(0);
    EXPECT_FALSE(wnd->isModified());
    settle();
    EXPECT_EQ(wnd->getLayout()->getName(), L"默认");
    EXPECT_TRUE(fs::exists(account() / "Wide"));
    EXPECT_GT(layouts->armed, 0);  // the list is written later, once
}

// A field added to the funds header is saved with the layout it was added
// in and comes back from it after a restart: each layout its own fields.
TEST_F(MainWndTest, FundsHeaderFieldsComeBackWithTheLayoutTheyWereSavedIn) {
    // Two shown fields and two hidden ones (the last element 0).
    Configs::getInstance().setReportText(
        R"({"QueryMoney":"权益,97,90,2|可用,93,90,2|保证金,95,90,2,0,0|手续费,96,90,2,0,0|"})");
    const auto shown = [this] {
        std::vector<int32_t> ids;
        const MoneyHeader& header = wnd->frame().moneyHeader().header();
        for (uint32_t i = 0; i < header.getVisibleCount(); ++i) ids.push_back(header.getCol(i)->id);
        return ids;
    };
    const auto addField = [&](int32_t id) {
        MoneyHeader& header = wnd->frame().moneyHeader().header();
        ASSERT_TRUE(header.toggleColItemVisible(static_cast<uint32_t>(header.findCol(id))));
        wnd->onLayoutChanged();
        ASSERT_TRUE(wnd->saveLayoutModify());
    };
    open();
    ASSERT_EQ(shown(), (std::vector<int32_t>{97, 93}));
    addField(95);  // in "默认"
    wnd->loadLayout(1);
    ASSERT_EQ(wnd->getLayout()->getName(), L"宽");
    addField(96);  // in "宽", over what the switch left shown
    ASSERT_TRUE(layouts->save());

    open();  // the restart opens "宽", the last layout
    EXPECT_EQ(wnd->getLayout()->getName(), L"宽");
    EXPECT_EQ(shown(), (std::vector<int32_t>{97, 93, 95, 96}));
    wnd->loadLayout(0);
    EXPECT_EQ(shown(), (std::vector<int32_t>{97, 93, 95}));
    ASSERT_TRUE(layouts->save());
    open();  // and "默认" after the next one
    EXPECT_EQ(wnd->getLayout()->getName(), L"默认");
    EXPECT_EQ(shown(), (std::vector<int32_t>{97, 93, 95}));
    closeWindow();
    Configs::getInstance().setReportText("{}");
}

// Every arrangement change the window layout saves marks it modified.
TEST_F(MainWndTest, ArrangementChangesMarkTheLayoutModified) {
    const struct {
        const char* what;
        std::function<void(HeadlessPlatform&, HWND main, HWND floating)> change;
    } cases[] = {
        {"floating window moved",
         [](HeadlessPlatform& p, HWND, HWND f) { p.setWindowPos(f, nullptr, 350, 260, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }},
        {"floating window resized",
         [](HeadlessPlatform& p, HWND, HWND f) { p.setWindowPos(f, nullptr, 0, 0, 420, 330, SWP_NOMOVE | SWP_NOZORDER); }},
        {"floating window hidden", [](HeadlessPlatform& p, HWND, HWND f) { p.showWindow(f, SW_HIDE); }},
        {"main window restored to a smaller size", [](HeadlessPlatform& p, HWND m, HWND) {
             p.showWindow(m, SW_SHOWNORMAL);
             p.moveWindow(m, 10, 10, 900, 650, true);
         }},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(VXDockWnds::getInstance().windows().size(), 1u);
        VXDockWnd* floating = *VXDockWnds::getInstance().windows().begin();
        wnd->setModified(false);
        c.change(*hp, wnd->getHWND(), floating->getHWND());
        settle();
        EXPECT_TRUE(wnd->isModified());
    }
}

TEST_F(MainWndTest, PowerEventsAreLoggedAndAResumeQueuesBothReconnectsWithoutAnAccount) {
    std::vector<std::function<void()>> tasks;
    MainWnd::setResumeTaskSink([&](std::function<void()> task) { tasks.push_back(std::move(task)); });
    open();
    vxtest::ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/halvane-test-bus");
    SleepWatch watch;
    watch.start(&MainWnd::postPowerEvent);
    Logs::LogFile& records = Logs::getInstance().ordinary();
    const size_t before = records.size();

    watch.tell(true);
    settle();
    EXPECT_TRUE(tasks.empty());
    watch.tell(false);
    settle();
    ASSERT_EQ(records.size(), before + 2);
    EXPECT_EQ(records.at(1)->type, 6);
    EXPECT_EQ(records.at(0)->type, 7);
    ASSERT_EQ(tasks.size(), 2u);
    // No account and no quote connection: both run through and do nothing.
    for (auto& task : tasks) task();
}

TEST_F(MainWndTest, ErrorRecordShowsInThePopUpUntilItsTimerUnlessClicked) {
    open();
    // A query failure (211) closes itself; an order fault (102) waits for the trader.
    Logs::getInstance().addErrorText(211, L"8001", L"查询失败");
    settle();
    WndPopError& pop = wnd->popError();
    ASSERT_TRUE(pop.getHWND() && hp->isWindowVisible(pop.getHWND()));
    EXPECT_EQ(hp->getWindowText(pop.getHWND()), L"错误信息:账号(8001)");
    EXPECT_EQ(pop.panel().getText(), std::wstring(LogTypeName(211)) + L": 查询失败");
    EXPECT_TRUE(hp->isTopmost(pop.getHWND()));

    const uint64_t autoClose = static_cast<uint64_t>(TimingProfile::getInstance().popErrorAutoClose.count());
    hp->advanceClock(autoClose);
    settle();
    EXPECT_FALSE(pop.getHWND() && hp->isWindow(pop.getHWND()));

    // Clicked, it stays past its timer and shows the next record.
    Logs::getInstance().addErrorText(211, L"", L"一");
    settle();
    ASSERT_TRUE(pop.getHWND());
    vxtest::clickAt(*hp, pop.getHWND(), {20, 20});
    settle();
    Logs::getInstance().addErrorText(211, L"", L"二");
    hp->advanceClock(autoClose * 2);
    settle();
    ASSERT_TRUE(pop.getHWND() && hp->isWindowVisible(pop.getHWND()));
    EXPECT_EQ(pop.panel().getText(), std::wstring(LogTypeName(211)) + L": 二");
    UIPlatform::get().postMessage(pop.getHWND(), WM_CLOSE, 0, 0);
    settle();
    EXPECT_FALSE(pop.getHWND() && hp->isWindow(pop.getHWND()));

    // An order fault is never closed by the timer; the close box closes it.
    Logs::getInstance().addErrorText(102, L"8001", L"资金不足");
    settle();
    ASSERT_TRUE(pop.getHWND() && hp->isWindowVisible(pop.getHWND()));
    hp->advanceClock(autoClose * 3);
    settle();
    ASSERT_TRUE(pop.getHWND() && hp->isWindowVisible(pop.getHWND())) << "an order fault closed itself";
    EXPECT_EQ(pop.panel().getText(), std::wstring(LogTypeName(102)) + L": 资金不足");
}

// An error raised while the screen is locked would show over the lock what it
// hides: the pop-up stays away until the unlock, then shows the latest record.
TEST_F(MainWndTest, ErrorRecordsWhileLockedWaitForTheUnlock) {
    open();
    AccountMgr accounts;
    auto login = std::make_shared<Account>(AccountMgr::newAccID(), "8001", L"", "pw");
    accounts.addAcc(login, nullptr);
    accounts.setLoginAcc(login);
    DlgLock lock(accounts);
    ASSERT_TRUE(lock.lock(nullptr));
    WndPopError& pop = wnd->popError();
    Logs::getInstance().addErrorText(102, L"", L"一");
    Logs::getInstance().addErrorText(102, L"", L"二");
    settle();
    EXPECT_FALSE(pop.getHWND() && hp->isWindowVisible(pop.getHWND())) << "a pop-up over the locked screen";

    ASSERT_TRUE(lock.tryUnlock(L"pw"));
    settle();
    ASSERT_TRUE(pop.getHWND() && hp->isWindowVisible(pop.getHWND()));
    EXPECT_EQ(pop.panel().getText(), std::wstring(LogTypeName(102)) + L": 二");
    EXPECT_TRUE(hp->isWindowVisible(wnd->getHWND()));
    accounts.clear();
}

// Error records from eight threads while the window goes away: the queued records
// find no window, or a shutting-down application, and show nothing.
TEST_F(MainWndTest, ErrorRecordsFromEightThreadsDuringShutdown) {
    open();
    std::atomic<bool> go{false};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < 200; ++i) Logs::getInstance().addErrorText(102, L"", fmt::format(L"{}-{}", t, i));
            ++done;
        });
    go.store(true);
    // Some records reach the window first.
    ASSERT_TRUE(eventually([&] {
        app->uiThread().processEvents();
        return wnd->popError().getHWND() != nullptr;
    }));
    app->setExiting();
    const HWND pop = wnd->popError().getHWND();
    wnd.reset();
    EXPECT_FALSE(hp->isWindow(pop));
    while (done.load() < 8) {
        app->uiThread().processEvents();
        std::this_thread::yield();
    }
    for (auto& t : threads) t.join();
    settle();
    // Nothing shows after the window: no pop-up came back.
    for (HWND h : hp->zOrder()) EXPECT_EQ(hp->getWindowText(h).rfind(L"错误信息", 0), std::wstring::npos);
}

}  // namespace
}  // namespace mainwndtest
