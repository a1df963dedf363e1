#pragma once
// The tips of keyboard mode: a band 380 × 26 (scaled by its monitor's DPI) centred on
// the top edge of one monitor, above every window, never taking the activation, saying
// that keyboard mode runs and which shortcut ran last. The main tip (first monitor)
// holds the keyboard and hands every key to TradeKeyboard; when another window takes
// the focus it takes it back after a short pause, and retries every second while it
// cannot get it.

#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/VXNoneWnd.h"

class TradeKeyboard;

class TradeKeyboardTipWnd : public VXNoneWnd {
public:
    TradeKeyboardTipWnd(TradeKeyboard& keyboard, const MonitorInfo& monitor);
    ~TradeKeyboardTipWnd() override;

    // Creates the window when it has none, then shows it on top without activating it.
    virtual void showTip();
    void hideTip();
    void repaintTip();
    void draw(VXDC& dc, const RECT& paint) override;

    // Screen rectangle, in the monitor's pixels.
    const RECT& tipRect() const { return m_rect; }
    uint32_t monitorDpi() const { return m_dpi; }

protected:
    TradeKeyboard& m_keyboard;

private:
    RECT m_rect;
    uint32_t m_dpi;
};

class TradeKeyboardTipWndMain : public TradeKeyboardTipWnd {
public:
    static constexpr int kRefocusTimer = 1, kRetryTimer = 2;

    using TradeKeyboardTipWnd::TradeKeyboardTipWnd;

    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override;
    void onKillFocus() override;
    void onTimer(int id) override;
    // Shown, then takes the keyboard; when it cannot, it hides and tries again later.
    void showTip() override;
};
