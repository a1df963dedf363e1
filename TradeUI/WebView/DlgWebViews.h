#pragma once
// The base of a top-level window of web panes behind one tab strip, one pane per
// account. The strip shows only with two panes or more; one pane is shown at a
// time, the others keep their pages with their browsers hidden. Closing a tab
// removes its pane; closing the last one closes the window. UI thread only.

#include <cstdint>
#include <memory>

#include "TradeUI/WebView/AccountTabs.h"
#include "VXCtrl/VXWnd.h"
#include "VXCtrl/VXWndUIBase.h"

class WndWebViews : public VXWnd {
public:
    WndWebViews() : VXWnd(std::wstring(), VXWndStyle::Framed, nullptr) {}
    // The dialog's own size.
    SIZE getInitSize() override;
};

class DlgWebViews : public VXWndUIBase<VXUIBase, WndWebViews>,
                    public VXTabCtrlView::INotify,
                    public AccountTabs::IItems {
public:
    using ViewPtr = std::shared_ptr<VXUIBase>;

    explicit DlgWebViews(const wchar_t* title);

    virtual uint32_t getViewCount() = 0;
    // Empty outside the panes.
    virtual ViewPtr getView(uint32_t index) = 0;
    // Index 0, no pane shown; a derived class also empties its panes.
    virtual void removeAllView();
    virtual void removeView(uint32_t index) = 0;
    // Pixels; 1024 × 768 unless a derived class says otherwise.
    virtual SIZE getInitSize() { return SIZE{1024, 768}; }

    // The strip only for two panes or more; relays out when that changes.
    void updateTabs();
    // Shows the pane at the current index (clamped to the panes).
    void showCurrent();

    void onTabChanged(VXTabCtrlView* tab, int index) override;
    void onTabButtonClicked(VXTabCtrlView* tab, int kind) override;
    void onWndClosed(int code) override;
    void onSize() override;

    int tabCount() override { return static_cast<int>(getViewCount()); }
    bool isCurrentTab(int index) override { return index >= 0 && static_cast<uint32_t>(index) == m_current; }

    uint32_t currentIndex() const { return m_current; }
    const ViewPtr& shownView() const { return m_shown; }
    AccountTabs& tabs() { return m_tabs; }

protected:
    // A pane joins the window hidden; showCurrent shows it when it becomes current.
    void adoptView(VXUIBase& pane);

private:
    static void setPaneVisible(VXUIBase& pane, bool visible);

    AccountTabs m_tabs{nullptr, this, *this};
    uint32_t m_current = 0;
    ViewPtr m_shown;
};
