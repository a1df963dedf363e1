/*
 * Stacks a web view over one centred button, loads the page before entering the base's modal run,
 * and closes with Yes on the button.
 */
#include "Halvane/Frame/DlgOkWebView.h"

DlgOkWebView::DlgOkWebView(VXWnd* owner, const std::wstring& title)
    : DlgModalBase(owner, title, SIZE{kWidth, kHeight}) {
    addChild(&m_web);
    addChild(&m_ok);
}

DlgOkWebView::~DlgOkWebView() = default;

int DlgOkWebView::run(const std::wstring& url) {
    m_web.setPage(url);
    m_web.navigate();
    return DlgModalBase::run();
}

void DlgOkWebView::onSize() {
    const RECT r = getRect();
    const int m = X(kMargin);
    // At scale 1 this keeps 26 + 3 * 8 = 50 pixels free: 8 above the button, 16 below it.
    const RECT web{r.left + m, r.top + m, r.right - m, r.bottom - (X(kButtonH) + 3 * m)};
    m_web.setRect(web);
    const int w = X(kButtonW), left = (web.left + web.right - w) / 2, top = web.bottom + m;
    m_ok.setRect(RECT{left, top, left + w, top + X(kButtonH)});
}

void DlgOkWebView::onButtonClicked(VXButtonView* button) {
    if (button == &m_ok) close(DlgResult::Yes);
}
