#pragma once
// The order panels' rule list: the user's saved rules of one category of
// OrderRules, a check box in front of each, at most one ticked rule per rule
// type. The ticked rules ride on the panel's next order. Rules already on the
// edited object ("(当前)", from setRules) come first and stay ticked.
//
// The variant N picks the category and the types the create dialog offers:
//   0  split, pursue, line, stop-profit/loss   (three-key and keyboard panels)
//   1  grid strategy                           (a panel that offers the grid)
//   2  split, pursue                           (month roll, condition editor,
//                                               stop-profit/loss dialog)
//   3  split                                   (spread panel)
// Every list shows the one shared OrderRules, so a rule made in one list shows
// in every list that takes its type. On 1039 the rows are read again and a
// tick whose rule is gone from OrderRules is dropped: it would otherwise ride,
// unseen, on every later order. UI thread only.

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "Halvane/MsgCenter/VXWndMsgHandler.h"
#include "Trade/VXTrade/Strategy/OrderRuleBase.h"
#include "TradeUI/DlgTrade/DlgOrderStrategy.h"
#include "VXCtrl/Controls/VXButtonRadioView.h"
#include "VXCtrl/List/VXListViewSel.h"
#include "VXCtrl/List/VXListViewVert.h"
#include "VXCtrl/VXWndUIBase.h"

class DlgRuleManagerBase;
class JValue;
class VXRadioGroup;

// What a variant shows and offers.
struct RuleListVariant {
    size_t category;              // OrderRules' typed list
    std::vector<uint32_t> types;  // offered and accepted, in this order
};
const RuleListVariant& ruleListVariant(int variant);

class DlgRuleListBase : public VXListViewSelImpl<VXListViewVert>,
                        public VXWndMsgHandler,
                        public VXButtonView::INotify {
public:
    static constexpr const wchar_t* kCurrentPrefix = L"(当前)";
    // Row texts are cut to this many UTF-16 units.
    static constexpr size_t kRowTextUnits = 256;
    // What "删除" says when the store could not write the deletion.
    static constexpr const wchar_t* kDeleteNotSaved = L"规则未能保存，未删除";
    // Between the check box and the text, in 96-DPI units.
    static constexpr int32_t kTextGap = 4;

    // The list is a child of its manager, and its tab button joins the
    // manager's tab group.
    DlgRuleListBase(DlgRuleManagerBase* owner, VXRadioGroup* tabs, int variant);
    ~DlgRuleListBase() override;

    // The ticked rules by type, then identity: the panel's rule package.
    std::vector<OrderRuleRef> getRulesChecked() const;
    void setRules(const std::vector<OrderRuleRef>& rules);
    virtual bool isChecked(int32_t row);
    virtual void onCheckClicked(int32_t row);
    virtual void drawRowCheckText(VXDC& dc, int32_t row, const RECT& rect);
    // The row's text: "(当前)" for a current rule, then its description, cut
    // to kRowTextUnits UTF-16 units.
    std::wstring rowText(int32_t row) const;
    virtual bool isRuleTypeAllowed(uint32_t type) const;
    virtual void selectRule(const OrderRuleRef& rule);
    OrderRuleRef findRule(std::wstring_view name) const;
    virtual OrderRuleRef getRule(int32_t row) const;
    virtual void add();
    virtual void mod();
    virtual void del();
    // The ticks as "drl0": [ids].
    void saveLayout(JObjMut& obj) override;
    void loadLayout(const JObj& obj) override;
    void enableRules(bool enable);
    // Empties the tick set.
    void clearChecks();
    // Rows again; ticks of rules no longer in OrderRules are dropped.
    void refreshRules();

    int32_t getRowCount() override;
    void drawRow1(VXDC& dc, VXListRowContext& ctx) override;
    void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;
    void onButtonClicked(VXButtonView* button) override;

    int variant() const { return m_variant; }
    int32_t hoverCheckRow() const { return m_hoverCheck; }
    const std::vector<OrderRuleRef>& currentRules() const { return m_current; }
    VXButtonRadioView& tabButton() { return m_tab; }
    // The check box of a row, in window coordinates.
    RECT checkBoxRect(const RECT& rowRect) const;

    virtual DlgSetOrderRuleStrategyBase& dialog() = 0;
    virtual VXWnd& dialogWnd() = 0;

protected:
    const std::vector<OrderRuleRef>& categoryRules() const;

private:
    struct TickOrder {
        bool operator()(const OrderRuleRef& a, const OrderRuleRef& b) const;
    };
    void openDialog(const OrderRuleRef& rule);

    DlgRuleManagerBase* m_owner;  // not owned; the list's parent
    int m_variant;
    std::vector<OrderRuleRef> m_current;
    std::set<OrderRuleRef, TickOrder> m_ticks;
    int32_t m_hoverCheck = -1;
    VXButtonConstText<VXButtonRadioView> m_tab;
};

// The create/modify dialog of a variant.
template <int Variant>
class DlgSetOrderRuleT : public DlgSetOrderRuleStrategyBase {
public:
    explicit DlgSetOrderRuleT(DlgRuleListBase* list)
        : DlgSetOrderRuleStrategyBase(list, ruleListVariant(Variant).types) {}
};

// A list of variant N with its dialog, which lives as long as the list.
template <int Variant>
class DlgRuleListBaseT : public DlgRuleListBase {
public:
    DlgRuleListBaseT(DlgRuleManagerBase* owner, VXRadioGroup* tabs) : DlgRuleListBase(owner, tabs, Variant) {}
    DlgSetOrderRuleStrategyBase& dialog() override { return m_dialog; }
    VXWnd& dialogWnd() override { return m_dialog.wnd(); }

private:
    VXWndUIBase<DlgSetOrderRuleT<Variant>, WndSetOrderRule> m_dialog{this};
};
