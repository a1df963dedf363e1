// Climbs to the application library: the sound page edits the application's
// sound player (AudioPlayer), which the engine plays too and which has no home
// below the panels yet.
#include "TradeUI/DlgSetting/DlgTradeConfigure.h"

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Halvane/AudioPlayer.h"
#include "TradeUI/DlgSetting/DlgTradeConfigureAudio.h"
#include "TradeUI/DlgSetting/DlgTradeConfigureKeyboard.h"
#include "TradeUI/DlgSetting/DlgTradeConfigureRiskControl.h"
#include "TradeUI/DlgSetting/DlgTradeConfigure_DefVol.h"
#include "TradeUI/DlgSetting/DlgTradeConfigure_Order.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/StyleRecords.h"
#include "VXCtrl/Theme/VXUITheme.h"

namespace {
// 96-DPI units.
constexpr int kListW = 102, kButtonW = 80, kButtonH = 20, kButtonGap = 8;

// Gives the pages that need nothing but the settings one function signature, so that kPages can
// hold them as plain pointers.
template <class Page>
DlgTradeConfigureBase* makePage(DlgTradeConfigure& dialog) {
    return dialog.addNewChild<Page>(dialog.configs());
}

// Separate from makePage because the sound page also takes the player.
DlgTradeConfigureBase* makeAudioPage(DlgTradeConfigure& dialog) {
    return dialog.addNewChild<DlgTradeConfigureAudio>(dialog.configs(), dialog.player());
}
}  // namespace

// The position in this table is the list row, the index into m_pages and the value of m_curIndex,
// so all of them follow from the order here. Storing functions instead of pages lets each page be
// built when it is first opened.
const DlgTradeConfigure::PageEntry DlgTradeConfigure::kPages[kPageCount] = {
    {L"下单设置", &makePage<DlgTradeConfigure_Order>},
    {L"默认手数", &makePage<DlgTradeConfigure_DefVol>},
    {L"键盘下单", &makePage<DlgTradeConfigureKeyboard>},
    {L"提示音设置", &makeAudioPage},
    {L"风控设置", &makePage<DlgTradeConfigureRiskControl>},
};

// ---------------------------------------------------------------------------
// The page list

DlgTradeConfigure::ListConfigs::ListConfigs(DlgTradeConfigure& dialog)
    : VXListViewSel<VXListViewHover<VXListViewVert>>(nullptr, nullptr), m_dialog(dialog) {}

// Null also means a page that was never opened, which confirm relies on to skip it.
DlgTradeConfigureBase* DlgTradeConfigure::ListConfigs::page(int32_t index) const {
    return index >= 0 && index < kPageCount ? m_pages[static_cast<size_t>(index)] : nullptr;
}

// Switches to a page, building and loading it on the first visit only. A later visit shows the
// same object without another load, so values edited but not yet confirmed are still there.
void DlgTradeConfigure::ListConfigs::setCurSub(int32_t index) {
    if (index < 0 || index >= kPageCount) {
        VX_ASSERT_FAIL();
        m_dialog.adjustSubRect();
        return;
    }
    DlgTradeConfigureBase*& slot = m_pages[static_cast<size_t>(index)];
    if (!slot) {
        const PageEntry& entry = kPages[index];
        DlgTradeConfigureBase* built = entry.create ? entry.create(m_dialog) : nullptr;
        // When a page cannot be built, the previous page and index stay as they were.
        if (!built) {
            VXLOG_WARN("the settings page \"{}\" is not available", to_utf8String(entry.text));
            VX_ASSERT_FAIL();
            return;
        }
        // Hidden until its values are loaded and it becomes the current page.
        built->hide();
        slot = built;
        slot->load();
    }
    if (m_cur && m_cur != slot) m_cur->hide();
    m_cur = slot;
    m_curIndex = index;
    m_cur->show();
    // Has to follow the change of m_cur, because adjustSubRect places whatever page is current.
    m_dialog.adjustSubRect();
    repaint();
}

void DlgTradeConfigure::ListConfigs::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    if (ctx.row < 0 || ctx.row >= kPageCount) {
        VX_ASSERT_FAIL();
        return;
    }
    const ListViewStyle* s = listStyle();
    if (!s) return;
    const int dpi = getWnd() ? static_cast<int>(getWnd()->getDpiX()) : 96;
    const VXFontRes* old = dc.selectFont(s->font.getFont(dpi));
    const VXColor oldColour = dc.setTextColor(s->text);
    RECT r = ctx.contentRect;
    dc.drawTextW(kPages[ctx.row].text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.setTextColor(oldColour);
    dc.selectFont(old);
}

bool DlgTradeConfigure::ListConfigs::onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t) {
    if (ctx.row < 0 || ctx.row >= kPageCount || ctx.row == m_curIndex) return false;
    setCurSub(ctx.row);
    // setCurSub leaves m_curIndex alone when it fails, so the list does not select a row whose
    // page is not showing.
    return m_curIndex == ctx.row;
}

// ---------------------------------------------------------------------------
// The dialog

SIZE DlgTradeConfigure::Wnd::getInitSize() {
    return SIZE{static_cast<int>(kWidth * getScaleX()), static_cast<int>(kHeight * getScaleY())};
}

void DlgTradeConfigure::Wnd::onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) {
    // With a shortcut edit in focus, Escape goes straight to VXWnd and past the modal window's own
    // key handling.
    if (code == WndMsg::KeyDown && key == VK_ESCAPE && dynamic_cast<EditKeyShortcut*>(getFocusView())) {
        VXWnd::onKeyboard(code, key, info);
        return;
    }
    VXDlgWndModal<VXWndConfirm>::onKeyboard(code, key, info);
}

DlgTradeConfigure::DlgTradeConfigure(VXWnd* owner, Configs& configs, AudioPlayer* player)
    : m_configs(configs), m_player(player), m_wnd(owner, this) {
    if (VXUITheme* theme = getCurrentTheme()) {
        setStyle(&theme->dialogPanel);
        m_ok.setButtonStyle(&theme->greyFrameButton);
        m_cancel.setButtonStyle(&theme->whiteButton);
        m_restore.setButtonStyle(&theme->whiteButton);
    }
    for (VXUIBase* child : {static_cast<VXUIBase*>(&m_list), static_cast<VXUIBase*>(&m_ok),
                            static_cast<VXUIBase*>(&m_cancel), static_cast<VXUIBase*>(&m_restore)})
        addChild(child);
    m_ok.setText(L"确定");
    m_cancel.setText(L"取消");
    m_restore.setText(L"恢复默认");
    // Comes last because building the first page already uses the dialog's settings. The rectangle
    // it gets here is provisional; onSize places the page again.
    m_list.setCurSub(0);
}

DlgTradeConfigure::~DlgTradeConfigure() {
    // The window is detached from this view and destroyed in the destructor body, while the list
    // and the buttons, which are members, still exist.
    if (m_wnd.getRoot() == this) m_wnd.onUIBaseRemoved(this);
    m_wnd.destroyWnd();
}

// Without a player from the caller, the application-wide instance is used.
AudioPlayer& DlgTradeConfigure::player() { return m_player ? *m_player : AudioPlayer::getInstance(); }

int DlgTradeConfigure::run() { return m_wnd.showModal(); }

// Runs in two passes: every opened page must accept its values before the first one saves, so a
// refusal on the last page leaves the earlier pages unsaved too. Pages never opened are skipped in
// both.
void DlgTradeConfigure::confirm() {
    // Nothing is saved while one value is refused: the page that holds it shows.
    for (int32_t i = 0; i < kPageCount; ++i) {
        DlgTradeConfigureBase* p = m_list.page(i);
        if (!p || p->takeValues()) continue;
        if (m_list.curPage() != p) m_list.setCurSub(i);
        return;
    }
    bool sounds = false;
    for (int32_t i = 0; i < kPageCount; ++i) {
        DlgTradeConfigureBase* p = m_list.page(i);
        if (!p) continue;
        p->save();
        // Set only if the sound page was opened; otherwise the player is not written.
        sounds = sounds || dynamic_cast<DlgTradeConfigureAudio*>(p) != nullptr;
    }
    // On disk before the dialog closes: a kill must not take the risk
    // controls back. The sounds live in the same file.
    if (sounds) player().save(m_configs.global().doc());
    if (!m_configs.saveGlobal()) showError(&m_wnd, kNotSaved);
    m_wnd.closeWnd(DlgResult::Yes);
}

void DlgTradeConfigure::cancel() { m_wnd.closeWnd(DlgResult::Dismiss); }

// Resets the page on show and no other. Nothing is saved here; that waits for confirm.
void DlgTradeConfigure::restore() {
    DlgTradeConfigureBase* page = m_list.curPage();
    if (!page) {
        VX_ASSERT_FAIL();
        return;
    }
    page->restore();
}

void DlgTradeConfigure::onButtonClicked(VXButtonView* button) {
    if (button == &m_ok) confirm();
    else if (button == &m_cancel) cancel();
    else if (button == &m_restore) restore();
}

void DlgTradeConfigure::adjustSubRect() {
    DlgTradeConfigureBase* page = m_list.curPage();
    if (!page) {
        VX_ASSERT_FAIL();
        return;
    }
    const RECT r = getRect();
    const int buttonsTop = r.bottom - Y(kButtonGap) - Y(kButtonH);
    // The page fills the space right of the list and above the buttons. At 96 DPI a dialog of 600
    // by 400 puts the buttons' top at 400 - 8 - 20 = 372, and the page spans 102 to 592 across and
    // 0 to 364 down.
    page->setRect(RECT{r.left + X(kListW), r.top, r.right - X(kButtonGap), buttonsTop - Y(kButtonGap)});
}

void DlgTradeConfigure::onSize() {
    const RECT r = getRect();
    m_list.setRect(RECT{r.left, r.top, r.left + X(kListW), r.bottom});
    const int top = r.bottom - Y(kButtonGap) - Y(kButtonH), bottom = top + Y(kButtonH);
    // Cancel and OK are laid out from the right edge and restore from the list's edge. For a width
    // of 600 at 96 DPI their left edges are 512, 424 and 110.
    const int cancelLeft = r.right - X(kButtonGap) - X(kButtonW);
    m_cancel.setRect(RECT{cancelLeft, top, cancelLeft + X(kButtonW), bottom});
    const int okLeft = cancelLeft - X(kButtonGap) - X(kButtonW);
    m_ok.setRect(RECT{okLeft, top, okLeft + X(kButtonW), bottom});
    const int restoreLeft = r.left + X(kListW) + X(kButtonGap);
    m_restore.setRect(RECT{restoreLeft, top, restoreLeft + X(kButtonW), bottom});
    // Tested first because adjustSubRect asserts without a page. Only the current page is placed;
    // the others get their rectangle when setCurSub shows them.
    if (m_list.curPage()) adjustSubRect();
}
