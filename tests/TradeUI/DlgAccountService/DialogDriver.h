#pragma once
// Drives a modal dialog headless from inside the UI thread's loops (the
// password dialogs, the account dialogs): a pump thread hands the driver to
// the UI thread every few milliseconds; each time it records and closes the
// message box on top ("caption|text", answered from a list or with 4), or,
// when the dialog itself is on top, runs the script's current step, which
// answers whether it is done. Past the deadline the dialog is closed with 4.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Include/VXFunctions.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace vxtest {

class DialogDriver {
public:
    using Step = std::function<bool()>;

    // `answers`: the results the boxes close with, in order (4, "否" or "取消",
    // for every box beyond them).
    DialogDriver(HeadlessPlatform& hp, VXWnd& dialog, std::vector<Step> steps, std::vector<int> answers = {})
        : m_hp(hp), m_dialog(dialog), m_steps(std::move(steps)), m_answers(std::move(answers)) {
        m_pump = std::thread([this] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!m_stop.load()) {
                const bool late = std::chrono::steady_clock::now() > end;
                // A turn still queued when the driver is gone does nothing.
                VXAppBase::getApp()->uiThread().post([this, late, alive = std::weak_ptr<char>(m_alive)] {
                    if (alive.lock()) turn(late);
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~DialogDriver() { stop(); }

    void stop() {
        m_stop.store(true);
        if (m_pump.joinable()) m_pump.join();
        m_alive.reset();
    }
    bool finished() const { return m_next >= m_steps.size(); }
    std::vector<std::string> boxes;

    // Runs the loop of a window that is not modal until `done` or the deadline.
    static void runUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(20)) {
        UIThread& thread = VXAppBase::getApp()->uiThread();
        UIPlatform& p = UIPlatform::get();
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!done() && std::chrono::steady_clock::now() < end) {
            if (thread.hasPendingEvents()) thread.processEvents();
            MSG msg;
            while (p.peekMessage(&msg, true)) p.dispatchMessage(msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Clicks a button of the window through the platform's input.
    static void click(HeadlessPlatform& hp, VXWnd& wnd, VXUIBase& button) {
        const RECT r = button.getRect();
        // As a user's click on a window that already has the focus.
        hp.setForegroundWindow(wnd.getHWND());
        clickAt(hp, wnd.getHWND(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }

    // A key pressed and released in the focused window, each handled at once.
    static void key(HeadlessPlatform& hp, VXWnd& wnd, uint32_t keyval) {
        hp.setForegroundWindow(wnd.getHWND());
        NativeKeyEvent e;
        e.keyval = keyval;
        hp.injectKey(wnd.getHWND(), e);
        hp.dispatchPending();
        e.press = false;
        hp.injectKey(wnd.getHWND(), e);
        hp.dispatchPending();
    }

private:
    void turn(bool late) {
        VXWnd* top = topWnd(m_hp);
        if (!top) return;
        if (auto* box = dynamic_cast<DlgConfirmBase*>(top->getRoot())) {
            const size_t n = boxes.size();
            boxes.push_back(to_utf8String(top->getTitle()) + "|" + textOf(*box));
            top->closeWnd(n < m_answers.size() ? m_answers[n] : 4);
            top->destroyWnd();
            return;
        }
        if (top != &m_dialog) return;
        // The window's first turn on top only lets it settle: a click injected
        // before its first input was handled goes nowhere.
        if (!m_settled) {
            m_settled = true;
            return;
        }
        if (late) {
            ADD_FAILURE() << "the script did not finish; step " << m_next;
            m_next = m_steps.size();
            m_dialog.closeWnd(4);
            return;
        }
        // A step that opens a box runs a nested loop: later turns only close boxes.
        if (finished() || m_inStep) return;
        m_inStep = true;
        const bool done = m_steps[m_next]();
        m_inStep = false;
        if (done) ++m_next;
    }

    static std::string textOf(DlgConfirmBase& box) {
        if (auto* one = dynamic_cast<DlgConfirmSingleLineBase*>(&box)) return to_utf8String(one->text() ? one->text() : L"");
        std::wstring text;
        if (auto* many = dynamic_cast<DlgConfirmMultiLineBase*>(&box))
            for (const auto& [p, n] : many->lines()) text.append(p, static_cast<size_t>(n));
        return to_utf8String(text);
    }

    HeadlessPlatform& m_hp;
    VXWnd& m_dialog;
    std::vector<Step> m_steps;
    std::vector<int> m_answers;
    size_t m_next = 0;
    bool m_inStep = false;
    bool m_settled = false;
    std::atomic<bool> m_stop{false};
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);  // the queued turns hold it weakly
    std::thread m_pump;
};

}  // namespace vxtest
