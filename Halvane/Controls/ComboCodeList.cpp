/*
 * Turns a row number into an instrument key, a text or a painted line for two lists. ComboCodeList
 * picks its row source from shared state: a filter text comes first, then the series, then the
 * variety, then all varieties; counting, clicking and reading text must agree on that order.
 * Browse clicks move the state one step deeper until a key comes out. CmbListArbCodes is flat, and
 * its click, text and paint all go through getRowArb. A new row source calls for resetRows, which
 * ComboCodeList's reset and setFilter leave to the caller.
 */
#include "Halvane/Controls/ComboCodeList.h"

#include <algorithm>
#include <cwctype>

#include <fmt/xchar.h>

#include "Halvane/Controls/PainterEx.h"
#include "Include/VXLog.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfos.h"

namespace {

constexpr UINT kCodeRowFormat = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;

std::wstring codeTextOf(const CodeInfoBase& info) {
    const TradeCodeKey* tk = info.tradeCodeKey.asTradeCodeKey();
    return tk ? std::wstring(tk->getTradeCodeW()) : std::wstring();
}

uint8_t masterMarkOf(const CodeInfo& info) {
    const VXCodeKey* vx = info.vxCodeKey.asVXCodeKey();
    return vx ? vx->getMasterType() : 0;
}

CodeKey keyOfRecord(const CodeInfoBasePtr& info) {
    if (!info) {
        VX_ASSERT_FAIL();
        return {};
    }
    return info->tradeCodeKey;
}

}  // namespace

ComboCodeList::ComboCodeList(VXUIBase* parent, VXListView::INotify* listener) : VXComboBoxListCheck(parent, listener) {}

void ComboCodeList::reset() {
    m_variety.reset();
    m_series.reset();
    m_level = 0;
    m_filterText.clear();
    m_result.clear();
}

void ComboCodeList::setFilter(std::wstring_view text) {
    if (text.empty()) {
        reset();
        return;
    }
    // The cut comes before the comparison and the store, so m_filterText is exactly the text that
    // was searched.
    text = text.substr(0, kMaxFilterChars);
    CodeInfos& infos = CodeInfos::getInstance();
    // Narrowing works because whatever holds the longer text also holds the shorter one: after
    // "RB", "RB24" filters m_result, while going from "RB24" back to "RB" searches afresh. The
    // emptiness test is needed since an empty string is found in every text, which would narrow an
    // empty result.
    if (!m_filterText.empty() && text.find(m_filterText) != std::wstring_view::npos) infos.filter(text, m_result);
    else m_result = infos.filterTradeCodes(text);
    m_filterText.assign(text);
}

int32_t ComboCodeList::getRowCount() {
    if (isFiltering()) return static_cast<int32_t>(m_result.size());
    if (m_series) return static_cast<int32_t>(m_series->items().size());
    if (m_variety) return static_cast<int32_t>(m_variety->getItemCount());
    return static_cast<int32_t>(TradeCodeInfos::Varietys::getVarietyCount());
}

// A future takes two clicks, variety then contract, and m_level goes 0, 1, 2; an option takes
// three, variety, series, option, and ends at 3. The combo's setCurSel compares the level with
// depth + 1 to see whether the choice is complete. Filtered rows leave m_level alone.
CodeKey ComboCodeList::clickRow(int32_t row) {
    if (isFiltering()) {
        if (row < 0 || static_cast<size_t>(row) >= m_result.size()) {
            VX_ASSERT_FAIL();
            return {};
        }
        return keyOfRecord(m_result[static_cast<size_t>(row)].info);
    }
    if (row < 0) {
        VX_ASSERT_FAIL();
        return {};
    }
    const auto n = static_cast<size_t>(row);
    if (!m_variety) {
        m_variety = TradeCodeInfos::Varietys::getVariety(n);
        if (!m_variety) return {};  // past the end: recorded by the reader
        m_level = 1;
        resetRows();
        return {};
    }
    if (m_series) {
        ++m_level;
        return keyOfRecord(m_series->getCodeInfo(n));
    }
    if (!m_variety->isOption()) {
        ++m_level;
        return keyOfRecord(m_variety->getCodeInfo(n));
    }
    auto* options = dynamic_cast<VarietyOption*>(m_variety.get());
    if (!options) {
        VX_ASSERT_FAIL();
        return {};
    }
    m_series = options->getOptionGroup(n);
    // Without a series the level stays at 1 and the variety's rows remain.
    if (m_series) {
        m_level = 2;
        resetRows();
    }
    return {};
}

std::wstring ComboCodeList::getRowText(int32_t row, uint8_t* mark) {
    // Cleared first, so that the early returns below leave no stale mark with the caller.
    if (mark) *mark = 0;
    if (row < 0) return {};
    const auto n = static_cast<size_t>(row);
    if (isFiltering()) {
        if (n >= m_result.size() || !m_result[n].info) return {};
        const CodeInfo& info = *m_result[n].info;
        // A plain future also shows its name; options and the rest only their code.
        if ((info.commodityType & (CT_FUTURE | CT_OPTION | CT_COMBINATION | CT_TAS)) != CT_FUTURE)
            return codeTextOf(info);
        if (mark) *mark = masterMarkOf(info);
        return fmt::format(L"{}({})", codeTextOf(info), info.getTradeName());
    }
    if (m_series) return n < m_series->items().size() ? m_series->getItemTextColor(n, mark) : std::wstring();
    if (m_variety) return n < m_variety->getItemCount() ? m_variety->getItemTextColor(n, mark) : std::wstring();
    std::wstring code;
    TradeCodeInfos::Varietys::getVarietyCode(n, code);
    return code;
}

void ComboCodeList::drawMarked(VXDC& dc, const RECT& rect, const std::wstring& text, uint8_t mark) {
    RECT r = rect;
    dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &r, kCodeRowFormat);
    if (mark == 0) return;
    const ListViewStyle* style = listStyle();
    if (!style) return;
    // 96 is the Windows base DPI, used while the list has no window.
    const int dpi = getWnd() ? getWnd()->getDpiX() : 96;
    drawMaster(dc, text.c_str(), rect, 1, style->smallFont.getFont(dpi), mark, style->font.getFont(dpi));
}

void ComboCodeList::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    RECT c = ctx.contentRect;
    c.left += static_cast<int32_t>(4 * scaleX());
    if (const ListViewStyle* style = listStyle()) dc.setTextColor(style->text);
    if (!isFiltering() && !m_variety) {
        // Both columns are drawn here because getRowText gives just the code at this level. With
        // scaleX at 1.5 the code starts 6 pixels in and the name 60 * 1.5 = 90 further, at 96.
        std::wstring code, name;
        const auto n = static_cast<size_t>(std::max(ctx.row, 0));
        if (!TradeCodeInfos::Varietys::getVarietyCode(n, code)) return;  // recorded by the reader
        TradeCodeInfos::Varietys::getVarietyName(n, name);
        RECT r = c;
        dc.drawTextW(code.c_str(), static_cast<int>(code.size()), &r, kCodeRowFormat);
        r = c;
        r.left += static_cast<int32_t>(kNameOffset * scaleX());
        if (!name.empty()) dc.drawTextW(name.c_str(), static_cast<int>(name.size()), &r, kCodeRowFormat);
        return;
    }
    uint8_t mark = 0;
    const std::wstring text = getRowText(ctx.row, &mark);
    if (text.empty()) {
        VX_ASSERT_FAIL();  // the row went between the count and the paint
        return;
    }
    drawMarked(dc, c, text, mark);
}

// ---------------------------------------------------------------------------

CmbListArbCodes::CmbListArbCodes(VXUIBase* parent, VXListView::INotify* listener)
    : VXComboBoxListCheck(parent, listener) {}

// Each non-empty text scans the full spread list again, with no narrowing. Names are raised to
// upper case here, but the text is compared as it stands, so a lower-case letter in it would match
// no name.
void CmbListArbCodes::setFilter(std::wstring_view text) {
    if (text.empty()) {
        clearFilter();
        return;
    }
    m_found.clear();
    for (const auto& arb : CodeInfos::getInstance().getArbCodes()) {
        if (!arb) continue;
        std::wstring upper = arb->name;
        for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        if (upper.find(text) != std::wstring::npos || arb->getPinyinInitials().find(text) != std::wstring::npos)
            m_found.push_back(arb);
    }
    // Set even when nothing matched: m_filtered, not an empty m_found, decides the row source, so
    // a failed search shows no rows instead of every spread.
    m_filtered = true;
    resetRows();
}

void CmbListArbCodes::clearFilter() {
    m_found.clear();
    m_filtered = false;
    resetRows();
}

int32_t CmbListArbCodes::getRowCount() {
    if (m_filtered) return static_cast<int32_t>(m_found.size());
    return static_cast<int32_t>(CodeInfos::getInstance().getArbCodes().size());
}

std::shared_ptr<ArbCodeInfo> CmbListArbCodes::getRowArb(int32_t row) {
    if (row < 0) return nullptr;
    const auto n = static_cast<size_t>(row);
    if (m_filtered) return n < m_found.size() ? m_found[n] : nullptr;
    // The bounds test and the access use the same local list, whatever the count was when the row
    // number was taken.
    const auto all = CodeInfos::getInstance().getArbCodes();
    return n < all.size() ? all[n] : nullptr;
}

CodeKey CmbListArbCodes::clickRow(int32_t row) {
    const auto arb = getRowArb(row);
    if (!arb) {
        VX_ASSERT_FAIL();
        return {};
    }
    return arb->tradeCodeKey;
}

std::wstring CmbListArbCodes::getRowText(int32_t row) {
    const auto arb = getRowArb(row);
    return arb ? arb->getName() : std::wstring();
}

void CmbListArbCodes::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    if (!getRowArb(ctx.row)) {
        VX_ASSERT_FAIL();
        return;
    }
    VXComboBoxListCheck::drawRow1(dc, ctx);
}
