#pragma once
// The page "复杂套利" (and the whole body of "修改套利合约"): one spread with
// a name, two to four legs (contract, volume, account, hedge type) and a free
// formula over them. The formula is checked while it is typed; each leg shows
// the direction the formula gives it and its market value. Quote
// subscriptions follow the legs' contracts and go with the page. UI thread.

#include <array>
#include <cstdint>
#include <string>

#include "Halvane/Controls/ComboAccounts.h"
#include "Halvane/Controls/ComboCodeView.h"
#include "Halvane/Controls/TradeTypeCombos.h"
#include "Halvane/Frame/DlgSetArbitrageBase.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Controls/VXEditNumeric.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXSpinEdit.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/VXQuoteHandler.h"

class DlgSubArbitrageCustom : public VXUIBaseWndMsg<DlgSubArbitrageBase, kMsgQuotesUpdated>,
                              public ComboCodeView_INotify,
                              public VXEdit::INotify,
                              public VXQuoteHandler {
    using Base = VXUIBaseWndMsg<DlgSubArbitrageBase, kMsgQuotesUpdated>;

public:
    static constexpr int kLegRows = 4;
    static constexpr const wchar_t* kLegNames[kLegRows] = {L"第一腿 A", L"第二腿 B", L"第三腿 C", L"第四腿 D"};

    class LegInfo : public VXUIBase, public VXSpinEditBase::INotify {
    public:
        LegInfo(DlgSubArbitrageCustom* page, const wchar_t* legName);

        // A stored leg (the modification dialog): contract, account, hedge
        // type and volume, shown without notices.
        void setLeg(const CodeKey& key, int32_t accountId, char hedge, uint32_t ratio);
        // A contract chosen by the user, as the combo reports it.
        void takeContract(const CodeKey& key);
        void refreshMarketValue();
        void setDirectionText(std::wstring text) { m_direction.setText(std::move(text)); }

        bool filled() const { return static_cast<bool>(m_key); }
        const CodeKey& contract() const { return m_key; }
        const wchar_t* legName() const { return m_legName; }
        int32_t accountId() const { return m_account.getAccKey().getAccountID(); }
        char hedgeType() { return m_hedge.getHedgeType(); }
        const std::wstring& volumeText() { return m_volume.edit().getText(); }
        const std::wstring& marketValueText() const { return m_value.getText(); }
        const std::wstring& directionText() const { return m_direction.getText(); }
        ComboCodeNoArb& codeCombo() { return m_code; }
        VXSpinEdit& volumeSpin() { return m_volume; }
        ComboAccounts& accountCombo() { return m_account; }
        ComboHedgeTypes& hedgeCombo() { return m_hedge; }

        void onSpinChanged(VXSpinEditBase* spin) override;
        void onSize() override;

    private:
        DlgSubArbitrageCustom* m_page;
        const wchar_t* m_legName;
        VXLabelConstTextT<DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_name;
        ComboCodeNoArb m_code;
        VXLabelContentConstT<L"下单手数"> m_volumeLabel;
        VXSpinEdit m_volume{nullptr, this};
        VXLabelText<0> m_value;
        VXLabelConstT<L"账号", DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_accountLabel;
        ComboAccounts m_account;
        ComboHedgeTypes m_hedge;
        VXLabelText<0> m_direction;
        CodeKey m_key;
        int32_t m_exchange = -1;  // last given to the hedge combo; none yet
    };

    explicit DlgSubArbitrageCustom(DlgSetArbitrageBase* dlg);
    ~DlgSubArbitrageCustom() override;

    bool onBtnOK() override;
    // Fills a new instrument from the page; false after a refusal (shown).
    // A new instrument's name must be free; a modified one (`modify`) may
    // keep its own name but not take the name of a spread other than `self`.
    bool getArbCodeInfo(ArbCodeInfo& arb, bool modify, const CodeKey& self = CodeKey());
    // Runs on every formula and contract change: the message text and the
    // legs' direction texts.
    void checkFormula();

    LegInfo& leg(int i) { return m_legs[static_cast<size_t>(i)]; }
    VXEdit& nameEdit() { return m_name; }
    VXEdit& formulaEdit() { return m_formula; }
    const std::wstring& messageText() const { return m_message.getText(); }

    void onCodeChanged(VXUIBase* view, const CodeKey* key) override;
    void onEditChanged(VXEdit* edit) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;
    void onSize() override;

private:
    // The legs from A up to the first empty row; `gap` gets the last empty
    // row before a filled one (-1 for none).
    int countLegs(int* gap = nullptr) const;
    void setDirections(const ArbFormulaCheck& formula, int legs, bool clearBeyond);
    void regLegQuotes();

    VXLabelConstT<L"套利名称", DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_nameLabel;
    std::array<LegInfo, kLegRows> m_legs;
    VXLabelConstT<L"套利公式", DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_formulaLabel;
    VXEdit m_name{nullptr, nullptr};
    VXEdit m_formula{nullptr, this};
    VXLabelContentConstT<L"（表达式中可以输入：“ + ”、“ - ”、“ * ”、“/”，数字）"> m_formulaHint;
    VXLabelText<0> m_message;
};
