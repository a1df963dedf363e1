#pragma once
// The main frame headless in a window of its own, over a layout registry in a
// temporary folder, with an owner that records what the frame asks of it and
// applies layouts as the main window does (current layout, "LastLayout").
// runModal() runs an action whose modal dialogs and boxes are answered from a
// script by a thread that hands each step to the UI thread.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/Frame/MainFrame.h"
#include "Halvane/Frame/MainFrameTabs.h"
#include "Halvane/Login/DlgModalBase.h"
#include "Include/VXFunctions.h"
#include "tests/VXCtrl/BoxDriver.h"
#include "tests/support/TestSupport.h"

namespace frametest {

class RecOwner : public MainFrame::IOwner {
public:
    LayoutManager* layouts = nullptr;
    LayoutInfoPtr current;
    bool leave = true;  // the answer to "leave the current layout?"
    std::vector<std::string> calls;

    void onFrameClose() override { calls.push_back("close"); }
    void onFrameMaximize(bool maximize) override { calls.push_back(maximize ? "max" : "restore"); }
    void onFrameMinimize() override { calls.push_back("min"); }
    void onFrameLayoutChosen(const LayoutInfoPtr& layout) override {
        calls.push_back("chosen " + to_utf8String(layout->getName()));
        use(layout);
    }
    bool onFrameLeaveLayout() override {
        calls.push_back("leave");
        return leave;
    }
    void onFrameLayoutCreated(const LayoutInfoPtr& layout) override {
        calls.push_back("created " + to_utf8String(layout->getName()));
        use(layout);
    }
    void onFrameLayoutModified() override { calls.push_back("modified"); }
    LayoutInfoPtr getCurrentLayout() override { return current; }
    void onFrameSaveLayout() override { calls.push_back("save"); }
    void onFrameSaveLayoutAs(const LayoutInfoPtr& layout) override {
        calls.push_back("save as " + to_utf8String(layout->getName()));
        current = layout;
    }
    void onFrameRestoreLayout() override { calls.push_back("restore"); }
    void onFrameQuit(int code) override { calls.push_back("quit " + std::to_string(code)); }

private:
    void use(const LayoutInfoPtr& layout) {
        current = layout;
        layouts->setLastLayout(layout);
    }
};

// Its delayed write is only counted: the test sees what asked for it.
class CountingLayouts : public LayoutManager {
public:
    using LayoutManager::LayoutManager;
    int armed = 0;

protected:
    bool arm() override {
        ++armed;
        return true;
    }
};

// What a scripted run saw: the texts of the boxes, in order.
struct Modal {
    // Steps for the modal dialogs that open (not boxes), one per pump turn.
    std::vector<std::function<void(VXWnd* top)>> steps;
    // Results for the boxes in order; boxes beyond the list close with 4.
    std::vector<int> answers;
    std::vector<std::string> boxes;
};

class FrameFixture : public vxtest::UIFixture {
protected:
    // A registry text in the installation's folder; the account has none yet.
    void open(const std::string& registry, const std::string& mainWindow = "{}") {
        std::filesystem::create_directories(dir / "factory");
        std::ofstream(dir / "factory" / "Layouts.json", std::ios::binary) << registry;
        auto counting = std::make_unique<CountingLayouts>(
            LayoutFolders{(dir / "account" / "Layout").string(), (dir / "factory").string(), 1920});
        counted = counting.get();
        layouts = std::move(counting);
        owner.layouts = layouts.get();
        owner.current = layouts->load();
        ASSERT_TRUE(owner.current);
        doc = std::make_unique<JDoc>(mainWindow.c_str(), mainWindow.size());
        frame = new __NewLife<MainFrame>(*layouts, owner, JObj(doc->root()));
        wnd = std::make_unique<VXWnd>(L"main", 0u, frame);
        wnd->show(nullptr, RECT{0, 0, 1000, 400}, 0);
        frame->setRect({0, 0, 1000, 400});
        hp->dispatchPending();
    }
    void TearDown() override {
        if (wnd) wnd->destroyWnd();
        wnd.reset();
        UIFixture::TearDown();
    }

    MainFrame::TabLayouts& tabs() { return frame->tabs(); }
    int tabCount() { return tabs().getItemCount(); }
    bool addShown() { return !frame->tabArea().addButton().isHidden(); }
    std::string nameOf(const LayoutInfoPtr& l) { return l ? to_utf8String(l->getName()) : "(none)"; }
    // The layout the user tab stands for.
    std::string userTab() { return nameOf(layouts->getShowLayoutByIndex(layouts->getShowSysCount())); }

    // Runs the action; modal dialogs get the steps, boxes the answers.
    void runModal(Modal& m, const std::function<void()>& action) {
        std::atomic<bool> stop{false};
        size_t step = 0, answered = 0;
        int idle = 0;
        const VXWnd* closing = nullptr;
        std::thread pump([&] {
            for (int i = 0; i < 2000 && !stop.load(); ++i) {
                app->uiThread().post([&] {
                    VXWnd* top = vxtest::topWnd(*hp);
                    if (!top || top == wnd.get()) return;
                    if (auto* box = dynamic_cast<DlgConfirmBase*>(top->getRoot())) {
                        if (closing == top) return;
                        closing = top;
                        std::wstring text;
                        if (auto* multi = dynamic_cast<DlgConfirmMultiLineBase*>(box)) {
                            for (const auto& [p, n] : multi->lines()) text.append(p, static_cast<size_t>(n));
                        } else if (auto* single = dynamic_cast<DlgConfirmSingleLineBase*>(box)) {
                            text = single->text() ? single->text() : L"";
                        }
                        m.boxes.push_back(to_utf8String(text));
                        top->closeWnd(answered < m.answers.size() ? m.answers[answered] : 4);
                        ++answered;
                        return;
                    }
                    closing = nullptr;
                    if (!dynamic_cast<DlgModalBase*>(top->getRoot())) return;
                    if (step < m.steps.size()) m.steps[step++](top);
                    else if (++idle > 20) top->closeWnd(99);  // left open after the script
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        action();
        stop.store(true);
        pump.join();
        app->uiThread().clearEvents();
        hp->dispatchPending();
    }

    vxtest::TempDir dir;
    RecOwner owner;
    std::unique_ptr<LayoutManager> layouts;
    CountingLayouts* counted = nullptr;  // the same registry
    std::unique_ptr<JDoc> doc;
    MainFrame* frame = nullptr;  // the window's root; the window releases it
    std::unique_ptr<VXWnd> wnd;
};

}  // namespace frametest
