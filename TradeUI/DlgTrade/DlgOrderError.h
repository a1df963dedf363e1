#pragma once
// The risk box: "风控提示", the reasons an order is refused beside the warning icon, and
// one button "确定". Run for its side effect only.

#include "TradeUI/DlgTrade/DlgErrorBase.h"

class DlgOrderErrorBody : public DlgErrorBase {
public:
    explicit DlgOrderErrorBody(MsgColorLines lines);

    void onPaint(VXDC& dc, const RECT& clip) override;
    // "确定" 80 × 26 at 10 from the right and bottom edges.
    void onSize() override;
    SIZE getSize(int32_t width, int32_t height) override;
    void onWndCreated() override { m_ok.setFocus(); }

    VXButtonConstT<L"确定", ButtonBorderRadiusView>& okButton() { return m_ok; }

protected:
    int resultFor(VXButtonView* b) const override { return b == &m_ok ? OrderBoxResult::Ok : 0; }
    std::vector<VXButtonView*> buttonsFromRight() override { return {&m_ok}; }

private:
    VXButtonConstT<L"确定", ButtonBorderRadiusView> m_ok{this, this};
};

class DlgOrderError : public VXDlgModalT<DlgOrderErrorBody, DlgOrderBoxWnd> {
public:
    // Over the view's window (none without a view, or when that window is gone).
    DlgOrderError(VXUIBase* view, MsgColorLines lines);

    // Shows the box and runs it until it is closed.
    void run();
};
