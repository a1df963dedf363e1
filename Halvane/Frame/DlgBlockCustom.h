#pragma once
// The watch-list editor "自定义板块管理", opened modal by the market-watch
// panel's "添加自定义板块". Above, the watch lists ("我的自选" first); below,
// exchanges and varieties from the block menu, the contracts of the chosen
// variety and those of the edited list, each with check marks. Every change
// goes to the block registry at once (the block queues its save and posts its
// ids), so the dialog's result is not used. UI thread only.

#include <cstdint>
#include <memory>
#include <vector>
#include <string>

#include "Halvane/Blocks/BlockMenu.h"
#include "Halvane/Blocks/Blocks.h"
#include "Halvane/Frame/CodeCheckList.h"
#include "Halvane/Frame/VXListMCViewBase.h"
#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "Halvane/Frame/ViewBorder.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXUIBaseMixins.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"
#include "VXCtrl/List/VXListViewCheckFull.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"
#include "VXCtrl/List/VXListViewVert.h"

class DlgBlockCustom;

// The watch lists: cell 0 the default list, cell k the k-th user list.
class ListCustomBlocks : public ViewBorder<VXListMCViewBase> {
public:
    explicit ListCustomBlocks(DlgBlockCustom& dlg) : m_dlg(dlg) {}
    int32_t getItemCount() override;
    void drawItem(VXDC& dc, int32_t index, int32_t row, int32_t col, const RECT& cell) override;
    bool setSelected(int32_t index) override { return ViewBorder<VXListMCViewBase>::setSelected(index); }
    void onSelected() override;
    // The cell of the block with this id becomes the selected one (-1 when absent).
    void selectBlock(const BlockPtr& block);
    // Sets the selection without telling the dialog.
    void setSelectedRow(int32_t index);

private:
    DlgBlockCustom& m_dlg;
};

class DlgBlockCustom : public VXUIBaseWndMsg<VXUIBase, kMsgBlockCodesChanged, kMsgWatchListsChanged>,
                       public VXButtonView::INotify,
                       public VXListView::INotify {
public:
    static constexpr const wchar_t* kTitle = L"自定义板块管理";
    // The window has no minimize box.
    static constexpr uint32_t kWndStyle = VXWndStyle::Framed | VXWndStyle::NoMinimize;
    static constexpr int kExchangeCount = 6;
    static constexpr const wchar_t* kExchanges[kExchangeCount] = {L"上海期货交易所", L"大连商品交易所",
                                                                  L"郑州商品交易所", L"中国金融交易所",
                                                                  L"SHFE-INE",       L"广州期货交易所"};
    static constexpr const wchar_t* kNoBlock = L"没有找到板块信息";
    static constexpr const wchar_t* kChooseBlock = L"请选择板块";
    static constexpr const wchar_t* kCannotRename = L"非自定义板块不能重命名";
    static constexpr const wchar_t* kCannotDelete = L"非自定义板块不能删除";
    static constexpr const wchar_t* kAskDelete = L"是否要删除 {} 板块";

    class ExchangeList : public ViewBorder<VXListViewSelImpl<VXListViewHover<VXListViewVert>>> {
    public:
        explicit ExchangeList(DlgBlockCustom& dlg);
        int32_t getRowCount() override { return kExchangeCount; }
        void drawRow1(VXDC& dc, VXListRowContext& ctx) override;
        // The exchange's menu node when it has children.
        BlockMenu::NodePtr getNode();

    private:
        DlgBlockCustom& m_dlg;
    };

    class VarietyList : public VXListViewSelImpl<VXListViewHover<VXListViewVert>> {
    public:
        explicit VarietyList(DlgBlockCustom& dlg);
        int32_t getRowCount() override;
        void drawRow1(VXDC& dc, VXListRowContext& ctx) override;
        // The node's children as rows, row 0 selected.
        void setNode(BlockMenu::NodePtr node);
        const BlockMenu::NodePtr& node() const { return m_node; }
        const std::vector<BlockMenu::NodePtr>* children() const;

    private:
        BlockMenu::NodePtr m_node;
    };

    // The contracts of one block with check marks; a double click hands the
    // row's contract to the dialog.
    class CodeListBase : public CodeCheckList<ViewBorder<VXListViewHover<VXListViewCheckFull<VXListViewVert>>>> {
    public:
        explicit CodeListBase(DlgBlockCustom& dlg);
        // Another block (or none): no check marks, rows from the start.
        void setBlock(BlockPtr block);
        // The block's list again; marks of contracts no longer listed go.
        void refresh();
        void clearChecks();
        void uncheck(const CodeKey& code);
        const BlockPtr& block() const { return m_block; }
        const MarkedSet& checked() const { return marked(); }
        // The ticked contracts in the order the list shows them (the marks'
        // own order is the keys' addresses, which the trader never sees).
        std::vector<CodeKey> checkedInRowOrder() const;
        CodeKey rowKey(int32_t row) const override;

        int32_t getRowCount() override;
        void drawRowCheckText(VXDC& dc, int32_t row, const RECT& rect) override;
        void onListViewRowLDBDown(VXListRowContext& ctx, POINT pt, MouseInfo* info) override;
        void updateRows() override { refresh(); }

    protected:
        virtual void onBlockReset() {}

    private:
        DlgBlockCustom& m_dlg;
        BlockPtr m_block;
        BlockCodesPtr m_codes;
    };

    // The edited block's contracts, with one selected row to move.
    class CodeCustomList : public VXListViewSelImpl<CodeListBase> {
    public:
        explicit CodeCustomList(DlgBlockCustom& dlg) : VXListViewSelImpl<CodeListBase>(dlg) {}
        void moveUp() { move(-1); }
        void moveDown() { move(1); }

    protected:
        void onBlockReset() override { setSelectedRow(-1); }

    private:
        void move(int step);
    };

    explicit DlgBlockCustom(Blocks& blocks = Blocks::getInstance(), BlockMenu& menu = BlockMenu::getInstance());

    Blocks& blocks() const { return m_blocks; }
    BlockMenu& menu() const { return m_menu; }
    // The block of a row of the block list; none out of range.
    BlockPtr getBlockAtRow(int32_t row) const;
    BlockPtr currentBlock() const { return getBlockAtRow(m_blockList.getSelected()); }
    // Shows the current block in the right list.
    void showSelectedBlock();
    // Shows this block in the right list and selects its row.
    void selectBlock(const BlockPtr& block);
    void onCodeDblClicked(CodeListBase* list, const CodeKey& code);

    ListCustomBlocks& blockList() { return m_blockList; }
    ExchangeList& exchangeList() { return m_exchanges; }
    VarietyList& varietyList() { return m_varieties; }
    CodeListBase& availableList() { return m_available; }
    CodeCustomList& customList() { return m_custom; }
    VXButtonView& newButton() { return m_new; }
    VXButtonView& renameButton() { return m_rename; }
    VXButtonView& deleteButton() { return m_delete; }
    VXButtonView& addButton() { return m_add; }
    VXButtonView& removeButton() { return m_remove; }
    VXButtonView& addAllButton() { return m_addAll; }
    VXButtonView& clearButton() { return m_clear; }
    VXButtonView& upButton() { return m_up; }
    VXButtonView& downButton() { return m_down; }
    VXButtonView& okButton() { return m_ok; }
    VXButtonView& closeButton() { return m_close; }

    void onButtonClicked(VXButtonView* button) override;
    void onListViewRowSelectChanged(VXListView* list) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;
    void onSize() override;
    SIZE getSize(int32_t width, int32_t height) override;

private:
    void error(const wchar_t* text);
    void newBlock();
    void renameBlock();
    void deleteBlock();
    void addChecked();
    void removeChecked();
    void addAll();
    void clearAll();

    Blocks& m_blocks;
    BlockMenu& m_menu;
    ListCustomBlocks m_blockList{*this};
    ViewBorder<VXUIBaseMouseLess<VXUIBase>> m_panel;
    ExchangeList m_exchanges{*this};
    VarietyList m_varieties{*this};
    VXLabelConstT<L"可选合约品种", DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_labelAvailable;
    CodeListBase m_available{*this};
    VXLabelConstT<L"已选入板块", DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_labelCustom;
    CodeCustomList m_custom{*this};
    VXButtonConstT<L"新建板块", ButtonBorderRadiusView> m_new{nullptr, this};
    VXButtonConstT<L"重命名", ButtonBorderRadiusView> m_rename{nullptr, this};
    VXButtonConstT<L"删除", ButtonBorderRadiusView> m_delete{nullptr, this};
    VXButtonConstT<L"添加 >>", ButtonBorderRadiusView> m_add{nullptr, this};
    VXButtonConstT<L"删除 <<", ButtonBorderRadiusView> m_remove{nullptr, this};
    VXButtonConstT<L"全选 >>", ButtonBorderRadiusView> m_addAll{nullptr, this};
    VXButtonConstT<L"全清 <<", ButtonBorderRadiusView> m_clear{nullptr, this};
    VXButtonConstT<L"上移 ↑", ButtonBorderRadiusView> m_up{nullptr, this};
    VXButtonConstT<L"下移 ↓", ButtonBorderRadiusView> m_down{nullptr, this};
    VXButtonConstT<L"确定", ButtonBorderRadiusView> m_ok{nullptr, this};
    VXButtonConstT<L"关闭", ButtonBorderRadiusView> m_close{nullptr, this};
};

using WndBlockCustom = VXDlgModalT<DlgBlockCustom, VXDlgWndModal<VXWndConfirm>>;

// Shows the editor modal over the caller's window until it is closed.
void showBlockCustom(VXUIBase* caller);
