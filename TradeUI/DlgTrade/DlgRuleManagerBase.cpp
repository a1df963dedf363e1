/*
 * Lays out a rule list under a tab strip and passes the add, modify and delete clicks on to it.
 * Two sets of buttons exist, and m_add, m_mod and m_del point at the set in use, so layout and
 * click handling need not know which form is active. The concrete manager owns the list and
 * registers it through setList, and the code copes with having none. The lock manager builds on
 * the base layout, adds its box and stores the ticks only while that box is checked.
 */
#include "TradeUI/DlgTrade/DlgRuleManagerBase.h"

#include <algorithm>

#include "Halvane/Logs/Logs.h"
#include "Include/VXLog.h"
#include "VXCtrl/IMainWndNotify.h"
#include "VXCtrl/Render/VXBitmap.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"
#include "VXUtility/Json/JValue.h"
#include "VXUtility/Json/JValueMut.h"

DlgRuleManagerBase::DlgRuleManagerBase(VXUIBase* parent) : VXUIBase(parent) {
    m_imageAdd.setImage(VXBitmapMultiState::create(L"BtnRuleAdd3.png", 3));
    m_imageMod.setImage(VXBitmapMultiState::create(L"BtnRuleMod3.png", 3));
    m_imageDel.setImage(VXBitmapMultiState::create(L"BtnRuleDel3.png", 3));
    if (VXUITheme* theme = getCurrentTheme()) {
        setStyle(&theme->dialogPanel);
        for (VXButtonView* b : {&m_imageAdd, &m_imageMod, &m_imageDel})
            b->setButtonStyle(&theme->transparentButton);
        // The casts are needed because the three text buttons are of different template types,
        // from which the list could deduce no common pointer type.
        for (VXButtonView* b : {static_cast<VXButtonView*>(&m_textAdd), static_cast<VXButtonView*>(&m_textMod),
                                static_cast<VXButtonView*>(&m_textDel)})
            b->setButtonStyle(&theme->whiteButton);
    }
    // The manager starts in the normal form, where the button pointers name the text buttons.
    for (VXButtonView* b : {&m_imageAdd, &m_imageMod, &m_imageDel}) b->hide();
}

DlgRuleManagerBase::~DlgRuleManagerBase() { m_tabs.clear(); }

// Fractions are cut off: 38 units at scale 1.25 are 47.5 and give 47. Without a window the scale
// is 1.
int32_t DlgRuleManagerBase::px(double units) const {
    const float s = getWnd() ? getWnd()->getScaleX() : 1.0f;
    return static_cast<int32_t>(units * s);
}

// The concrete destructors pass null while their list member still exists. The list is destroyed
// before this base, so neither pointer may outlast that call.
void DlgRuleManagerBase::setList(DlgRuleListBase* list) {
    m_list = list;
    m_content = list;
    if (!list) m_tabs.clear();
}

// The new view is stored before onSize, which places whatever m_content names. A null view hides
// the old one and leaves no content, after which a further show asserts until setList names a
// list.
void DlgRuleManagerBase::show(VXUIBase* view) {
    if (!m_content) {
        VX_ASSERT_FAIL();
        return;
    }
    if (view == m_content) return;
    m_content->hide();
    m_content = view;
    if (view) {
        view->show();
        onSize();
    }
}

void DlgRuleManagerBase::setCompact(bool compact) {
    if (compact == m_compact) return;
    m_compact = compact;
    // Hide the old set before the pointers move, or its buttons would stay visible beside the new
    // ones.
    for (VXButtonView* b : {m_add, m_mod, m_del}) b->hide();
    if (compact) {
        m_add = &m_imageAdd, m_mod = &m_imageMod, m_del = &m_imageDel;
    } else {
        m_add = &m_textAdd, m_mod = &m_textMod, m_del = &m_textDel;
    }
    for (VXButtonView* b : {m_add, m_mod, m_del}) b->show();
    layout();
    repaint();
}

void DlgRuleManagerBase::enableRules(bool enable) {
    if (!m_list) return;
    m_list->enableRules(enable);
    // Disabling the rules also brings the list back as content if another view was showing.
    if (!enable) show(m_list);
    repaint();
}

void DlgRuleManagerBase::onButtonClicked(VXButtonView* button) {
    if (!m_list) return;
    if (button == m_add) m_list->add();
    else if (button == m_mod) m_list->mod();
    else if (button == m_del) m_list->del();
}

// At scale 1 with the right edge at 300, the compact form spans 240 to 300 when nothing is
// reserved. The normal form is 3 * 38 + 2 * 4 = 122 wide and spans 170 to 292. A reserved edge of
// 0 means none.
RECT DlgRuleManagerBase::buttonsRect() {
    const RECT r = getRect();
    const int32_t right = reservedStripRight() ? reservedStripRight() : r.right;
    if (m_compact) return RECT{right - 3 * px(kImageButton), r.top, right, r.top + px(kStrip)};
    const int32_t width = 3 * px(kTextButtonW) + 2 * px(4);
    const int32_t bottom = r.bottom - px(kGap);
    return RECT{r.right - px(kGap) - width, bottom - px(kStrip), r.right - px(kGap), bottom};
}

int32_t DlgRuleManagerBase::normalWidth() { return 2 * px(kGap) + 3 * px(kTextButtonW) + 2 * px(4); }

void DlgRuleManagerBase::onSize() {
    const RECT r = getRect();
    const RECT buttons = buttonsRect();
    const auto set = [](VXUIBase& v, const RECT& to) {
        if (!(v.getRect() == to)) v.setRect(to);
    };
    VXButtonView* order[] = {m_add, m_mod, m_del};
    const int32_t w = m_compact ? px(kImageButton) : px(kTextButtonW);
    const int32_t step = m_compact ? w : w + px(4);
    for (int i = 0; i < 3; ++i) {
        const int32_t left = buttons.left + i * step;
        set(*order[i], RECT{left, buttons.top, left + w, buttons.bottom});
    }
    const int32_t stripRight = m_compact ? buttons.left : r.right;
    if (m_list) {
        VXButtonView& tab = m_list->tabButton();
        // The tab is capped where the buttons begin, and its width stops at 0 when the frame is
        // too narrow for both.
        const int32_t tabW = std::min<int32_t>(tab.getSize(0, 0).cx + px(2 * kGap), std::max(0, stripRight - r.left));
        set(tab, RECT{r.left, r.top, r.left + tabW, r.top + px(kStrip)});
    }
    if (m_content) {
        // The 36 units at the foot are the 20-unit button strip with a gap of 8 above and below.
        // The bottom never rises above the top strip, so the height stays at 0 or more.
        const int32_t bottom = m_compact ? r.bottom : r.bottom - px(36);
        set(*m_content, RECT{r.left, r.top + px(kStrip), r.right, std::max<int32_t>(r.top + px(kStrip), bottom)});
    }
}

// ---------------------------------------------------------------------------------------
// The lock manager

int32_t DlgLockRuleManagerBase::reservedStripRight() {
    // Compact: the image buttons end where the lock box begins.
    if (!isCompact()) return 0;
    return getRect().right - m_lock.getSize(0, 0).cx;
}

int32_t DlgLockRuleManagerBase::normalWidth() {
    return DlgRuleManagerBase::normalWidth() + m_lock.getSize(0, 0).cx + px(4);
}

// The base runs first because the normal form reads the add button's new position below.
void DlgLockRuleManagerBase::onSize() {
    DlgRuleManagerBase::onSize();
    const RECT r = getRect();
    const int32_t w = m_lock.getSize(0, 0).cx;
    RECT box;
    if (isCompact()) {
        box = RECT{r.right - w, r.top, r.right, r.top + px(kStrip)};
    } else {
        const int32_t left = r.left + px(kGap);
        const int32_t limit = addButton() ? addButton()->getRect().left : r.right;
        // The box gives way to the add button: with left 8, width 80 and the button at 70 it ends
        // at 70. It never ends before its own left edge.
        box = RECT{left, r.bottom - px(kGap) - px(kStrip), std::max(left, std::min(left + w, limit)), r.bottom - px(kGap)};
    }
    if (!(m_lock.getRect() == box)) m_lock.setRect(box);
}

void DlgLockRuleManagerBase::onButtonClicked(VXButtonView* button) {
    if (button != &m_lock) {
        DlgRuleManagerBase::onButtonClicked(button);
        return;
    }
    // The box flipped its state before telling us.
    Logs::getInstance().addLogText(kLogUserInterface, {}, m_lock.isChecked() ? L"开启锁定勾选" : L"关闭锁定勾选");
    // The lock state is part of the saved layout, so a flip is reported as a layout change.
    IMainWndNotify::layoutChanged();
}

void DlgLockRuleManagerBase::clearUnlockedChecks() {
    if (isLocked() || !ruleList()) return;
    ruleList()->clearChecks();
}

// Writes lrm0 either way, but lrm1 only while locked: an array holding one object that the list
// fills with its ticks.
void DlgLockRuleManagerBase::saveLayout(JObjMut& obj) {
    VXUIBase::saveLayout(obj);
    obj.addBool("lrm0", isLocked());
    if (!isLocked() || !ruleList()) return;
    JArrMut array = obj.addArr("lrm1");
    JObjMut ticks = array.addObj();
    ruleList()->saveLayout(ticks);
}

void DlgLockRuleManagerBase::loadLayout(const JObj& obj) {
    VXUIBase::loadLayout(obj);
    const JValue lock = obj.isValid() ? obj.get("lrm0") : JValue();
    // A missing or non-boolean lrm0 reads as unlocked. An invalid obj therefore returns below,
    // before lrm1 is looked up.
    m_lock.setChecked(lock.isBool() && lock.toBool());
    if (!isLocked() || !ruleList()) return;
    const JValue ticks = obj.get("lrm1");
    if (ticks.isArr()) {
        const JArr array(ticks);
        // Only the first element is read, and an empty array leaves the list's ticks as they are.
        // An absent lrm1 is accepted silently; one of another type asserts.
        if (array.size() > 0) {
            const JValue first = array.get(0);
            ruleList()->loadLayout(first.isObj() ? JObj(first) : JObj(JValue()));
        }
    } else if (ticks.isValid()) {
        VX_ASSERT_FAIL();
    }
}
