/*
 * Lays out and paints the message boxes and runs them. The show functions choose a dialog type,
 * title and icon, and runBox builds that dialog on the stack, shows it, runs its modal loop and
 * destroys the window. A click goes through resultFor and closes the window with the button's
 * code, which ends the loop and becomes the answer. Layout and text wrapping share the same
 * margins and scale with the window, so a width changed in one place must be changed in the
 * others.
 */
#include "VXCtrl/Dialogs/DlgConfirm.h"

#include <glib.h>

#include <algorithm>
#include <string>

#include "Include/VXFunctions.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"

// ---------------------------------------------------------------------------------------
// Common body

DlgConfirmBase::DlgConfirmBase() {
    // Without a theme m_panel stays null: the text measures are then 0 and beginPaint leaves the
    // dc as it was.
    if (VXUITheme* theme = getCurrentTheme()) {
        m_panel = &theme->fontPanel;
        setStyle(m_panel);
    }
}

// Before the body has a window the scale is 1. Fractions are cut off: 25 units at scale 1.25 give
// 31.
int DlgConfirmBase::sx(int v) const {
    return static_cast<int>(v * (getWnd() ? getWnd()->getScaleX() : 1.0f));
}

int DlgConfirmBase::sy(int v) const {
    return static_cast<int>(v * (getWnd() ? getWnd()->getScaleY() : 1.0f));
}

int DlgConfirmBase::lineHeight() const {
    if (!m_panel) return 0;
    return m_panel->font.getFont(getWnd() ? getWnd()->getDpiX() : 96)->getCJKCharSize().cy;
}

int DlgConfirmBase::cjkWidth() const {
    if (!m_panel) return 0;
    return m_panel->font.getFont(getWnd() ? getWnd()->getDpiX() : 96)->getCJKCharSize().cx;
}

// A result of 0 means the sender is not one of the box's buttons, and the window stays open.
void DlgConfirmBase::onButtonClicked(VXButtonView* button) {
    const int result = resultFor(button);
    if (result && getWnd()) getWnd()->closeWnd(result);
}

// Must agree with the bottom margin and height in onSize, since the text is centred in the room
// above this line.
int DlgConfirmBase::buttonTop() const { return getRect().bottom - sy(10) - sy(26); }

void DlgConfirmBase::onSize() {
    const RECT r = getRect();
    const int w = sx(80), h = sy(26);
    int right = r.right - sx(20);
    const int bottom = r.bottom - sy(10);
    // At scale 1 in a box from 0 to 440, the first button spans 340 to 420 and the next 250 to
    // 330.
    for (VXButtonView* b : buttonsFromRight()) {
        b->setRect({right - w, bottom - h, right, bottom});
        right -= w + sx(10);
    }
}

void DlgConfirmBase::paintIcon(VXDC& dc, int top) {
    const VXBitmap* image = icon();
    if (!image) return;
    const int w = static_cast<int>(image->getWidth() * (getWnd() ? getWnd()->getScaleX() : 1.0f));
    const int h = static_cast<int>(image->getHeight() * (getWnd() ? getWnd()->getScaleY() : 1.0f));
    // An icon wider than its 25-unit column gives a negative offset, so it sticks out evenly on
    // both sides.
    const int left = getRect().left + sx(20) + (sx(25) - w) / 2;
    dc.drawBitmap(image, {left, top, left + w, top + h});
}

RECT DlgConfirmBase::textColumn(int top, int height) const {
    const RECT r = getRect();
    // In a box 440 wide at scale 1 the column runs from 55 to 420. The 365 left for text is the
    // width setText wraps to.
    return {r.left + sx(20) + sx(25) + sx(10), top, r.right - sx(20), top + height};
}

void DlgConfirmBase::beginPaint(VXDC& dc) {
    if (!m_panel) return;
    if (!m_panel->background.isNone()) dc.clear(m_panel->background);
    dc.selectFont(m_panel->font.getFont(getWnd() ? getWnd()->getDpiX() : 96));
    if (VXUITheme* theme = getCurrentTheme()) dc.setTextColor(theme->pal(Pal::KeyText));
}

// ---------------------------------------------------------------------------------------
// One line

void DlgConfirmSingleLineBase::onPaint(VXDC& dc, const RECT&) {
    // beginPaint changes the font and text colour of a dc the caller goes on using, so both are
    // saved here and put back at the end.
    const VXFontRes* oldFont = dc.getFont();
    const VXColor oldColour = dc.getTextColor();
    beginPaint(dc);
    const int lh = lineHeight();
    const int roomTop = getRect().top + sy(10), roomBottom = buttonTop() - sy(10);
    const int textTop = roomTop + (roomBottom - roomTop - lh) / 2;
    paintIcon(dc, textTop + (lh - sy(25)) / 2);
    if (m_text && *m_text) {
        RECT r = textColumn(textTop, lh);
        dc.drawTextW(m_text, -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    }
    dc.selectFont(oldFont);
    dc.setTextColor(oldColour);
}

// ---------------------------------------------------------------------------------------
// Several lines

void DlgConfirmMultiLineBase::setText(const wchar_t* text) {
    m_lines.clear();
    if (!text) return;
    const int cw = cjkWidth();
    // The limit counts full-width characters: 365 / 14 gives 26 for a character 14 wide. A width
    // of 0, when there is no theme, must not reach the division.
    int limit = cw > 0 ? (sx(440) - 2 * sx(20) - sx(25) - sx(10)) / cw : 1;
    limit = std::max(limit, 1);
    auto wrap = [&](const wchar_t* piece, int length) {
        // A piece of at most limit characters fits even if each is full width. A longer one is cut
        // by weight, up to 2 * limit: with a limit of 26, 60 Latin letters give lines of 52 and 8,
        // while 40 stay on one line.
        while (length > limit) {
            int taken = 0, weight = 0;
            while (taken < length) {
                const int w = static_cast<uint32_t>(piece[taken]) <= 127 ? 1 : 2;
                if (weight + w > 2 * limit) break;
                weight += w;
                ++taken;
            }
            if (taken == 0) taken = 1;  // a line always moves on
            m_lines.emplace_back(piece, taken);
            piece += taken;
            length -= taken;
        }
        // An empty piece adds no line, so blank lines in the text disappear.
        if (length > 0) m_lines.emplace_back(piece, length);
    };
    const wchar_t* start = text;
    for (const wchar_t* p = text;; ++p) {
        // The terminating zero ends a piece just as a line feed does, so the last piece is wrapped
        // before the loop stops.
        if (*p == L'\n' || *p == 0) {
            wrap(start, static_cast<int>(p - start));
            if (*p == 0) break;
            start = p + 1;
        }
    }
}

int DlgConfirmMultiLineBase::blockHeight() const {
    const int n = static_cast<int>(m_lines.size());
    // Zero lines are handled apart, because n - 1 would count a negative gap.
    return n == 0 ? 0 : n * lineHeight() + (n - 1) * sy(10);
}

SIZE DlgConfirmMultiLineBase::getSize(int32_t, int32_t) {
    // The box grows once the text no longer fits the minimum height. At scale 1, five lines of 20
    // make a block of 140 and a box of 196, while three lines stay at 150.
    return {sx(440), std::max(sy(150), sy(26) + blockHeight() + 3 * sx(10))};
}

void DlgConfirmMultiLineBase::onPaint(VXDC& dc, const RECT&) {
    const VXFontRes* oldFont = dc.getFont();
    const VXColor oldColour = dc.getTextColor();
    beginPaint(dc);
    const int lh = lineHeight(), block = blockHeight();
    const int roomTop = getRect().top + sy(10), roomBottom = buttonTop() - sy(10);
    const int top = roomTop + (roomBottom - roomTop - block) / 2;
    // The icon is centred on a single line but starts level with the first of several.
    paintIcon(dc, m_lines.size() <= 1 ? top + (block - sy(25)) / 2 : top);
    int y = top;
    for (const auto& [text, length] : m_lines) {
        RECT r = textColumn(y, lh);
        dc.drawTextW(text, length, &r, DT_SINGLELINE | DT_NOPREFIX);
        y += lh + sy(8);
    }
    dc.selectFont(oldFont);
    dc.setTextColor(oldColour);
}

// ---------------------------------------------------------------------------------------
// Showing

namespace {

template <class Dlg>
int runBox(VXWnd* owner, const wchar_t* title, const wchar_t* icon, const wchar_t* text) {
    Dlg dlg(owner, title, kDlgBoxStyle, icon);
    dlg.body.setText(text);
    // None is 1, not Yes, so a box that could not be shown counts as a refusal in the yes/no
    // functions.
    if (!dlg.wnd.show(0)) return DlgResult::None;
    // The multi-line text wraps at the window's DPI, known now.
    dlg.body.setText(text);
    const int result = dlg.wnd.doModal();
    dlg.wnd.destroyWnd();
    return result;
}

// A narrow text in the thread's code page (UTF-8); null or invalid gives empty.
std::wstring fromNarrow(const char* text) {
    // The check comes before the conversion, so malformed bytes never reach it.
    if (!text || !g_utf8_validate(text, -1, nullptr)) return {};
    return to_wideFromUtf8(text);
}

constexpr const wchar_t* kInfoTitle = L"信息提示";
constexpr const wchar_t* kConfirmTitle = L"操作提示";
constexpr const wchar_t* kErrorTitle = L"错误提示";

}  // namespace

void showInfo(VXWnd* owner, const wchar_t* text) {
    runBox<DlgMsg>(owner, kInfoTitle, L"Info.png", text);
}

// The other button, Escape and closing the window give Dismiss, and all of them return false.
bool showConfirm(VXWnd* owner, const wchar_t* text) {
    return runBox<DlgConfirm>(owner, kConfirmTitle, L"Confirm.png", text) == DlgResult::Yes;
}

bool showConfirm(VXWnd* owner, const char* text) {
    // Owns the characters the body points at; the call below returns after the box has closed, so
    // they live long enough.
    const std::wstring wide = fromNarrow(text);
    return showConfirm(owner, wide.c_str());
}

bool showConfirmMultiLine(VXWnd* owner, const wchar_t* text) {
    return runBox<DlgConfirmEx>(owner, kConfirmTitle, L"Confirm.png", text) == DlgResult::Yes;
}

// Can also return 1, when the box could not be shown or a quit ended its loop, so callers need a
// branch beyond the three answers.
int showConfirm3(VXWnd* owner, const wchar_t* text) {
    return runBox<DlgConfirmEx3>(owner, L"操作提示：保存布局", L"Confirm.png", text);
}

void showError(VXWnd* owner, const wchar_t* text) {
    runBox<DlgError>(owner, kErrorTitle, L"Error.png", text);
}

void showError(const char* text) {
    const std::wstring wide = fromNarrow(text);
    showError(nullptr, wide.c_str());
}

// A null view gives a box without an owner.
void showErrorEx(VXUIBase* view, const wchar_t* text) {
    runBox<DlgErrorEx>(view ? view->getWnd() : nullptr, kErrorTitle, L"Error.png", text);
}
