/*
 * Shows a shared statistic in a grid that pulls its data, inside a modal window with one button.
 * Opening turns the account or group selection into a statistic and hands it to the grid, then
 * blocks until the window closes. The grid asks for the row count and each cell separately, and
 * every such call takes the statistic's shared lock anew. The list may therefore change between
 * two calls, so a cell request must cope with a row that has since gone.
 */
#include "TradeUI/DlgReport/DlgOrderStatistic.h"

#include <mutex>
#include <shared_mutex>

#include "Halvane/Controls/Themes.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Position/OrderInfos.h"
#include "Trade/VXTrade/Position/OrderStatistic.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfo.h"

ReportOrderStatistic::ReportOrderStatistic() : ReportOrderStatisticGrid(nullptr, nullptr) {
    applyGridTheme(*this);
}

void ReportOrderStatistic::setStatistic(std::shared_ptr<OrderStatistic> statistic) {
    m_statistic = std::move(statistic);
    updateRows();
}

int32_t ReportOrderStatistic::getRowCount() {
    if (!m_statistic) return 0;
    std::shared_lock lock(m_statistic->lock());
    return static_cast<int32_t>(m_statistic->entriesUnsafe().size());
}

// Copies the shared pointer while the lock is held, so the entry stays alive for the caller after
// the lock is released. A row outside the list gives null: with 5 entries, row 5 and row -1 both
// do.
std::shared_ptr<OrderStatInfo> ReportOrderStatistic::entryAt(int32_t row) const {
    if (!m_statistic || row < 0) return nullptr;
    std::shared_lock lock(m_statistic->lock());
    const auto& entries = m_statistic->entriesUnsafe();
    return static_cast<size_t>(row) < entries.size() ? entries[static_cast<size_t>(row)] : nullptr;
}

const wchar_t* ReportOrderStatistic::getCellText(int32_t row, int32_t fieldId, VXCellValue& value) {
    const std::shared_ptr<OrderStatInfo> entry = entryAt(row);
    if (!entry) return nullptr;
    m_cell.reset();
    // The grid's colour goes in before set() and is read back after it, so a colour changed while
    // formatting reaches the grid and an unchanged one is kept.
    m_cell.color = value.text.toUInt();
    FieldValue v;
    if (fieldId == kFieldOrders) {
        v = FieldValue::ofInt(FVT_INT, entry->orders);
    } else if (fieldId == kFieldCancels) {
        v = FieldValue::ofInt(FVT_INT, entry->cancellations);
    } else if (fieldId == AccAndGroupBase::kFieldID || fieldId == AccAndGroupBase::kFieldShowName) {
        // An account that has gone leaves its cells empty.
        const std::shared_ptr<AccountBase> account = entry->account.lock();
        if (!account) return nullptr;
        v = account->getMoneyValue(fieldId, false);
    } else if (const CodeInfoPtr info = entry->codeKey ? entry->codeKey.getCodeInfo() : nullptr) {
        // The row's instrument, for the instrument columns a user adds.
        v = info->getValue(fieldId);
    }
    // Also reached with no value when the entry has no instrument key or the key finds no
    // instrument.
    if (v.isEmpty()) return nullptr;
    const wchar_t* text = m_cell.set(std::move(v));
    value.text = VXColor::fromUInt(m_cell.color);
    value.firstFont = m_cell.valueClass != FieldValue::NumberLike;
    return text;
}

DlgOrderStatistic::DlgOrderStatistic() {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->dialogPanel);
    addChild(&m_grid);
    addChild(&m_ok);
}

// An empty selection gives null, which the grid treats as a list of zero rows.
std::shared_ptr<OrderStatistic> DlgOrderStatistic::statisticOf(const SelAccGroup& selection) {
    if (!selection) return nullptr;
    if (const std::shared_ptr<Account> account = selection.get()->toAccount())
        return account->positionSuit().orders().statistic();
    if (const std::shared_ptr<AccGroup> group = selection.get()->toAccGroup()) return group->getOrderStatistic();
    VX_ASSERT_FAIL();
    return nullptr;
}

int DlgOrderStatistic::doModal(const SelAccGroup& selection, VXUIBase* parent) {
    m_selection = selection;
    m_grid.setStatistic(statisticOf(selection));
    VXWnd* owner = parent ? parent->getWnd() : nullptr;
    // A parent window without a handle yet cannot own the dialog, so it then opens without an
    // owner.
    VXDlgWndModal<VXWndConfirm> wnd(owner && owner->getHWND() ? owner : nullptr, L"委托统计", kDlgBoxStyle, this);
    // A window that fails to show never enters the modal loop, and the caller gets None.
    if (!wnd.show(0)) return DlgResult::None;
    const int result = wnd.doModal();
    wnd.destroyWnd();
    return result;
}

SIZE DlgOrderStatistic::getSize(int32_t, int32_t) { return SIZE{520, 320}; }

void DlgOrderStatistic::onSize() {
    const RECT r = getRect();
    VXWnd* wnd = getWnd();
    const float sx = wnd ? wnd->getScaleX() : 1.0f, sy = wnd ? wnd->getScaleY() : 1.0f;
    const int32_t m = static_cast<int32_t>(kMargin * sx), my = static_cast<int32_t>(kMargin * sy);
    const int32_t bw = static_cast<int32_t>(kButtonWidth * sx), bh = static_cast<int32_t>(kButtonHeight * sy);
    // The 16 is two margins, above and below the button. At scale 1 a 520 by 320 area at the
    // origin gives a grid of 8,8 to 512,278 and a button of 432,286 to 512,312.
    RECT grid{r.left + m, r.top + my, r.right - m, r.bottom - static_cast<int32_t>((kButtonHeight + 16) * sy)};
    m_grid.setRect(grid);
    m_ok.setRect(RECT{grid.right - bw, grid.bottom + my, grid.right, grid.bottom + my + bh});
}

void DlgOrderStatistic::onButtonClicked(VXButtonView* button) {
    if (button == &m_ok && getWnd()) getWnd()->closeWnd(DlgResult::Yes);
}
