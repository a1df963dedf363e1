#pragma once
// A modal box showing one web page over an OK button ("确定"), for the help
// menu's local pages. Built, run and released by its opener on the UI thread.

#include <string>

#include "Halvane/Login/DlgModalBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Platform/WebView/WebView.h"

class DlgOkWebView : public DlgModalBase {
public:
    // 96-DPI units.
    static constexpr int kWidth = 800, kHeight = 600, kMargin = 8, kButtonH = 26, kButtonW = 80;

    DlgOkWebView(VXWnd* owner, const std::wstring& title);
    ~DlgOkWebView() override;

    // Shows the page (a plain GET) and runs the box: 2 after "确定".
    int run(const std::wstring& url);

    void onSize() override;
    void onButtonClicked(VXButtonView* button) override;

    WebView& web() { return m_web; }
    VXButtonView& okButton() { return m_ok; }

private:
    WebView m_web;
    VXButtonConstT<L"确定", ButtonBorderRadiusView> m_ok{nullptr, this};
};
