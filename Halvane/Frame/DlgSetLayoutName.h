#pragma once
// The name box of a new layout ("新建布局") or of the current one saved under
// another name ("另存布局"). It lives on its opener's stack for one modal run:
// built, run, read after result 2, destroyed. A name is refused while it is
// empty or another layout has it; the box then stays open with the message.

#include <string>

#include "Halvane/Login/DlgModalBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Controls/VXLabelView.h"

class LayoutManager;

class DlgSetLayoutName : public DlgModalBase {
public:
    static constexpr const wchar_t* kEmptyName = L"名称不能为空";
    static constexpr const wchar_t* kNameExists = L"布局 {} 已经存在";

    // `owner`: the view that opens the box (its window owns the box's); the
    // manager is where names are looked up.
    DlgSetLayoutName(VXUIBase* owner, const std::wstring& title, const LayoutManager& layouts);
    ~DlgSetLayoutName() override;

    const std::wstring& getName() { return m_edit.getText(); }
    VXEdit& edit() { return m_edit; }
    VXButtonView& okButton() { return m_ok; }
    VXButtonView& cancelButton() { return m_cancel; }

    void onButtonClicked(VXButtonView* button) override;
    void onSize() override;
    SIZE getSize(int32_t width, int32_t height) override;
    void onWndCreated() override { m_edit.setFocus(); }

private:
    // Sizes in 96-DPI units.
    static constexpr int kWidth = 380, kHeight = 80, kMargin = 8, kRow = 28, kButtonW = 58, kButtonH = 20;

    const LayoutManager& m_layouts;
    VXLabelConstT<L"布局名称:", DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_label;
    VXUIBaseFrame<VXEdit> m_edit{nullptr, nullptr};
    VXButtonConstT<L"确定", ButtonRadiusDefaultView> m_ok{nullptr, this};
    VXButtonConstT<L"取消", ButtonBorderRadiusView> m_cancel{nullptr, this};
};
