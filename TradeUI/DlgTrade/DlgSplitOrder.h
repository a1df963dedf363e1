#pragma once
// The split form (rule type 1), the form every create dialog opens on: cut an
// order into fixed parts, random parts between two limits or a percentage of
// its volume, sent one after the other's fill (iceberg) or one per interval.
// Builds and edits OrderRuleSplit.
//
// Each method's radio button sits in a container with its fields. In create
// mode every container is enabled; an opened rule keeps its method, so the
// other two containers are disabled. UI thread only.

#include "TradeUI/DlgTrade/DlgOrderRuleForm.h"
#include "VXCtrl/Controls/VXSplitLine.h"

class OrderRuleSplit;

class DlgSplitOrder : public DlgSingleOrderRuleStrategyBase, public VXButtonView::INotify {
public:
    DlgSplitOrder(VXUIBase* parent, DlgSetOrderRuleStrategyBase* dialog);
    ~DlgSplitOrder() override;

    uint32_t getType() const override { return 1; }
    Created createRule(const std::wstring& name) override;
    void modRule(const OrderRuleRef& rule) override;
    // The first field whose text is no value of its own.
    std::wstring checkRule() override;
    // "固定拆单", "随机拆单" or "比例拆单" after the selected method.
    std::wstring getTypeName() override;
    void reset() override;
    void loadRule(const OrderRuleRef& rule) override;
    void onSize() override;
    // A method button asks the dialog for a new placeholder name.
    void onButtonClicked(VXButtonView* button) override;

    RuleRadio& fixedButton() { return m_fixed; }
    RuleRadio& randomButton() { return m_random; }
    RuleRadio& ratioButton() { return m_ratio; }
    RuleRadio& icebergButton() { return m_iceberg; }
    RuleRadio& intervalButton() { return m_timed; }
    RuleSpin& fixedEdit() { return m_fixedLots; }
    RuleSpin& upperEdit() { return m_upper; }
    RuleSpin& lowerEdit() { return m_lower; }
    RuleSpin& percentEdit() { return m_percent; }
    RuleSpin& intervalEdit() { return m_interval; }
    VXUIBase& fixedBox() { return m_fixedBox; }
    VXUIBase& randomBox() { return m_randomBox; }
    VXUIBase& ratioBox() { return m_ratioBox; }

private:
    // Layout in 96-DPI units.
    static constexpr int32_t g = 8, kRow = 30, kEdit = 118;

    using RightLabel = VXLabelConstTextT<DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX>;
    void applySequence(OrderRuleSplit& rule);
    void enableOnly(VXUIBase* box);

    VXRadioGroup m_method, m_sequence;
    RuleLabel m_methodHeader{L"拆单方式", this};
    VXUIBase m_fixedBox{this};
    RuleRadio m_fixed{L"固定拆单", &m_fixedBox, this, &m_method};
    RuleSpin m_fixedLots{&m_fixedBox, 1, 1, 99999, 1, L"固定拆单"};
    RuleLabel m_fixedUnit{L"手/次", &m_fixedBox};
    VXUIBase m_randomBox{this};
    RuleRadio m_random{L"随机拆单", &m_randomBox, this, &m_method};
    RightLabel m_upperLabel{L"上限", &m_randomBox};
    RuleSpin m_upper{&m_randomBox, 1, 1, 99999, 1, L"上限"};
    RuleLabel m_upperUnit{L"手/次", &m_randomBox};
    RuleLabel m_lowerLabel{L"下限", &m_randomBox};
    RuleSpin m_lower{&m_randomBox, 1, 1, 99999, 1, L"下限"};
    RuleLabel m_lowerUnit{L"手/次", &m_randomBox};
    VXUIBase m_ratioBox{this};
    RuleRadio m_ratio{L"比例拆单", &m_ratioBox, this, &m_method};
    RuleSpin m_percent{&m_ratioBox, 1, 1, 99999, 1, L"比例拆单"};
    RuleLabel m_percentUnit{L"%手/次", &m_ratioBox};
    VXSplitLine m_line{this};
    RuleLabel m_sequenceHeader{L"拆单后委托方式", this};
    RuleRadio m_iceberg{L"上一笔成交后发出下一笔委托（冰山单）", this, nullptr, &m_sequence};
    RuleRadio m_timed{L"委托间隔", this, nullptr, &m_sequence};
    RuleSpin m_interval{this, 0.1, 0.1, 3600, 0.5, L"委托间隔"};
    RuleLabel m_secondsUnit{L"秒", this};
};
