/*
 * Runs a modal box with coloured lines, warnings beside an icon and a question, and reduces the
 * way it was closed to a yes or no. Measuring and painting work from the same wrapped lists:
 * getSize and onPaint both call ensureWrapped first and take their height from contentLines, so
 * the box fits what is drawn. The two helper functions build the box on the stack, run it, and
 * count only OrderBoxResult::Ok as consent.
 */
#include "TradeUI/DlgTrade/DlgOrderConfirm.h"

#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"

using namespace OrderBoxLayout;

// Each test guards the next: no view, no window, no handle, or a handle the platform no longer
// knows all give null, so a box is not tied to a dead owner.
VXWnd* orderBoxParent(VXUIBase* view) {
    VXWnd* wnd = view ? view->getWnd() : nullptr;
    return wnd && wnd->getHWND() && UIPlatform::get().isWindow(wnd->getHWND()) ? wnd : nullptr;
}

DlgOrderConfirmBody::DlgOrderConfirmBody(MsgColorLines lines, MsgColorLines warnings, std::wstring question)
    : DlgErrorBase(std::move(lines)), m_warnings(std::move(warnings)), m_question(std::move(question)) {
    if (auto* theme = getCurrentTheme()) {
        m_ok.setButtonStyle(&theme->primaryButton);
        m_cancel.setButtonStyle(&theme->primaryButton);
    }
    m_ok.setNextTab(&m_cancel);
    m_cancel.setNextTab(&m_ok);
}

void DlgOrderConfirmBody::wrap() {
    m_lines.adjustLines(wrapChars(kBoxWidth - 2 * kMargin));
    // Narrower than the lines above by the icon column and its gap, because onPaint sets the
    // warnings beside the icon.
    m_warnings.adjustLines(wrapChars(kBoxWidth - 2 * kMargin - kIconColumn - kIconGap));
}

int DlgOrderConfirmBody::resultFor(VXButtonView* b) const {
    if (b == &m_ok) return OrderBoxResult::Ok;
    if (b == &m_cancel) return OrderBoxResult::Cancel;
    return 0;
}

// Must count exactly the rows onPaint draws: 3 lines, 2 warnings and a question make 6.
int DlgOrderConfirmBody::contentLines() const {
    return static_cast<int>(m_lines.pieces().size() + m_warnings.pieces().size()) + (m_question.empty() ? 0 : 1);
}

SIZE DlgOrderConfirmBody::getSize(int32_t, int32_t) {
    ensureWrapped();
    return boxSize(contentHeight(contentLines()));
}

void DlgOrderConfirmBody::onSize() {
    const RECT r = getRect();
    const int w = sx(80), h = sy(26);
    // At scale 1 with a right edge of 300, Cancel spans 210 to 290 and Ok 120 to 200, which leaves
    // 10 between them.
    const int right = r.right - sx(10), bottom = r.bottom - sy(10);
    m_cancel.setRect({right - w, bottom - h, right, bottom});
    m_ok.setRect({right - w - sx(90), bottom - h, right - sx(90), bottom});
}

void DlgOrderConfirmBody::onPaint(VXDC& dc, const RECT&) {
    ensureWrapped();
    const VXFontRes* oldFont = dc.getFont();
    const VXColor oldColour = dc.getTextColor();
    beginPaint(dc);
    const int lh = lineHeight(), gap = sy(kLineGap);
    const RECT r = getRect();
    const int top = blockTop(contentHeight(contentLines()));
    RECT at{r.left + sx(kMargin), top, r.right - sx(kMargin), top + lh};
    // The rectangle handed back is where the next block starts, so warnings and question follow
    // without a position of their own.
    at = drawLines(dc, at, lh, gap, m_lines.pieces(), textColor());
    if (!m_warnings.pieces().empty())
        at = drawIconLines(dc, at, sx(kIconGap), lh, gap, m_warnings.pieces(), warningColor());
    if (!m_question.empty()) {
        dc.setTextColor(textColor());
        dc.drawTextW(m_question.c_str(), static_cast<int>(m_question.size()), &at, DT_SINGLELINE | DT_NOPREFIX);
    }
    dc.selectFont(oldFont);
    dc.setTextColor(oldColour);
}

DlgOrderConfirm::DlgOrderConfirm(const std::wstring& title, VXWnd* parent, MsgColorLines lines,
                                 MsgColorLines warnings, std::wstring question)
    : VXDlgModalT(parent && parent->getHWND() ? parent : nullptr, title, kDlgBoxStyle, std::move(lines),
                  std::move(warnings), std::move(question)) {}

int DlgOrderConfirm::run() {
    // A window that could not be shown never enters the modal loop.
    if (!wnd.show(0)) return DlgResult::None;
    const int result = wnd.doModal();
    wnd.destroyWnd();
    return result;
}

bool showOrderConfirmLines(const wchar_t* title, VXUIBase* view, const wchar_t* text, const wchar_t* question) {
    MsgColorLines lines;
    lines.pushLine(text ? std::wstring(text) : std::wstring());
    DlgOrderConfirm box(title ? title : L"", orderBoxParent(view), std::move(lines), MsgColorLines(),
                        question ? question : L"");
    return box.run() == OrderBoxResult::Ok;
}

bool showOrderConfirmLinesEx(const wchar_t* title, VXUIBase* view, const wchar_t* question) {
    DlgOrderConfirm box(title ? title : L"", orderBoxParent(view), MsgColorLines(), MsgColorLines(),
                        question ? question : L"");
    return box.run() == OrderBoxResult::Ok;
}
