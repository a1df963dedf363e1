#pragma once
// The band over the account report: "开始日期", the begin date, "结束日期", the end
// date and "查询", in one row. Both dates start at today's local date and keep
// what the user typed while the window comes and goes.

#include <cstdint>

#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Controls/VXEditTime.h"
#include "VXCtrl/Controls/VXLabelView.h"

class DateRangeView : public VXUIBase {
public:
    // Sizes in 96-DPI units.
    static constexpr int kHeight = 46, kMargin = 8, kGap = 8, kLabelW = 68, kDateW = 100, kButtonW = 80;

    // "查询" reports to `notify`.
    explicit DateRangeView(VXButtonView::INotify* notify);

    void onSize() override;

    // yyyymmdd of a date edit; an empty field counts as 0.
    static int32_t dateValue(VXEditDate& date);

    VXEditDate& beginDate() { return m_begin; }
    VXEditDate& endDate() { return m_end; }
    VXButtonView& queryButton() { return m_query; }

private:
    VXLabelContentConstT<L"开始日期"> m_beginLabel;
    VXEditDate m_begin;
    VXLabelContentConstT<L"结束日期"> m_endLabel;
    VXEditDate m_end;
    VXButtonText<ButtonBorderRadiusView> m_query;
};
