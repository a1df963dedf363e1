#pragma once
// What the intertemporal and intercommodity pages share: a leg box per leg
// (name, account, hedge type and a check list of one variety's contracts)
// and the loop that builds one spread for every ticked A × ticked B with
// a ≠ b, then commits the batch. The marks are the ticked contracts' keys in
// code-text order, so they stay on their contracts while the list scrolls
// and through a new instrument list (4102), which drops only the contracts
// that left the variety. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "Halvane/Controls/ComboAccounts.h"
#include "Halvane/Controls/ComboVariety.h"
#include "Halvane/Controls/TradeTypeCombos.h"
#include "Halvane/Frame/CodeCheckList.h"
#include "Halvane/Frame/DlgSetArbitrageBase.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXUIBaseMixins.h"
#include "VXCtrl/List/VXListViewCheckFull.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXQuotation/ArbCodeInfo.h"

class DlgSubArbitrageInterBase : public DlgSubArbitrageBase, public ComboVarietyView::INotify {
public:
    // Code-text order, the empty key first.
    struct LessCodeText {
        bool operator()(const CodeKey& a, const CodeKey& b) const;
    };
    using MarkedSet = std::set<CodeKey, LessCodeText>;

    class ListItems
        : public VXUIBaseWndMsg<CodeCheckList<VXListViewHover<VXListViewCheckFull<VXListViewVert>>, LessCodeText>,
                                kMsgRecount, kMsgQuotesUpdated> {
    public:
        // From the name's left edge to the market value's part; pixels, not scaled.
        static constexpr int32_t kValueOffset = 200;

        ListItems();

        // A different variety: its rows, no marks, the first visible row kept.
        void setVariety(const VarietyPtr& variety);
        const VarietyPtr& variety() const { return m_variety; }
        // Row i's contract (its trade key); empty past the end.
        CodeKey rowKey(int32_t row) const override;
        // Ticks or unticks a row, as a click on its box does.
        void toggleRow(int32_t row);

        int32_t getRowCount() override;
        void onCheckClicked(int32_t row) override { toggleRow(row); }
        void drawRowCheckText(VXDC& dc, int32_t row, const RECT& rect) override;
        void onUserWndMsg(uint32_t id, const void* payload) override;

    private:
        // 4102: the variety again from the current instrument list.
        void refreshVariety();

        VarietyPtr m_variety;
        CodeKey m_varietyKey;
    };

    // A framed box that never takes the mouse itself.
    class DlgLegInfo : public VXUIBaseMouseLess<VXUIBase> {
    public:
        explicit DlgLegInfo(const wchar_t* legName);

        // A new variety clears the marks; the hedge type stays only when the
        // variety's exchange offers it, else it becomes speculation.
        void setVariety(const VarietyPtr& variety);
        const MarkedSet& marked() const { return m_list.marked(); }
        int32_t accountId() const { return m_account.getAccKey().getAccountID(); }
        char hedgeType() { return m_hedge.getHedgeType(); }
        ListItems& list() { return m_list; }
        ComboHedgeTypes& hedgeCombo() { return m_hedge; }
        ComboAccounts& accountCombo() { return m_account; }

        void onSize() override;
        void onPaint(VXDC& dc, const RECT& clip) override;

    private:
        VXLabelConstTextT<DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_name;
        VXLabelContentConstT<L"账号"> m_accountLabel;
        ComboAccounts m_account;
        ComboHedgeTypes m_hedge;
        ListItems m_list;
        int32_t m_exchange = -1;  // last given to the hedge combo; none yet
    };

    explicit DlgSubArbitrageInterBase(DlgSetArbitrageBase* dlg);

    DlgLegInfo& legA() { return m_legA; }
    DlgLegInfo& legB() { return m_legB; }

    // One leg's side of a pair.
    struct LegSide {
        CodeKey contract;
        int32_t accountId = 0;
        char hedge = '1';
        uint32_t volume = 1;
    };

protected:
    // Fills one new instrument for a pair; false skips the pair.
    using FillPair = std::function<bool(ArbCodeInfo&, const LegSide&, const LegSide&)>;

    // "请选择第一腿合约" / "请选择第二腿合约": true when a leg has no tick (shown).
    bool refuseEmptyLegs();
    // Every ticked A × ticked B with a ≠ b, filled and committed; true when
    // the dialog may close.
    bool buildPairs(uint32_t volumeA, uint32_t volumeB, const FillPair& fill);
    // The common head of both fills: both contracts known, the legs set, the
    // name made unique and the formula set. False (logged) skips the pair.
    static bool fillLegs(ArbCodeInfo& arb, const ArbFormulaCheck& formula, const LegSide& a, const LegSide& b);

    DlgLegInfo m_legA{L"第一腿 A"};
    DlgLegInfo m_legB{L"第二腿 B"};
};
