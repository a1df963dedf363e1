#pragma once
// The pages "国内跨期" (two months of one product: formula "A-B", ratio 1,
// leg A's price step) and "国内跨品种" (two products with volumes and a
// formula; a '/' in it means a step of 0.01 with 2 decimals). Each "确定"
// builds one spread for every ticked A × ticked B with a ≠ b.

#include <string>

#include "Halvane/Frame/DlgSubArbitrageInter.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Controls/VXEditNumeric.h"
#include "VXCtrl/Controls/VXSpinEdit.h"
#include "VXQuotation/VXQuoteHandler.h"

class DlgSubArbitrageIntertemporal : public DlgSubArbitrageInterBase {
public:
    explicit DlgSubArbitrageIntertemporal(DlgSetArbitrageBase* dlg);

    bool onBtnOK() override;
    void onVarietyChanged(ComboVarietyView* view, const VarietyPtr& variety) override;
    void onSize() override;

    // One pair: formula "A-B", ratio 1 on both legs, leg A's step and decimals.
    static bool getArbCodeInfo(ArbCodeInfo& arb, const ArbFormulaCheck& formula, const LegSide& a, const LegSide& b);

    ComboVarietyView& varietyCombo() { return m_variety; }

private:
    VXLabelContentConstT<L"品种"> m_varietyLabel;
    ComboVarietyView m_variety{nullptr, this};
    VXLabelContentConstT<L"支持循环组合"> m_cycleLabel;
};

class DlgSubArbitrageIntercommodity : public VXUIBaseWndMsg<DlgSubArbitrageInterBase, kMsgQuotesUpdated>,
                                      public VXSpinEditBase::INotify,
                                      public VXQuoteHandler {
    using Base = VXUIBaseWndMsg<DlgSubArbitrageInterBase, kMsgQuotesUpdated>;

public:
    explicit DlgSubArbitrageIntercommodity(DlgSetArbitrageBase* dlg);

    bool onBtnOK() override;
    void onVarietyChanged(ComboVarietyView* view, const VarietyPtr& variety) override;
    void onSpinChanged(VXSpinEditBase* spin) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;
    void onSize() override;

    // One pair with the legs' volumes and the formula's directions; the
    // merged step, and 0.01 with 2 decimals for a formula with '/'.
    static bool getArbCodeInfo(ArbCodeInfo& arb, const ArbFormulaCheck& formula, const LegSide& a, const LegSide& b);

    ComboVarietyView& varietyComboA() { return m_varietyA; }
    ComboVarietyView& varietyComboB() { return m_varietyB; }
    VXSpinEdit& volumeA() { return m_volumeA; }
    VXSpinEdit& volumeB() { return m_volumeB; }
    VXEdit& formulaEdit() { return m_formula; }
    const std::wstring& marketValueA() const { return m_valueA.getText(); }
    const std::wstring& marketValueB() const { return m_valueB.getText(); }
    void refreshMarketValues();

private:
    using Label = VXLabelContentConstT<L"下单手数">;

    VXLabelContentConstT<L"第一腿 A"> m_labelA;
    ComboVarietyView m_varietyA{nullptr, this};
    Label m_volumeLabelA;
    VXSpinEdit m_volumeA{nullptr, this};
    VXLabelText<0> m_valueA;
    VXLabelContentConstT<L"第二腿 B"> m_labelB;
    ComboVarietyView m_varietyB{nullptr, this};
    Label m_volumeLabelB;
    VXSpinEdit m_volumeB{nullptr, this};
    VXLabelText<0> m_valueB;
    VXLabelContentConstT<L"套利公式"> m_formulaLabel;
    VXEdit m_formula{nullptr, nullptr};
    VXLabelContentConstT<L"（表达式中可以输入：“ - ”、“/”，数字）支持循环组合"> m_formulaHint;
};

// The spin edits of the leg volumes: whole numbers from 1 up.
void setupLegVolumeSpin(VXSpinEdit& spin);
