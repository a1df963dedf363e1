#pragma once
// "确认结算单": after login, the statement of every account whose settlement is
// not yet confirmed for the trading day, one tab per account. "确认" confirms
// every listed account at once; refusing ("关闭", the frame's close or a tab's
// close button, after a question) stops the trading login of the accounts
// concerned. The main window stays disabled while the window exists.
//
// UI thread only. Each statement is fetched once per listed account; its answer
// arrives through a posted task holding the account's record, so an answer for a
// record removed meanwhile is kept in the orphan and never shown.

#include <memory>
#include <string>
#include <vector>

#include "TradeUI/WebView/AccountTabs.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Controls/VXMultiTextView.h"
#include "VXCtrl/VXWnd.h"
#include "VXCtrl/VXWndUIBase.h"

class AccountBase;

class WndConfirmSettlement : public VXWnd {
public:
    static constexpr const wchar_t* kTitle = L"确认结算单";
    WndConfirmSettlement();

    // The window kept disabled while this one exists (the program's main window).
    static void setMainWnd(VXWnd* wnd);

    SIZE getInitSize() override { return SIZE{1024, 768}; }
    bool onClose() override;
    void onCreated() override;
    void onDestroy() override;
};

class DlgConfirmSettlement : public VXWndUIBase<VXUIBase, WndConfirmSettlement>,
                             public VXButtonView::INotify,
                             public VXTabCtrlView::INotify,
                             public AccountTabs::IItems {
public:
    static constexpr const wchar_t* kQuestion = L"取消结算单将退出交易账号，是否取消?";
    static constexpr const wchar_t* kTabCancelled = L"取消确认结算单";

    struct AccSettlementInfo {
        std::shared_ptr<AccountBase> account;
        std::wstring text;  // empty until the answer arrives
    };
    using InfoPtr = std::shared_ptr<AccSettlementInfo>;

    // Built on first use, for the life of the process.
    static DlgConfirmSettlement& getInstance();
    DlgConfirmSettlement();

    // Lists the account (once) and fetches its latest statement; shows the window.
    // `confirmedAutomatically` changes nothing here: the statement shows either way.
    void addAccount(const std::shared_ptr<AccountBase>& account, bool confirmedAutomatically);
    // Puts the record's text in the view when the record is current.
    void showText(const InfoPtr& info);

    // The frame's close: the question; true lets the window close.
    bool confirmClose();

    void onTabChanged(VXTabCtrlView* tab, int index) override;
    void onTabButtonClicked(VXTabCtrlView* tab, int kind) override;
    void onButtonClicked(VXButtonView* button) override;
    void onWndClosed(int code) override;
    void onSize() override;

    int tabCount() override { return static_cast<int>(m_infos.size()); }
    void drawTab(VXDC& dc, int index, const RECT& rect) override;
    bool isCurrentTab(int index) override;

    const std::vector<InfoPtr>& records() const { return m_infos; }
    const InfoPtr& current() const { return m_current; }
    VXMultiTextViewScroll& textView() { return m_text; }
    AccountTabs& tabs() { return m_tabs; }
    VXButtonView& confirmButton() { return m_confirm; }
    VXButtonView& closeButton() { return m_close; }

private:
    // Sorted by account id; the index where the account is or belongs.
    std::vector<InfoPtr>::iterator lowerBound(const AccountBase* account);
    void setText(const std::wstring& text);
    // Stops every listed account and forgets all records.
    void stopAll();
    void dropAll();

    std::vector<InfoPtr> m_infos;
    InfoPtr m_current;
    std::wstring m_shown;  // the view points into it
    AccountTabs m_tabs{nullptr, this, *this};
    VXMultiTextViewScroll m_text;
    VXButtonText<ButtonBorderRadiusView> m_confirm{nullptr, this};
    VXButtonText<ButtonBorderRadiusView> m_close{nullptr, this};
    bool m_closing = false;  // the close was already agreed to
    std::shared_ptr<char> m_life = std::make_shared<char>(0);  // answers hold it weakly
};
