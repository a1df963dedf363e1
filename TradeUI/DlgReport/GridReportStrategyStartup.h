#pragma once
// The grid of the start-up confirmation: every stop-profit/loss line, every
// unfinished strategy order and every live condition order that an earlier
// run left, read once when the grid is built. The user moves rows to the
// deleted lists with the row's delete icon; "运行" then removes those from the
// trading objects and starts the rest as the trader left them (a condition
// order they paused stays paused; the 状态 column shows each row's stored
// state), "全部删除" removes everything. Nothing runs and nothing is removed
// before one of the two. UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Halvane/Data/HeaderData.h"
#include "Halvane/MsgCenter/VXWndMsgHandler.h"
#include "Trade/VXTrade/Strategy/ConditionRule.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/Render/VXBitmap.h"

class RootSmartOrderBase;

struct GridReportStrategyStartup_Fields {
    static constexpr const char* kList =
        "账号/组,8103,120,1,2|类型,8007,80,1,2|合约代码,63,120,1,2|数量,8119,64,1,2|状态,8001,64,1,2|内容,8008,454,1,2|"
        "操作,8006,80,0,4|";
};

using GridReportStrategyStartupBase = VXHeaderFieldsLoaderT<
    VXGridViewTextT<VXListViewHover<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>>>, GridReportStrategyStartup_Fields>;

class GridReportStrategyStartup : public GridReportStrategyStartupBase, public VXWndMsgHandler {
public:
    static constexpr int32_t kFieldAccount = 8103, kFieldType = 8007, kFieldCode = 63, kFieldVolume = 8119,
                             kFieldContent = 8008, kFieldDelete = 8006, kFieldStrategyState = 8026,
                             kFieldState = 8001;
    static constexpr size_t kMaxContent = 256;

    using Line = std::pair<StopProfitLossRef, StopProfitLossInfoRef>;
    using Strategy = std::shared_ptr<RootSmartOrderBase>;

    explicit GridReportStrategyStartup(VXUIBase* dialog);

    int32_t getRowCount() override;
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    // The text of a cell; empty beyond the rows.
    std::wstring getItemTextColor(int32_t row, int32_t fieldId) const;
    void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
    void onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) override;
    void onVisibleChanged(bool shown) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;

    // Moves the row's entry to the deleted list of its kind.
    void onClickBtnDel(int32_t row);
    // "运行": removes the deleted entries, starts every account's watchers and
    // strategy orders and every condition order the trader left running.
    void run();
    // "全部删除": removes every watcher, strategy order and condition order.
    void deleteAll();

    const std::vector<Line>& lines() const { return m_lines; }
    const std::vector<Strategy>& strategies() const { return m_strategies; }
    const std::vector<ConditionRuleRef>& conditions() const { return m_conditions; }

    // Texts of the rule types and of the condition trigger types; other
    // values write an "assert" record and give "".
    static const wchar_t* ruleTypeText(uint32_t type);
    static const wchar_t* triggerTypeText(uint8_t type);

private:
    std::wstring lineText(const Line& line, int32_t fieldId) const;
    std::wstring strategyText(const Strategy& root, int32_t fieldId) const;
    std::wstring conditionText(const ConditionRuleRef& rule, int32_t fieldId) const;

    std::vector<Line> m_lines;
    std::vector<Strategy> m_strategies;
    std::vector<ConditionRuleRef> m_conditions;
    std::vector<Line> m_deletedLines;
    std::vector<Strategy> m_deletedStrategies;
    std::vector<ConditionRuleRef> m_deletedConditions;
    std::shared_ptr<VXBitmap> m_delete;
    int32_t m_pressedRow = -1;  // the row whose icon the left button went down on
    std::wstring m_text;        // the cell text being drawn
};
