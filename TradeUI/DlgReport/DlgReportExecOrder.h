#pragma once
// The exercise-order panel (2020, "行权委托"): the exercise-order grid over
// the order panels' buttons "全撤" and "撤单"; its layout object keeps the
// grid's under "dro1". UI thread only.

#include "TradeUI/DlgReport/DlgReportOrder.h"
#include "TradeUI/DlgReport/GridExecOrder.h"

class DlgReportExecOrder : public DlgReportOrderBase<GridExecOrder> {
public:
    static constexpr int kTypeID = 2020;
    int getTypeID() const override { return kTypeID; }
};
