#pragma once
// The tab strip of the tabbed account dialogs (statements to confirm, notices, web
// pages): one 100-unit tab per item of its owner, the scroll arrows when the tabs do
// not fit and a close button at the right end. The owner answers the count, draws the
// items and says which one is current; clicks go to the owner's VXTabCtrlView::INotify.

#include <string>

#include "VXCtrl/Controls/ButtonClose.h"
#include "VXCtrl/Tab/VXTabCtrl3Move.h"
#include "VXCtrl/Tab/VXTabCtrl3ViewT.h"

class AccountTabs
    : public VXTabCtrl3ViewT<VXTabCtrlViewFirstVisible, ButtonArrowLeft, ButtonArrowRight, TabButtonClose> {
public:
    class IItems {
    public:
        virtual int tabCount() = 0;
        virtual void drawTab(VXDC& dc, int index, const RECT& rect) = 0;
        virtual bool isCurrentTab(int index) = 0;

    protected:
        ~IItems() = default;
    };
    static constexpr int32_t kItemWidth = 100;  // units
    static constexpr int32_t kHeight = 26;      // units

    AccountTabs(VXUIBase* parent, VXTabCtrlView::INotify* notify, IItems& items);

    int getItemCount() override { return m_items.tabCount(); }
    int32_t getItemWidth(int) override { return kItemWidth; }
    bool isCurItem(int index) override { return m_items.isCurrentTab(index); }
    void drawItem(VXDC& dc, int index, const RECT& rect) override { m_items.drawTab(dc, index, rect); }
    // An item's text centred on one line, as typed (no prefix characters); nothing
    // for an empty text.
    static void drawText(VXDC& dc, const std::wstring& text, const RECT& rect);

private:
    IItems& m_items;
};
