#pragma once
// The create/modify dialog of the rule lists: the offered rule types on the
// left, the name with its proposed placeholder, and the parameter form of the
// selected type. It lives in its own top-level window "辅助条件设置", which is
// not modal, is made on first use and hidden (not destroyed) when the dialog
// closes, so its forms keep their fields between openings.
//
// Create mode proposes a free name (b, b(0), b(1), …) and adds the rule to
// OrderRules; modify mode writes the form into the saved rule and queues it
// with the local store. Orders carry clones of their rules, so a change never
// reaches an order already working. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Trade/VXTrade/Strategy/OrderRuleBase.h"
#include "TradeUI/DlgTrade/DlgOrderRuleForm.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Controls/VXSplitLine.h"
#include "VXCtrl/List/VXListViewSel.h"
#include "VXCtrl/List/VXListViewVert.h"
#include "VXCtrl/VXWnd.h"

class DlgRuleListBase;
class DlgSetOrderRuleStrategyBase;

// The form of a rule type, heap-made as a child of `dialog`, which releases
// it: the rule forms for 1 to 5, the strategy forms' factory for the rest
// (none for a type without a form).
DlgSingleOrderRuleStrategyBase* newOrderRuleForm(uint32_t type, DlgSetOrderRuleStrategyBase* dialog);

// The display name of a rule type ("拆单", "追单", …); empty for another type.
const wchar_t* ruleTypeName(uint32_t type);

class DlgSetOrderRuleStrategyBase : public VXUIBase, public VXButtonView::INotify {
public:
    static constexpr const wchar_t* kTitle = L"辅助条件设置";
    // What "确定" says when the store could not write the template.
    static constexpr const wchar_t* kAddNotSaved = L"规则未能保存，未添加";
    static constexpr const wchar_t* kModifyNotSaved = L"规则已修改，但未能保存";
    static constexpr int32_t kWidth = 650, kHeight = 400;
    // Layout in 96-DPI units.
    static constexpr int32_t g = 8, kTypeColumn = 72, kNameRow = 30, kButtonW = 80, kButtonH = 24;

    // The selectable list of offered types.
    class ListRuleTypes : public VXListViewSel<VXListViewVert> {
    public:
        ListRuleTypes(DlgSetOrderRuleStrategyBase* dialog);
        int32_t getRowCount() override;
        int32_t getSelectedRow() override;
        bool isRowSelected(VXListRowContext& ctx) override { return ctx.row >= 0 && ctx.row == getSelectedRow(); }
        bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) override;
        void drawRow1(VXDC& dc, VXListRowContext& ctx) override;

    private:
        DlgSetOrderRuleStrategyBase* m_dialog;
    };

    // `list` is the rule list that selects a created rule; may be null.
    DlgSetOrderRuleStrategyBase(DlgRuleListBase* list, std::vector<uint32_t> types);
    ~DlgSetOrderRuleStrategyBase() override;

    using VXUIBase::show;
    // Modify (a rule given) or create (empty).
    void show(const OrderRuleRef& rule);
    void adjustPlaceholderText();
    void onButtonClicked(VXButtonView* button) override;
    // The type list's request to show the form of `row`.
    bool onListViewRowSelectChanging(int32_t row);
    // OrderRules changed: a create dialog proposes a name again (another list
    // may have taken it); a modify dialog whose rule was deleted closes.
    void onRulesChanged();
    // Hides the dialog's window.
    void closeDialog();

    uint32_t getRuleType(size_t index) const;
    // K in create mode, 1 in modify mode.
    size_t getTypeCount() const { return m_modified ? 1 : m_types.size(); }
    DlgSingleOrderRuleStrategyBase* getDlgRule(size_t index);
    DlgSingleOrderRuleStrategyBase* getDlgByType(uint32_t type);

    bool isModifying() const { return m_modified != nullptr; }
    const OrderRuleRef& modifiedRule() const { return m_modified; }
    DlgSingleOrderRuleStrategyBase* shownForm() const { return m_form; }
    const std::vector<uint32_t>& types() const { return m_types; }
    VXEdit& nameEdit() { return m_name; }
    const std::wstring& placeholder() const { return m_placeholder; }
    VXButtonView& confirmButton() { return m_confirm; }
    VXButtonView& cancelButton() { return m_cancel; }
    ListRuleTypes& typeList() { return m_typeList; }

    void onSize() override;
    SIZE getSize(int32_t width, int32_t height) override;

private:
    void confirmCreate();
    void confirmModify();
    // Hides the shown form and shows `form` in the form area.
    void showForm(DlgSingleOrderRuleStrategyBase* form);
    RECT formRect() const;
    int32_t px(double units) const;

    DlgRuleListBase* m_list;  // not owned; owns the dialog
    std::vector<uint32_t> m_types;
    // One per offered type, made on first use; children of the dialog.
    std::vector<DlgSingleOrderRuleStrategyBase*> m_forms;
    DlgSingleOrderRuleStrategyBase* m_form = nullptr;
    OrderRuleRef m_modified;
    std::wstring m_placeholder;

    ListRuleTypes m_typeList{this};
    VXSplitLine m_vline{this};
    RuleLabel m_nameLabel{L"命名", this};
    VXUIBaseFrame<VXEdit> m_name{this, nullptr};
    VXSplitLine m_hline{this};
    VXButtonText<ButtonBorderRadiusView> m_confirm{this, this};
    VXButtonConstT<L"取消", ButtonBorderRadiusView> m_cancel{this, this};
};

// The window of the dialog: 650 × 400 units at its DPI; closing it hides it.
class WndSetOrderRule : public VXWnd {
public:
    WndSetOrderRule() : VXWnd(std::wstring(DlgSetOrderRuleStrategyBase::kTitle)) {}
    SIZE getInitSize() override;
    bool onClose() override;
};
