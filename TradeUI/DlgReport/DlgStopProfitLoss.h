#pragma once
// The stop-profit/loss dialog of one open position: its lines in the grid,
// the trigger and order parameters below, the auxiliary rules at the bottom.
// The dialog edits a watcher of its own (a copy of the position's watcher, or
// a new one); the position's watcher is out of service meanwhile: stopped
// and out of the account's list, in memory only, so that the store keeps it
// until "确定" replaces or removes it, and "关闭" (or the close box) puts it
// back as it was. A crash while the dialog is open thus loses nothing.
// UI thread only; the dialog lives for one openStopProfitLoss.

#include <cstdint>
#include <memory>
#include <string>

#include "Halvane/Controls/PriceControls.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "TradeUI/DlgReport/GridStopPL.h"
#include "TradeUI/DlgTrade/DlgRuleManagerBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXSpinEdit.h"
#include "VXCtrl/Controls/VXSplitLine.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"
#include "VXCtrl/List/VXComboBoxViewBaseT.h"

class AccountBase;

// A trigger price combo: "最新价" (5) or "对手价" (2).
class ComboTriggerPriceType : public VXUIBaseFrame<VXComboBoxViewBaseT<ListPriceTypesT<5, 2>>> {
public:
    explicit ComboTriggerPriceType(VXUIBase* parent = nullptr);
    uint8_t getPriceType() { return dropList().getPriceType(); }
    void setPriceType(uint8_t type);
    void selectRow(int32_t row) override;
    void drawSelItem(VXDC& dc, const RECT& textRect) override;
};

class DlgStopProfitLoss : public VXUIBase, public VXButtonView::INotify {
public:
    static constexpr int kWidth = 728, kHeight = 680;  // 96-DPI units
    static constexpr const wchar_t* kNothingAvailable = L"可用为0无法开启止损止盈设置";
    static constexpr const wchar_t* kNoPosition = L"持仓信息未找到";
    static constexpr const wchar_t* kNoQuote = L"没有行情数据";
    static constexpr const wchar_t* kNoCode = L"没有找到合约信息";
    static constexpr const wchar_t* kZeroVolume = L"手/笔不能为0";
    static constexpr const wchar_t* kFull = L"数量已达上限 {}，无法新建";
    static constexpr const wchar_t* kTooMuch = L"设置数量 {} 超过可设置数量 {}，超出部分将自动清除";

    // The price test's answer: ok, or the message of the failure.
    struct PriceCheck {
        bool ok = true;
        std::wstring message;
    };

    DlgStopProfitLoss();
    ~DlgStopProfitLoss() override;

    // Prepares the dialog for the position: 1 when the position is empty or
    // its account is gone, else 0 with the position's watcher out of service
    // and the edited watcher and the controls filled.
    int prepare(const LocalPosInfoPtr& position);
    // prepare, then the modal window over the parent's window: 1, 2 after
    // "确定", 4 after "关闭" or the close box.
    int doModal(const LocalPosInfoPtr& position, VXUIBase* parent);

    void onButtonClicked(VXButtonView* button) override;
    // The window is gone: with 4 the previous watcher comes back.
    void onWndClosed(int result) override;
    void onSize() override;

    PriceCheck checkPriceValid(double price, bool isStopLoss);
    bool confirmAllPriceVolumeValid();

    // The buttons' actions.
    void newLine();          // "新建"
    void deleteAllLines();   // "全部删除"
    void createLines();      // "创建"
    void commit();           // "确定"
    // The grid's delete icon: the line of that row goes.
    void delInfo(int32_t row);

    const StopProfitLossRef& editedWatcher() const { return m_edited; }
    const StopProfitLossRef& previousWatcher() const { return m_previous; }
    const LocalPosInfoPtr& position() const { return m_position; }
    int32_t available() const { return m_position ? m_position->getAvailable() : 0; }
    bool isLong() const { return m_position && m_position->direction == DirectionType::Buy; }

    GridStopPL& grid() { return m_grid; }
    VXSpinEdit& batchVolume() { return m_batchVolume; }
    VXSpinEdit& batchLoss() { return m_batchLoss; }
    VXSpinEdit& batchProfit() { return m_batchProfit; }
    VXSpinEdit& lossCount() { return m_lossCount; }
    VXSpinEdit& profitCount() { return m_profitCount; }
    VXSpinEdit& buyAdjust() { return m_buyAdjust; }
    VXSpinEdit& sellAdjust() { return m_sellAdjust; }
    ComboTriggerPriceType& lossPriceType() { return m_lossType; }
    ComboTriggerPriceType& profitPriceType() { return m_profitType; }
    DlgRuleManagerAux& rules() { return m_rules; }
    const std::wstring& labelA() const { return m_labelA.getText(); }
    const std::wstring& labelB() const { return m_labelB.getText(); }
    std::wstring title() const;
    VXButtonView& okButton() { return m_ok; }
    VXButtonView& closeButton() { return m_close; }
    VXButtonView& createButton() { return m_create; }
    VXButtonView& newButton() { return m_new; }
    VXButtonView& deleteAllButton() { return m_deleteAll; }
    // The window while the dialog runs; null otherwise.
    VXWnd* dialogWnd() const { return getWnd(); }

private:
    using Label = VXLabelConstTextT<DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX>;
    using TextLabel = VXLabelText<DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX>;
    using Button = VXButtonText<ButtonBorderRadiusView>;

    std::shared_ptr<AccountBase> account() const;
    // Fills the controls from the edited watcher.
    void showSettings();
    // The settings as typed into the edited watcher; false, storing nothing, after
    // the box that names a field whose text is no value of it.
    bool storeSettings();
    void end(int result);

    LocalPosInfoPtr m_position;
    StopProfitLossRef m_edited;    // the dialog's own watcher
    StopProfitLossRef m_previous;  // the position's watcher, out of service while open

    Label m_notice{L"修改结束之前，该合约的止损止盈功能已暂停。"};
    Button m_new{nullptr, this};
    Button m_deleteAll{nullptr, this};
    GridStopPL m_grid{*this};
    Label m_by{L"按"};
    VXSpinEdit m_batchVolume{nullptr, nullptr};
    TextLabel m_labelA;
    VXSpinEdit m_batchLoss{nullptr, nullptr};
    TextLabel m_labelB;
    VXSpinEdit m_batchProfit{nullptr, nullptr};
    Label m_ticks{L"个价位"};
    Button m_create{nullptr, this};
    VXSplitLine m_split;
    Label m_caption{L"参数设置"};
    Label m_lossTimes{L"连续"};
    VXSpinEdit m_lossCount{nullptr, nullptr};
    Label m_lossUnit{L"笔"};
    ComboTriggerPriceType m_lossType;
    Label m_lossText{L"达到或超过指定价位时，触发止损。"};
    Label m_profitTimes{L"连续"};
    VXSpinEdit m_profitCount{nullptr, nullptr};
    Label m_profitUnit{L"笔"};
    ComboTriggerPriceType m_profitType;
    Label m_profitText{L"达到或超过指定价位时，触发止盈。"};
    Label m_buyLabel{L"买入调整"};
    VXSpinEdit m_buyAdjust{nullptr, nullptr};
    Label m_buyText{L"个价位发出委托。（仅对手价、挂单价时有效）"};
    Label m_sellLabel{L"卖出调整"};
    VXSpinEdit m_sellAdjust{nullptr, nullptr};
    Label m_sellText{L"个价位发出委托。（仅对手价、挂单价时有效）"};
    DlgRuleManagerAux m_rules;
    Button m_ok{nullptr, this};
    Button m_close{nullptr, this};
};

// The window of the dialog, centred over its owner; its close box ends the
// dialog with 4 as "关闭" does.
class DlgStopProfitLossWnd : public VXDlgWndModal<VXWndConfirm> {
public:
    static constexpr uint32_t kStyle =
        VXWndStyle::Framed | VXWndStyle::NoMaximize | VXWndStyle::NoMinimize | VXWndStyle::NoSizing;
    DlgStopProfitLossWnd(VXWnd* owner, DlgStopProfitLoss* body);
    SIZE getInitSize() override;
};

// Opens the dialog for the position over the view's window; 4 without it
// (nothing available: an error box first), else the dialog's result.
int openStopProfitLoss(const LocalPosInfoPtr& position, VXUIBase* parent);
