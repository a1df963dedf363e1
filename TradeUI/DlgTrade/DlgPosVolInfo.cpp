/*
 * Paints one line with the buyable and sellable maximum, the long and short volumes and, in a
 * child label, the floating profits. The figures come in by different paths: maximum volumes
 * arrive as messages and are stored, position volumes are stored by refreshPositions, and profits
 * are looked up again whenever the label paints. onSize computes the column edges that onPaint and
 * onMouse share, so it has to run before either of them gives useful results. The instrument,
 * account selection and direction are read from the frame each time, not kept here.
 */
#include "TradeUI/DlgTrade/DlgPosVolInfo.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Halvane/Controls/Themes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "Trade/VXTrade/Position/PosInfoBase.h"
#include "Trade/VXTrade/TradeQueryRequests.h"
#include "TradeUI/DlgTrade/DlgTradeBase.h"
#include "TradeUI/DlgTrade/SelAccGroupOps.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/VXWnd.h"

namespace {

constexpr UINT kPosLineFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
constexpr double kNoProfit = std::numeric_limits<double>::quiet_NaN();

// NaN stands for "nothing to show": no position, a total volume of 0 or less, or a result that
// isValidNumber rejects. Test it with std::isnan, since NaN never compares equal, not even to
// kNoProfit.
double floatingProfitOf(const std::shared_ptr<PosInfoBase>& p) {
    if (!p || p->tdVolume + p->ydVolume <= 0) return kNoProfit;
    const double pl = p->calcPL();
    return isValidNumber(pl) ? pl : kNoProfit;
}

}  // namespace

DlgPosVolInfo::DlgPosVolInfo(VXUIBase* parent, DlgTradeBase* frame)
    : VXUIBase(parent), m_frame(frame), m_profit(this) {}

// The cast drops the fraction: 254 units at scale 1.25 are 317.5 and give 317. Without a window
// the scale is 1.
int32_t DlgPosVolInfo::px(double units) const {
    return static_cast<int32_t>(units * (getWnd() ? getWnd()->getScaleX() : 1.0f));
}

void DlgPosVolInfo::clearMaxVolumes() {
    m_maxBuy = -1;
    repaint();
}

// direction is the character '0' for the long side or '1' for the short one, cast straight to
// DirectionType. An item without a code gives a key with an empty CodeKey.
PosKey DlgPosVolInfo::sideKey(char direction) const {
    const SelItemKey& item = m_frame->getSelItemKey();
    return PosKey(item.code ? item.code.getTradeCodeKey() : CodeKey(), static_cast<DirectionType>(direction),
                  item.getFirstHedge());
}

bool DlgPosVolInfo::showsPositions() {
    const SelItemKey& item = m_frame->getSelItemKey();
    return m_frame->getGroupSelAccGroup() && item.code && item.code.getTradeCodeKey();
}

void DlgPosVolInfo::refreshPositions() {
    // Both figures go back to -1 first, so when no positions can be shown the volumes of the
    // previous selection do not linger. A negative volume paints as blank, while a real 0 paints
    // as "0".
    m_long = m_short = -1;
    if (showsPositions()) {
        const SelAccGroup& sel = m_frame->getGroupSelAccGroup();
        m_long = selPosVolume(sel, sideKey('0'));
        m_short = selPosVolume(sel, sideKey('1'));
    }
    repaint();
}

void DlgPosVolInfo::onUserWndMsg(uint32_t id, const void* payload) {
    if (id == kMsgQuotesUpdated) {
        // The label works out its profits while painting, so a quote needs only a repaint of the
        // label and no stored value changes.
        if (m_profit.isVisible()) m_profit.repaint();
        return;
    }
    if (id != kMsgMaxOrderVolume) return;
    if (!payload) {
        VX_ASSERT_FAIL();
        return;
    }
    const auto& answer = *static_cast<const MaxOrderVolumeInfo*>(payload);
    const SelItemKey& item = m_frame->getSelItemKey();
    if (!item.code || !(answer.key == item.code.getTradeCodeKey()) || answer.rec.OffsetFlag != '0') return;
    // Every account's answers reach every panel: another account's (or a
    // member's answer to its group's question) says nothing of this one's.
    const SelAccGroup& sel = m_frame->getGroupSelAccGroup();
    if (!sel || answer.fromType != sel.getType() || answer.fromId != sel.getID()) return;
    if (answer.rec.Direction == '0') m_maxBuy = answer.rec.MaxVolume;
    else m_maxSell = answer.rec.MaxVolume;
    repaint();
}

std::wstring DlgPosVolInfo::maxVolumeText() const {
    // The buy figure alone decides whether the text shows. A sell answer that comes first is
    // stored but stays unseen until the buy answer arrives.
    if (m_maxBuy == -1) return {};
    return fmt::format(L"可买≤{} 可卖≤{}", m_maxBuy, m_maxSell);
}

void DlgPosVolInfo::onSize() {
    const RECT r = getRect();
    m_end = r.left + px(254);
    const TextStyle& st = MainThemes::getInstance().text14;
    int32_t labelWidth = 0;
    if (VXFontRes* f = st.font.getFont(getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96))
        labelWidth = 3 * f->getCJKCharSize().cx;
    // Room for the three characters of "持仓:", each counted as one CJK width. With r.left 0, scale
    // 1 and a width of 14, m_labelEnd is 146 + 42 = 188, m_end is 254 and m_split is 188 + 66 / 2
    // = 221.
    m_labelEnd = r.left + px(146) + labelWidth;
    m_split = m_labelEnd + (m_end - m_labelEnd) / 2;
    // std::max keeps the label from getting a negative width in a narrow panel: with m_end 254 and
    // r.right 250 both edges become 262.
    const RECT label{m_end + px(8), r.top, std::max(m_end + px(8), r.right - px(8)), r.bottom};
    if (!(m_profit.getRect() == label)) m_profit.setRect(label);
}

void DlgPosVolInfo::onPaint(VXDC& dc, const RECT&) {
    const MainThemes& theme = MainThemes::getInstance();
    const TextStyle& st = theme.text14;
    const RECT r = getRect();
    if (!st.background.isNone()) dc.clear(st.background);
    const VXFontRes* old = dc.selectFont(st.font.getFont(getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96));
    dc.setTextColor(st.text);
    if (const std::wstring max = maxVolumeText(); !max.empty()) {
        RECT area{r.left, r.top, r.left + px(142), r.bottom};
        dc.drawTextW(max.c_str(), static_cast<int>(max.size()), &area, kPosLineFormat | DT_LEFT);
    }
    if (showsPositions()) {
        RECT label{r.left + px(146), r.top, m_labelEnd, r.bottom};
        dc.drawTextW(L"持仓:", -1, &label, kPosLineFormat | DT_LEFT);
        dc.drawLine(m_split, r.top, m_split, r.bottom, theme.frameLine);
        const char selected = static_cast<char>(m_frame->getSelItemKey().direction);
        // Draws one side's volume, mirrored about the split line. With the edges 188, 221 and 254
        // at scale 1, the long figure is right-aligned in 188 to 213 and the short one
        // left-aligned in 229 to 254.
        const auto figure = [&](int32_t volume, bool longSide) {
            // -1: not read yet.
            const std::wstring text = volume < 0 ? std::wstring() : std::to_wstring(volume);
            const VXColor colour = longSide ? theme.up : theme.down;
            RECT area = longSide ? RECT{m_labelEnd, r.top, m_split - px(8), r.bottom}
                                 : RECT{m_split + px(8), r.top, m_end, r.bottom};
            const UINT align = longSide ? DT_RIGHT : DT_LEFT;
            // The side matching the item's direction is drawn white on a rounded fill of its own
            // colour. The text is measured first so that the fill hugs it with 4 units on either
            // side.
            if (selected == (longSide ? '0' : '1')) {
                const RECT t = dc.textRect(text.c_str(), area, kPosLineFormat | align);
                const RECT fill{t.left - px(4), r.top, t.right + px(4), r.bottom};
                dc.drawRoundRect(fill, 5, 5, VXBrush{colour});
                dc.setTextColor(theme.white);
            } else {
                dc.setTextColor(colour);
            }
            dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &area, kPosLineFormat | align);
        };
        figure(m_long, true);
        figure(m_short, false);
    }
    dc.selectFont(old);
}

void DlgPosVolInfo::onMouse(uint32_t code, POINT pt, MouseInfo*) {
    if (code != WndMsg::LButtonDown) return;
    // Only x is compared, and the ranges are half-open, so a press exactly on m_split counts as
    // short. Testing for more than 0 rules out both an empty side and the unread -1.
    if (pt.x >= m_labelEnd && pt.x < m_split && m_long > 0) m_frame->setGroupSelItemDirType(DirectionType::Buy);
    else if (pt.x >= m_split && pt.x < m_end && m_short > 0) m_frame->setGroupSelItemDirType(DirectionType::Sell);
}

std::pair<double, double> DlgPosVolInfo::LabelPrice::profits() const {
    if (!m_owner->showsPositions()) return {kNoProfit, kNoProfit};
    const SelAccGroup& sel = m_owner->m_frame->getGroupSelAccGroup();
    return {floatingProfitOf(selPosition(sel, m_owner->sideKey('0'))), floatingProfitOf(selPosition(sel, m_owner->sideKey('1')))};
}

void DlgPosVolInfo::LabelPrice::onPaint(VXDC& dc, const RECT&) {
    const MainThemes& theme = MainThemes::getInstance();
    const TextStyle& st = theme.text14;
    const VXFontRes* old =
        dc.selectFont(st.font.getFont(getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96));
    RECT r = getRect();
    const auto put = [&](const std::wstring& text, VXColor colour) {
        dc.setTextColor(colour);
        RECT area = r;
        dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &area, kPosLineFormat | DT_LEFT);
        // Moves the left edge to the end of the text just drawn, so successive calls to put form
        // one running line.
        r.left = dc.textRect(text.c_str(), r, kPosLineFormat | DT_LEFT).right;
    };
    put(L"盈亏:", st.text);
    const auto [longPL, shortPL] = profits();
    // A side without a profit draws nothing, yet the "|" still appears and shows which side a lone
    // figure belongs to. The colour starts as the normal text colour, which getValueColor may
    // replace.
    const auto value = [&](double pl) {
        if (std::isnan(pl)) return;
        uint32_t c = st.text.toUInt();
        getValueColor(pl, c);
        put(fmt::format(L"{:.2f}", pl), VXColor::fromUInt(c));
    };
    value(longPL);
    r.left += m_owner->px(4);
    put(L"|", theme.frameLine);
    r.left += m_owner->px(8);
    value(shortPL);
    dc.selectFont(old);
}
