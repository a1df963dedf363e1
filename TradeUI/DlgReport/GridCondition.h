#pragma once
// The grid of the condition-order panels: the rows are one list of the
// condition-order registry read in place (running, paused, finished or all
// live orders), unsorted, in the registry's order; the first column is a check
// box and every action of the panel works on the checked rows, which are kept
// by key so that they survive reloads. It shows the orders of every account
// and group, whatever the window group has selected, and hears only 1042 (the
// condition orders changed). UI thread only.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Halvane/Data/HeaderData.h"
#include "Halvane/Frame/Report/DlgReportBase.h"
#include "Halvane/Frame/Report/DlgReportBaseWndMsgGroup.h"
#include "Halvane/Frame/Report/MenuHeaderT.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Trade/VXTrade/FieldValue.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "VXCtrl/List/VXGridViewCheckT.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlCheckT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"

class DlgReportConditionBase;

// The grid's header key, given at construction: the field list of that key
// stands in for the loader's compile-time one.
template <class B>
class GridConditionKeyT : public B {
public:
    template <class... Args>
    explicit GridConditionKeyT(const char* key, Args&&... args) : B(std::forward<Args>(args)...), m_key(key) {}
    const char* getFieldsStr(const char*) const { return B::getFieldsStr(m_key); }
    const char* headerKey() const { return m_key; }

private:
    const char* m_key;
};

using GridConditionStack = DlgReportBase_WndMsgGroup<
    MenuHeaderT<MenuHeaderBaseT<VXHeaderCtrlCheckT<VXGridViewCheckT<DlgReportBase<VXGridViewTextT<VXListViewSelImpl<
        VXListViewHover<VXHeaderFieldsLoaderT<GridConditionKeyT<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>>,
                                              FK_ReportCondition>>>>>>>>>,
    kMsgConditionOrdersChanged, kMsgRecount>;

class GridCondition : public GridConditionStack {
public:
    using Key = ConditionRules::Key;
    static constexpr int32_t kColCheck = 8071, kColID = 248;

    GridCondition(DlgReportConditionBase& owner, const char* headerKey, ConditionRules::List kind);

    ConditionRules::List listKind() const { return m_kind; }
    // A new list kind: the checks are cleared and the rows read again. The same
    // kind again does nothing.
    void setListKind(ConditionRules::List kind);

    int32_t getRowCount() override;
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    // The order at a row of the current list, taken under the registry's lock.
    ConditionRuleRef ruleAt(int32_t row) const;

    // The check column and the header box.
    int32_t getCheckFieldId() const override { return kColCheck; }
    bool isChecked(int32_t row) override;
    void onCheckClicked(int32_t row) override;
    bool isAnyChecked() override { return !m_checked.empty(); }
    void onHeadCheckClicked() override;
    const std::set<Key>& checkedKeys() const { return m_checked; }

    // The checked orders in key order, each found again by key; keys whose
    // orders have gone are dropped.
    std::vector<ConditionRuleRef> getCheckedRules();
    // Clears every check, tells the owner and repaints (nothing when none).
    void clearChecks();

    // A row clicked: it becomes the highlighted one and its instrument the
    // window group's selected item.
    bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) override;
    // Only 1042: the checks of orders no longer live go, the rows are read again.
    void onReportMsg(uint32_t id, const void* payload) override;

    // "导出列表": the grid's list to the file; "无法打开文件" when it cannot be written.
    void exportList(const std::wstring& path);
    // "批量导入": asks for a file, reads it and adds its orders paused; the
    // rejected rows are listed after the last one.
    void importFromCSV();

private:
    DlgReportConditionBase& m_owner;
    ConditionRules::List m_kind;
    std::set<Key> m_checked;
    ItemTextColor m_cell;     // the cell being drawn
    ConditionRuleRef m_drawn;  // its order, held while it is drawn
};
