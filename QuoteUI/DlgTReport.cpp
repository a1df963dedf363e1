/*
 * Joins two combos, a painted strip of underlying quotes, tabs, side radios and the option grid
 * into one panel. The chain held by the month combo is the shared state: the strip and the grid
 * both read it through getCurGroup, so the month combo has to be set before the grid is refreshed.
 * A choice in a combo refreshes the grid and selects its first call, while showOption, which the
 * grid uses to follow the window group, refreshes without selecting. The menu commands work on the
 * grid's selected option and the group's account, and report failure as a text to show.
 */
#include "QuoteUI/DlgTReport.h"

#include <cmath>

#include "Halvane/Blocks/Blocks.h"
#include "Halvane/Controls/Themes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/QuoteColumns.h"
#include "Trade/VXTrade/TradeRequest.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXQuotation/VXQuotation.h"
#include "VXUtility/Json/JValueMut.h"

namespace {

// A function-local static is built on first use, so the opener can be installed during static
// initialisation too; until then it is empty and the caller tests it.
DlgTReport::ForQuoteRecordsOpener& recordsOpener() {
    static DlgTReport::ForQuoteRecordsOpener opener;
    return opener;
}

}  // namespace

DlgTReport::FieldRadio::FieldRadio(VXUIBase* parent, VXButtonView::INotify* notify, VXRadioGroup* group, int32_t kind)
    : VXButtonRadioView(parent, notify, group), m_kind(kind), m_caption(DlgTReportQuoteBase::toText(kind)) {}

DlgTReport::SideRadio::SideRadio(VXUIBase* parent, VXButtonView::INotify* notify, VXRadioGroup* group, const wchar_t* caption,
                                 int32_t filter)
    : VXButtonRadioView(parent, notify, group), m_caption(caption), m_filter(filter) {}

void DlgTReport::setForQuoteRecordsOpener(ForQuoteRecordsOpener opener) { recordsOpener() = std::move(opener); }

DlgTReport::DlgTReport() {
    m_varietyLabel.setText(L"品种");
    m_monthLabel.setText(L"到期");
    for (int32_t k = 0; k < 4; ++k)
        m_tabs[static_cast<size_t>(k)] = std::make_unique<FieldRadio>(this, this, &m_tabGroup, k);
    static constexpr const wchar_t* kSides[3] = {L"全部", L"认购", L"认沽"};
    static constexpr int32_t kFilters[3] = {DlgTReportQuoteBase::FilterBoth, DlgTReportQuoteBase::FilterCall,
                                            DlgTReportQuoteBase::FilterPut};
    for (size_t i = 0; i < 3; ++i)
        m_sides[i] = std::make_unique<SideRadio>(&m_sideBox, this, &m_sideGroup, kSides[i], kFilters[i]);
    m_tabGroup.select(m_tabs[0].get());
    m_sideGroup.select(m_sides[0].get());
    // The month combo needs its variety before the grid calls below, which read the chain from it.
    m_month.setVariety(m_variety.getVariety());
    m_grid.regQuotes();
    m_grid.updateRows();
}

DlgTReport::~DlgTReport() = default;

int32_t DlgTReport::currentTab() const {
    for (size_t k = 0; k < m_tabs.size(); ++k)
        if (m_tabGroup.selected() == m_tabs[k].get()) return static_cast<int32_t>(k);
    return -1;
}

// Finds the variety by looking for the option's own chain object in the groups of the listed
// varieties, and changes the controls after that search has succeeded. An option without a chain
// skips the search and returns false.
bool DlgTReport::showOption(const CodeInfoPtr& option) {
    if (!option) return false;
    // The variety of the combo's list that files the option's chain.
    const OptionGroupByUnderlyingPtr chain = option->getOptionGroup();
    std::shared_ptr<VarietyOption> variety;
    // The first null variety marks the end of the list; a variety that is not a VarietyOption is
    // passed over.
    for (size_t i = 0; chain && !variety; ++i) {
        const VarietyPtr v = TradeCodeInfos::Varietys::getOptionVariety(i);
        if (!v) break;
        auto candidate = std::dynamic_pointer_cast<VarietyOption>(v);
        for (size_t j = 0; candidate && j < candidate->getUnderlyingGroupCount(); ++j)
            if (candidate->getUnderlyingGroup(j) == chain) variety = candidate;
    }
    if (!variety || variety->getUnderlyingGroupCount() == 0) return false;
    if (variety != this->variety()) {
        m_variety.dropList().setCurVariety(variety);
        m_variety.updateText();
        m_variety.repaint();
    }
    m_month.dropList().setVariety(variety, chain);
    m_month.repaint();
    refreshGrid();
    return true;
}

void DlgTReport::refreshGrid() {
    m_grid.regQuotes();
    m_grid.updateRows();
    repaint();
}

// A variety with no chains is ignored, so month and grid keep what they show.
void DlgTReport::onOptionVarietyChanged(OptionVarietyView*, const VarietyPtr& variety) {
    const auto option = std::dynamic_pointer_cast<VarietyOption>(variety);
    if (!option || option->getUnderlyingGroupCount() == 0) return;
    m_month.setVariety(variety);
    refreshGrid();
    m_grid.selectFirstCall();
}

void DlgTReport::onOptionMonthChanged(OptionMonthView*, const OptionGroupByUnderlyingPtr&) {
    refreshGrid();
    m_grid.selectFirstCall();
}

// Radios are told apart by address; a tab switches the grid's columns, a side radio its filter.
void DlgTReport::onButtonClicked(VXButtonView* button) {
    for (const auto& tab : m_tabs) {
        if (tab.get() != button) continue;
        m_tabGroup.select(button);
        m_grid.setColumnGroup(tab->kind());
        return;
    }
    for (const auto& side : m_sides) {
        if (side.get() != button) continue;
        m_sideGroup.select(button);
        m_grid.setFilter(side->filter());
        return;
    }
}

std::shared_ptr<Account> DlgTReport::groupAccount() {
    const SelAccGroup& sel = m_grid.getGroupSelAccGroup();
    return sel.get() ? sel.get()->toAccount() : nullptr;
}

const wchar_t* DlgTReport::requestForQuote() {
    const CodeKey sel = m_grid.selectedOption();
    const CodeKey trade = sel ? sel.getTradeCodeKey() : CodeKey();
    const TradeCodeKey* key = trade.asTradeCodeKey();
    if (!key) return L"请选择期权合约";
    const std::shared_ptr<Account> account = groupAccount();
    if (!account) return L"请先选择交易账户";
    return account->forQuoteInsert(key->getTradeCode());
}

const wchar_t* DlgTReport::openForQuoteRecords() {
    const std::shared_ptr<Account> account = groupAccount();
    if (!account) return L"请先选择交易账户";
    // The query is queued before the opener is looked at, so it is made even when no opener is
    // installed, and the result is still null.
    account->addRequest<trade_requests::QryForQuote>();
    if (recordsOpener()) recordsOpener()(this, account);
    return nullptr;
}

// The case numbers are the rows of the grid's menu, passed on unchanged, so the two must stay in
// step.
void DlgTReport::onMenuItem(int32_t item) {
    switch (item) {
    case 0:
        if (m_grid.selectedOption()) Blocks::getInstance().addUserCodeKey(m_grid.selectedOption());
        break;
    case 1:
        if (const wchar_t* error = requestForQuote()) showErrorEx(this, error);
        break;
    case 2:
        if (const wchar_t* error = openForQuoteRecords()) showError(getWnd(), error);
        break;
    default: VX_ASSERT_FAIL(); break;
    }
}

// Without a window, units count as pixels.
float DlgTReport::scale() const {
    VXWnd* wnd = getWnd();
    return wnd ? wnd->getScaleX() : 1.0f;
}

// Rounds to the nearest pixel: 30 units at a scale of 1.25 are 37.5 and become 38.
int32_t DlgTReport::px(int32_t units) const { return static_cast<int32_t>(std::lround(units * scale())); }

SIZE DlgTReport::getSize(int32_t, int32_t) { return {px(900), px(500)}; }

void DlgTReport::onSize() {
    const RECT rc = getRect();
    const int32_t bar = px(kBarUnits), row = px(kRowUnits), gap = px(kGapUnits);
    // The height that two rows leave over in the bar is split in three: at 96 DPI (58 - 40) / 3 =
    // 6, so the rows run from 6 to 26 and from 32 to 52.
    const int32_t rowGap = (bar - 2 * row) / 3;
    int32_t x = rc.left;
    for (const auto& tab : m_tabs) {
        tab->setRect({x, rc.top, x + px(kTabUnits), rc.top + bar});
        x += px(kTabUnits);
    }
    m_split.setRect({x, rc.top + bar - 1, rc.right, rc.top + bar});
    const int32_t labelW = px(30);
    const int32_t row1 = rc.top + rowGap, row2 = row1 + row + rowGap;
    m_varietyLabel.setRect({x + gap, row1, x + gap + labelW, row1 + row});
    m_variety.setRect({x + 2 * gap + labelW, row1, x + 2 * gap + labelW + px(kComboUnits), row1 + row});
    m_monthLabel.setRect({x + gap, row2, x + gap + labelW, row2 + row});
    m_month.setRect({x + 2 * gap + labelW, row2, x + 2 * gap + labelW + px(kComboUnits), row2 + row});
    const int32_t radioW = px(kRadioUnits);
    const int32_t radioBottom = rc.top + bar - gap;
    int32_t right = rc.right - gap;
    // In a panel 900 pixels wide at 96 DPI the radios start at 900 - 8 - 150 = 742 and are 50
    // wide.
    const int32_t first = right - 3 * radioW;
    // paintStrip reads this box's left edge as the limit for its columns.
    m_sideBox.setRect({first, rc.top, rc.right, rc.top + bar - 1});
    for (size_t i = 0; i < 3; ++i)
        m_sides[i]->setRect({first + static_cast<int32_t>(i) * radioW, radioBottom - row,
                             first + static_cast<int32_t>(i + 1) * radioW, radioBottom});
    m_grid.setRect({rc.left, rc.top + bar, rc.right, rc.bottom});
}

void DlgTReport::paintStrip(VXDC& dc) {
    const OptionGroupByUnderlyingPtr g = getCurGroup();
    if (!g) return;
    const CodeInfoPtr info = g->getUnderlyingInfo();
    const CodeKey key = g->getUnderlyingTradeCodeKey();
    const QuoteDataPtr quote = key ? VXQuotation::getInstance().getQuoteData(key) : nullptr;
    const RECT rc = getRect();
    const RECT combo = m_variety.getRect(), month = m_month.getRect();
    const int32_t gap = px(kGapUnits);
    const VXUITheme* theme = getCurrentTheme();
    const VXColor neutral = theme ? theme->pal(Pal::ButtonText) : VXColor{51, 51, 51};
    int32_t x = month.right + gap;
    for (const StripItem& item : kStrip) {
        std::wstring value;
        uint32_t colour = 0, background = 0;
        // The name comes from the code info, not the quote, and carries the trade code in
        // brackets, so it shows even while there is no quote.
        if (item.fieldId == 64) {
            if (info) value = info->getCellText(64) + L"(" + std::wstring(key.asTradeCodeKey() ? key.asTradeCodeKey()->getTradeCodeW() : L"") + L")";
        } else if (quote) {
            ItemTextColor cell;
            const wchar_t* t = getQuoteColumnValue(*quote, item.fieldId, cell, &background);
            if (t) value = t;
            colour = cell.color;
        }
        const SIZE cap = dc.getTextExtent(item.caption, -1);
        const SIZE val = dc.getTextExtent(value.c_str(), static_cast<int>(value.size()));
        // Caption and value share one width: a 24-pixel caption over a 50-pixel value takes 50,
        // and at 96 DPI the next column starts 50 + 8 further on.
        const int32_t w = std::max(cap.cx, val.cx);
        // The side radios stand over the strip's end.
        if (x + w > m_sideBox.getRect().left) break;
        RECT capRect{x, rc.top + gap, x + w, combo.bottom};
        dc.setTextColor(neutral);
        dc.drawTextW(item.caption, -1, &capRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        RECT valRect{x, combo.bottom + gap, x + w, month.bottom};
        if (background) dc.fillRectA(valRect, VXColor::fromUInt(background));
        // A colour of 0 means that none was set.
        dc.setTextColor(colour ? VXColor::fromUInt(colour) : neutral);
        if (!value.empty())
            dc.drawTextW(value.c_str(), static_cast<int>(value.size()), &valRect,
                         DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        x += w + gap;
    }
}

void DlgTReport::onPaint(VXDC& dc, const RECT& clip) {
    const VXUITheme* theme = getCurrentTheme();
    // Filled before the strip, which it would otherwise cover.
    if (theme && !theme->pal(Pal::ModuleBk).isNone()) dc.fillRectA(getRect(), theme->pal(Pal::ModuleBk));
    paintStrip(dc);
    VXUIBase::onPaint(dc, clip);
}

void DlgTReport::onUserWndMsg(uint32_t id, const void*) {
    // The strip fetches its quote while painting, so a repaint is enough to show new values.
    if (id == kMsgQuotesUpdated) repaint();
}

void DlgTReport::loadLayout(const JObj& obj) {
    VXUIBase::loadLayout(obj);
    m_grid.loadLayout(obj);
}

void DlgTReport::saveLayout(JObjMut& obj) {
    obj.addInt("i", kTypeID);
    m_grid.saveLayout(obj);
}
