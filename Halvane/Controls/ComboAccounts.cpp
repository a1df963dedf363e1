/*
 * Keeps the chosen account in m_key and in the drop-down's current key, and changes the two
 * together. A picked row passes through chooseRow, whose true result means a real change;
 * updateText then turns the key into the field's text.
 */
#include "Halvane/Controls/ComboAccounts.h"

ComboAccounts::ComboAccounts(VXUIBase* parent, INotify* owner, AccountMgr& mgr)
    : AccComboBaseT(parent, mgr), m_key(mgr.getDefSelAccKey()), m_owner(owner) {
    regMsgs(kMsgs);
    dropList().setCurKey(SelAccGroupKey(SelAccGroupKeyView::kAccount, static_cast<uint32_t>(m_key.getAccountID())));
    updateText();
}

bool ComboAccounts::chooseRow(int32_t row) {
    const std::shared_ptr<SelAccGroupBase> ref = dropList().getRowRef(row);
    if (!ref || static_cast<int32_t>(ref->getID()) == m_key.getAccountID()) return false;
    m_key = AccKey(static_cast<int32_t>(ref->getID()));
    dropList().setCurKey(SelAccGroupKey(SelAccGroupKeyView::kAccount, ref->getID()));
    return true;
}

void ComboAccounts::setAccountId(int32_t id) {
    if (id == m_key.getAccountID()) return;
    m_key = AccKey(id);
    dropList().setCurKey(SelAccGroupKey(SelAccGroupKeyView::kAccount, static_cast<uint32_t>(id)));
    updateText();
    repaint();
}

void ComboAccounts::onSelChanged() {
    AccComboBaseT::onSelChanged();
    if (m_owner) m_owner->onAccountChanged(this, &m_key);
}

void ComboAccounts::updateText() {
    const int32_t id = m_key.getAccountID();
    // The sign test precedes the cast, as -1 would otherwise be looked up as 4294967295. A null
    // account empties the field.
    const AccountRef account = id > 0 ? accountMgr().getAccRef(static_cast<uint32_t>(id)) : nullptr;
    edit().setText(account ? account->getShowName() : std::wstring());
}
