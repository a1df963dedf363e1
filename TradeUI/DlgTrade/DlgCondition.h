#pragma once
// The condition-order editor, modal: a new condition order prefilled from the
// futures order form, or an existing one opened from the condition-order
// report. It edits the order, its protective distances, its trigger and its
// auxiliary rules; 确定 registers a new order (started) or writes a modified
// one back and queues it for saving.
//
// Modify mode pauses a running rule for as long as the editor lives and
// starts it again when the window closes (or, when no window ever closed, in
// the destructor). Everything the user entered is checked into a scratch rule
// first; the edited rule takes the scratch's fields in one step under its own
// lock, and only when every check passed: a failed 确定 or a 取消 leaves it as
// it was. UI thread only.

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "Halvane/Controls/CmbPrice2549.h"
#include "Halvane/Controls/ComboCodeShown.h"
#include "Halvane/Controls/ComboCodeView.h"
#include "Halvane/Controls/TradeTypeCombos.h"
#include "Halvane/MsgCenter/VXWndMsgHandler.h"
#include "Trade/VXTrade/Strategy/ConditionRule.h"
#include "TradeUI/DlgTrade/DlgOrderRuleForm.h"
#include "TradeUI/DlgTrade/DlgRuleManagerBase.h"
#include "VXCtrl/Controls/ButtonGlyphs.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXCheckBoxView.h"
#include "VXCtrl/Controls/VXEditTime.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXSplitLine.h"
#include "VXCtrl/VXUIBase.h"
#include "VXQuotation/VXQuoteHandler.h"

class DlgCondition : public VXUIBase,
                     public VXWndMsgHandler,
                     public VXQuoteHandler,
                     public ComboCodeView_INotify,
                     public VXButtonView::INotify,
                     public CmbPriceBase::INotify {
public:
    static constexpr const wchar_t* kCaption = L"条件单设置";
    static constexpr const wchar_t* kTemplateName = L"条件单模版.xlsx";
    static constexpr int32_t kWidth = 558, kHeight = 688;
    // A modification the store could not write: the rule keeps what it had.
    static constexpr const wchar_t* kModifyNotSaved = L"条件单未能保存，未修改";
    static constexpr double kMax = std::numeric_limits<double>::max();
    static constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

    // A spin edit that tells the editor of every change of its text.
    class SpinEdit : public RuleSpin {
    public:
        SpinEdit(DlgCondition* dlg, double step, double minimum, double maximum, double defaultValue)
            : RuleSpin(dlg, step, minimum, maximum, defaultValue), m_dlg(dlg) {}
        void onSpinChanged() override { m_dlg->onSpinChanged(this); }

    private:
        DlgCondition* m_dlg;  // the parent
    };
    // A value combo that tells the editor of a choice.
    class Combo : public RuleCombo {
    public:
        Combo(DlgCondition* dlg, Items items) : RuleCombo(dlg, std::move(items)), m_dlg(dlg) {}
        void selectRow(int32_t row) override;

    private:
        DlgCondition* m_dlg;  // the parent
    };
    // Answers what it shows: 确定 takes no code the field does not show.
    using CodeCombo = ComboCodeShownT<ComboCodeT<ComboCodeView>>;
    using Radio = RuleRadio;

    // New order for the account (or group) with the order form's values; the
    // price is used when the type is 3 (a typed price).
    DlgCondition(const SelAccGroupKey& key, const CodeKey& code, char hedge, int32_t volume, double price,
                 uint8_t priceType);
    // Modify an existing order (paused while the editor lives).
    explicit DlgCondition(ConditionRuleRef rule);
    ~DlgCondition() override;

    // Shows the editor over the parent's window until it closes: 2 confirmed,
    // 4 cancelled, 1 when no window could be shown.
    int doModal(VXUIBase* parent);

    // ---- the editor's operations ----
    // Checks what the user entered and writes it into `rule`; false (after
    // the box that says why) when a check failed.
    bool toConditionRule(ConditionRule& rule);
    void updateTitle();
    void onCodeChanged(VXUIBase* view, const CodeKey* key) override;
    void updateTriggerWarning();
    void initDefaults();
    void updateCloseTodayBox();
    void updateSplControls();
    void updateTrailingEdit();
    void onButtonClicked(VXButtonView* button) override;
    void downloadTemplate();
    void onWndClosed(int result) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;
    void onSpinChanged(SpinEdit* spin);
    void onComboChanged(Combo*) { updateTriggerWarning(); }

    SIZE getSize(int32_t width, int32_t height) override;
    void onSize() override;

    // ---- state and controls, for the callers and the tests ----
    std::wstring title() const;
    const SelAccGroupKey& key() const { return m_key; }
    const ConditionRuleRef& rule() const { return m_rule; }
    bool isModify() const { return m_modify; }
    const ConditionRuleRef& addedRule() const { return m_added; }
    CodeCombo& codeCombo() { return m_cmbCode; }
    ComboHedgeTypes& hedgeCombo() { return m_cmbHedge; }
    RuleCombo& validityCombo() { return m_cmbValid; }
    CmbPrice2549& priceCombo() { return m_cmbPrice; }
    RuleSpin& volumeEdit() { return m_volume; }
    RuleSpin& takeProfitEdit() { return m_takeProfit; }
    RuleCombo& takeProfitTypeCombo() { return m_takeProfitType; }
    SpinEdit& stopLossEdit() { return m_stopLoss; }
    RuleCombo& stopLossTypeCombo() { return m_stopLossType; }
    RuleSpin& trailingEdit() { return m_trailing; }
    Radio& buyRadio() { return m_buy; }
    Radio& sellRadio() { return m_sell; }
    Radio& openRadio() { return m_open; }
    Radio& closeRadio() { return m_close; }
    VXCheckBoxView& closeTodayBox() { return m_closeToday; }
    const std::wstring& warningText() const { return m_warning.getText(); }
    Radio& priceTriggerRadio() { return m_trgPrice; }
    Combo& triggerPriceTypeCombo() { return m_trgPriceType; }
    RuleSpin& countEdit() { return m_count; }
    Combo& compareCombo() { return m_compare; }
    SpinEdit& triggerPriceEdit() { return m_trgPriceEdit; }
    Radio& openTriggerRadio() { return m_trgOpen; }
    Radio& auctionTriggerRadio() { return m_trgAuction; }
    Radio& timeTriggerRadio() { return m_trgTime; }
    VXEditTime& timeEdit() { return m_time; }
    Radio& continuousTriggerRadio() { return m_trgContinuous; }
    Radio& preOrderRadio() { return m_trgPreOrder; }
    DlgRuleManagerT<2>& ruleManager() { return m_rules; }
    VXButtonView& okButton() { return m_ok; }
    VXButtonView& cancelButton() { return m_cancel; }
    VXButtonView& templateButton() { return m_template; }
    VXButtonView& arrowButton() { return m_arrow; }

    // The trigger type of the selected trigger radio (0 with none: an assert record).
    uint8_t selectedTriggerType();
    // The target of the template download: `chosen` with its extension
    // replaced by (or given) ".xlsx".
    static std::wstring templateTarget(const std::wstring& chosen);

private:
    // The children in their creation order, then the shared steps.
    void setUpChildren();
    void setOrderPrice(double price, uint8_t type);
    void confirm();
    // Modify: checks into a scratch copy of the rule, then commits it.
    bool commitModify();
    // Restarts a rule this editor paused, once; a refusal is shown when
    // `showRefusal`, else recorded.
    void restartPaused(bool showRefusal);
    int32_t px(double units) const;
    int32_t py(double units) const;
    void place(VXUIBase& view, const RECT& r);
    int32_t widthOf(VXUIBase& view);
    void select(Radio& radio);

    SelAccGroupKey m_key;
    ConditionRuleRef m_rule;  // modify mode: the edited rule
    bool m_modify = false;
    bool m_restartPending = false;  // paused by this editor, not yet restarted
    CodeKey m_code;                 // the chosen instrument
    CodeKey m_tradeCode;            // and its trade key
    std::wstring m_title;           // the window's title, also before it exists
    ConditionRuleRef m_added;       // new mode: the rule 确定 registered

    VXRadioGroup m_dirGroup, m_ocGroup, m_trgGroup;

    RuleLabel m_lblCode{L"合约", this};
    CodeCombo m_cmbCode{this, this};
    ComboHedgeTypes m_cmbHedge{this, nullptr};
    RuleLabel m_lblPrice{L"价格", this};
    CmbPrice2549 m_cmbPrice{this, this};
    RuleLabel m_lblVolume{L"数量", this};
    RuleSpin m_volume{this, 1, 1, kMax, 1};
    RuleLabel m_lblTakeProfit{L"止盈", this};
    RuleSpin m_takeProfit{this, 1, 0, kMax, kEmpty};
    RuleLabel m_lblTakeProfitUnit{L"价位", this};
    RuleLabel m_lblTakeProfitType{L"止盈委托价", this};
    RuleCombo m_takeProfitType{this, RuleCombo::stopPriceTypes()};
    RuleLabel m_lblStopLossType{L"止损委托价", this};
    RuleCombo m_stopLossType{this, RuleCombo::stopPriceTypes()};
    RuleLabel m_lblStopLoss{L"止损", this};
    SpinEdit m_stopLoss{this, 1, 0, kMax, kEmpty};
    RuleLabel m_lblStopLossUnit{L"价位", this};
    RuleLabel m_lblTrailing{L"浮动", this};
    RuleSpin m_trailing{this, 1, 0, kMax, kEmpty};
    RuleLabel m_lblDirection{L"买卖", this};
    Radio m_buy{L"买入", this, this, &m_dirGroup};
    Radio m_sell{L"卖出", this, this, &m_dirGroup};
    RuleLabel m_lblOffset{L"开平", this};
    Radio m_open{L"开仓", this, this, &m_ocGroup};
    Radio m_close{L"平仓", this, this, &m_ocGroup};
    VXButtonConstText<VXCheckBoxView> m_closeToday{L"平今优先", this, this};
    VXSplitLine m_line1{this};
    RuleLabel m_lblTrigger{L"条件设置", this};
    VXLabelText<DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_warning{this};
    Radio m_trgPrice{L"", this, this, &m_trgGroup};
    Combo m_trgPriceType{this, {{5, L"最新价"}, {2, L"对手价"}, {4, L"挂单价"}}};
    RuleLabel m_lblCount{L"连续", this};
    RuleSpin m_count{this, 1, 1, kMax, 1};
    RuleLabel m_lblCountUnit{L"笔", this};
    Combo m_compare{this, {{1, L">="}, {2, L"<="}}};
    SpinEdit m_trgPriceEdit{this, 1, 0, kMax, kEmpty};
    Radio m_trgOpen{L"交易所开盘时间。", this, this, &m_trgGroup};
    Radio m_trgAuction{L"进入集合竞价时。", this, this, &m_trgGroup};
    Radio m_trgTime{L"时间到达", this, this, &m_trgGroup};
    VXEditTime m_time{this};
    RuleLabel m_lblLocalTime{L"时(本机时间)", this};
    Radio m_trgPreOrder{L"预埋，手动发出", this, this, &m_trgGroup};
    Radio m_trgContinuous{L"进入连续交易时。", this, this, &m_trgGroup};
    VXSplitLine m_line2{this};
    RuleLabel m_lblAdvanced{L"高级设置", this};
    DlgRuleManagerT<2> m_rules{this};
    VXButtonConstT<L"下载条件单模板", ButtonBorderRadiusView> m_template{this, this};
    VXButtonConstT<L"确定", ButtonBorderRadiusView> m_ok{this, this};
    VXButtonConstT<L"取消", ButtonBorderRadiusView> m_cancel{this, this};
    RuleCombo m_cmbValid{this, {{0, L"当日有效"}, {1, L"永久有效"}}};
    RuleLabel m_lblValid{L"有效期", this};
    ButtonArrowDown m_arrow{this, this};
};
