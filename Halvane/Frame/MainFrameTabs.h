#pragma once
// The layout tabs of the main frame's band: one tab per shown system layout,
// then one tab for all shown user layouts (it names the one used last and
// opens a drop-down list of them), then, while no user layout is shown, a
// square "+" that starts a new layout. Nothing here holds layout data: every
// count and name is asked of the LayoutManager when painting or clicking.

#include <string>

#include "Halvane/Frame/MainFrame.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/VXPopWnd.h"
#include "VXCtrl/VXWndUIBase.h"

class MainFrame::TabLayouts : public VXTabCtrlViewHoverT<VXTabCtrlView>, public VXListView::INotify {
public:
    // The list of shown user layouts, ending with "新建布局".
    class ListCustoms : public VXListViewHover<VXListViewVert> {
    public:
        static constexpr int kMaxRows = 7;
        ListCustoms(TabLayouts& strip);
        int32_t getRowCount() override;
        void drawRow1(VXDC& dc, VXListRowContext& ctx) override;
        void draw(VXDC& dc, const RECT& clip) override;
        RECT getRowsRect() override;
        // At least `width` pixels wide (the tab's); at most seven rows high.
        SIZE getSize(int32_t width, int32_t height) override;

    private:
        TabLayouts& m_strip;
    };

    static constexpr int kMaxCJKChars = 7, kTextLeft = 4, kTabPadding = 8;
    static constexpr float kArrowShare = 0.618f;  // the arrow square, of the tab height

    TabLayouts(TabLayoutsAdd* parent, MainFrame& frame);

    // S tabs for the shown system layouts, one more when user layouts are shown.
    int getItemCount() override;
    // Units: the name's width at 96 DPI, at most seven "中", plus the arrow on the
    // user tab, plus 8; 0 for a tab without layout.
    int32_t getItemWidth(int index) override;
    void drawItem(VXDC& dc, int index, const RECT& rect) override;
    bool isCurItem(int index) override;
    // The current tab is marked at its bottom, like the others.
    int getAccentLineY(const RECT& rect) override { return rect.bottom - 1; }
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;

    // Pixels of the tabs that fit, from the first, into `available` pixels.
    int32_t fitWidth(int32_t available);
    // The drop-down list below (or above) the user tab's rectangle.
    void openUserList(const RECT& tab);
    void closeUserList();
    bool isUserListOpen() const;
    ListCustoms& userList() { return m_list; }
    VXPopWnd& userListWnd() { return m_list.wnd(); }

    void onListViewRowClicked(VXListView* list, int32_t row, POINT pt) override;

    MainFrame& frame() const { return m_frame; }

private:
    // The shown layout a tab stands for (the user tab: the one used last).
    LayoutInfoPtr layoutOf(int index) const;
    int tabHeightPx() const;

    MainFrame& m_frame;
    VXWndUIBase<ListCustoms, VXPopWnd> m_list;
};

// The strip and the "+" side by side in the band.
class MainFrame::TabLayoutsAdd : public VXUIBase {
public:
    explicit TabLayoutsAdd(MainFrame& frame);
    ~TabLayoutsAdd() override;

    // The width the area wants within `available` pixels of the band.
    int32_t wantedWidth(int32_t available);
    void onSize() override;
    // Between and behind its tabs the band drags the window.
    bool hitTest(POINT) override { return false; }

    TabLayouts& tabs() { return m_tabs; }
    ButtonAdd& addButton() { return m_add; }

private:
    static constexpr int kAddDiameter = 16;  // units

    MainFrame& m_frame;
    TabLayouts m_tabs;
    ButtonAdd m_add;
};
