/*
 * Shows a modal dialog that compares the running version with the one the updater knows and offers
 * to install a newer one. refresh reads the updater's state into the texts, the visible controls
 * and m_newer; layout, painting and the main button then follow m_newer. A finished download
 * triggers the same refresh while the dialog exists, followed by a new layout, since text widths
 * and visible rows may have changed.
 */
#include "Halvane/Frame/DlgUpdate.h"

#include <algorithm>

#include <fmt/format.h>

#include "Halvane/HalvaneApp.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Platform/UI/UIPlatform.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXBitmap.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXUpdate/VXUpdate.h"

namespace {
// Sizes in 96-DPI units.
constexpr int kGap = 8, kCloseW = 40, kCloseH = 30, kTitleTop = 178, kButtonsBottom = 68, kButtonH = 38,
              kCancelW = 128, kMainW = 188;
}  // namespace

int DlgUpdate::run(VXWnd* owner) {
    const HalvaneApp* app = HalvaneApp::get();
    // Without an application object, a default Version stands for the running one.
    DlgUpdate dlg(owner, app ? app->getAppVersion() : Version());
    // If the window cannot be shown, no modal loop starts and the caller gets None.
    if (!dlg.m_wnd.show(0)) return DlgResult::None;
    const int result = dlg.m_wnd.doModal();
    dlg.m_wnd.destroyWnd();
    return result;
}

// The owner is still being constructed when this runs, so its address is stored but its members
// are not read here.
DlgUpdate::Wnd::Wnd(DlgUpdate* owner, VXWnd* ownerWnd)
    : VXDlgWndModal<VXWndConfirm>(ownerWnd, kWindowTitle, 1u, owner), m_owner(owner) {}

SIZE DlgUpdate::Wnd::getInitSize() {
    const float sx = getScaleX(), sy = getScaleY();
    // The size comes from m_background even when the other picture is the one painted. Without a
    // usable size the window is 520 by 420 units, which is 780 by 630 pixels at a scale of 1.5.
    const int w = bitmapWidth(m_owner->m_background), h = bitmapHeight(m_owner->m_background);
    if (w <= 0 || h <= 0) return SIZE{static_cast<int>(520 * sx), static_cast<int>(420 * sy)};
    return SIZE{static_cast<int>(w * sx), static_cast<int>(h * sy)};
}

DlgUpdate::DlgUpdate(VXWnd* owner, Version running)
    : m_background(VXBitmap::create(L"UpdateBK.png")),
      m_backgroundGood(VXBitmap::create(L"UpdateBKGood.png")),
      m_running(running),
      m_wnd(this, owner) {
    if (VXUITheme* theme = getCurrentTheme()) {
        setStyle(&theme->dialogPanel);
        // The two made styles are members because the labels are given pointers to them.
        m_titleStyle = theme->makeLabelStyle(30, 700);
        m_captionStyle = theme->makeLabelStyle(14, 700);
        m_title.setLabelStyle(&m_titleStyle);
        m_versionCaption.setLabelStyle(&m_captionStyle);
        m_dateCaption.setLabelStyle(&m_captionStyle);
        m_version.setLabelStyle(&theme->label);
        m_date.setLabelStyle(&theme->label);
        m_cancel.setButtonStyle(&theme->whiteButton);
        m_main.setButtonStyle(&theme->greyFrameButton);
    }
    m_cancel.setText(L"取消");
    for (VXUIBase* child : std::initializer_list<VXUIBase*>{&m_title, &m_versionCaption, &m_version, &m_dateCaption,
                                                            &m_date, &m_cancel, &m_close, &m_main})
        addChild(child);
    const uint32_t ids[] = {kMsgUpdateDownloaded};
    regMsgs(ids);
    refresh();
}

DlgUpdate::~DlgUpdate() {
    // Messages are cut off first, so none reaches a dialog that is being torn down. The window
    // then lets go of this root before it is destroyed.
    unregAll();
    if (m_wnd.getRoot() == this) m_wnd.onUIBaseRemoved(this);
    m_wnd.destroyWnd();
}

void DlgUpdate::refresh() {
    VXUpdate& update = VXUpdate::getInstance();
    const Version known(update.version.load());
    // Strictly older: when both versions are equal, the running one counts as the latest.
    m_newer = m_running < known;
    const uint32_t date = update.versionDate.load();
    // A date of 0 means none is known. The caption is hidden along with the value, and onSize
    // skips the row by looking at the caption.
    if (date != 0) {
        m_date.setText(fmt::format(L"{}", date));
        m_dateCaption.show();
        m_date.show();
    } else {
        m_dateCaption.hide();
        m_date.hide();
    }
    m_version.setText(known.toString());
    m_title.setText(m_newer ? kNewer : kLatest);
    m_main.setText(m_newer ? L"立即更新" : L"确定");
    if (m_newer) m_cancel.show();
    else m_cancel.hide();
}

void DlgUpdate::onUserWndMsg(uint32_t id, const void*) {
    if (id != kMsgUpdateDownloaded) return;
    refresh();
    // refresh changes texts and visibility but moves nothing, so the layout has to follow it. It
    // is done for a hidden window too; only the repaint depends on visibility.
    onSize();
    if (m_wnd.getHWND() && UIPlatform::get().isWindowVisible(m_wnd.getHWND())) repaint();
}

void DlgUpdate::onButtonClicked(VXButtonView* button) {
    if (button == &m_close || button == &m_cancel) {
        m_wnd.closeWnd(DlgResult::Dismiss);
        return;
    }
    if (button != &m_main) return;
    if (!showConfirm(&m_wnd, kAskUpdate)) return;
    // The updater's own rule: here when this instance runs it and nothing is
    // being installed, else through the master instance.
    if (m_newer) VXUpdate::getInstance().requestInstall();
    m_wnd.closeWnd(DlgResult::Yes);
}

void DlgUpdate::onSize() {
    const RECT r = getRect();
    const float sx = m_wnd.getScaleX(), sy = m_wnd.getScaleY();
    auto X = [&](int v) { return static_cast<int>(v * sx); };
    auto Y = [&](int v) { return static_cast<int>(v * sy); };
    const int gap = X(kGap), vgap = Y(kGap);
    m_close.setRect(RECT{r.right - X(kCloseW), r.top, r.right, r.top + Y(kCloseH)});
    const int centre = (r.left + r.right) / 2;

    const SIZE title = m_title.getSize(0, 0);
    const int titleTop = r.top + Y(kTitleTop);
    // The right edge is the left edge plus the full width, not centre plus half of it, so an odd
    // width loses no pixel: 201 around 260 gives 160 to 361.
    m_title.setRect(RECT{centre - title.cx / 2, titleTop, centre - title.cx / 2 + title.cx, titleTop + title.cy});

    // Both captions share one column, as wide as the wider of them: the
    // font decides which one that is.
    SIZE caption = m_versionCaption.getSize(0, 0);
    caption.cx = std::max(caption.cx, m_dateCaption.getSize(0, 0).cx);
    const int rowTop = titleTop + title.cy + vgap;
    // Captions end at the centre line and values start one gap to its right, so both rows line up
    // whatever the text widths.
    m_versionCaption.setRect(RECT{centre - caption.cx, rowTop, centre, rowTop + caption.cy});
    const int versionW = m_version.getSize(0, 0).cx;
    m_version.setRect(RECT{centre + gap, rowTop, centre + gap + versionW, rowTop + caption.cy});

    if (!m_dateCaption.isHidden()) {
        const int dateTop = rowTop + caption.cy + vgap;
        m_dateCaption.setRect(RECT{centre - caption.cx, dateTop, centre, dateTop + caption.cy});
        const int dateW = m_date.getSize(0, 0).cx;
        m_date.setRect(RECT{centre + gap, dateTop, centre + gap + dateW, dateTop + caption.cy});
    }

    const int bottom = r.bottom - Y(kButtonsBottom);
    const int top = bottom - Y(kButtonH);
    if (m_newer) {
        // Both buttons are centred as one block. At scale 1 it is 128 + 8 + 188 = 324 wide, so in
        // a window of 520 it starts at 98 and the main button takes 234 to 422.
        const int width = X(kCancelW) + gap + X(kMainW);
        const int left = centre - width / 2;
        m_cancel.setRect(RECT{left, top, left + X(kCancelW), bottom});
        m_main.setRect(RECT{left + X(kCancelW) + gap, top, left + width, bottom});
    } else {
        m_main.setRect(RECT{centre - X(kMainW) / 2, top, centre - X(kMainW) / 2 + X(kMainW), bottom});
    }
}

void DlgUpdate::onPaint(VXDC& dc, const RECT& clip) {
    VXUIBase::onPaint(dc, clip);
    const std::shared_ptr<VXBitmap>& picture = m_newer ? m_background : m_backgroundGood;
    // A picture that failed to load leaves just the background painted by the base class.
    if (picture) dc.drawBitmap(picture.get(), getRect());
}

void DlgUpdate::onMouse(uint32_t code, POINT pt, MouseInfo*) {
    // Dragging anywhere on the background moves the window, as its caption would.
    if ((code == WndMsg::LButtonDown || code == WndMsg::LButtonDblClk) && m_wnd.getHWND())
        UIPlatform::get().sendMessage(m_wnd.getHWND(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION),
                                      UIPlatform::get().pressParam(m_wnd.getHWND(), pt));
}
