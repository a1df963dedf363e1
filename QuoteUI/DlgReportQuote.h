#pragma once
// The market-watch panel (2001): the quote sheet over "ReportQuote" above a
// strip of block tabs: eight fixed tabs (the default watch list, the main
// contracts, the exchanges), then one tab per watch list of the user. A tab
// that does not fit goes into the "..." drop-down. UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Blocks/BlockMenu.h"
#include "QuoteUI/DlgReportQuoteBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Menu/VXGridMenuView.h"
#include "VXCtrl/Tab/VXTabCtrlView.h"
#include "VXCtrl/Tab/VXTabCtrlViewMore.h"

class DlgReportQuote : public DlgReportQuoteBase, public VXGridMenuView::INotify, public VXButtonView::INotify {
public:
    static constexpr int kTypeID = 2001;
    static constexpr int kFixedTabs = 8;

    // One fixed tab: its title, its default block and the blocks that also
    // belong to it (searched when another panel selects an instrument).
    struct FixedTab {
        const wchar_t* title;
        const wchar_t* blockId;
        bool dropDown;
        std::array<const wchar_t*, 2> further;
    };
    static const std::array<FixedTab, kFixedTabs> kTabs;

    using TabStack = VXTabCtrlViewHoverT<VXTabCtrlViewMore<VXTabCtrlDownView<VXTabCtrlViewCur<VXTabCtrlView>>>>;

    // The blocks of an exchange from the server's block menu, in columns of eight.
    class MenuBlock : public VXGridMenuView {
    public:
        explicit MenuBlock(INotify* listener) : VXGridMenuView(listener) {}

        // Shows the children of node; empty or childless nodes show nothing.
        void setNode(std::shared_ptr<const BlockMenu::MenuNodeParent> node);
        const std::shared_ptr<const BlockMenu::MenuNodeParent>& node() const { return m_node; }
        // Each column as wide as its widest item text plus its padding, at least 100 units.
        void adjustWidth();

        int32_t getMenuItemCount() override;
        int32_t getColWidth(int32_t col) override;
        void drawItem1(VXDC& dc, VXListRowContext& row, VXGridCellContext& cell) override;

    private:
        std::shared_ptr<const BlockMenu::MenuNodeParent> m_node;
        std::vector<int32_t> m_widths;
    };

    class TabCtrl : public TabStack, public TabCtrlBase {
    public:
        explicit TabCtrl(DlgReportQuote& panel);
        MenuBlock& blockMenu() { return m_menu; }

        int getItemCount() override;
        int32_t getItemWidth(int index) override;
        void drawItem(VXDC& dc, int index, const RECT& rect) override;
        void drawMoreRowContent(VXDC& dc, int row, int tabIndex, const RECT& rect) override;

        int findTabOfCode(const CodeKey& code, BlockPtr& block) override;
        BlockPtr getTabBlock(int index) override;
        void showTab(int index) override;
        void rebuild() override;
        int currentTab() const override { return getCurItem(); }
        int tabCount() override { return getItemCount(); }
        // A press on a drop-down tab's chevron opens its block menu.
        void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;

        // A tab's block chosen in its drop-down; the default block clears the choice.
        void setTabBlock(int index, const std::wstring& blockId);
        // The text of a tab; empty for none.
        std::wstring getItemText(int index);
        const std::wstring& chosenBlock(int index) const { return m_override[static_cast<size_t>(index)]; }

    private:
        DlgReportQuote& m_panel;
        std::array<std::wstring, kFixedTabs> m_override;
        MenuBlock m_menu;
    };

    DlgReportQuote();

    int getTypeID() const override { return kTypeID; }
    RECT getTabRect() override;
    void onSize() override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    // "添加自定义板块": the watch-list editor, modal; its changes come back as
    // block messages.
    void onButtonClicked(VXButtonView* button) override;
    // The block menu's choice for the tab whose menu was open.
    void onGridMenuItemClicked(VXGridMenuView* menu, int32_t item) override;
    TabCtrl& tabs() { return m_tabCtrl; }
    VXButtonView& addButton() { return m_add; }

protected:
    VXUIBase& tabView() override { return m_tabCtrl; }

private:
    TabCtrl m_tabCtrl{*this};
    int32_t m_menuTab = -1;  // the tab whose block menu is open
    VXButtonConstT<L"添加自定义板块", ButtonBorderRadiusView> m_add{this, this};
};

// The watch-list editor ("自定义板块管理") that "添加自定义板块" opens modal
// over the caller's window. It belongs to the main frame, a floor above this
// library: the application installs it at start. Without one the button
// writes an "assert" record and opens nothing.
using BlockCustomOpener = void (*)(VXUIBase* caller);
void setBlockCustomOpener(BlockCustomOpener opener);
