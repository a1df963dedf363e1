#pragma once
// The tool tips of the status bar: an exchange clock's trading phase, the
// state of the two quote feeds, the accounts that are not connected. Each is
// a view in its own borderless window that the bar opens next to what it
// explains; each reads its figures when it paints and sizes itself from them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/TradeCodes/CTPTradeStatuses.h"
#include "VXCtrl/Render/VXColor.h"
#include "VXCtrl/VXToolTipWndT.h"
#include "VXCtrl/VXUIBase.h"

class VXFontRes;
class VXWnd;

// Where the status bar and its tips read what they show: the program's own
// state by default (program()), a test's fakes otherwise. Every reader is
// called on the UI thread at paint time.
struct StatusSources {
    // Seconds between exchange entry 0..5 and the local clock.
    std::function<int32_t(int index)> exchangeOffset;
    // The trading status of exchange 1..6 (null while none is known).
    std::function<ExchangeTradeStatusPtr(int32_t exchange)> exchangeStatus;
    std::function<bool()> ctpQuoteUp;
    std::function<bool()> ownQuoteUp;
    // The accounts that are not logged in, disabled ones among them.
    std::function<std::vector<AccountRef>()> logoutAccounts;
    std::function<uint64_t()> knownVersion;
    std::function<uint64_t()> runningVersion;
    std::function<bool()> updateInstalled;
    // The update notice over the window (run modally); its result is ignored.
    std::function<void(VXWnd* owner)> openUpdateNotice;
    std::function<void()> restart;

    static StatusSources program();
};

// One line of a tool tip.
struct TipLine {
    std::wstring text;
    VXColor colour;
};

// The colours the bar and its tips draw with, from the theme.
struct StatusColours {
    VXColor text, inactive, separator, ok, failure, disabled, good, bad, tipText, tipBackground, tipFrame;
    static StatusColours fromTheme();
};

class ToolTipView : public VXToolTipWndT<VXUIBase> {
public:
    static constexpr int32_t kPad = 8;  // 96-DPI units around and between the lines

    ToolTipView();
    void onPaint(VXDC& dc, const RECT& clip) override;

protected:
    virtual void paintTip(VXDC& dc) = 0;
    // The height of "中" in the theme's text font at the window's DPI.
    int32_t lineHeight() const;
    int32_t cjkWidth() const;
    VXFontRes* textFont() const;
    int32_t X(int32_t units) const;
    int32_t Y(int32_t units) const;
    void drawLines(VXDC& dc, const std::vector<TipLine>& lines, int32_t width);
};

class TimeToolTip : public ToolTipView {
public:
    static constexpr int32_t kWidth = 168;
    static constexpr size_t kMaxChars = 63;

    // True when either changed (the tip then repaints).
    bool setExchange(int32_t exchange, char status);
    // "{exchange}：{phase}"; empty for an exchange outside 1 to 8 or without a name.
    std::wstring text() const;
    int32_t exchange() const { return m_exchange; }

    SIZE getSize(int32_t width, int32_t height) override;

protected:
    void paintTip(VXDC& dc) override;

private:
    int32_t m_exchange = 0;
    char m_status = 0;
};

// A tip that draws the lines it reads from the status sources at paint time.
class LinesToolTip : public ToolTipView {
public:
    explicit LinesToolTip(const StatusSources& sources) : m_sources(sources) {}
    virtual std::vector<TipLine> lines() const = 0;

protected:
    void paintTip(VXDC& dc) override;

    const StatusSources& m_sources;
};

class QuoteNetToolTip : public LinesToolTip {
public:
    static constexpr int32_t kWidth = 128;

    using LinesToolTip::LinesToolTip;
    std::vector<TipLine> lines() const override;
    SIZE getSize(int32_t width, int32_t height) override;
};

class TradeNetToolTip : public LinesToolTip {
public:
    using LinesToolTip::LinesToolTip;
    std::vector<TipLine> lines() const override;
    SIZE getSize(int32_t width, int32_t height) override;
};
