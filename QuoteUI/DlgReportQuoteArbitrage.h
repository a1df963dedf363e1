#pragma once
// The spread quote panel (2010): the quote sheet over the user's spread lists,
// one tab per list ("我的套利" first). While the shown list is empty a large
// button in the middle of the sheet invites the user to define spreads; a
// small one beside the tabs does so at any time. The sheet's row menu is
// off; dragging still reorders a list. UI thread only.

#include <cstdint>
#include <memory>

#include "QuoteUI/DlgReportQuoteBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Tab/VXTabCtrlView.h"
#include "VXCtrl/Tab/VXTabCtrlViewMore.h"

class ArbCustomBlockBase;

class DlgReportQuoteArbitrage : public DlgReportQuoteBase, public VXButtonView::INotify {
public:
    static constexpr int kTypeID = 2010;
    static constexpr const char* kHeaderKey = "ReportQuoteArbitrage";
    static constexpr int32_t kAddWidth = 200, kAddHeight = 40;  // units of the centred button

    using TabStack = VXTabCtrlViewHoverT<VXTabCtrlViewMore<VXTabCtrlViewCur<VXTabCtrlView>>>;

    // Tab i is spread list i of the registry.
    class TabCtrl : public TabStack, public TabCtrlBase {
    public:
        explicit TabCtrl(DlgReportQuoteArbitrage& panel);

        int getItemCount() override;
        int32_t getItemWidth(int index) override;
        void drawItem(VXDC& dc, int index, const RECT& rect) override;
        void drawMoreRowContent(VXDC& dc, int row, int tabIndex, const RECT& rect) override;

        int findTabOfCode(const CodeKey& code, BlockPtr& block) override;
        BlockPtr getTabBlock(int index) override;
        void showTab(int index) override;
        void rebuild() override { refresh(); }
        int currentTab() const override { return getCurItem(); }
        int tabCount() override { return getItemCount(); }
    };

    DlgReportQuoteArbitrage();

    int getTypeID() const override { return kTypeID; }
    RECT getTabRect() override;
    void onSize() override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    void onSheetReloaded() override;
    void onTabChanged(VXTabCtrlView* view, int index) override;
    // Either button: the spread-list editor, modal; its changes come back as
    // block messages.
    void onButtonClicked(VXButtonView* button) override;

    // The centred button: 200 × 40 units in the middle of the sheet.
    void layoutAddButton();

    TabCtrl& tabs() { return m_tabCtrl; }
    VXButtonView& centreButton() { return m_centre; }
    VXButtonView& addButton() { return m_add; }

protected:
    VXUIBase& tabView() override { return m_tabCtrl; }

private:
    // The button follows the sheet's rows.
    void showOrHideCentre();

    VXButtonConstT<L"┼ 添加自定义套利", ButtonRadiusDefaultView> m_centre{this, this};
    VXButtonConstT<L"添加自定义套利", ButtonBorderRadiusView> m_add{this, this};
    TabCtrl m_tabCtrl{*this};
    bool m_centreLayoutDue = false;  // re-laid when shown again
};

// The spread-list editor ("自定义套利管理") that both buttons open modal over
// the caller's window. It belongs to the main frame, a floor above this
// library: the application installs it at start. Without one a click writes
// an "assert" record and opens nothing.
using BlockArbCustomOpener = void (*)(VXUIBase* caller);
void setBlockArbCustomOpener(BlockArbCustomOpener opener);
