#pragma once
// The status bar along the bottom of the main frame: from the right, the
// clocks of the six futures exchanges, the quote and trading signal icons,
// and the link that announces a new program version. Hovering a clock or an
// icon opens its tool tip. The bar repaints once a second and reads every
// figure when it paints; it keeps nothing of its own but the tip's exchange.
// UI thread only.

#include <cstdint>
#include <string>

#include "Halvane/Frame/StatusTips.h"
#include "Halvane/MsgCenter/VXWndMsgHandler.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"

// The four rising bars of a signal icon, in the good or the bad colour.
class SignalImgView : public VXUIBase {
public:
    virtual bool isGood() = 0;
    void onPaint(VXDC& dc, const RECT& clip) override;
};

// An icon with a tool tip that opens while the mouse is over the icon.
template <class Img, class Tip>
class ToolTipT : public Img {
public:
    explicit ToolTipT(const StatusSources& sources) : m_tip(sources) {}

    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override {
        Img::onMouse(code, pt, info);
        VXWnd* wnd = this->getWnd();
        if (code == WndMsg::MouseMove && wnd && wnd->getHWND()) m_tip.showTip(this->mapWndToScreen(this->getRect()), wnd);
        else if (code == WndMsg::MouseLeave) m_tip.closeTip();
    }
    Tip& tip() { return m_tip; }

private:
    Tip m_tip;
};

class QuoteSignalImg : public ToolTipT<SignalImgView, QuoteNetToolTip> {
public:
    explicit QuoteSignalImg(const StatusSources& sources) : ToolTipT(sources), m_sources(sources) {}
    // The CTP market data and the own quote connection both up.
    bool isGood() override;

private:
    const StatusSources& m_sources;
};

class TradeSignalImg : public ToolTipT<SignalImgView, TradeNetToolTip> {
public:
    explicit TradeSignalImg(const StatusSources& sources) : ToolTipT(sources), m_sources(sources) {}
    // Every account logged in (a disabled one is not); no account is good too.
    bool isGood() override;

private:
    const StatusSources& m_sources;
};

class StatusBar : public VXUIBase, public VXButtonView::INotify, public VXWndMsgHandler {
public:
    static constexpr int kClockCount = 6, kClockW = 68, kIconGap = 8, kLinkGap = 8, kSupportLeft = 8;
    static constexpr int kTimerID = 0;
    static constexpr uint32_t kTimerMs = 1000;
    static constexpr VXColor kBackground{239, 239, 239};
    static constexpr const wchar_t* kNewVersion = L"发现新版本";
    static constexpr const wchar_t* kInstalled = L"版本已更新，请立即重启";
    static constexpr const wchar_t* kAskRestart = L"是否重启客户端？";

    explicit StatusBar(StatusSources sources = StatusSources::program());
    ~StatusBar() override;

    void onPaint(VXDC& dc, const RECT& clip) override;
    void onSize() override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    void onWndCreated() override;
    void onTimer(int id) override;
    void onButtonClicked(VXButtonView* button) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;

    // The link's text and visibility from the updater's versions.
    void refreshLink();
    // "HH:MM:SS" of clock cell 0..5 now.
    std::wstring clockText(int cell) const;
    // Whether the cell's exchange is trading (its clock in the text colour).
    bool isClockActive(int cell) const;
    // The clock cell under a point; -1 outside the clocks.
    int clockAt(POINT pt) const;
    RECT clockRect(int cell) const;

    TimeToolTip& timeTip() { return m_timeTip; }
    QuoteSignalImg& quoteIcon() { return m_quote; }
    TradeSignalImg& tradeIcon() { return m_trade; }
    VXButtonText<VXButtonLink>& link() { return m_link; }
    const StatusSources& sources() const { return m_sources; }

private:
    int X(int units) const;
    int Y(int units) const;
    void closeTimeTip();

    StatusSources m_sources;
    TimeToolTip m_timeTip;
    QuoteSignalImg m_quote{m_sources};
    TradeSignalImg m_trade{m_sources};
    VXButtonText<VXButtonLink> m_link{nullptr, this};
};
