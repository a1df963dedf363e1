#pragma once
// "公告": the broker's notices and trading notices of the accounts as HTML, one tab
// per notice labelled with its account, in arrival order. A notice that arrives
// while another is shown only adds its tab. Closing the window discards every
// notice. One window for the process; UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TradeUI/WebView/AccountTabs.h"
#include "TradeUI/WebView/WebViewContent.h"
#include "VXCtrl/VXWnd.h"
#include "VXCtrl/VXWndUIBase.h"

class AccountBase;

class WndTradeNotice : public VXWnd {
public:
    static constexpr const wchar_t* kTitle = L"公告";
    WndTradeNotice() : VXWnd(kTitle, VXWndStyle::Framed, nullptr) {}
    SIZE getInitSize() override { return SIZE{1024, 768}; }
};

class DlgTradeNotice : public VXWndUIBase<VXUIBase, WndTradeNotice>,
                       public VXTabCtrlView::INotify,
                       public AccountTabs::IItems {
public:
    struct ContentInfo {
        std::shared_ptr<AccountBase> account;
        std::shared_ptr<const std::wstring> notice;
    };

    // Built on first use, for the life of the process.
    static DlgTradeNotice& getInstance();
    DlgTradeNotice();

    // Adds a tab for the notice and shows the window; the first notice is shown.
    void addContent(const std::shared_ptr<AccountBase>& account, std::shared_ptr<const std::wstring> notice);
    void showCurrent();

    void onTabChanged(VXTabCtrlView* tab, int index) override;
    void onTabButtonClicked(VXTabCtrlView* tab, int kind) override;
    void onWndClosed(int code) override;
    void onSize() override;

    int tabCount() override { return static_cast<int>(m_infos.size()); }
    bool isCurrentTab(int index) override { return index >= 0 && static_cast<uint32_t>(index) == m_current; }
    void drawTab(VXDC& dc, int index, const RECT& rect) override;

    const std::vector<std::shared_ptr<ContentInfo>>& contents() const { return m_infos; }
    uint32_t currentIndex() const { return m_current; }
    WebViewContent& webView() { return m_web; }
    AccountTabs& tabs() { return m_tabs; }

private:
    WebViewContent m_web;
    AccountTabs m_tabs{nullptr, this, *this};
    std::vector<std::shared_ptr<ContentInfo>> m_infos;
    uint32_t m_current = 0;
};
