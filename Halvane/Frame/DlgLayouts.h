#pragma once
// "管理布局": every layout in one grid (number, name with a "系统" badge for
// system layouts, a switch that shows or hides it in the tab strip) with
// rename, delete and move buttons. The dialog holds no layout data: rows are
// read from the LayoutManager at each paint and click. Refusals are error
// boxes that change nothing. Only "确定" asks for the delayed save of the
// list; the other changes wait for it (or for the exit's save).
//
// One dialog for the process, built on first use and kept; its window is
// shown and closed as the user wishes and its selection survives. UI thread
// only.

#include <memory>
#include <string>

#include "Halvane/Controls/CheckSwitch.h"
#include "Halvane/Frame/LayoutManager.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Controls/VXEditPop.h"
#include "VXCtrl/List/VXGridView.h"
#include "VXCtrl/List/VXListViewSel.h"
#include "VXCtrl/VXWndUIBase.h"

class MainFrame;

class DlgLayouts : public VXWndUIBase<VXUIBase, VXWnd>, public VXButtonView::INotify {
public:
    // The grid: row 0 is the header, row k the layout k - 1.
    class ListLayouts : public VXListViewSel<VXGridView>, public VXEditPopBase<VXEdit>::INotify {
    public:
        enum Col { kColNumber = 0, kColName = 1, kColShown = 2, kColCount = 3 };

        explicit ListLayouts(DlgLayouts& dlg);
        ~ListLayouts() override;

        int32_t getRowCount() override;
        int32_t getColCount() override { return kColCount; }
        // 10 %, 70 % and 20 % of the list's width, in units.
        int32_t getColWidth(int32_t col) override;
        void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;
        void onItemMouse(VXListRowContext& row, VXGridCellContext& cell, uint32_t code, POINT pt) override;

        int32_t getSelectedRow() override { return m_selRow; }
        bool isRowSelected(VXListRowContext& ctx) override { return ctx.row >= 1 && ctx.row == m_selRow; }
        // Any data row; the header row cannot be selected.
        bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) override;
        void setSelectedRow(int32_t row);

        // The inline name editor over the selected row's name cell.
        void beginRename(const LayoutInfoPtr& layout);
        void onEditPopModified(VXEditPopBase<VXEdit>* edit) override;
        VXEditPop<VXEdit>& nameEditor() { return m_editor; }

    private:
        friend class DlgLayouts;

        DlgLayouts& m_dlg;
        int32_t m_selRow = -1;
        std::weak_ptr<LayoutInfo> m_renaming;
        VXEditPop<VXEdit> m_editor;
        CheckSwitch m_switch{nullptr, nullptr};  // a painter only, never in the tree
    };

    static constexpr int kWidth = 800, kHeight = 500, kMargin = 8, kButtonW = 80, kButtonH = 20;

    // The process's dialog over the process's layout registry.
    static DlgLayouts& getInstance();
    // Repaints the process's dialog when it exists and is shown (a layout was added).
    static void repaintIfShown();
    // The frame is going: a dialog acting for it closes its window and forgets it.
    static void frameGone(MainFrame* frame);

    // A dialog over that registry; tests build their own.
    explicit DlgLayouts(LayoutManager& layouts);
    ~DlgLayouts() override;

    // Shows the window over the frame's window; the frame answers which layout is
    // current and lays its tabs out again after a change.
    void showFor(MainFrame& frame);
    // The frame it acts for (null before showFor).
    void setFrame(MainFrame* frame) { m_frame = frame; }

    LayoutManager& layouts() const { return m_layouts; }
    ListLayouts& list() { return m_list; }
    VXButtonView& renameButton() { return m_rename; }
    VXButtonView& deleteButton() { return m_delete; }
    VXButtonView& upButton() { return m_up; }
    VXButtonView& downButton() { return m_down; }
    VXButtonView& okButton() { return m_ok; }

    void onSize() override;
    SIZE getSize(int32_t width, int32_t height) override;
    void onButtonClicked(VXButtonView* button) override;

    // The shown flag of row k flips (refused for the current layout).
    void toggleShown(int32_t row);
    // Called by the list when its selection changed.
    void onSelectionChanged();

private:
    // The layout of the selected row, or null.
    LayoutInfoPtr selectedLayout() const;
    LayoutInfoPtr currentLayout() const;
    void layoutsChanged();
    void error(const wchar_t* text);
    void rename();
    void remove();
    void move(bool up);

    LayoutManager& m_layouts;
    MainFrame* m_frame = nullptr;
    ListLayouts m_list;
    VXButtonConstT<L"重新命名", ButtonBorderRadiusView> m_rename{nullptr, this};
    VXButtonConstT<L"删除布局", ButtonBorderRadiusView> m_delete{nullptr, this};
    VXButtonConstT<L"前  移", ButtonBorderRadiusView> m_up{nullptr, this};
    VXButtonConstT<L"后  移", ButtonBorderRadiusView> m_down{nullptr, this};
    VXButtonConstT<L"确定", ButtonRadiusDefaultView> m_ok{nullptr, this};
};
