/*
 * Fills one-placeholder messages for question and error boxes, and runs the name box used to
 * create or rename a list. A click on the confirm button runs the blank test, then the lookup of
 * names in use, and the box closes with Yes only when both pass. The lookup goes through a virtual
 * call to a names type, which searches the block registry under its shared lock.
 */
#include "Halvane/Frame/DlgConfirmEdit2.h"

#include <algorithm>
#include <cwctype>

#include <mutex>
#include <shared_mutex>

#include <fmt/xchar.h>

#include "Halvane/Blocks/Blocks.h"
#include "Include/VXLog.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {
// Sizes in 96-DPI units.
constexpr int kWidth = 380, kHeight = 78, kMargin = 8, kRow = 28, kButtonW = 58, kButtonH = 20;
}  // namespace

std::wstring formatOne(const wchar_t* format, std::wstring_view text) {
    if (!format) {
        VX_ASSERT_FAIL();
        return {};
    }
    // The format is known only at run time, so a malformed one throws here instead of failing to
    // compile. Braces inside the text are harmless, because only the format is parsed.
    try {
        return fmt::format(fmt::runtime(format), text);
    } catch (const fmt::format_error&) {
        VX_ASSERT_FAIL();
        return format;
    }
}

bool confirmBox(VXUIBase* view, const wchar_t* format, std::wstring_view text) {
    const std::wstring shown = formatOne(format, text);
    return showConfirm(view ? view->getWnd() : nullptr, shown.c_str());
}

void errorBox(VXUIBase* view, const wchar_t* format, std::wstring_view text) {
    const std::wstring shown = formatOne(format, text);
    showErrorEx(view, shown.c_str());
}

DlgConfirmEdit2Base::DlgConfirmEdit2Base(VXUIBase* owner, int mode)
    : DlgModalBase(owner ? owner->getWnd() : nullptr, mode == kNew ? L"新建板块" : L"重命名板块",
                   SIZE{kWidth, kHeight}) {}

DlgConfirmEdit2Base::~DlgConfirmEdit2Base() = default;

// The label and buttons come from pure virtual getters, so the base constructor must not call
// this.
void DlgConfirmEdit2Base::attachViews() {
    addChild(&label());
    addChild(&m_edit);
    addChild(&okButton());
    addChild(&cancelButton());
    // Enter in the name confirms it, as the button does.
    wnd().setDefaultButton(&okButton());
    if (VXUITheme* theme = getCurrentTheme()) {
        m_edit.setStyle(&theme->dialogPanel);
        okButton().setButtonStyle(&theme->primaryButton);
    }
}

SIZE DlgConfirmEdit2Base::getSize(int32_t, int32_t) { return SIZE{X(kWidth), Y(kHeight)}; }

bool DlgConfirmEdit2Base::checkName() {
    const std::wstring& name = m_edit.getText();
    // An empty name, or one of blanks only, would reach the owner as a list
    // without a visible name. Other names are kept as typed, spaces included.
    // The ideographic space is named: whether iswspace counts it depends on the locale.
    const bool blank = std::all_of(name.begin(), name.end(), [](wchar_t c) {
        return c == L'\u3000' || std::iswspace(static_cast<wint_t>(c));
    });
    // all_of is true for an empty range, so a zero-length name also lands here.
    if (blank) {
        showErrorEx(this, kEmptyName);
        m_edit.setFocus();
        return false;
    }
    if (isNameUsed(name)) {
        errorBox(this, kNameExists, name);
        return false;
    }
    return true;
}

void DlgConfirmEdit2Base::onButtonClicked(VXButtonView* button) {
    if (button == &okButton()) {
        // A refused name leaves the box open with the typed text still in place.
        if (checkName()) close(DlgResult::Yes);
    } else if (button == &cancelButton()) {
        close(DlgResult::Dismiss);
    }
}

void DlgConfirmEdit2Base::onSize() {
    const RECT r = getRect();
    const int left = r.left + X(kMargin), top = r.top + Y(kMargin), right = r.right - X(kMargin);
    // The label takes its measured width and the edit gets the rest of the row.
    const int labelRight = left + label().getSize(0, Y(kRow)).cx;
    label().setRect(RECT{left, top, labelRight, top + Y(kRow)});
    m_edit.setRect(RECT{labelRight + X(kMargin), top, right, top + Y(kRow)});
    const int buttonTop = top + Y(kRow) + Y(kMargin);
    // Buttons are placed from the right edge: at 96 DPI, in a 380 wide box starting at 0, cancel
    // spans 314 to 372 and confirm 248 to 306.
    const RECT cancel{right - X(kButtonW), buttonTop, right, buttonTop + Y(kButtonH)};
    cancelButton().setRect(cancel);
    okButton().setRect(RECT{cancel.left - X(kMargin) - X(kButtonW), buttonTop, cancel.left - X(kMargin), cancel.bottom});
}

bool WatchListNames::isUsed(const Blocks& blocks, std::wstring_view name) {
    // The lock lasts until the return, so the found entry is compared with null under it and no
    // pointer gets out.
    std::shared_lock lock(blocks.lock());
    return blocks.customsUnsafe().findByName(name) != nullptr;
}

bool WatchListNames::isUsed(std::wstring_view name) { return isUsed(Blocks::getInstance(), name); }

bool SpreadListNames::isUsed(const Blocks& blocks, std::wstring_view name) {
    std::shared_lock lock(blocks.lock());
    return blocks.arbsUnsafe().findByName(name) != nullptr;
}

bool SpreadListNames::isUsed(std::wstring_view name) { return isUsed(Blocks::getInstance(), name); }
