#pragma once
// The update notice: whether the updater knows a version newer than the one
// running, that version and its release date, and the button that installs it
// (here, or through the master instance when another instance runs the
// updater). Each opener builds a fresh notice and runs it modally; the main
// button ends it with 2 after the user confirmed, the close and cancel
// buttons with 4. While open it follows event 1043 (a newer version found).

#include <memory>
#include <string>

#include "Halvane/MsgCenter/VXWndMsgHandler.h"
#include "Include/VXFunctions.h"
#include "VXCtrl/Controls/ButtonClose.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"
#include "VXCtrl/Theme/StyleRecords.h"

class VXBitmap;

class DlgUpdate : public VXUIBase, public VXButtonView::INotify, public VXWndMsgHandler {
public:
    static constexpr const wchar_t* kWindowTitle = L"升级";
    static constexpr const wchar_t* kNewer = L"发现新版本";
    static constexpr const wchar_t* kLatest = L"已是最新版本";
    static constexpr const wchar_t* kAskUpdate = L"请确认是否现在更新？";

    // Builds a notice over `owner` (null: none), runs it modally and
    // destroys it; its result.
    static int run(VXWnd* owner);

    // `running`: the version this program started as.
    DlgUpdate(VXWnd* owner, Version running);
    ~DlgUpdate() override;

    // Centred on its owner, or on the screen without one.
    class Wnd : public VXDlgWndModal<VXWndConfirm> {
    public:
        Wnd(DlgUpdate* owner, VXWnd* ownerWnd);
        SIZE getInitSize() override;

    private:
        DlgUpdate* m_owner;
    };

    Wnd& wnd() { return m_wnd; }

    // Reads the updater and the running version again.
    void refresh();
    bool isNewer() const { return m_newer; }
    const std::wstring& titleText() const { return m_title.getText(); }
    const std::wstring& versionText() const { return m_version.getText(); }
    const std::wstring& dateText() const { return m_date.getText(); }
    bool isDateShown() const { return !m_date.isHidden(); }
    bool isCancelShown() const { return !m_cancel.isHidden(); }
    const std::wstring& mainButtonText() const { return m_main.text(); }
    VXButtonView& mainButton() { return m_main; }
    VXButtonView& cancelButton() { return m_cancel; }
    VXButtonView& closeButton() { return m_close; }

    void onButtonClicked(VXButtonView* button) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;
    void onSize() override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;

private:
    std::shared_ptr<VXBitmap> m_background;
    std::shared_ptr<VXBitmap> m_backgroundGood;
    const Version m_running;
    bool m_newer = false;
    LabelStyle m_titleStyle;
    LabelStyle m_captionStyle;
    VXLabelText<DT_CENTER | DT_VCENTER | DT_SINGLELINE> m_title;
    VXLabelConstT<L"版 本 号：", DT_RIGHT | DT_VCENTER | DT_SINGLELINE> m_versionCaption;
    VXLabelText<DT_LEFT | DT_VCENTER | DT_SINGLELINE> m_version;
    VXLabelConstT<L"发布时间：", DT_RIGHT | DT_VCENTER | DT_SINGLELINE> m_dateCaption;
    VXLabelText<DT_LEFT | DT_VCENTER | DT_SINGLELINE> m_date;
    VXButtonText<ButtonBorderRadiusView> m_cancel{nullptr, this};
    ButtonClose m_close{nullptr, this};
    VXButtonText<ButtonBorderRadiusView> m_main{nullptr, this};
    Wnd m_wnd;
};
