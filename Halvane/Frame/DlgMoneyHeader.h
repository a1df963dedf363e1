#pragma once
// The funds header: the strip of the main frame that shows the money of the
// default account or group, one column per money field, the caption in the
// upper half and the value in the lower. Which fields stand in which order and
// width is a stored column layout under "QueryMoney", which the user arranges
// through the header menu and the arrow's field list. "查询" asks the default
// selection for fresh money and positions.
//
// Values are never cached: every paint asks the selection for one snapshot of
// its money, so the figures of one paint never mix two answers, and the strip
// repaints on 1030 (another default), 1070 (money changed) and once a second
// when the selection's own recomputation moved anything. UI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Halvane/Data/HeaderData.h"
#include "Halvane/Frame/Report/MenuHeaderT.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Account/MoneyInfo.h"
#include "Trade/VXTrade/FieldValue.h"
#include "VXCtrl/Controls/ButtonGlyphs.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/List/VXHeaderCtrl.h"
#include "VXCtrl/List/VXHeaderCtrlDataT.h"
#include "VXCtrl/List/VXHeaderFieldsLoaderT.h"

using MoneyHeaderBase =
    VXUIBaseWndMsg<MenuHeaderT<MenuHeaderBaseT<VXHeaderFieldsLoaderT<
                       VXHeaderCtrlDataT<VXHeaderCtrlDataBaseT<VXHeaderCtrl>, HeaderData>, FK_QueryMoney>>>,
                   kMsgDefSelChanged, kMsgMoneyChanged>;

class MoneyHeader : public MoneyHeaderBase {
public:
    static constexpr int kTypeID = 1001;
    static constexpr int kTimerID = 1;
    static constexpr uint32_t kTimerMs = 1000;

    // The default selection of that manager (the process's unless a test
    // gives its own), which outlives the header.
    explicit MoneyHeader(AccountMgr& mgr = AccountMgr::getInstance());

    int getTypeID() const override { return kTypeID; }
    void onPaint(VXDC& dc, const RECT& clip) override;
    void drawHead(VXDC& dc, int32_t col, const RECT& textRect) override;
    void onWndCreated() override;
    void onTimer(int id) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;
    // The wider of each caption and its current value, in the header font at 96 DPI.
    void calcHeadContentMaxWidths(std::vector<int32_t>& widths) override;
    using MoneyHeaderBase::calcHeadContentMaxWidths;

    // The value of visible column col for the default selection, its colour in
    // cell.color (the theme's text colour unless the value has its own); null
    // without a selection or for a field the selection does not know. During a
    // paint or a fit, from the snapshot that paint or fit took.
    const wchar_t* valueText(int32_t col, ItemTextColor& cell);
    // The timer's work: true when the strip was repainted.
    bool onSecond();

private:
    // The default selection's money now, or nothing without one.
    std::optional<MoneyInfo::Snapshot> takeSnapshot() const;

    AccountMgr& m_mgr;
    std::optional<MoneyInfo::Snapshot> m_money;  // while a paint or a fit runs
};

class DlgMoneyHeader : public VXUIBase, public VXButtonView::INotify {
public:
    // Sizes in 96-DPI units: the button area at the right end.
    static constexpr int kButtonsWidth = 75, kArrowWidth = 35, kQueryW = 50, kQueryH = 30;

    explicit DlgMoneyHeader(AccountMgr& mgr = AccountMgr::getInstance());
    ~DlgMoneyHeader() override;

    // The layout record is the header's ("i" 1001 and "q").
    void loadLayout(const JObj& obj) override { m_header.loadLayout(obj); }
    void saveLayout(JObjMut& obj) override { m_header.saveLayout(obj); }
    void onSize() override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    void onButtonClicked(VXButtonView* button) override;

    // "查询": money, then positions, of the default selection.
    void query();
    // The arrow's field list under the arrow, in the window's DPI.
    void showFieldsList();

    MoneyHeader& header() { return m_header; }
    VXButtonView& queryButton() { return m_query; }
    VXButtonView& arrowButton() { return m_arrow; }
    VXWndUIBase<HeaderFieldsList<MoneyHeader>, VXPopWnd>& fieldsList() { return m_fields; }

private:
    int X(int units) const;
    int Y(int units) const;
    // x of the left edge of the button area.
    int buttonsLeft() const;

    AccountMgr& m_mgr;
    MoneyHeader m_header;
    VXButtonConstT<L"查询", ButtonBorderRadiusView> m_query{nullptr, this};
    ButtonArrowDown m_arrow{nullptr, this};
    VXWndUIBase<HeaderFieldsList<MoneyHeader>, VXPopWnd> m_fields{m_header};
};
