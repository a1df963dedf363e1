/*
 * Keeps the main window in step with one current layout: builds the frame and floating docks from
 * its document, writes the present arrangement back, and tracks in one modified flag whether the
 * two differ. Closing and switching both go through askSaveLayout, whose answer decides between
 * saving, dropping the changes and staying. Error records and sleep notices may arrive on other
 * threads, so they are posted to the UI thread and look the window up there through a process-wide
 * pointer. That pointer is set during construction and cleared early in destruction, so late
 * events find null and do nothing.
 */
#include "Halvane/Frame/MainWnd.h"

#include "Halvane/Frame/DlgLock.h"

#include <mutex>
#include <utility>

#include <fmt/xchar.h>

#include "Halvane/Configure/Configs.h"
#include "Halvane/Logs/LogTypes.h"
#include "Include/Thread/ThreadPool.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Platform/Power/PowerEvents.h"
#include "Platform/UI/UIPlatform.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/WinDock/VXDockWnd.h"
#include "VXQuotation/VXQuotation.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

namespace {

// Has no lock: the posted events read it on the UI thread, where the window is also built and
// destroyed.
MainWnd* g_mainWnd = nullptr;

std::mutex g_taskSinkLock;
MainWnd::TaskSink g_taskSink;

// The sink is copied under the lock and called after its release, so a sink that itself calls
// setResumeTaskSink does not deadlock on the non-recursive mutex.
void queueResumeTask(std::function<void()> task) {
    MainWnd::TaskSink sink;
    {
        std::lock_guard lock(g_taskSinkLock);
        sink = g_taskSink;
    }
    if (sink) sink(std::move(task));
    else VXThreadPool::getInstance().add(std::move(task));
}

// "c4": changed layouts are saved on close without a question.
bool autoSaveLayouts() { return Configs::getInstance().global().getBool("c4", true); }

}  // namespace

// Static because it runs while the base class is still being constructed, before any member of
// MainWnd exists. It loads the document first, since the "Window" object is read from it.
JObj MainWnd::windowOf(const LayoutInfoPtr& layout) {
    if (!layout) {
        VX_ASSERT_FAIL();
        return JObj();
    }
    layout->loadLayout();
    return JObj(layout->getMainWindow().get("Window"));
}

// The base is initialised before the members, so windowOf reads the layout before it is moved into
// m_layout. From there on only m_layout may be used.
MainWnd::MainWnd(LayoutInfoPtr layout, LayoutManager& layouts)
    : VXSizeBoxWnd(windowOf(layout)), m_layouts(layouts), m_layout(std::move(layout)) {
    loadFrame();
    if (VXAppBase* app = VXAppBase::getApp()) m_title = app->getAppName();
    if (m_hwnd) UIPlatform::get().setWindowText(m_hwnd, m_title);
    if (g_mainWnd) VX_ASSERT_FAIL();
    g_mainWnd = this;
    DlgLock::setUnlockedHook(&MainWnd::onScreenUnlocked);
    IMainWndNotify::set(this);
    setRoot(&m_frame);
    loadDockWnds();
    setMinTrackSize(kMinTrackSize);
    // Installed last, so a record raised earlier in the constructor does not reach the pop-up
    // through this sink.
    Logs::getInstance().setPopErrorSink(&MainWnd::postPopError);
}

// The order matters: the log sink goes first so no new records are posted, then the global pointer
// so events already queued find no window, and only then the windows themselves.
MainWnd::~MainWnd() {
    Logs::getInstance().setPopErrorSink({});
    if (IMainWndNotify::get() == this) IMainWndNotify::set(nullptr);
    if (g_mainWnd == this) g_mainWnd = nullptr;
    m_popError.destroyWnd();
    destroyWnd();
    // The frame is a member: it leaves the window before the members go.
    setRoot(nullptr);
}

MainWnd* MainWnd::get() { return g_mainWnd; }

void MainWnd::loadFrame() {
    if (!m_layout) return;
    // A layout without a dock tree opens an empty docking area.
    const JObj mainWindow = m_layout->getMainWindow();
    if (mainWindow.isValid()) m_frame.loadLayout(mainWindow);
    m_frame.updateLayoutTabs();
}

// Only an explicit false gives show(0). A missing layout, a missing "isMax" or a value that is not
// a boolean gives show(1).
void MainWnd::showByLayout() {
    JValue isMax = m_layout ? JObj(m_layout->getMainWindow().get("Window")).get("isMax") : JValue();
    show(isMax.isBool() && !isMax.toBool() ? 0 : 1);
}

void MainWnd::loadDockWnds() {
    if (!m_layout) {
        VX_ASSERT_FAIL();
        return;
    }
    m_layout->loadLayout();
    JValue docks = m_layout->getRoot().get("DockWnds");
    // Without an array an empty one is still loaded, so the previous layout's floating windows do
    // not stay behind.
    VXDockWnds::getInstance().loadLayout(docks.isArr() ? JArr(docks) : JArr());
}

void MainWnd::writeLayout(JDocMut& doc) {
    JObjMut mainWindow = doc.addObj("MainWindow");
    m_frame.saveLayout(mainWindow);
    JObjMut window = mainWindow.addObj("Window");
    VXWnd::saveLayout(window);
    JArrMut docks = doc.addArr("DockWnds");
    VXDockWnds::getInstance().saveLayout(docks);
}

bool MainWnd::saveLayoutModify() {
    if (!m_modified) VX_ASSERT_FAIL();
    return saveLayoutToFile();
}

// Writes whatever is on the screen, changed or not. The list write is scheduled even when the file
// write failed.
bool MainWnd::saveLayoutToFile() {
    if (!m_layout) {
        VX_ASSERT_FAIL();
        return false;
    }
    JDocMut doc;
    doc.create();
    writeLayout(doc);
    const bool saved = m_layout->saveToFile(doc);
    // A layout that did not reach its file stays modified: the next close tries again.
    if (saved) m_modified = false;
    scheduleListWrite();
    return saved;
}

// The modified flag is tested before the setting: an unchanged layout gives 3 even with auto-save
// on. A changed one with "c4" absent gives 2 without a question.
int MainWnd::askSaveLayout() {
    if (!m_modified) return 3;
    if (autoSaveLayouts()) return 2;
    const std::wstring text = fmt::format(L"布局 {} 已经改变，请问是否保存？", m_layout ? m_layout->getName() : L"");
    return showConfirm3(this, text.c_str());
}

bool MainWnd::saveAllLayoutsConfirm() {
    if (autoSaveLayouts()) {
        if (m_modified) saveLayoutModify();
    } else {
        // Answer 4 returns before the layout list is written. An unknown answer also refuses the
        // close, while onFrameLeaveLayout lets one pass as agreement to leave.
        switch (const int answer = askSaveLayout()) {
            case 2: saveLayoutModify(); break;
            case 3: break;
            case 4: return false;
            default:
                VXLOG_WARN("layout question answered {}", answer);
                VX_ASSERT_FAIL();
                return false;
        }
    }
    // A write that failed has its record; the user's close goes on all the same.
    m_layouts.save();
    return true;
}

// Does not load the new layout's document, so the screen keeps its arrangement. That is what lets
// "save as" follow with saveLayoutToFile and store the present views under the new layout.
void MainWnd::setLayout(const LayoutInfoPtr& layout) {
    if (!layout) VX_ASSERT_FAIL();
    m_layout = layout;
    if (layout) m_layouts.setLastLayout(layout);
    scheduleListWrite();
    m_frame.updateLayoutTabs();
}

void MainWnd::resetLayoutViews() { m_frame.resetLayoutViews(); }

// The old views are emptied before m_layout changes and the new ones are loaded. The modified flag
// is left to the callers.
void MainWnd::applyLayout(const LayoutInfoPtr& layout) {
    if (!layout) {
        VX_ASSERT_FAIL();
        return;
    }
    resetLayoutViews();
    layout->loadLayout();
    m_layout = layout;
    loadFrame();
    loadDockWnds();
    m_layouts.setLastLayout(layout);
    scheduleListWrite();
    m_frame.updateLayoutTabs();
}

void MainWnd::loadLayout(uint32_t index) {
    // The frame answers its own add tab (index == number of shown layouts).
    const LayoutInfoPtr layout = m_layouts.getShowLayoutByIndex(index);
    if (layout) switchLayout(layout);
}

void MainWnd::switchLayout(const LayoutInfoPtr& layout) {
    if (!m_layout) VX_ASSERT_FAIL();
    if (!layout) {
        VX_ASSERT_FAIL();
        return;
    }
    if (onFrameLeaveLayout()) {
        applyLayout(layout);
        // Cleared after the rebuild, so a change mark set while the new views load does not count
        // as the user's edit.
        m_modified = false;
    }
    scheduleListWrite();
}

bool MainWnd::onFrameLeaveLayout() {
    // 是 saves first, 否 drops the changes, 取消 stays.
    switch (askSaveLayout()) {
        case 2: saveLayoutModify(); return true;
        case 4: return false;
        default: return true;
    }
}

void MainWnd::onFrameLayoutCreated(const LayoutInfoPtr& layout) {
    applyLayout(layout);
    m_modified = false;
}

void MainWnd::onFrameMaximize(bool maximize) { showWnd(maximize ? SW_SHOWMAXIMIZED : SW_RESTORE); }

void MainWnd::onFrameMinimize() { showWnd(SW_MINIMIZE); }

void MainWnd::showWnd(int cmd) {
    if (m_hwnd) UIPlatform::get().showWindow(m_hwnd, cmd);
}

void MainWnd::restoreLayout() {
    if (!m_layout) {
        VX_ASSERT_FAIL();
        return;
    }
    // The restore copy has to be loaded and taken as the layout's document before applyLayout,
    // which builds the views from that document.
    m_layout->loadSysRestoreLayout();
    m_layout->takeRestoreDocument();
    applyLayout(m_layout);
}

void MainWnd::postPopError(const Logs::LogMsgPtr& record) {
    VXAppBase* app = VXAppBase::getApp();
    if (!app || !record) return;
    // The window is looked up when the event runs: it may be gone by then.
    app->uiThread().post([record] {
        if (MainWnd* wnd = MainWnd::get()) wnd->showPopError(record);
    });
}

// Needs a non-null record, as it is dereferenced; postPopError drops null ones before queuing.
void MainWnd::showPopError(const Logs::LogMsgPtr& record) {
    // A pop-up over the locked screen would show what the lock hides: the
    // latest record waits for the unlock.
    if (DlgLock::anyLocked()) {
        m_deferredError = record;
        return;
    }
    m_popError.showRecord(*record);
}

void MainWnd::onScreenUnlocked() {
    if (MainWnd* wnd = MainWnd::get(); wnd && wnd->m_deferredError) {
        // Taken out of the member before it is shown, so the same record does not appear again at
        // the next unlock.
        const Logs::LogMsgPtr record = std::move(wnd->m_deferredError);
        wnd->m_deferredError.reset();
        wnd->m_popError.showRecord(*record);
    }
}

void MainWnd::postPowerEvent(bool goingToSleep) {
    VXAppBase* app = VXAppBase::getApp();
    if (!app) return;
    const WPARAM event = goingToSleep ? PBT_APMSUSPEND : PBT_APMRESUMEAUTOMATIC;
    app->uiThread().post([event] {
        MainWnd* wnd = MainWnd::get();
        // Sent as an ordinary window message, so the notice takes the same path through
        // handleWndProc as a broadcast from the system.
        if (wnd && wnd->getHWND()) UIPlatform::get().postMessage(wnd->getHWND(), WM_POWERBROADCAST, event, 0);
    });
}

void MainWnd::setResumeTaskSink(TaskSink sink) {
    std::lock_guard lock(g_taskSinkLock);
    g_taskSink = std::move(sink);
}

// Events other than these two are only logged.
void MainWnd::onPowerBroadcast(WPARAM event) {
    VXLOG_INFO("WM_POWERBROADCAST {}", event);
    if (event == PBT_APMSUSPEND) {
        Logs::getInstance().addLogText(kLogSystemSleep, {}, {});
    } else if (event == PBT_APMRESUMEAUTOMATIC) {
        Logs::getInstance().addLogText(kLogSystemWake, {}, {});
        // Quotes first, then every account, whether or not any is logged in.
        queueResumeTask([] { VXQuotation::getInstance().reconnectAll(); });
        queueResumeTask([] { AccountMgr::getInstance().reconnectAll(); });
    }
}

bool MainWnd::handleWndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The message still goes on to the base class after it is handled here.
    if (msg == WM_POWERBROADCAST) onPowerBroadcast(wParam);
    return VXSizeBoxWnd::handleWndProc(msg, wParam, lParam, result);
}

bool MainWnd::onClose() { return saveAllLayoutsConfirm(); }

void MainWnd::onDestroy() {
    VXSizeBoxWnd::onDestroy();
    UIPlatform::get().postQuitMessage(0);
}

void MainWnd::onPaint(HDC hdc, const RECT& paint) {
    VXSizeBoxWnd::onPaint(hdc, paint);
    if (m_drawn) return;
    m_drawn = true;
    VXLOG_INFO("main window drawn");
}

void MainWnd::postClose() {
    if (saveAllLayoutsConfirm()) VXSizeBoxWnd::postClose();
}
