#pragma once
// The boxes the list editors share: a question and an error message with one
// "{}" filled from a text, and the name box of a new or renamed list. The
// name box lives on its owner's stack for one button action: built, run
// modal, read, destroyed. UI thread only.

#include <string>
#include <string_view>

#include "Halvane/Login/DlgModalBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Controls/VXLabelView.h"

class Blocks;

// The format with the text in its "{}" (the format alone, with a record, when
// it cannot be filled).
std::wstring formatOne(const wchar_t* format, std::wstring_view text);
// Asks the filled question over the view's window; true for "是".
bool confirmBox(VXUIBase* view, const wchar_t* format, std::wstring_view text);
// Shows the filled message in the error box over the view's window.
void errorBox(VXUIBase* view, const wchar_t* format, std::wstring_view text);

// What the name box does; the template below supplies its caption, buttons
// and where names are looked up.
class DlgConfirmEdit2Base : public DlgModalBase {
public:
    static constexpr int kNew = 0, kRename = 1;
    static constexpr const wchar_t* kEmptyName = L"名称不能为空";
    static constexpr const wchar_t* kNameExists = L"\"{}\"已经存在";

    ~DlgConfirmEdit2Base() override;

    // The name as typed (read after result 2).
    const std::wstring& getName() { return m_edit.getText(); }
    VXEdit& edit() { return m_edit; }
    virtual VXButtonView& okButton() = 0;
    virtual VXButtonView& cancelButton() = 0;

    // "确定" closes with 2 once the name passes, "取消" with 4.
    void onButtonClicked(VXButtonView* button) override;
    void onSize() override;
    SIZE getSize(int32_t width, int32_t height) override;
    void onWndCreated() override { m_edit.setFocus(); }

protected:
    DlgConfirmEdit2Base(VXUIBase* owner, int mode);
    // Adds the views; the derived box calls it once its members exist.
    void attachViews();
    virtual VXLabelView& label() = 0;
    // A list of the owner's kind already has this name.
    virtual bool isNameUsed(const std::wstring& name) const = 0;

private:
    bool checkName();

    VXUIBaseFrame<VXEdit> m_edit{nullptr, nullptr};
};

template <FixedStringT Caption, class OkButton, class CancelButton, class Names, int Mode>
class DlgConfirmEdit2 : public DlgConfirmEdit2Base {
    static_assert(Mode == kNew || Mode == kRename);

public:
    // `owner`: the editor that opens the box; its window owns the box's.
    explicit DlgConfirmEdit2(VXUIBase* owner) : DlgConfirmEdit2Base(owner, Mode) { attachViews(); }

    VXButtonView& okButton() override { return m_ok; }
    VXButtonView& cancelButton() override { return m_cancel; }

protected:
    VXLabelView& label() override { return m_label; }
    bool isNameUsed(const std::wstring& name) const override { return Names::isUsed(name); }

private:
    VXLabelConstT<Caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX> m_label;
    OkButton m_ok{nullptr, this};
    CancelButton m_cancel{nullptr, this};
};

// Names of the user watch lists; the default watch list is not among them.
struct WatchListNames {
    static bool isUsed(const Blocks& blocks, std::wstring_view name);
    static bool isUsed(std::wstring_view name);
};

// Names of the spread lists, the default spread list among them.
struct SpreadListNames {
    static bool isUsed(const Blocks& blocks, std::wstring_view name);
    static bool isUsed(std::wstring_view name);
};

using BlockNameOk = VXButtonConstT<L"确定", ButtonRadiusDefaultView>;
using BlockNameCancel = VXButtonConstT<L"取消", ButtonBorderRadiusView>;
template <class Names, int Mode>
using DlgBlockName = DlgConfirmEdit2<L"板块名称", BlockNameOk, BlockNameCancel, Names, Mode>;
