/*
 * Ties the chosen key to the drop-down's highlight and the shown text. For a choice from the list,
 * chooseRow stores the key and onSelChanged then reports it to the owner.
 */
#include "Halvane/Controls/ComboAccAndGroups.h"

ComboAccAndGroups::ComboAccAndGroups(VXUIBase* parent, INotify* owner, AccountMgr& mgr)
    : AccComboBaseT(parent, mgr), m_key(mgr.getDefSelKey()), m_owner(owner) {
    regMsgs(kMsgs);
    dropList().setCurKey(m_key);
    updateText();
}

void ComboAccAndGroups::setSelAccGroupKey(const SelAccGroupKeyView& key) {
    if (key == m_key) return;
    m_key = SelAccGroupKey(key);
    dropList().setCurKey(m_key);
    updateText();
}

bool ComboAccAndGroups::chooseRow(int32_t row) {
    const SelAccGroupKey key = dropList().getSelAccGroupKey(row);
    // A row whose account or group is gone yields an empty key; refusing it keeps the previous
    // choice.
    if (key.getType() == SelAccGroupKeyView::kNone || key.getID() == 0 || key == m_key) return false;
    m_key = key;
    dropList().setCurKey(m_key);
    return true;
}

void ComboAccAndGroups::onSelChanged() {
    AccComboBaseT::onSelChanged();
    // The owner gets a pointer to the combo's own key, which changes with the next choice.
    if (m_owner) m_owner->onAccGroupChanged(this, &m_key);
}

void ComboAccAndGroups::updateText() {
    const SelAccGroup sel = accountMgr().getSelAccGroup(m_key);
    edit().setText(sel ? sel.get()->getShowName() : std::wstring());
}
