/*
 * Lays out two date fields and a query button in a row and turns a date field into one yyyymmdd
 * number. Clicks on the button go to the notifier given at construction; the dates are read
 * through dateValue.
 */
#include "TradeUI/WebView/DateRangeView.h"

#include <ctime>
#include <cwchar>
#include <initializer_list>

#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

namespace {

int32_t localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124, 2 and 5 give 20240305.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

int32_t fieldValue(VXEditField& field) {
    const std::wstring& text = field.getText();
    return text.empty() ? 0 : static_cast<int32_t>(std::wcstol(text.c_str(), nullptr, 10));
}

}  // namespace

DateRangeView::DateRangeView(VXButtonView::INotify* notify)
    : m_begin(nullptr, localToday()), m_end(nullptr, localToday()), m_query(nullptr, notify) {
    if (VXUITheme* theme = getCurrentTheme()) {
        setStyle(&theme->dialogPanel);
        m_query.setButtonStyle(&theme->primaryButton);
    }
    m_query.setText(L"查询");
    for (VXUIBase* child : std::initializer_list<VXUIBase*>{&m_beginLabel, &m_begin, &m_endLabel, &m_end, &m_query})
        addChild(child);
}

int32_t DateRangeView::dateValue(VXEditDate& date) {
    // An empty part still yields a number: 2024 and 3 with no day give 20240300.
    return fieldValue(date.year) * 10000 + fieldValue(date.month) * 100 + fieldValue(date.day);
}

void DateRangeView::onSize() {
    const RECT r = getRect();
    VXWnd* w = getWnd();
    const float sx = w ? w->getScaleX() : 1.0f, sy = w ? w->getScaleY() : 1.0f;
    auto X = [&](int v) { return static_cast<int>(v * sx); };
    const int top = r.top + static_cast<int>(kMargin * sy), bottom = r.bottom - static_cast<int>(kMargin * sy);
    int left = r.left + X(kMargin);
    const std::pair<VXUIBase*, int> row[] = {
        {&m_beginLabel, kLabelW}, {&m_begin, kDateW}, {&m_endLabel, kLabelW}, {&m_end, kDateW}, {&m_query, kButtonW}};
    for (const auto& [view, width] : row) {
        // At scale 1, counted from the band's left edge: label 8 to 76, date 84 to 184, label 192
        // to 260, date 268 to 368, button 376 to 456.
        view->setRect(RECT{left, top, left + X(width), bottom});
        left += X(width) + X(kGap);
    }
}
