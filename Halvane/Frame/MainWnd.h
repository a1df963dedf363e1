#pragma once
// The main window: a frame without caption built from the current window layout and
// published process-wide while it exists. It owns the current layout and decides when
// a changed one is written or the user is asked (on close and on switching layouts),
// shows error records in its pop-up, and acts on the system's sleep and resume.
// Closing it ends the message loop with 0.
//
// Everything runs on the UI thread except postPopError and postPowerEvent, which
// any thread may call: they only queue work for the UI thread.

#include <functional>

#include "Halvane/Frame/LayoutManager.h"
#include "Halvane/Frame/MainFrame.h"
#include "Halvane/Frame/WndPopError.h"
#include "Halvane/Logs/Logs.h"
#include "VXCtrl/IMainWndNotify.h"
#include "VXCtrl/VXSizeBoxWnd.h"
#include "VXCtrl/WinDock/VXUIDock.h"

class MainWnd : public VXSizeBoxWnd, public IMainWndNotify, public MainFrame::IOwner {
public:
    // Shown maximised unless the layout's window says "isMax": false.
    static constexpr SIZE kMinTrackSize{800, 600};

    // Builds the window from the layout's "MainWindow" object (loading its document
    // first) and its floating dock windows, and installs the error pop-up. The
    // manager is the registry the layout belongs to.
    explicit MainWnd(LayoutInfoPtr layout, LayoutManager& layouts = LayoutManager::getInstance());
    ~MainWnd() override;

    // The main window, or null before it is built and after it is gone.
    static MainWnd* get();

    void showByLayout();
    // The layout's "DockWnds" replace every floating dock window.
    void loadDockWnds();
    // The present arrangement into an empty document.
    void writeLayout(JDocMut& doc);

    // Write the current layout's file: the first only when it changed (an "assert"
    // record otherwise, and it writes anyway). A write that failed leaves the layout
    // modified; the result says whether the file was written.
    bool saveLayoutModify();
    bool saveLayoutToFile();
    // 3 unchanged; 2 save (auto-save on); else the user's answer: 2 是, 3 否, 4 取消.
    int askSaveLayout();
    // Before the window closes: saves or asks as the settings say, then writes the
    // layout list. False only when the user refused the close.
    bool saveAllLayoutsConfirm();

    // Makes the layout current without rebuilding the views.
    void setLayout(const LayoutInfoPtr& layout);
    // Switches the views to the layout.
    void applyLayout(const LayoutInfoPtr& layout);
    // A click on the shown layout at that index: saves or asks first.
    void loadLayout(uint32_t index);
    // Another layout: saves or asks about the changed current one first.
    void switchLayout(const LayoutInfoPtr& layout);
    // "还原布局": the factory copy, where there is one, replaces the current layout's document.
    void restoreLayout();

    const LayoutInfoPtr& getLayout() const { return m_layout; }
    bool isModified() const { return m_modified; }
    // The frame marks its own changes (the accounts panel shown or hidden).
    void setModified(bool modified) { m_modified = modified; }
    void onLayoutChanged() override { m_modified = true; }

    // The log store's error sink: the record shows in the pop-up on the UI thread.
    static void postPopError(const Logs::LogMsgPtr& record);
    // On the UI thread: shown now, or kept (the latest only) while the screen is locked.
    void showPopError(const Logs::LogMsgPtr& record);
    // The lock's unlock: the kept record shows.
    static void onScreenUnlocked();
    // The sleep watch's notice: the power event reaches the main window on the UI thread.
    static void postPowerEvent(bool goingToSleep);
    // Where the resume's reconnect tasks go: the thread pool, or a test's queue.
    using TaskSink = std::function<void(std::function<void()>)>;
    static void setResumeTaskSink(TaskSink sink);

    bool handleWndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    bool onClose() override;
    void onDestroy() override;
    // Saves or asks first; closes only when that agreed.
    void postClose() override;
    // The first picture of the whole window is written to the log ("main
    // window drawn"): the start-up's timing ends there, not at the show.
    void onPaint(HDC hdc, const RECT& paint) override;

    // The frame's requests.
    void onFrameClose() override { postClose(); }
    void onFrameMaximize(bool maximize) override;
    void onFrameMinimize() override;
    void onFrameLayoutChosen(const LayoutInfoPtr& layout) override { switchLayout(layout); }
    bool onFrameLeaveLayout() override;
    void onFrameLayoutCreated(const LayoutInfoPtr& layout) override;
    void onFrameLayoutModified() override { m_modified = true; }
    LayoutInfoPtr getCurrentLayout() override { return m_layout; }
    void onFrameSaveLayout() override { saveLayoutToFile(); }
    // The arrangement on the screen is kept and saved under the new layout.
    void onFrameSaveLayoutAs(const LayoutInfoPtr& layout) override {
        setLayout(layout);
        saveLayoutToFile();
    }
    void onFrameRestoreLayout() override { restoreLayout(); }

    WndPopError& popError() { return m_popError; }
    // The root view: the title band with the layout tabs over the docking area.
    MainFrame& frame() { return m_frame; }

private:
    static JObj windowOf(const LayoutInfoPtr& layout);
    // The frame loads the layout's "MainWindow" object.
    void loadFrame();
    // Empties the docking area and closes every floating dock window.
    void resetLayoutViews();
    void showWnd(int cmd);
    void onPowerBroadcast(WPARAM event);
    // The layout list is written after a delay, once for a run of changes.
    void scheduleListWrite() { m_layouts.lock(); }

    LayoutManager& m_layouts;
    bool m_modified = false;
    bool m_drawn = false;
    LayoutInfoPtr m_layout;
    // The root view, a member: the window ends its life, never deletes it.
    MainFrame m_frame{m_layouts, *this, JObj()};
    WndPopError m_popError;
    Logs::LogMsgPtr m_deferredError;  // raised while the screen was locked
};
