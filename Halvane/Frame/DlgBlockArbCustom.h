#pragma once
// The spread-list editor "自定义套利管理", opened modal by the spread quote
// panel's "添加自定义套利". Above, the spread lists ("我的套利" first);
// below, the instruments of the selected list. New and changed instruments
// are made in the spread instrument editors, opened here with the selected
// list. Every change goes to the registry and the catalogue at once, so the
// dialog's result is not used. UI thread only.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Halvane/Blocks/Blocks.h"
#include "Halvane/Frame/ReportArbitrage.h"
#include "Halvane/Frame/VXListMCViewBase.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "Include/VXLog.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "Halvane/Frame/ViewBorder.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"

// The spread lists of the registry, one cell each in id order.
template <class Owner>
class ListArbBlocks : public ViewBorder<VXListMCViewBase> {
public:
    explicit ListArbBlocks(Owner& owner) : m_owner(owner) {}
    int32_t getItemCount() override {
        std::shared_lock lock(m_owner.blocks().lock());
        return static_cast<int32_t>(m_owner.blocks().arbsUnsafe().size());
    }
    void drawItem(VXDC& dc, int32_t index, int32_t, int32_t, const RECT& cell) override {
        const BlockPtr list = m_owner.getBlockAtRow(index);
        if (!list) {
            VXLOG_WARN("assert: ListArbBlocks<class DlgBlockArbCustom>::drawItem: no list at {}", index);
            return;
        }
        drawCellText(dc, index, list->getName(), cell);
    }
    void onSelected() override { m_owner.showSelectedBlock(); }
    // Sets the selection without telling the owner.
    void setSelectedRow(int32_t index) {
        if (VXListMCViewBase::setSelected(index)) repaint();
    }

private:
    Owner& m_owner;
};

class DlgBlockArbCustom : public VXUIBaseWndMsg<VXUIBase, kMsgSpreadListsChanged, kMsgBlockCodesChanged>,
                          public VXButtonView::INotify {
public:
    using ArbPtr = std::shared_ptr<ArbCodeInfo>;
    static constexpr const wchar_t* kTitle = L"自定义套利管理";
    static constexpr uint32_t kWndStyle = VXWndStyle::Framed | VXWndStyle::NoMinimize;
    static constexpr const wchar_t* kNoBlock = L"没有找到板块信息";
    static constexpr const wchar_t* kChooseBlock = L"请选择板块";
    static constexpr const wchar_t* kChooseSpread = L"请选择套利合约";
    static constexpr const wchar_t* kInUseModify = L"正在使用的套利合约无法修改";
    static constexpr const wchar_t* kInUseFailed =
        L"操作失败，无法删除或修改。\r\n该自定义套利合约存在持仓、委托或成交。";
    static constexpr const wchar_t* kCannotRename = L"非自定义板块不能重命名";
    static constexpr const wchar_t* kCannotDelete = L"非自定义板块不能删除";
    static constexpr const wchar_t* kAskDeleteList = L"是否要删除 {} 板块";
    static constexpr const wchar_t* kAskDeleteOne = L"是否要删除套利合约 {}";
    static constexpr const wchar_t* kAskDeleteMany = L"是否要删除 {} 个套利合约";
    static constexpr const wchar_t* kInUseNote = L"有 {} 个存在持仓、委托或成交的套利合约无法删除\r\n";
    static constexpr size_t kQuestionMax = 255;

    explicit DlgBlockArbCustom(Blocks& blocks = Blocks::getInstance());

    Blocks& blocks() const { return m_blocks; }
    BlockPtr getBlockAtRow(int32_t row) const;
    BlockPtr currentBlock() const { return getBlockAtRow(m_lists.getSelected()); }
    void showSelectedBlock();
    // Selects the list's row and shows it in the grid.
    void selectBlock(const BlockPtr& list);
    // The delete question for these instruments and n of them in use.
    static std::wstring deleteQuestion(const std::vector<ArbPtr>& left, size_t inUse);

    ListArbBlocks<DlgBlockArbCustom>& lists() { return m_lists; }
    ReportArbitrage& grid() { return m_grid; }
    VXButtonView& newButton() { return m_new; }
    VXButtonView& renameButton() { return m_rename; }
    VXButtonView& deleteButton() { return m_delete; }
    VXButtonView& newSpreadButton() { return m_newArb; }
    VXButtonView& modifyButton() { return m_modify; }
    VXButtonView& deleteSpreadButton() { return m_deleteArb; }
    VXButtonView& okButton() { return m_ok; }
    VXButtonView& closeButton() { return m_close; }

    void onButtonClicked(VXButtonView* button) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;
    void onSize() override;
    SIZE getSize(int32_t width, int32_t height) override;

private:
    void error(const wchar_t* text);
    void newList();
    void renameList();
    void deleteList();
    void newSpread();
    void modifySpread();
    void deleteSpreads();

    Blocks& m_blocks;
    ListArbBlocks<DlgBlockArbCustom> m_lists{*this};
    ReportArbitrage m_grid;
    VXButtonConstT<L"新建板块", ButtonBorderRadiusView> m_new{nullptr, this};
    VXButtonConstT<L"重命名", ButtonBorderRadiusView> m_rename{nullptr, this};
    VXButtonConstT<L"删除", ButtonBorderRadiusView> m_delete{nullptr, this};
    VXButtonConstT<L"新建套利", ButtonBorderRadiusView> m_newArb{nullptr, this};
    VXButtonConstT<L"修改", ButtonBorderRadiusView> m_modify{nullptr, this};
    VXButtonConstT<L"删除", ButtonBorderRadiusView> m_deleteArb{nullptr, this};
    VXButtonConstT<L"确定", ButtonBorderRadiusView> m_ok{nullptr, this};
    VXButtonConstT<L"关闭", ButtonBorderRadiusView> m_close{nullptr, this};
};

using WndBlockArbCustom = VXDlgModalT<DlgBlockArbCustom, VXDlgWndModal<VXWndConfirm>>;

// Shows the editor modal over the caller's window until it is closed.
void showBlockArbCustom(VXUIBase* caller);
