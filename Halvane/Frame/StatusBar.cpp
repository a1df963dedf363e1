/*
 * Lays out, paints and refreshes the bar, working from the right edge to the left. Offsets,
 * exchange states and connection states are pulled through the callbacks in m_sources, and an
 * absent callback has a fallback. A repeating timer keeps the clocks moving by repainting. The
 * link differs: refreshLink sets its text and visibility at construction and on the update
 * message, then runs the layout again because its width may have changed.
 */
#include "Halvane/Frame/StatusBar.h"

#include <ctime>

#include <fmt/xchar.h>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/MarketClock.h"

// Unity builds put several files into one unit: this file's helpers keep their own names.
namespace {
namespace statusbar {

constexpr int32_t kDaySeconds = 24 * 3600;

int32_t localSecondsOfDay() {
    // Takes the time from the market clock, not directly from the system: 09:05:07 local time
    // gives 9 * 3600 + 5 * 60 + 7 = 32707.
    const std::time_t t = std::chrono::system_clock::to_time_t(MarketClock::current());
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

}  // namespace statusbar
}  // namespace

// ---------------------------------------------------------------------------------------
// Signal icons

void SignalImgView::onPaint(VXDC& dc, const RECT&) {
    const RECT r = getRect();
    // The bars fill a centred square. A height of 24 gives side 14, bars 2 wide at a step of 3,
    // and heights of 5, 8, 11 and 14.
    const int side = static_cast<int>(0.618 * rectHeight(r));
    // Below 4 the bar width, side / 4 - 1, would be negative.
    if (side < 4) return;
    const int left = r.left + (rectWidth(r) - side) / 2, bottom = r.top + (rectHeight(r) + side) / 2;
    const StatusColours c = StatusColours::fromTheme();
    const VXColor colour = isGood() ? c.good : c.bad;
    const int barW = side / 4 - 1;
    for (int i = 0; i < 4; ++i) {
        const int x = left + i * (barW + 1);
        const int h = side * (i + 2) / 5;
        dc.fillRectA(RECT{x, bottom - h, x + barW, bottom}, colour);
    }
}

bool QuoteSignalImg::isGood() {
    // An absent reader counts as down here, while the trading icon takes an absent reader as good.
    return m_sources.ctpQuoteUp && m_sources.ctpQuoteUp() && m_sources.ownQuoteUp && m_sources.ownQuoteUp();
}

bool TradeSignalImg::isGood() { return !m_sources.logoutAccounts || m_sources.logoutAccounts().empty(); }

// ---------------------------------------------------------------------------------------
// The bar

StatusBar::StatusBar(StatusSources sources) : m_sources(std::move(sources)) {
    if (VXUITheme* theme = getCurrentTheme()) m_link.setButtonStyle(&theme->statusLink);
    addChild(&m_quote);
    addChild(&m_trade);
    addChild(&m_link);
    static constexpr uint32_t kMsgs[] = {kMsgUpdateDownloaded};
    regMsgs(kMsgs);
    // Gives the link its first state; later changes arrive through the message registered above.
    refreshLink();
}

// Unregisters while the members still exist, since the message handler uses m_sources and m_link.
StatusBar::~StatusBar() { unregAll(); }

// Scales layout units to pixels and drops the fraction: 68 units at a scale of 1.5 are 102 pixels.
// Without a window the scale is 1.
int StatusBar::X(int units) const { return static_cast<int>(units * (getWnd() ? getWnd()->getScaleX() : 1.0f)); }
int StatusBar::Y(int units) const { return static_cast<int>(units * (getWnd() ? getWnd()->getScaleY() : 1.0f)); }

RECT StatusBar::clockRect(int cell) const {
    const RECT r = getRect();
    // Cell 5 touches the right edge. With the edge at 1000 and scale 1, cell 0 starts at 1000 - 68
    // * 6 = 592 and cell 5 at 932.
    const int left = r.right - X(kClockW) * (kClockCount - cell);
    return RECT{left, r.top, left + X(kClockW), r.bottom};
}

int StatusBar::clockAt(POINT pt) const {
    for (int i = 0; i < kClockCount; ++i)
        if (::ptInRect(clockRect(i), pt)) return i;
    return -1;
}

void StatusBar::onSize() {
    const RECT r = getRect();
    const int h = rectHeight(r);
    // Each position depends on the one to its right, so the order matters. With the clocks
    // starting at 592, a height of 24 and scale 1, the quote icon spans 560 to 584, the trading
    // icon 536 to 560, and the link ends at 528.
    const int clocksLeft = clockRect(0).left;
    const RECT quote{clocksLeft - X(kIconGap) - h, r.top, clocksLeft - X(kIconGap), r.bottom};
    m_quote.setRect(quote);
    const RECT trade{quote.left - h, r.top, quote.left, r.bottom};
    m_trade.setRect(trade);
    const int w = m_link.getSize(0, 0).cx;
    m_link.setRect(RECT{trade.left - X(kLinkGap) - w, r.top, trade.left - X(kLinkGap), r.bottom});
}

std::wstring StatusBar::clockText(int cell) const {
    const int32_t offset = m_sources.exchangeOffset ? m_sources.exchangeOffset(cell) : 0;
    int32_t t = (statusbar::localSecondsOfDay() + offset) % statusbar::kDaySeconds;
    // The remainder keeps the sign of a negative sum: 00:30:00 with an offset of -3600 gives
    // -1800, which becomes 84600, shown as 23:30:00.
    if (t < 0) t += statusbar::kDaySeconds;
    return fmt::format(L"{:02}:{:02}:{:02}", t / 3600, t / 60 % 60, t % 60);
}

bool StatusBar::isClockActive(int cell) const {
    // Cells count from 0 but exchanges from 1, hence the + 1; an unknown status counts as not
    // trading.
    const ExchangeTradeStatusPtr status = m_sources.exchangeStatus ? m_sources.exchangeStatus(cell + 1) : nullptr;
    return status && status->trading;
}

void StatusBar::onPaint(VXDC& dc, const RECT&) {
    const RECT r = getRect();
    dc.fillRectA(r, kBackground);
    const StatusColours c = StatusColours::fromTheme();
    const VXUITheme* theme = getCurrentTheme();
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    // Without a theme no font is selected, so the restore at the end is guarded by the same test.
    const VXFontRes* oldFont = theme ? dc.selectFont(theme->numericFont.getFont(dpi)) : nullptr;
    const VXColor oldColour = dc.getTextColor();
    for (int i = 0; i < kClockCount; ++i) {
        RECT cell = clockRect(i);
        const std::wstring text = clockText(i);
        dc.setTextColor(isClockActive(i) ? c.text : c.inactive);
        dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &cell,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (!c.separator.isNone())
            dc.drawLine(cell.right - 1, r.top + Y(3), cell.right - 1, r.bottom - Y(3), c.separator);
    }
    dc.setTextColor(oldColour);
    if (theme) dc.selectFont(oldFont);
}

void StatusBar::closeTimeTip() { m_timeTip.closeTip(); }

void StatusBar::onMouse(uint32_t code, POINT pt, MouseInfo*) {
    if (code == WndMsg::MouseLeave) {
        closeTimeTip();
        return;
    }
    if (code != WndMsg::MouseMove) return;
    const int cell = clockAt(pt);
    const ExchangeTradeStatusPtr status =
        cell >= 0 && m_sources.exchangeStatus ? m_sources.exchangeStatus(cell + 1) : nullptr;
    VXWnd* wnd = getWnd();
    // Points outside the clocks end here too, as does a clock whose exchange has no known status:
    // an open tip is closed, not left with old text.
    if (!status || !wnd || !wnd->getHWND()) {
        closeTimeTip();
        return;
    }
    // The exchange is set before the tip is shown, so it opens with the text of the clock under
    // the mouse.
    m_timeTip.setExchange(cell + 1, status->status);
    m_timeTip.showTip(mapWndToScreen(clockRect(cell)), wnd);
}

void StatusBar::onWndCreated() {
    VXUIBase::onWndCreated();
    // The timer needs a window, so it starts here and not in the constructor.
    if (VXWnd* wnd = getWnd()) wnd->setTimer(this, kTimerID, kTimerMs);
}

void StatusBar::onTimer(int id) {
    if (id == kTimerID && !isHidden()) repaint();
}

void StatusBar::refreshLink() {
    // An installed update wins over a newer known version. Absent version readers count as 0, and
    // 0 <= 0 hides the link.
    if (m_sources.updateInstalled && m_sources.updateInstalled()) {
        m_link.setText(kInstalled);
        m_link.show();
    } else {
        const uint64_t known = m_sources.knownVersion ? m_sources.knownVersion() : 0;
        const uint64_t running = m_sources.runningVersion ? m_sources.runningVersion() : 0;
        if (known <= running) {
            m_link.hide();
        } else {
            m_link.setText(kNewVersion);
            m_link.show();
        }
    }
    // The link is placed by its right edge and sized by its text, so a new text needs a new
    // layout.
    onSize();
    repaint();
}

void StatusBar::onUserWndMsg(uint32_t id, const void*) {
    if (id == kMsgUpdateDownloaded) refreshLink();
}

void StatusBar::onButtonClicked(VXButtonView* button) {
    if (button != &m_link) return;
    VXWnd* owner = getWnd();
    // The state is read again at the click, so the action follows the current state even if the
    // link's text is older.
    if (!(m_sources.updateInstalled && m_sources.updateInstalled())) {
        if (m_sources.openUpdateNotice) m_sources.openUpdateNotice(owner);
        return;
    }
    if (showConfirm(owner, kAskRestart) && m_sources.restart) m_sources.restart();
}
