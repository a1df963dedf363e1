#pragma once
// The grid of the spread-list editor: one row per entry of the shown spread
// list (name, formula, the four legs), a check box in front of each row and
// one selected row. The marks hold the instruments themselves, so a mark
// stays with its instrument when rows move. UI thread only.

#include <cstdint>
#include <memory>
#include <set>

#include "Halvane/Blocks/BlockBase.h"
#include "Halvane/Data/HeaderData.h"
#include "Halvane/Frame/ViewBorder.h"
#include "VXCtrl/List/VXGridViewCheckT.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"
#include "VXQuotation/ArbCodeInfo.h"

// The built-in columns: the check box, then name, formula and the four legs.
struct ReportArbitrage_Fields {
    static constexpr const char* kList =
        "选,8071,30,0,0,1|套利名称,8013,260,1,2,1|套利公式,8014,88,1,2,1|第一腿 A,8015,168,1,2,1|"
        "第二腿 B,8016,168,1,2,1|第三腿 C,8017,168,1,2,1|第四腿 D,8018,168,1,2,1|";
};

using ReportArbitrageGrid = VXGridViewCheckT<VXGridViewTextT<VXListViewSelImpl<VXListViewHover<
    VXHeaderFieldsLoaderT<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>, ReportArbitrage_Fields>>>>>;

class ReportArbitrage : public ViewBorder<ReportArbitrageGrid> {
public:
    using ArbPtr = std::shared_ptr<ArbCodeInfo>;
    static constexpr int32_t kColCheck = 8071;

    ReportArbitrage();

    // Another list (or none): no marks and no selected row, the first
    // visible row kept.
    void setBlock(BlockPtr block);
    const BlockPtr& block() const { return m_block; }
    // No marks; the rows counted again.
    void reset();
    ArbPtr getArbCodeInfo(int32_t row) const;
    bool isRowChecked(int32_t row) const;
    void toggleRowCheck(int32_t row);
    const std::set<ArbPtr>& checked() const { return m_checked; }

    int32_t getRowCount() override;
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    int32_t getCheckFieldId() const override { return kColCheck; }
    bool hasCheckBox(int32_t row) override { return getArbCodeInfo(row) != nullptr; }
    bool isChecked(int32_t row) override { return isRowChecked(row); }
    void onCheckClicked(int32_t row) override { toggleRowCheck(row); }

private:
    BlockPtr m_block;
    std::set<ArbPtr> m_checked;
    ArbPtr m_drawn;  // the instrument of the cell being drawn
};
