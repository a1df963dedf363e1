/*
 * Keeps the hedge and order-condition choices in step with the instrument, and draws and reports
 * them in the combos. Each list holds a current value and a small state, the exchange or the mode,
 * that decides which rows of its constant tables are offered. When that state changes, a value no
 * longer offered is replaced and the setter returns true. A choice by the user runs through
 * selectRow, which updates the list, repaints and tells the owner, while the setters called by the
 * owner leave it unnotified.
 */
#include "Halvane/Controls/TradeTypeCombos.h"

#include <iterator>
#include <string>

#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "VXCtrl/Render/VXDC.h"

namespace {

// DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX draws an ampersand as it is
// instead of underlining the next letter.
constexpr UINT kChoiceFaceFormat = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
constexpr uint8_t kMarketPriceType = 1;

void drawChoiceFace(VXDC& dc, const RECT& textRect, const wchar_t* text) {
    if (!text || !*text) return;
    RECT r = textRect;
    dc.drawTextW(text, -1, &r, kChoiceFaceFormat);
}

}  // namespace

// ---------------------------------------------------------------------------

bool ListHedgeTypes::setCodeInfo(const CodeInfo* info) {
    return setExchange(info ? static_cast<int32_t>(info->exchangeType) : 0);
}

bool ListHedgeTypes::setExchange(int32_t exchange) {
    if (exchange == m_exchange) return false;
    m_exchange = exchange;
    // The new exchange is stored first because isOffered counts rows by it. Leaving exchange 4
    // with flag '2' cuts the rows from three to two, so the flag becomes '1' and the answer is
    // true; '3' would stay. A flag of 0 is offered nowhere and also becomes '1'.
    if (isOffered(m_flag)) return false;
    m_flag = '1';
    return true;
}

bool ListHedgeTypes::setCode(const CodeKey& key) {
    const CodeInfoPtr info = key ? key.getCodeInfo() : nullptr;
    return setCodeInfo(info.get());
}

bool ListHedgeTypes::isOffered(char flag) {
    // Looks only at the rows now counted. Flag '2' stands last in the table, so a count of two
    // leaves out just that row.
    for (int32_t row = 0, n = getRowCount(); row < n; ++row)
        if (kRows[row].flag == flag) return true;
    return false;
}

bool ListHedgeTypes::selectIndex(int32_t row) {
    // A row outside the list, such as -1, clears the choice to 0, and that too counts as a change
    // if a flag was set.
    const char flag = row >= 0 && row < getRowCount() ? kRows[row].flag : 0;
    if (flag == m_flag) return false;
    m_flag = flag;
    return true;
}

std::wstring ListHedgeTypes::getRowText(int32_t row) {
    return row >= 0 && row < getRowCount() ? kRows[row].text : L"";
}

int32_t ListHedgeTypes::getCurRow() {
    for (int32_t row = 0, n = getRowCount(); row < n; ++row)
        if (kRows[row].flag == m_flag) return row;
    return -1;
}

// ---------------------------------------------------------------------------

bool ListOrderConditionTypes::setMode(const CodeInfo* info, uint8_t priceType) {
    // The mode picks both table and row count. On DCE a market price or a code with '&' gives mode
    // 0, other cases mode 1; on CZCE options give 0 and the rest 2; on CFFEX a market price gives
    // 4 and other prices 0.
    uint8_t mode = 0;
    if (info) {
        switch (info->exchangeType) {
        case ET_DCE: {
            const TradeCodeKey* tk = info->tradeCodeKey.asTradeCodeKey();
            const bool combination = tk && tk->text().find('&') != std::string_view::npos;
            mode = priceType == kMarketPriceType || combination ? 0 : 1;
            break;
        }
        case ET_CZCE: mode = (info->commodityType & CT_OPTION) ? 0 : 2; break;
        case ET_CFFEX: mode = priceType == kMarketPriceType ? 4 : 0; break;
        default: break;
        }
    }
    if (mode == m_mode) return false;
    m_mode = mode;
    const std::span<const Item> list = items();
    // Searches the counted rows, not the whole table: modes 1 and 0 share kListA, but mode 0 stops
    // after three rows. Condition 4 is thus lost on going from 1 to 0 and becomes 1. Going to mode
    // 4 turns conditions 1 to 4 into 5.
    for (int32_t row = 0, n = getRowCount(); row < n; ++row)
        if (list[static_cast<size_t>(row)].condition == m_condition) return false;
    m_condition = list.front().condition;
    return true;
}

bool ListOrderConditionTypes::setCode(const CodeKey& key, uint8_t priceType) {
    const CodeInfoPtr info = key ? key.getCodeInfo() : nullptr;
    return setMode(info.get(), priceType);
}

std::span<const ListOrderConditionTypes::Item> ListOrderConditionTypes::items() const {
    switch (m_mode) {
    case 2: return kListB;
    case 4: return kListC;
    default: return kListA;
    }
}

// A count must not exceed the size of the table items() returns for that mode, since the row
// functions index the table after checking against this count alone.
int32_t ListOrderConditionTypes::getRowCount() {
    switch (m_mode) {
    case 0: return 3;
    case 1: return 4;
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    default: VX_ASSERT_FAIL(); return 3;
    }
}

bool ListOrderConditionTypes::selectIndex(int32_t row) {
    const uint8_t condition = row >= 0 && row < getRowCount() ? items()[static_cast<size_t>(row)].condition : 0;
    if (condition == m_condition) return false;
    m_condition = condition;
    return true;
}

std::wstring ListOrderConditionTypes::getRowText(int32_t row) {
    return row >= 0 && row < getRowCount() ? items()[static_cast<size_t>(row)].text : L"";
}

int32_t ListOrderConditionTypes::getCurRow() {
    // Gives -1 when the condition is 0 or not among the rows of the present mode.
    for (int32_t row = 0, n = getRowCount(); row < n; ++row)
        if (items()[static_cast<size_t>(row)].condition == m_condition) return row;
    return -1;
}

// ---------------------------------------------------------------------------

ComboHedgeTypes::ComboHedgeTypes(VXUIBase* parent, INotify* owner)
    : VXUIBaseFrame<VXComboBoxViewBaseT<ListHedgeTypes>>(parent), m_owner(owner) {}

void ComboHedgeTypes::setHedgeType(char flag) {
    ListHedgeTypes& list = dropList();
    if (flag == list.hedgeType()) return;
    // With '2' while only two rows are offered the stored flag becomes 0, and drawSelItem then
    // leaves the face blank.
    list.setHedgeTypeRaw(list.isOffered(flag) ? flag : 0);
    repaint();
    list.repaint();
}

bool ComboHedgeTypes::setCode(const CodeKey& key) {
    const bool changed = dropList().setCode(key);
    // Repaints even when the flag stayed; the owner learns of a changed flag only through the
    // returned value.
    repaint();
    return changed;
}

bool ComboHedgeTypes::setExchange(int32_t exchange) {
    const bool changed = dropList().setExchange(exchange);
    repaint();
    return changed;
}

void ComboHedgeTypes::selectRow(int32_t row) {
    // Choosing the current row again ends here, so the owner is told only of real changes, and
    // after the list already holds the new flag.
    if (!dropList().selectIndex(row)) return;
    repaint();
    if (m_owner) m_owner->onHedgeTypeChanged(this);
}

void ComboHedgeTypes::drawSelItem(VXDC& dc, const RECT& textRect) {
    const char flag = dropList().hedgeType();
    if (flag == 0) return;
    drawChoiceFace(dc, textRect, toText(static_cast<HedgeType>(flag)));
}

ComboOrderConditionTypes::ComboOrderConditionTypes(VXUIBase* parent, INotify* owner)
    : VXUIBaseFrame<VXComboBoxViewBaseT<ListOrderConditionTypes>>(parent), m_owner(owner) {}

bool ComboOrderConditionTypes::setCode(const CodeKey& key, uint8_t priceType) {
    const bool changed = dropList().setCode(key, priceType);
    repaint();
    return changed;
}

// Changes the list alone, with no repaint and no notice; selectRow adds both.
bool ComboOrderConditionTypes::selectIndex(int32_t row) { return dropList().selectIndex(row); }

void ComboOrderConditionTypes::selectRow(int32_t row) {
    if (!selectIndex(row)) return;
    repaint();
    if (m_owner) m_owner->onOrderConditionChanged(this);
}

void ComboOrderConditionTypes::drawSelItem(VXDC& dc, const RECT& textRect) {
    const uint8_t condition = dropList().condition();
    if (condition == 0) return;
    drawChoiceFace(dc, textRect, toText(static_cast<OrderConditionType>(condition)));
}

// ---------------------------------------------------------------------------

bool getCodePriceTick(const CodeKey& key, double& tick) {
    // Set before any check, so each failing path leaves 0 and not the caller's old value.
    tick = 0;
    const CodeInfoPtr info = key ? key.getCodeInfo() : nullptr;
    if (!info || !isValidValue(info->priceTick)) return false;
    tick = info->priceTick;
    return true;
}
