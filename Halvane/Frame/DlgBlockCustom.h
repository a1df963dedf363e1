#pragma once
// The watch-list editor "自定义板块管理", opened modal by the market-watch
// panel's "添加自定义板块". This is its frame: the window, its size and the
// buttons that close it; the lists and the editing commands come with the
// editor itself. Every change the editor makes goes to the block registry at
// once, so its result is not used. UI thread only.

#include <cstdint>

#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"

class DlgBlockCustom : public VXUIBase, public VXButtonView::INotify {
public:
    static constexpr const wchar_t* kTitle = L"自定义板块管理";
    // The window has no minimize box.
    static constexpr uint32_t kWndStyle = VXWndStyle::Framed | VXWndStyle::NoMinimize;

    DlgBlockCustom();

    VXButtonView& okButton() { return m_ok; }
    VXButtonView& closeButton() { return m_close; }

    void onButtonClicked(VXButtonView* button) override;
    void onSize() override;
    SIZE getSize(int32_t width, int32_t height) override;

private:
    // 96-DPI units.
    static constexpr int kWidth = 984, kHeight = 680, kMargin = 8, kButtonW = 80, kButtonH = 24;

    float scale() const;

    VXButtonConstT<L"确定", ButtonBorderRadiusView> m_ok{nullptr, this};
    VXButtonConstT<L"关闭", ButtonBorderRadiusView> m_close{nullptr, this};
};

using WndBlockCustom = VXDlgModalT<DlgBlockCustom, VXDlgWndModal<VXWndConfirm>>;

// Shows the editor modal over the caller's window until it is closed.
void showBlockCustom(VXUIBase* caller);
