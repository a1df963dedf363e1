#pragma once
// The quote-request records "询价记录": a modal dialog listing one account's
// requests for quote on options and their state at the exchange, in the
// account's order (by request reference). The T-quote panel's menu queues the
// account's records query and opens the dialog; the grid fills in as the
// answer arrives (1072). Nothing of the dialog is stored. UI thread only.

#include <cstdint>
#include <memory>

#include "Halvane/Data/HeaderData.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "Trade/VXTrade/FieldValue.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/List/VXGridViewHeader.h"
#include "VXCtrl/List/VXGridViewTextT.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"

class AccountBase;
class ForQuoteInfo;

using ForQuoteGridStack = VXUIBaseWndMsg<
    VXHeaderFieldsLoaderT<
        VXGridViewTextT<VXListViewSelImpl<VXListViewHover<VXHeaderCtrlDataT<VXGridViewHeader, HeaderData>>>>,
        FK_ReportForQuote>,
    kMsgForQuotesChanged>;

class DlgReportForQuoteGrid : public ForQuoteGridStack {
public:
    static constexpr int32_t kPreferredWidth = 800, kPreferredHeight = 600;  // 96-DPI units

    DlgReportForQuoteGrid();
    void setAccount(std::shared_ptr<AccountBase> account) { m_account = std::move(account); }
    const std::shared_ptr<AccountBase>& account() const { return m_account; }

    // The record of a row; none beyond the list or without an account.
    std::shared_ptr<ForQuoteInfo> recordAt(int32_t row) const;
    // The state's text: 'a' "已提交", 'b' "已接受", 'c' "已拒绝"; empty (with a record) otherwise.
    static const wchar_t* stateText(char state);

    int32_t getRowCount() override;
    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override;
    SIZE getSize(int32_t width, int32_t height) override;
    void onVisibleChanged(bool shown) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;

private:
    std::shared_ptr<AccountBase> m_account;
    ItemTextColor m_cell;  // the cell text being drawn
};

class DlgReportForQuote : public VXUIBase, public VXButtonView::INotify {
public:
    static constexpr const wchar_t* kTitle = L"询价记录";
    static constexpr int32_t kMargin = 16, kGap = 8, kButtonWidth = 80, kButtonHeight = 26;  // 96-DPI units

    DlgReportForQuote();
    // Shows the account's records over the parent's window until closed.
    int doModal(const std::shared_ptr<AccountBase>& account, VXUIBase* parent);

    SIZE getSize(int32_t width, int32_t height) override;
    void onSize() override;
    void draw(VXDC& dc, const RECT& clip) override;
    void onButtonClicked(VXButtonView* button) override;
    DlgReportForQuoteGrid& grid() { return m_grid; }
    VXButtonView& okButton() { return m_ok; }

private:
    DlgReportForQuoteGrid m_grid;
    VXButtonConstT<L"确定", ButtonBorderRadiusView> m_ok{nullptr, this};
};

// Makes the T-quote panel's "询价记录" open this dialog. Called once at start-up.
void installForQuoteRecordsOpener();
