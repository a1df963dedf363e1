/*
 * Connects the status readers to the program's global objects and draws the three tips.
 * ToolTipView::onPaint prepares the background, frame and font, then calls the derived paintTip;
 * the feed and account tips build their lines in lines() and print them through drawLines. Their
 * getSize methods repeat the spacing that drawLines uses, so a change to one needs the same change
 * in the other.
 */
#include "Halvane/Frame/StatusTips.h"

#include <algorithm>

#include <fmt/xchar.h>

#include "Halvane/Frame/DlgUpdate.h"
#include "Halvane/HalvaneApp.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Account/AccountTexts.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CTP/VXQuotaCTP.h"
#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/VXQuotation.h"
#include "VXUpdate/VXUpdate.h"

// Unity builds put several files into one unit: this file's helpers keep their own names.
namespace {
namespace statustips {

// DT_BOTTOM takes effect only together with DT_SINGLELINE; DT_NOPREFIX keeps an "&" in an account
// name from being drawn as an underline.
constexpr UINT kLineFormat = DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX;

}  // namespace statustips
}  // namespace

StatusSources StatusSources::program() {
    // The lambdas capture nothing and look their object up at each call, so a copy of the struct
    // reads the same live state.
    StatusSources s;
    s.exchangeOffset = [](int index) { return AllTradeTimes::getInstance().getOffset(index); };
    s.exchangeStatus = [](int32_t exchange) { return CTPTradeStatusesGlobal::getInstance().findStatus(exchange); };
    s.ctpQuoteUp = [] { return VXQuotaCTP::getInstance().state() == VXQuotaCTP::kLoggedIn; };
    s.ownQuoteUp = [] { return VXQuotation::getInstance().getQuoteServer().isLogined(); };
    s.logoutAccounts = [] { return AccountMgr::getInstance().getLogoutAccRefs(); };
    s.knownVersion = [] { return VXUpdate::getInstance().version.load(); };
    s.runningVersion = [] {
        // The application object may be absent; the version then reads as 0, an update as not
        // installed, and a restart does nothing.
        const HalvaneApp* app = HalvaneApp::get();
        return app ? app->getAppVersion().value : uint64_t{0};
    };
    s.updateInstalled = [] {
        const HalvaneApp* app = HalvaneApp::get();
        return app && app->isNewVersionInstalled();
    };
    s.openUpdateNotice = [](VXWnd* owner) { DlgUpdate::run(owner); };
    s.restart = [] {
        if (HalvaneApp* app = HalvaneApp::get()) app->restart();
    };
    return s;
}

StatusColours StatusColours::fromTheme() {
    StatusColours c;
    const VXUITheme* t = getCurrentTheme();
    c.text = t ? t->pal(Pal::KeyText) : VXColor(54, 54, 54);
    c.inactive = t ? t->pal(Pal::Grey) : VXColor(151, 151, 151);
    c.separator = t ? t->pal(Pal::DividingLine) : VXColor(221, 221, 221);
    c.failure = t ? t->pal(Pal::Red) : VXColor(230, 34, 34);
    // disabled here, and tipText below, copy fields already set above, so they must stay after
    // them. The colours given as plain values are the same under every theme.
    c.disabled = c.inactive;
    c.ok = VXColor(9, 133, 48);
    c.good = VXColor(0x2D, 0xC8, 0x3E);
    c.bad = VXColor(0xFF, 0x5E, 0x57);
    c.tipText = c.text;
    c.tipBackground = VXColor(255, 255, 255);
    c.tipFrame = t ? t->pal(Pal::PrimaryStroke) : VXColor(192, 192, 192);
    return c;
}

// ---------------------------------------------------------------------------------------
// The base

ToolTipView::ToolTipView() = default;

int32_t ToolTipView::X(int32_t units) const {
    return static_cast<int32_t>(units * (getWnd() ? getWnd()->getScaleX() : 1.0f));
}
int32_t ToolTipView::Y(int32_t units) const {
    return static_cast<int32_t>(units * (getWnd() ? getWnd()->getScaleY() : 1.0f));
}

VXFontRes* ToolTipView::textFont() const {
    const VXUITheme* t = getCurrentTheme();
    // Null without a theme; the line height and character width then come out as 0. Until the tip
    // has a window, the font is the one for 96 DPI.
    return t ? t->textFont.getFont(getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96) : nullptr;
}

int32_t ToolTipView::lineHeight() const {
    VXFontRes* font = textFont();
    return font ? font->getCJKCharSize().cy : 0;
}

int32_t ToolTipView::cjkWidth() const {
    VXFontRes* font = textFont();
    return font ? font->getCJKCharSize().cx : 0;
}

void ToolTipView::onPaint(VXDC& dc, const RECT&) {
    const StatusColours c = StatusColours::fromTheme();
    // The fill comes first, as it would cover the frame.
    dc.fillRectA(getRect(), c.tipBackground);
    dc.frameRect(getRect(), c.tipFrame);
    const VXFontRes* old = dc.selectFont(textFont());
    paintTip(dc);
    dc.selectFont(old);
}

void ToolTipView::drawLines(VXDC& dc, const std::vector<TipLine>& lines, int32_t width) {
    const RECT r = getRect();
    const int32_t h = lineHeight();
    int32_t top = r.top + Y(kPad);
    for (const TipLine& line : lines) {
        // The right limit counts from the tip's left edge, so width includes the left padding.
        RECT text{r.left + X(kPad), top, r.left + width, top + h};
        const VXColor old = dc.setTextColor(line.colour);
        dc.drawTextW(line.text.c_str(), static_cast<int>(line.text.size()), &text, statustips::kLineFormat);
        dc.setTextColor(old);
        // Each line takes its own height plus one pad: at scale 1 with 16-pixel lines, the tops
        // lie 8, 32 and 56 pixels below the tip's top.
        top += h + Y(kPad);
    }
}

// ---------------------------------------------------------------------------------------
// The clock's tip

bool TimeToolTip::setExchange(int32_t exchange, char status) {
    // The bar calls this on each mouse move over a clock with a known status; the comparison
    // avoids a repaint while nothing has changed.
    if (exchange == m_exchange && status == m_status) return false;
    m_exchange = exchange;
    m_status = status;
    repaint();
    return true;
}

std::wstring TimeToolTip::text() const {
    // Checked before the cast to ExchangeType; the initial exchange 0 also ends here, so a tip not
    // yet set has no text.
    if (m_exchange < 1 || m_exchange > 8) return {};
    const wchar_t* name = exchangeDisplayName(static_cast<ExchangeType>(m_exchange));
    if (!name || !*name) return {};
    std::wstring text = fmt::format(L"{}：{}", name, account_texts::statusName(m_status));
    // A text over 63 characters trips the assertion and is then cut to that length.
    if (text.size() > kMaxChars) {
        VX_ASSERT_FAIL();
        text.resize(kMaxChars);
    }
    return text;
}

// One line with a pad above and below, plus 2 unscaled pixels: a 16-pixel line at scale 1 gives 16
// + 16 + 2 = 34.
SIZE TimeToolTip::getSize(int32_t, int32_t) { return SIZE{X(kWidth), lineHeight() + 2 * Y(kPad) + 2}; }

void TimeToolTip::paintTip(VXDC& dc) {
    const std::wstring t = text();
    if (t.empty()) return;
    const RECT r = getRect();
    RECT inner{r.left + X(kPad), r.top + Y(kPad), r.right - X(kPad), r.bottom - Y(kPad)};
    const VXColor old = dc.setTextColor(StatusColours::fromTheme().tipText);
    dc.drawTextW(t.c_str(), static_cast<int>(t.size()), &inner, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.setTextColor(old);
}

// ---------------------------------------------------------------------------------------
// The quote feeds' tip

std::vector<TipLine> QuoteNetToolTip::lines() const {
    const StatusColours c = StatusColours::fromTheme();
    // An absent reader is shown as disconnected. Both lines are present in either state, which
    // lets getSize count on two.
    const bool ctp = m_sources.ctpQuoteUp && m_sources.ctpQuoteUp();
    const bool own = m_sources.ownQuoteUp && m_sources.ownQuoteUp();
    return {{ctp ? L"CTP行情：正常" : L"CTP行情：断开", ctp ? c.ok : c.failure},
            {own ? L"Tarnell行情：正常" : L"Tarnell行情：断开", own ? c.ok : c.failure}};
}

// Three pads surround and separate the two lines: at scale 1 with 16-pixel lines, 24 + 32 + 2 =
// 58.
SIZE QuoteNetToolTip::getSize(int32_t, int32_t) { return SIZE{X(kWidth), 3 * Y(kPad) + 2 * lineHeight() + 2}; }

void LinesToolTip::paintTip(VXDC& dc) { drawLines(dc, lines(), rectWidth(getRect())); }

// ---------------------------------------------------------------------------------------
// The trading connections' tip

std::vector<TipLine> TradeNetToolTip::lines() const {
    const StatusColours c = StatusColours::fromTheme();
    std::vector<TipLine> out;
    if (m_sources.logoutAccounts) {
        for (const AccountRef& account : m_sources.logoutAccounts()) {
            // Null references are skipped here and in getSize, so both work on the same accounts.
            if (!account) continue;
            const bool disabled = account->isDisabled();
            const std::wstring name = account->getShowName();
            out.push_back({disabled ? fmt::format(L"{}：禁用", name) : fmt::format(L"{}：断开", name),
                           disabled ? c.disabled : c.failure});
        }
    }
    // With no account to report, a single line says that trading is normal, so the list is never
    // empty.
    if (out.empty()) out.push_back({L"交易：正常", c.ok});
    return out;
}

SIZE TradeNetToolTip::getSize(int32_t, int32_t) {
    VXFontRes* font = textFont();
    int32_t widest = 0;
    bool any = false;
    if (m_sources.logoutAccounts) {
        for (const AccountRef& account : m_sources.logoutAccounts()) {
            if (!account || !font) continue;
            any = true;
            // Only the name is measured; the colon and the two characters after it are covered by
            // the three character widths added below.
            widest = std::max(widest, static_cast<int32_t>(font->getTextSize(account->getShowName().c_str()).cx));
        }
    }
    // The line for the normal state has two characters before its colon, so they take the place of
    // a name.
    if (!any) widest = 2 * cjkWidth();
    const int32_t count = static_cast<int32_t>(lines().size());
    // With a widest name of 70, a character width of 14 and scale 1, the width is 70 + 42 + 16 + 2
    // = 130. The height grows by one line and one pad per entry.
    return SIZE{widest + 3 * cjkWidth() + 2 * X(kPad) + 2, count * (Y(kPad) + lineHeight()) + Y(kPad) + 2};
}
