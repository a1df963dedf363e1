/*
 * Runs keyboard order mode: it tracks the one owning panel, shows the tips and turns key presses
 * into shortcut actions. A key goes from the main tip to onKey, which looks it up in Configs and
 * runs it on the owner; the tip then calls keyHandled, and the repaint fetches the new text
 * through tipText. m_owner and m_paused decide whether anything runs. They are changed before the
 * tips are hidden, because hiding the main tip can take its focus away and lead back into
 * onFocusLost.
 */
#include "TradeUI/DlgTrade/TradeKeyboard.h"

#include <shared_mutex>

#include "Halvane/Configure/Configs.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "TradeUI/DlgTrade/TradeKeyboardTipWnd.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/VXMonitors.h"
#include "VXCtrl/WndMsg.h"

namespace {

constexpr uint8_t kSendOrder = 1;

}  // namespace

// The derived panel is already destroyed here, so its virtual functions can't be called; ownerGone
// keeps to comparing the pointer and hiding the tips.
TradeKeyboardOwner::~TradeKeyboardOwner() { leaveKeyboard(); }

void TradeKeyboardOwner::leaveKeyboard() { TradeKeyboard::getInstance().ownerGone(this); }

TradeKeyboard& TradeKeyboard::getInstance() {
    static TradeKeyboard keyboard;
    return keyboard;
}

TradeKeyboard::TradeKeyboard() = default;
TradeKeyboard::~TradeKeyboard() = default;

void TradeKeyboard::start(TradeKeyboardOwner* panel) {
    if (!panel) {
        VX_ASSERT_FAIL();
        return;
    }
    if (!panel->keyboardFrame()) {
        VXLOG_WARN("TradeKeyboard::start: the panel has no frame");
        VX_ASSERT_FAIL();
        showErrorEx(panel->keyboardView(), L"未知错误");
        panel->turnKeyboardSwitchOff();
        return;
    }
    if (m_owner) {
        showErrorEx(panel->keyboardView(), L"键盘下单只能开启一个");
        panel->turnKeyboardSwitchOff();
        return;
    }
    m_owner = panel;
    // A mode stopped while an action had paused it (its box open, the account
    // logged out meanwhile) starts again unpaused: keys reach it.
    m_paused = false;
    m_focusLost = false;
    // Ending the mode only hides the tips, so a later start reuses them; they are built here only
    // when there are none.
    if (m_tips.empty()) createTips();
    for (auto& tip : m_tips) tip->showTip();
    panel->repaintKeyboard();
}

void TradeKeyboard::stop(VXUIBase* frame) {
    // A given frame must be the owner's, so this also refuses when nobody owns the mode.
    if (frame && (!m_owner || m_owner->keyboardFrame() != frame)) {
        VXLOG_WARN("TradeKeyboard::stop: that frame does not own keyboard mode");
        VX_ASSERT_FAIL();
        return;
    }
    // Only the null form touches the owner's switch. The repaint has to come before m_owner is
    // cleared below.
    if (!frame && m_owner) {
        if (!m_owner->isKeyboardSwitchOn()) {
            VXLOG_WARN("DlgSubTradeKeyboard::_stop: the switch was off");
            VX_ASSERT_FAIL();
        } else {
            m_owner->turnKeyboardSwitchOff();
        }
        m_owner->repaintKeyboard();
    }
    m_owner = nullptr;
    m_handled = 0;
    hideTips();
}

void TradeKeyboard::ownerGone(TradeKeyboardOwner* panel) {
    // Each panel's destructor gets here, owner or not, so others are ignored. That also makes the
    // second call harmless when a panel has already used leaveKeyboard.
    if (panel != m_owner) return;
    // Its tips would say the mode runs with nobody to run it.
    m_owner = nullptr;
    m_handled = 0;
    hideTips();
}

void TradeKeyboard::pause() {
    if (!m_owner) return;
    // Set before hiding: if the main tip loses focus through this, onKillFocus sees the pause and
    // starts no refocus timer.
    m_paused = true;
    hideTips();
}

void TradeKeyboard::resume() {
    if (!m_owner) return;
    m_paused = false;
    m_focusLost = false;
    if (m_tips.empty()) createTips();
    for (auto& tip : m_tips) tip->showTip();
}

TradeShortKey TradeKeyboard::onKey(uint32_t code, uint32_t key, KeyInfo* info) {
    if (code != WndMsg::KeyDown || !m_owner || m_paused || !info) return {};
    uint8_t mods = 0;
    if (info->mods.ctrl()) mods |= TradeShortKey::kCtrl;
    if (info->mods.shift()) mods |= TradeShortKey::kShift;
    if (info->mods.alt()) mods |= TradeShortKey::kAlt;
    // Only the low 16 bits of the key are compared with the shortcut.
    const auto code16 = static_cast<uint16_t>(key);
    TradeShortKey found;
    {
        Configs& configs = Configs::getInstance();
        // The match is copied out and the lock released before the action runs, since the action
        // may keep a modal box open and would block writers of the settings meanwhile. The first
        // matching shortcut wins.
        std::shared_lock lock(configs.tradeLock());
        for (const TradeShortKey& k : configs.getTradeShortKeysUnsafe()) {
            if (k.keyCode == code16 && k.modifiers == mods) {
                found = k;
                break;
            }
        }
    }
    // Holding the key down sends one order; every other action steps on each repeat.
    if (found.keyCode == 0 || (info->repeat && found.action == kSendOrder)) return {};
    // The action may end the mode and clear m_owner, so nothing after this uses it; the result is
    // the local copy.
    m_owner->doKeyAction(found);
    return found;
}

void TradeKeyboard::keyHandled(const TradeShortKey& key) {
    // The action may have ended the mode (its own "关闭键盘下单", a panel closed): the
    // next start begins with nothing handled.
    if (!m_owner) return;
    ++m_handled;
    m_tipText[0] = 0;
    m_last = key;
    repaintTips();
}

void TradeKeyboard::createTips() {
    m_tips.clear();
    std::vector<MonitorInfo> monitors;
    collectMonitors(monitors);
    // With no monitor the list stays empty, and start, resume and showTips each try again when
    // they find it so.
    if (monitors.empty()) {
        VXLOG_WARN("keyboard mode: no monitor to show its tips on");
        return;
    }
    for (size_t i = 0; i < monitors.size(); ++i) {
        // Only the first monitor gets the window that takes the keyboard; with two monitors the
        // second tip just displays.
        if (i == 0) m_tips.push_back(std::make_unique<TradeKeyboardTipWndMain>(*this, monitors[i]));
        else m_tips.push_back(std::make_unique<TradeKeyboardTipWnd>(*this, monitors[i]));
    }
}

void TradeKeyboard::showTips() {
    // The tip's timers end up here, so one that fires after a stop or during a pause does nothing.
    if (!m_owner || m_paused) return;
    m_focusLost = false;
    if (m_tips.empty()) createTips();
    for (auto& tip : m_tips) tip->showTip();
    m_owner->repaintKeyboard();
}

void TradeKeyboard::hideTips() {
    for (auto& tip : m_tips) tip->hideTip();
}

void TradeKeyboard::repaintTips() {
    for (auto& tip : m_tips) tip->repaintTip();
}

void TradeKeyboard::onFocusLost() {
    m_focusLost = true;
    hideTips();
    if (m_owner) m_owner->repaintKeyboard();
}

// The returned pointer is the shared member buffer, which the next call overwrites. Until a key
// has been handled m_last means nothing, so the plain text is used.
const wchar_t* TradeKeyboard::tipText() {
    wchar_t* buf = m_tipText.data();
    if (m_handled == 0) {
        mformat(buf, kTipTextChars, L"键盘下单：(已启动)");
        return buf;
    }
    mformat(buf, kTipTextChars, L"键盘下单：(已启动) {}{}{}", tradeKeyActionText(m_last.action),
            tradeKeyDirectionText(m_last.direction), tradeKeyOffsetText(m_last.offsetFlag));
    return buf;
}

void TradeKeyboard::reset() {
    // The owner goes first and the tips last, so a focus loss while the windows are destroyed
    // finds no panel to repaint.
    m_owner = nullptr;
    m_paused = false;
    m_focusLost = false;
    m_handled = 0;
    m_last = TradeShortKey();
    m_tipText[0] = 0;
    m_tips.clear();
}
