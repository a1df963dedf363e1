#pragma once
// The confirmation box of an order: its description in coloured lines, the warnings
// beside the warning icon, a question, and "确定" (2) and "取消" (4); any other way
// out (Escape is 取消, the close box Closed) confirms nothing. "确定" starts with the
// focus; Tab runs 确定 → 取消 → 确定. Built on the caller's stack, run, read, gone.

#include <string>

#include "TradeUI/DlgTrade/DlgErrorBase.h"

class DlgOrderConfirmBody : public DlgErrorBase {
public:
    DlgOrderConfirmBody(MsgColorLines lines, MsgColorLines warnings, std::wstring question);

    void onPaint(VXDC& dc, const RECT& clip) override;
    // "取消" 80 × 26 at 10 from the right and bottom edges, "确定" 90 left of it.
    void onSize() override;
    SIZE getSize(int32_t width, int32_t height) override;
    void onWndCreated() override { m_ok.setFocus(); }

    DlgOk& okButton() { return m_ok; }
    DlgCancel& cancelButton() { return m_cancel; }
    const MsgColorLines& warnings() const { return m_warnings; }
    const std::wstring& question() const { return m_question; }

protected:
    int resultFor(VXButtonView* b) const override;
    std::vector<VXButtonView*> buttonsFromRight() override { return {&m_cancel, &m_ok}; }
    void wrap() override;

private:
    int contentLines() const;

    MsgColorLines m_warnings;
    std::wstring m_question;  // one line; empty for none
    DlgOk m_ok{this, this};
    DlgCancel m_cancel{this, this};
};

class DlgOrderConfirm : public VXDlgModalT<DlgOrderConfirmBody, DlgOrderBoxWnd> {
public:
    // Takes the lists and the question over. A parent without a live window counts as
    // none: the box opens centred on the desktop.
    DlgOrderConfirm(const std::wstring& title, VXWnd* parent, MsgColorLines lines, MsgColorLines warnings,
                    std::wstring question);

    // Shows the box and runs it; its close code (OrderBoxResult).
    int run();
};

// A confirmation over the view's window with one line of text and the question; true
// only for "确定".
bool showOrderConfirmLines(const wchar_t* title, VXUIBase* view, const wchar_t* text, const wchar_t* question);
// The same with the question alone.
bool showOrderConfirmLinesEx(const wchar_t* title, VXUIBase* view, const wchar_t* question);

// The window a box over this view belongs to: the view's window while it is on screen,
// else none.
VXWnd* orderBoxParent(VXUIBase* view);
