/*
 * Fetches an account's settlement statement for a day or a month and shows it as text under a row
 * of date fields and buttons. Opening the dialog clears the previous content and sends query(0);
 * the buttons send the date typed in the fields. Answers come back through onStatement, which
 * keeps the received statement in m_statement and passes the text to display to setShown.
 */
#include "TradeUI/DlgAccountService/DlgSettlement.h"

#include <cwchar>
#include <ctime>

#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "TradeUI/DlgAccountService/SettlementQuery.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {

// Sizes in 96-DPI units.
constexpr int kViewerGap = 8, kViewerControlW = 88, kViewerControlH = 26;

// Today as one number: for 5 March 2024, tm_year is 124 and tm_mon is 2, which gives 20240305.
int32_t localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

}  // namespace

DlgSettlement::DlgSettlement() : m_date(nullptr, localToday()) {
    VXUITheme* theme = getCurrentTheme();
    if (theme) {
        setStyle(&theme->dialogPanel);
        m_text.setTextStyle(&theme->monospaceText);
        m_day.setButtonStyle(&theme->primaryButton);
        m_month.setButtonStyle(&theme->primaryButton);
    }
    m_day.setText(L"查日结算单");
    m_month.setText(L"查月结算单");
    for (VXUIBase* child : std::initializer_list<VXUIBase*>{&m_date, &m_day, &m_month, &m_text}) addChild(child);
}

void DlgSettlement::show(const std::shared_ptr<AccountBase>& account, VXWnd* parent) {
    m_account = account;
    wnd().show(parent, RECT{}, 0);
    // Empty fields let onStatement fill in the date of the statement that arrives.
    for (VXEditField* field : {&m_date.year, &m_date.month, &m_date.day}) field->clear();
    m_statement.clear();
    setShown({});
    query(0);
}

int32_t DlgSettlement::fieldValue(VXEditField& field) {
    const std::wstring& text = field.getText();
    // wcstol gives 0 for text without leading digits, the same as for an empty field.
    return text.empty() ? 0 : static_cast<int32_t>(std::wcstol(text.c_str(), nullptr, 10));
}

void DlgSettlement::onButtonClicked(VXButtonView* button) {
    const int32_t year = fieldValue(m_date.year), month = fieldValue(m_date.month), day = fieldValue(m_date.day);
    // 2024, 3 and 5 become 20240305 for the day and 202403 for the month; with all fields empty
    // both give 0, as in show().
    if (button == &m_day) query(year * 10000 + month * 100 + day);
    else if (button == &m_month) query(year * 100 + month);
}

bool DlgSettlement::query(int32_t value) {
    if (!m_account) return false;
    // The callback may run after the dialog is gone, so it tests this weak token before using
    // `this`.
    std::weak_ptr<char> life = m_life;
    const bool queued = settlement::query(*m_account, settlement::tradingDayText(value),
                                          [this, life](bool timedOut, std::wstring statement) {
                                              if (!life.expired()) onStatement(timedOut, std::move(statement));
                                          });
    if (!queued) VXLOG_WARN("settlement of {}: the query was not queued", m_account->getUserId());
    return queued;
}

void DlgSettlement::onStatement(bool timedOut, std::wstring statement) {
    // A time-out leaves the statement shown so far in place.
    if (timedOut) {
        showError(wnd().getHWND() ? &wnd() : nullptr, settlement::kTimedOut);
        return;
    }
    m_statement = std::move(statement);
    setShown(m_statement.empty() ? std::wstring(settlement::kEmpty) : m_statement);
    // The date fields tell which statement is shown, unless the user chose one.
    if (fieldValue(m_date.year) + fieldValue(m_date.month) + fieldValue(m_date.day) != 0) return;
    // A date of 0 leaves the fields empty; 20240305 is split into 2024, 3 and 5.
    if (const int32_t date = settlement::statementDate(m_statement)) {
        m_date.year.setValue(date / 10000);
        m_date.month.setValue(date / 100 % 100);
        m_date.day.setValue(date % 100);
        m_date.repaint();
    }
}

void DlgSettlement::setShown(const std::wstring& text) {
    m_shown = text;
    // The pointer refers to the member and not to the argument, so the characters outlast this
    // call.
    m_text.setText(m_shown.empty() ? nullptr : m_shown.c_str());
    m_text.repaint();
}

void DlgSettlement::onWndClosed(int code) {
    // Drops the dialog's hold on the account; until the next show(), query() returns false.
    m_account.reset();
    VXUIBase::onWndClosed(code);
}

void DlgSettlement::onSize() {
    const RECT r = getRect();
    const float sx = wnd().getScaleX(), sy = wnd().getScaleY();
    auto X = [&](int v) { return static_cast<int>(v * sx); };
    auto Y = [&](int v) { return static_cast<int>(v * sy); };
    const int top = r.top + Y(kViewerGap), bottom = top + Y(kViewerControlH);
    int left = r.left + X(kViewerGap);
    for (VXUIBase* view : std::initializer_list<VXUIBase*>{&m_date, &m_day, &m_month}) {
        // At scale 1 the controls start 8, 104 and 200 from the left edge, and the text begins 42
        // below the top.
        view->setRect(RECT{left, top, left + X(kViewerControlW), bottom});
        left += X(kViewerControlW) + X(kViewerGap);
    }
    m_text.setRect(RECT{r.left, bottom + Y(kViewerGap), r.right, r.bottom});
}
