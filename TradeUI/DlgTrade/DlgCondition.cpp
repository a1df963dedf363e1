#include "TradeUI/DlgTrade/DlgCondition.h"

#include <utility>

#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

DlgCondition::DlgCondition(ConditionRuleRef rule) : m_rule(std::move(rule)) {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->dialogPanel);
    if (m_rule) m_text.setText(m_rule->getDescribe());
    addChild(&m_ok);
}

int DlgCondition::doModal(VXUIBase* parent) {
    VXWnd* owner = parent ? parent->getWnd() : nullptr;
    VXDlgWndModal<VXWndConfirm> wnd(owner && owner->getHWND() ? owner : nullptr, L"条件单", kDlgBoxStyle, this);
    if (!wnd.show(0)) return DlgResult::None;
    const int result = wnd.doModal();
    wnd.destroyWnd();
    return result;
}

SIZE DlgCondition::getSize(int32_t, int32_t) { return SIZE{420, 160}; }

void DlgCondition::onSize() {
    const RECT r = getRect();
    VXWnd* wnd = getWnd();
    const float sx = wnd ? wnd->getScaleX() : 1.0f, sy = wnd ? wnd->getScaleY() : 1.0f;
    const int32_t m = static_cast<int32_t>(kMargin * sx), my = static_cast<int32_t>(kMargin * sy);
    const int32_t bw = static_cast<int32_t>(kButtonWidth * sx), bh = static_cast<int32_t>(kButtonHeight * sy);
    const int32_t buttonTop = r.bottom - my - bh;
    m_text.setRect(RECT{r.left + m, r.top + my, r.right - m, buttonTop - my});
    m_ok.setRect(RECT{r.right - m - bw, buttonTop, r.right - m, buttonTop + bh});
}

void DlgCondition::onButtonClicked(VXButtonView* button) {
    if (button == &m_ok && getWnd()) getWnd()->closeWnd(DlgResult::Yes);
}
