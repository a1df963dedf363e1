#pragma once
// The keyboard page ("键盘下单") of the trade settings dialog: the shortcut
// table of keyboard trading in a grid over a working copy of the
// configuration's list, with "添加" and "删除". "确定" replaces the list whole.

#include "TradeUI/DlgSetting/DlgTradeConfigureBase.h"
#include "TradeUI/DlgSetting/GridKeyboard.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"

class DlgTradeConfigureKeyboard : public DlgTradeConfigureBase, public VXButtonView::INotify {
public:
    static constexpr const wchar_t* kNothingToDelete = L"请选择要删除的快捷键";

    explicit DlgTradeConfigureKeyboard(Configs& configs);

    void load() override;
    void restore() override;
    void save() override;
    void onSize() override;
    void onButtonClicked(VXButtonView* button) override;

    // "添加": a row with no key and no action at the end.
    void addRow();
    // "删除": the selected row, or the error box without one.
    void deleteRow();

    GridKeyboard& grid() { return m_grid; }
    VXButtonView& addButton() { return m_add; }
    VXButtonView& deleteButton() { return m_delete; }

private:
    GridKeyboard m_grid;
    VXButtonConstT<L"添加", ButtonBorderRadiusView> m_add{nullptr, this};
    VXButtonConstT<L"删除", ButtonBorderRadiusView> m_delete{nullptr, this};
};
