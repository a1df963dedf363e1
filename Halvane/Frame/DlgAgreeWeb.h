#pragma once
// The user agreement in a modal web page: "同意" records the acceptance
// ("c13"), "不同意" asks whether to quit the program. "同意" is enabled only
// while the check box "我已知晓并同意，不再提示" is checked, unless the
// agreement was accepted before. Closing the window counts as acceptance when
// the box is checked, otherwise it asks the quit question too. The caller
// decides what the outcome means (the start-up saves or ends; the help menu
// only shows the page). UI thread only; built for one showing.

#include <string>

#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXCheckBoxView.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"
#include "VXCtrl/Platform/WebView/WebView.h"

class DlgAgreeWeb : public VXUIBase, public VXButtonView::INotify {
public:
    // 96-DPI units.
    static constexpr int kWidth = 800, kHeight = 600, kMargin = 8, kButtonH = 26, kButtonW = 80;
    static constexpr const wchar_t* kQuitQuestion = L"未确认{}，是否确认退出软件？";

    class Wnd : public VXDlgWndModal<VXWndConfirm> {
    public:
        Wnd(VXWnd* owner, const std::wstring& title, DlgAgreeWeb& dlg)
            : VXDlgWndModal<VXWndConfirm>(owner, title, 1u, &dlg), m_dlg(dlg) {}
        // The close box: acceptance when checked, else the quit question.
        bool onClose() override;
        SIZE getInitSize() override;

    private:
        DlgAgreeWeb& m_dlg;
    };

    // `name`: the agreement's name, the window's title and the question's subject.
    DlgAgreeWeb(VXWnd* owner, const std::wstring& name, std::wstring url);
    ~DlgAgreeWeb() override;

    // Shows the page and runs the window: 2 accepted, 4 refused or closed.
    int run();

    void onSize() override;
    void onWndCreated() override;
    void onButtonClicked(VXButtonView* button) override;

    // The quit question; "是" clears the acceptance and asks the main window to
    // close. True when the user confirmed.
    bool confirmQuit();

    Wnd& wnd() { return m_wnd; }
    WebView& web() { return m_web; }
    VXButtonView& agreeButton() { return m_agree; }
    VXButtonView& refuseButton() { return m_refuse; }
    VXCheckBoxView& checkBox() { return m_check; }

private:
    Wnd m_wnd;
    std::wstring m_name;
    std::wstring m_url;
    WebView m_web;
    VXButtonConstT<L"同意", ButtonBorderRadiusView> m_agree{nullptr, this};
    VXButtonConstT<L"不同意", ButtonBorderRadiusView> m_refuse{nullptr, this};
    VXButtonConstT<L"我已知晓并同意，不再提示", VXCheckBoxView> m_check{nullptr, this};
};
