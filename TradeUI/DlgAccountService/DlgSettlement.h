#pragma once
// "结算单": one account's settlement statement, the latest or that of a day or a
// month chosen in the date fields. Opened from the main frame's system menu for the
// selected account. A statement fetched with empty date fields fills them with the
// date it names. UI thread only; answers come as posted tasks.

#include <memory>
#include <string>

#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Controls/VXEditTime.h"
#include "VXCtrl/Controls/VXMultiTextView.h"
#include "VXCtrl/VXWnd.h"
#include "VXCtrl/VXWndUIBase.h"

class AccountBase;

class WndSettlement : public VXWnd {
public:
    static constexpr const wchar_t* kTitle = L"结算单";
    WndSettlement() : VXWnd(kTitle, VXWndStyle::Framed, nullptr) {}
    SIZE getInitSize() override { return SIZE{1024, 768}; }
};

class DlgSettlement : public VXWndUIBase<VXUIBase, WndSettlement>, public VXButtonView::INotify {
public:
    DlgSettlement();

    // Keeps the account, shows the window centred on `parent`, empties the date
    // fields and the text, and asks for the latest statement.
    void show(const std::shared_ptr<AccountBase>& account, VXWnd* parent);
    // 0: the latest; yyyymmdd a day; yyyymm a month. False when not queued.
    bool query(int32_t value);
    // The answer, on the UI thread.
    void onStatement(bool timedOut, std::wstring statement);

    void onButtonClicked(VXButtonView* button) override;
    void onWndClosed(int code) override;
    void onSize() override;

    const std::wstring& statement() const { return m_statement; }
    VXEditDate& date() { return m_date; }
    VXButtonView& dayButton() { return m_day; }
    VXButtonView& monthButton() { return m_month; }
    VXMultiTextViewScroll& textView() { return m_text; }

private:
    // An empty field counts as 0.
    static int32_t fieldValue(VXEditField& field);
    void setShown(const std::wstring& text);

    std::shared_ptr<AccountBase> m_account;
    std::wstring m_statement;
    std::wstring m_shown;  // the view points into it
    VXEditDate m_date;
    VXButtonText<ButtonBorderRadiusView> m_day{nullptr, this};
    VXButtonText<ButtonBorderRadiusView> m_month{nullptr, this};
    VXMultiTextViewScroll m_text;
    std::shared_ptr<char> m_life = std::make_shared<char>(0);  // answers hold it weakly
};
