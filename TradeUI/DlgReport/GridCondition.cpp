/*
 * Shows one list of the condition-order registry and keeps no rows of its own: each count, cell
 * and check looks the order up again under the registry's shared lock. The list can therefore
 * change between two calls, and a row that was counted may have no order when it is drawn or
 * clicked. The grid's own state is the list kind and the set of checked keys, which the change
 * message prunes before the rows are read again. Import and export go through the CSV module and
 * report failures in an error box.
 */
#include "TradeUI/DlgReport/GridCondition.h"

#include <mutex>
#include <shared_mutex>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "TradeUI/DlgReport/ConditionCsv.h"
#include "TradeUI/DlgReport/DlgReportCondition.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Dialogs/VXFileDialog.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/WndMsg.h"

namespace {

ConditionRules::Key keyOf(const ConditionRule& rule) { return {rule.getCreateTime(), rule.getID()}; }

// Guards the registry reads: a kind outside these four gives a grid without rows instead of a
// lookup.
bool isKnownKind(ConditionRules::List kind) {
    return kind == ConditionRules::kRunningRules || kind == ConditionRules::kPausedRules ||
           kind == ConditionRules::kFinishedRules || kind == ConditionRules::kRules;
}

}  // namespace

GridCondition::GridCondition(DlgReportConditionBase& owner, const char* headerKey, ConditionRules::List kind)
    : GridConditionStack(headerKey, nullptr, nullptr), m_owner(owner), m_kind(kind) {
    applyGridTheme(*this);
}

void GridCondition::setListKind(ConditionRules::List kind) {
    if (kind == m_kind) return;
    m_kind = kind;
    // Checks belong to the list they were made in, so they go before the other list is read.
    // clearChecks returns early when nothing was checked, hence the repaint below.
    clearChecks();
    updateRows();
    repaint();
}

int32_t GridCondition::getRowCount() {
    if (!isKnownKind(m_kind)) return 0;
    ConditionRules& rules = ConditionRules::getInstance();
    std::shared_lock lock(rules.lock());
    return static_cast<int32_t>(rules.getRulesUnsafe(m_kind).size());
}

// Returns a counted reference, so the order stays alive after the lock is released, even if the
// registry drops it.
ConditionRuleRef GridCondition::ruleAt(int32_t row) const {
    if (row < 0 || !isKnownKind(m_kind)) return nullptr;
    ConditionRules& rules = ConditionRules::getInstance();
    std::shared_lock lock(rules.lock());
    const auto& list = rules.getRulesUnsafe(m_kind);
    return static_cast<size_t>(row) < list.size() ? list[static_cast<size_t>(row)] : nullptr;
}

const wchar_t* GridCondition::getCellText(int32_t row, int32_t fieldId, VXCellValue& value) {
    // The check column is a box (the check layer draws it).
    if (fieldId == kColCheck) return nullptr;
    // The order and the cell buffer are members because the returned text may point into either;
    // both last until the next cell is asked for.
    m_drawn = ruleAt(row);
    if (!m_drawn) return nullptr;  // removed since the count: an empty row until 1042
    m_cell.reset();
    // The row's text colour goes in as the default; getCell may replace it, and the result is
    // handed back below.
    m_cell.color = value.text.toUInt();
    // The ID column is the key's sequence number, as the export's first column.
    const wchar_t* text = fieldId == kColID ? m_cell.set(FieldValue::ofInt(FVT_INT, m_drawn->getID()))
                                            : m_drawn->getCell(fieldId, m_cell);
    value.text = VXColor::fromUInt(m_cell.color);
    value.firstFont = m_cell.valueClass != FieldValue::NumberLike;
    return text;
}

bool GridCondition::isChecked(int32_t row) {
    const ConditionRuleRef rule = ruleAt(row);
    return rule && m_checked.count(keyOf(*rule)) != 0;
}

void GridCondition::onCheckClicked(int32_t row) {
    const ConditionRuleRef rule = ruleAt(row);
    if (!rule) return;
    const Key key = keyOf(*rule);
    // A toggle: erase returns 0 when the key was not in the set, and only then is it inserted.
    if (!m_checked.erase(key)) m_checked.insert(key);
    m_owner.onChecksChanged();
}

// With any check set, a click clears them all; with none, it checks the whole list. With 2 of 5
// rows checked, the first click leaves 0 and the next gives 5.
void GridCondition::onHeadCheckClicked() {
    if (!m_checked.empty()) {
        m_checked.clear();
    } else if (isKnownKind(m_kind)) {
        ConditionRules& rules = ConditionRules::getInstance();
        std::shared_lock lock(rules.lock());
        for (const ConditionRuleRef& rule : rules.getRulesUnsafe(m_kind))
            if (rule) m_checked.insert(keyOf(*rule));
    }
    repaint();
}

std::vector<ConditionRuleRef> GridCondition::getCheckedRules() {
    // Live orders are looked up in the list of all of them, so one that went from running to
    // paused since it was checked is still found. Finished orders have a list of their own.
    const ConditionRules::List from =
        m_kind == ConditionRules::kFinishedRules ? ConditionRules::kFinishedRules : ConditionRules::kRules;
    std::vector<ConditionRuleRef> out;
    for (auto it = m_checked.begin(); it != m_checked.end();) {
        if (ConditionRuleRef rule = ConditionRules::getInstance().getRule(from, *it)) {
            out.push_back(std::move(rule));
            ++it;
        } else {
            it = m_checked.erase(it);
        }
    }
    return out;
}

void GridCondition::clearChecks() {
    if (m_checked.empty()) return;
    m_checked.clear();
    m_owner.updateButtonStates();
    repaint();
}

bool GridCondition::onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) {
    const bool changed = GridConditionStack::onListViewRowSelectChanging(ctx, code);
    // The arrow keys move the highlight without changing the group's instrument. Other codes set
    // it even when the row was already selected.
    if (code != WndMsg::KeyDown) {
        if (const ConditionRuleRef rule = ruleAt(ctx.row); rule && rule->codeKey) setGroupSelItem(rule->codeKey);
    }
    return changed;
}

void GridCondition::onReportMsg(uint32_t id, const void*) {
    if (id != kMsgConditionOrdersChanged) return;
    // Finished orders are never among the live ones: their checks all go.
    if (ConditionRules::getInstance().dropMissingKeys(m_checked)) m_owner.updateButtonStates();
    updateRows();
    repaint();
}

void GridCondition::exportList(const std::wstring& path) {
    if (path.empty()) return;
    // The text holds the whole list of the current kind, whatever is checked.
    switch (writeReportFile(to_utf8String(path), ConditionCsv::exportText(m_kind))) {
    case ReportExportResult::Written: return;
    case ReportExportResult::OpenFailed: showError(getWnd(), L"无法打开文件"); return;
    case ReportExportResult::WriteFailed: showError(getWnd(), L"写入文件失败"); return;
    }
}

void GridCondition::importFromCSV() {
    // The filter has embedded nulls, so its length is passed with std::size; a view built from the
    // pointer alone would end at the first null.
    static constexpr wchar_t kFilter[] = L"CSV文件(*.csv)\0*.csv\0所有文件(*.*)\0*.*\0";
    const std::wstring path = showOpenFileDialog(getWnd(), L"导入条件单", L"",
                                                 std::wstring_view(kFilter, std::size(kFilter)), 1);
    if (path.empty()) return;
    const ConditionCsv::Result result = ConditionCsv::readFile(to_utf8String(path));
    // An error of the file as a whole ends the import before any order is added.
    if (!result.error.empty()) {
        showError(getWnd(), result.error.c_str());
        return;
    }
    for (const ConditionRuleRef& rule : result.rules) {
        // An order the registry refuses is logged and the loop goes on, so one bad row does not
        // hold back the others.
        const std::wstring error = ConditionRules::getInstance().addRule(rule, kLogUserConditionImport, false);
        if (!error.empty()) VXLOG_ERR("condition import: a row was not added: {}", to_utf8String(error));
    }
    if (!result.rejected.empty()) showError(getWnd(), ConditionCsv::rejectedText(result).c_str());
}
