/*
 * Lists what is waiting to be started as one run of rows: stop-profit/loss lines first, then
 * strategy orders, then condition orders. The constructor copies the references once, while the
 * cell texts are read from the live objects at each draw. Deleting a row only moves it to a
 * matching list of deleted items; nothing outside the grid changes until run, which carries out
 * the deletions and then starts whatever is left. deleteAll skips that step and clears the
 * registries at once. Row numbers run across the three vectors, so every method that takes one
 * must walk them in the same order.
 */
#include "TradeUI/DlgReport/GridReportStrategyStartup.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <shared_mutex>

#include <fmt/xchar.h>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "Trade/VXTrade/Strategy/OrderRuleBase.h"
#include "Trade/VXTrade/TradeType.h"
#include "TradeUI/DlgReport/CellIcon.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/WndMsg.h"

namespace {

// A strategy order's status column (its root's action).
constexpr int32_t kFieldRootStatus = 8108;

// An account that is no longer known gives an empty name, not an error.
std::wstring accountName(uint32_t id) {
    const AccountRef account = AccountMgr::getInstance().getAccRef(id);
    return account ? account->getShowName() : std::wstring();
}

std::wstring cut(std::wstring text, size_t chars) {
    if (text.size() > chars) text.resize(chars);
    return text;
}

// The first rule above 100 (a strategy's own rule, such as the grid), else
// the first rule of a restored order (its split or chase); empty when the
// order has none.
OrderRuleRef strategyRule(const RootSmartOrderBase& root) {
    // Two passes make the order of the rules irrelevant for a strategy's own rule: types 1, 101
    // give 101, while types 1, 2 give 1. Null entries are skipped in both.
    const auto rules = root.getRulePackage().getRules();
    for (const OrderRuleRef& rule : rules)
        if (rule && rule->getType() > 100) return rule;
    for (const OrderRuleRef& rule : rules)
        if (rule) return rule;
    return nullptr;
}

std::wstring conditionCodeText(const CodeKey& key) {
    // The key is held in a local because the code pointer below is taken from it and must last
    // until the text is copied.
    const CodeKey trade = key ? key.getTradeCodeKey() : CodeKey();
    const TradeCodeKey* code = trade ? trade.asTradeCodeKey() : nullptr;
    return code ? to_wide(code->getTradeCode()) : std::wstring();
}

}  // namespace

GridReportStrategyStartup::GridReportStrategyStartup(VXUIBase* dialog)
    : GridReportStrategyStartupBase(dialog, nullptr), m_delete(VXBitmap::create(L"BtnDel.png")) {
    applyGridTheme(*this, &MainThemes::gridStyle4);
    AccountMgr& accounts = AccountMgr::getInstance();
    for (const StopProfitLossRef& spl : accounts.getSPLs()) {
        if (!spl) {
            VX_ASSERT_FAIL();
            continue;
        }
        // A watcher gives one row per entry, so several rows can share one watcher; each row keeps
        // both references because deleting and describing a line need the pair.
        const std::vector<StopProfitLossInfoRef> entries = spl->getEntries();
        if (entries.empty()) VX_ASSERT_FAIL();  // a listed watcher always protects something
        for (const StopProfitLossInfoRef& entry : entries) m_lines.emplace_back(spl, entry);
    }
    m_strategies = accounts.getRootsToResume();
    m_conditions = ConditionRules::getInstance().getRules();
    updateRows();
}

int32_t GridReportStrategyStartup::getRowCount() {
    return static_cast<int32_t>(m_lines.size() + m_strategies.size() + m_conditions.size());
}

// A new rule type needs a case here, otherwise it asserts and shows an empty text.
const wchar_t* GridReportStrategyStartup::ruleTypeText(uint32_t type) {
    switch (type) {
    case 0: return L"";
    case 1: return L"拆单";
    case 2: return L"追单";
    case 3: return L"乒乓单";
    case 4: return L"排队单";
    case 5: return L"止损止盈";
    case 51: return L"反手";
    case 52: return L"移仓换月";
    case 101: return L"网格策略";
    default: VX_ASSERT_FAIL(); return L"";
    }
}

const wchar_t* GridReportStrategyStartup::triggerTypeText(uint8_t type) {
    // Only 0 to 6 are passed on; a larger value asserts and leaves the cell empty.
    if (type >= 7) {
        VX_ASSERT_FAIL();
        return L"";
    }
    return ConditionRule::triggerTypeText(type);
}

std::wstring GridReportStrategyStartup::lineText(const Line& line, int32_t fieldId) const {
    const auto& [spl, entry] = line;
    if (!spl || !entry) {
        VX_ASSERT_FAIL();
        return {};
    }
    switch (fieldId) {
    case kFieldAccount: return accountName(static_cast<uint32_t>(spl->getAccountID()));
    case kFieldType: return L"止损止盈";
    // A stored watcher always protects: "运行" starts every one.
    case kFieldState: return ::toText(ConditionStateType::Running);
    // The cast picks PosKey's getTradeCode for the watcher.
    case kFieldCode: return to_wide(static_cast<const PosKey&>(*spl).getTradeCode());
    case kFieldVolume: {
        // The entry's fields are guarded by the lock of its watcher, so it is taken for reading
        // even for a single number.
        std::shared_lock lock(spl->lock());
        return std::to_wstring(entry->volume);
    }
    case kFieldContent: {
        std::shared_lock lock(spl->lock());
        return cut(entry->getDescribe(*spl), kMaxContent);
    }
    default: return {};
    }
}

std::wstring GridReportStrategyStartup::strategyText(const Strategy& root, int32_t fieldId) const {
    if (!root) {
        VX_ASSERT_FAIL();
        return {};
    }
    switch (fieldId) {
    case kFieldAccount: {
        // The order's own account comes first; the group is asked only when there is none.
        if (const std::shared_ptr<AccountBase> account = root->getOrder()->getAccRef()) return account->getShowName();
        // A group's root names its group.
        const std::shared_ptr<AccGroup> group = root->getAccGroupRef();
        return group ? group->getShowName() : std::wstring();
    }
    case kFieldType: {
        const OrderRuleRef rule = strategyRule(*root);
        return rule ? ruleTypeText(rule->getType()) : L"";
    }
    case kFieldContent: {
        const OrderRuleRef rule = strategyRule(*root);
        std::wstring text;
        if (rule) rule->getDescribe(text);
        return cut(std::move(text), kMaxContent);
    }
    case kFieldCode:
    case kFieldVolume:
    case kFieldStrategyState:
    case kFieldState: {
        // The returned text may lie in this local cell or in the root, so it is copied into a
        // string before the cell and the lock go.
        ItemTextColor cell;
        std::shared_lock lock(root->rootLock());
        const wchar_t* text = root->getText(fieldId == kFieldState ? kFieldRootStatus : fieldId, cell);
        return text ? std::wstring(text) : std::wstring();
    }
    default: return {};
    }
}

std::wstring GridReportStrategyStartup::conditionText(const ConditionRuleRef& rule, int32_t fieldId) const {
    if (!rule) {
        VX_ASSERT_FAIL();
        return {};
    }
    switch (fieldId) {
    case kFieldAccount: {
        // The owner can be a single account or a group; both give their display name through the
        // same base.
        const std::shared_ptr<SelAccGroupBase> owner = rule->getAccGroupKey().getSelRef();
        if (!owner) {
            VX_ASSERT_FAIL();
            return {};
        }
        return owner->getShowName();
    }
    case kFieldType: return triggerTypeText(rule->triggerType);
    case kFieldState: return ::toText(static_cast<ConditionStateType>(rule->getLeftState()));
    case kFieldCode: return conditionCodeText(rule->codeKey);
    case kFieldVolume: return std::to_wstring(rule->volume);
    case kFieldContent: return rule->getDescribe();
    default: return {};
    }
}

std::wstring GridReportStrategyStartup::getItemTextColor(int32_t row, int32_t fieldId) const {
    if (row < 0 || fieldId == kFieldDelete) return {};
    // The index is reduced by each list it passes. With 3 lines, 2 strategies and 4 conditions,
    // row 6 becomes 3, which is beyond the strategies, then 1, the second condition. A row past
    // the end gives an empty text.
    size_t at = static_cast<size_t>(row);
    if (at < m_lines.size()) return lineText(m_lines[at], fieldId);
    at -= m_lines.size();
    if (at < m_strategies.size()) return strategyText(m_strategies[at], fieldId);
    at -= m_strategies.size();
    if (at < m_conditions.size()) return conditionText(m_conditions[at], fieldId);
    return {};
}

const wchar_t* GridReportStrategyStartup::getCellText(int32_t row, int32_t fieldId, VXCellValue&) {
    // Kept in a member so that the returned pointer stays valid until the next cell is asked for.
    m_text = getItemTextColor(row, fieldId);
    return m_text.c_str();
}

void GridReportStrategyStartup::drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) {
    if (getColFieldID(cell.col) != kFieldDelete) {
        GridReportStrategyStartupBase::drawItem1(dc, row, cell);
        return;
    }
    // The row is checked again at drawing, so an icon appears only on a row that exists.
    if (m_delete && row.row >= 0 && row.row < getRowCount())
        dc.drawBitmap(m_delete.get(), cellIconRect(m_delete.get(), cell.cellRect, getWnd()));
}

// A delete needs the button pressed and released on the icon of the same row. A press anywhere
// else stores -1, which no row with an icon can equal, so dragging onto an icon deletes nothing.
void GridReportStrategyStartup::onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code,
                                            POINT pt) {
    if (code != WndMsg::LButtonDown && code != WndMsg::LButtonUp) return;
    const bool onIcon = row.row >= 0 && row.row < getRowCount() && getColFieldID(cell.col) == kFieldDelete &&
                        cellIconHit(m_delete.get(), cell.cellRect, getWnd(), pt);
    if (code == WndMsg::LButtonDown) {
        m_pressedRow = onIcon ? row.row : -1;
        return;
    }
    const int32_t pressed = m_pressedRow;
    // Forgotten before the delete runs, because the rows below then move up and the old number
    // would mean another item.
    m_pressedRow = -1;
    if (onIcon && pressed == row.row) onClickBtnDel(row.row);
}

void GridReportStrategyStartup::onClickBtnDel(int32_t row) {
    if (row < 0) return;
    size_t at = static_cast<size_t>(row);
    // Moves entry `at` of `from` to the end of `to`.
    auto move = [](auto& from, auto& to, size_t i) {
        // The reference is moved out and its empty slot erased, so no null entry stays among the
        // rows.
        to.push_back(std::move(from[i]));
        from.erase(from.begin() + static_cast<std::ptrdiff_t>(i));
    };
    // The same walk as in getItemTextColor, with the subtraction inside each condition: a list's
    // size is taken off only after the row was found to lie beyond it.
    if (at < m_lines.size()) {
        move(m_lines, m_deletedLines, at);
    } else if ((at -= m_lines.size()) < m_strategies.size()) {
        move(m_strategies, m_deletedStrategies, at);
    } else if ((at -= m_strategies.size()) < m_conditions.size()) {
        move(m_conditions, m_deletedConditions, at);
    } else {
        return;
    }
    // Reached only when an item was moved; a row past the end returns above.
    updateRows();
}

// Carries out the collected deletions and only then starts the rest. The order matters: the start
// calls at the end work on the managers' own lists, not on the rows, so an item still registered
// there would be started despite having been deleted in the grid.
void GridReportStrategyStartup::run() {
    AccountMgr& accounts = AccountMgr::getInstance();
    for (const auto& [spl, entry] : m_deletedLines) {
        if (!spl || !entry) {
            VX_ASSERT_FAIL();
            continue;
        }
        // The account is looked up again by ID, since the watcher gives only the number; a line
        // whose account has gone is skipped and the others go on.
        const AccountRef account = accounts.getAccRef(static_cast<uint32_t>(spl->getAccountID()));
        if (!account) {
            VX_ASSERT_FAIL();
            continue;
        }
        std::wstring text;
        {
            // The log text is built before the deletion, while the entry is still in place. The
            // block ends the shared lock before delSPL changes the account's watchers.
            std::shared_lock lock(spl->lock());
            text = fmt::format(L"删除止损止盈：{} 数量:{} {} / {} / {}", spl->keyText(), entry->volume,
                               splPriceText(entry->loss.price), entry->loss.floatStep, splPriceText(entry->profit.price));
        }
        // Saved with the remaining lines, or gone from the account with the last.
        account->stopProfitLosses().delSPL(spl, entry);
        Logs::getInstance().addLogText(kLogUserStartPageDelete, account->getShowName(), text);
    }
    for (const Strategy& root : m_deletedStrategies) {
        if (!root) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (root->getStrategyType() == 0) {
            // Another restored root may have orders at the broker: it is
            // stopped (its orders cancelled), not deleted.
            AccountMgr::stopRoot(*root);
            continue;
        }
        const std::shared_ptr<AccountBase> account = root->getOrder()->getAccRef();
        if (!account) {
            VX_ASSERT_FAIL();
            continue;
        }
        // Strategy orders with a type of their own are removed through the account that holds
        // them.
        account->delStrategyOrder(root);
    }
    ConditionRules& rules = ConditionRules::getInstance();
    for (const ConditionRuleRef& rule : m_deletedConditions) {
        if (!rule) {
            VX_ASSERT_FAIL();
            continue;
        }
        rules.delRule(rule);
    }
    // All three kinds are started here, after the last deletion.
    accounts.startSPLs();
    accounts.resumeRoots();
    rules.startAll();
}

void GridReportStrategyStartup::deleteAll() {
    // Both walk a copy of the account list; the strategy orders go under
    // each account's order-list lock.
    AccountMgr& accounts = AccountMgr::getInstance();
    // Clears the managers' lists themselves, including items added after this grid took its copy.
    // The grid's own vectors are not touched.
    accounts.clearSPLs();
    accounts.clearStrategyOrders();
    ConditionRules::getInstance().clear();
    Logs::getInstance().addLogText(kLogUserStartPageDeleteAll, std::wstring(), std::wstring());
}

void GridReportStrategyStartup::onVisibleChanged(bool shown) {
    GridReportStrategyStartupBase::onVisibleChanged(shown);
    // The grid listens only while it is shown; hiding it drops every registration.
    static constexpr uint32_t kIds[] = {kMsgRecount};
    if (shown) regMsgs(kIds);
    else unregAll();
}

void GridReportStrategyStartup::onUserWndMsg(uint32_t id, const void*) {
    // A repaint is enough to refresh the figures, because the texts are read from the live
    // objects; the set of rows stays as the constructor and the deletions left it.
    if (id == kMsgRecount) repaint();
}
