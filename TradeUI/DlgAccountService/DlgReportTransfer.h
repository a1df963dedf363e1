#pragma once
// The account's bank transfers as the broker listed them last, in the
// answer's order, in the window "转账记录" (800 × 600 pixels). The columns are
// fixed: "流水号,8050,88,1,2,1|银行账号,8051,188,1,2,1|转账方向,8052,128,1,2,1|
// 转账金额,8053,88,1,2,1|转账时间,8054,68,1,2,1|信息,8055,168,1,2,1|"; the user
// may widen and move them while the window lives, and "还原表头" brings that
// list back. Nothing is stored. The rows are replaced as a whole by each
// transfer-detail answer. UI thread only.
//
// The columns are a small layout of their own rather than the main frame's
// HeaderData (Halvane/Data), which this dialog's library does not link: the
// fixed list needs none of its configuration.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Trade/VXTrade/TradeApi/TradeApi.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"
#include "VXCtrl/VXWnd.h"
#include "VXCtrl/VXWndUIBase.h"

class VXFont;

using TransferSerialPtr = std::shared_ptr<const CTP_677::CThostFtdcTransferSerialField>;

struct TransferColumn {
    std::wstring caption;
    int32_t id = 0;
    int32_t width = 0;  // 96-DPI units
    uint8_t align = 1;  // 1 left
};

// The layout the header data layer reads: every column visible.
class TransferColumns {
public:
    TransferColumns() { restoreHeaderData(); }
    virtual ~TransferColumns() = default;

    uint32_t getVisibleCount() const { return static_cast<uint32_t>(m_cols.size()); }
    int32_t getTotalWidth() const;
    const TransferColumn* getCol(size_t index) const { return index < m_cols.size() ? &m_cols[index] : nullptr; }
    void setColWidth(uint32_t index, int32_t width);
    bool moveCol(uint32_t from, uint32_t to);
    void calcHeadContentMaxWidths(std::vector<int32_t>& widths, const VXFont& font) const;
    virtual void restoreHeaderData();

private:
    std::vector<TransferColumn> m_cols;
};

using TransferGridStack =
    VXGridViewTextT<VXListViewSelImpl<VXListViewHover<VXHeaderCtrlDataT<VXGridViewHeader, TransferColumns>>>>;

class WndReportTransfer : public VXWnd {
public:
    static constexpr const wchar_t* kTitle = L"转账记录";
    WndReportTransfer() : VXWnd(kTitle, VXWndStyle::Framed, nullptr) {}
    SIZE getInitSize() override { return SIZE{800, 600}; }
};

class DlgReportTransfer : public VXWndUIBase<TransferGridStack, WndReportTransfer> {
public:
    DlgReportTransfer();

    // "还原表头": the fixed columns again.
    void restoreHeaderData() override;

    // "202001" bank to futures, "202002" futures to bank, anything else "未知".
    static const wchar_t* directionText(const char* tradeCode, size_t width);
    // Two decimals; "-" for no value, "..." for the not-yet-known marker.
    static std::wstring amountText(double amount);

    void setRecords(std::vector<TransferSerialPtr> records);
    const std::vector<TransferSerialPtr>& records() const { return m_records; }

    int32_t getRowCount() override { return static_cast<int32_t>(m_records.size()); }
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;

private:
    std::vector<TransferSerialPtr> m_records;
};
