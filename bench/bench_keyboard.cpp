// Keyboard mode: from a key event handed to the input translator to the owning panel's
// action (translation, the window's message queue, the main tip, the shortcut match under
// the settings lock), beside the match alone, on the headless backend with the 13 default
// shortcuts. The panel's action is empty here: what is left of a keyboard order's
// millisecond belongs to the order itself.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 13):
// a key event to the panel's action 0.22 µs, the shortcut match alone
// 0.08 µs: the road makes it 2.7× the match.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "Halvane/Configure/Configs.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "TradeUI/DlgTrade/TradeKeyboard.h"
#include "TradeUI/DlgTrade/TradeKeyboardTipWnd.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/WndMsg.h"

namespace {

constexpr uint32_t kKpAdd = 0xffab;

class BenchApp : public VXAppBase {};

class BenchPanel : public VXUIBase, public TradeKeyboardOwner {
public:
    VXUIBase* keyboardFrame() override { return &frame; }
    VXUIBase* keyboardView() override { return this; }
    void doKeyAction(const TradeShortKey&) override {
        actedAt = std::chrono::steady_clock::now();
        ++actions;
    }
    bool isKeyboardSwitchOn() const override { return true; }
    void turnKeyboardSwitchOff() override {}
    void repaintKeyboard() override {}

    VXUIBase frame;
    int64_t actions = 0;
    std::chrono::steady_clock::time_point actedAt;
};

// The headless platform, the application, default shortcuts and a panel in keyboard mode.
struct Mode {
    Mode() {
        auto p = std::make_unique<HeadlessPlatform>();
        hp = p.get();
        UIPlatform::install(std::move(p));
        app = std::make_unique<BenchApp>();
        app->init();
        std::vector<TradeShortKey> keys;
        buildDefaultTradeShortKeys(keys);
        Configs::getInstance().setTradeShortKeys(keys);
        TradeKeyboard::getInstance().start(&panel);
        tip = TradeKeyboard::getInstance().tips().front()->getHWND();
    }
    ~Mode() {
        TradeKeyboard::getInstance().reset();
        app.reset();
        UIPlatform::install(nullptr);
    }
    HeadlessPlatform* hp = nullptr;
    std::unique_ptr<BenchApp> app;
    BenchPanel panel;
    HWND tip = nullptr;
};

// Timed from the key event to the action's call: the tips' repaint that follows the
// action is not part of it.
void BM_KeyEventToPanelAction(benchmark::State& state) {
    Mode mode;
    NativeKeyEvent down;
    down.keyval = kKpAdd;
    NativeKeyEvent up = down;
    up.press = false;
    for (auto _ : state) {
        const auto from = std::chrono::steady_clock::now();
        mode.hp->injectKey(mode.tip, down);
        mode.hp->dispatchPending();
        state.SetIterationTime(std::chrono::duration<double>(mode.panel.actedAt - from).count());
        mode.hp->injectKey(mode.tip, up);
        mode.hp->dispatchPending();
    }
    if (mode.panel.actions != static_cast<int64_t>(state.iterations())) state.SkipWithError("a key was lost");
}
BENCHMARK(BM_KeyEventToPanelAction)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The shortcut match alone, as the main tip calls it with a key already translated.
void BM_ShortcutMatchOnly(benchmark::State& state) {
    Mode mode;
    for (auto _ : state) {
        KeyInfo info;
        benchmark::DoNotOptimize(TradeKeyboard::getInstance().onKey(WndMsg::KeyDown, 0x6B, &info));
    }
    if (mode.panel.actions != static_cast<int64_t>(state.iterations())) state.SkipWithError("a key was lost");
}
BENCHMARK(BM_ShortcutMatchOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
