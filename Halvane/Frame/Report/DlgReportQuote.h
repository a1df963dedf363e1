#pragma once
// The market-watch panel (2001): the quote sheet over "ReportQuote" above a
// strip of block tabs: eight fixed tabs (the default watch list, the main
// contracts, the exchanges), then one tab per watch list of the user. A tab
// that does not fit goes into the "..." drop-down. UI thread only.

#include <array>
#include <cstdint>
#include <string>

#include "Halvane/Frame/Report/DlgReportQuoteBase.h"
#include "VXCtrl/Tab/VXTabCtrlView.h"
#include "VXCtrl/Tab/VXTabCtrlViewMore.h"

class DlgReportQuote : public DlgReportQuoteBase {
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

    class TabCtrl : public TabStack, public TabCtrlBase {
    public:
        explicit TabCtrl(DlgReportQuote& panel);

        int getItemCount() override;
        int32_t getItemWidth(int index) override;
        void drawItem(VXDC& dc, int index, const RECT& rect) override;
        void drawMoreRowContent(VXDC& dc, int row, int tabIndex, const RECT& rect) override;

        int findTabOfCode(const CodeKey& code, BlockPtr& block) override;
        BlockPtr getTabBlock(int index) override;
        void showTab(int index) override;
        void rebuild() override;
        int currentTab() const override { return getCurItem(); }

        // A tab's block chosen in its drop-down; the default block clears the choice.
        void setTabBlock(int index, const std::wstring& blockId);
        // The text of a tab; empty for none.
        std::wstring getItemText(int index);
        const std::wstring& chosenBlock(int index) const { return m_override[static_cast<size_t>(index)]; }

    private:
        std::array<std::wstring, kFixedTabs> m_override;
    };

    DlgReportQuote();

    int getTypeID() const override { return kTypeID; }
    RECT getTabRect() override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    TabCtrl& tabs() { return m_tabCtrl; }

protected:
    VXUIBase& tabView() override { return m_tabCtrl; }

private:
    TabCtrl m_tabCtrl{*this};
};

// Adds the quote panels to the program's panel table.
void registerQuotePanels();
