#pragma once
// The combo through which a window picks the trading account it works on:
// an editable filter over the manager's accounts, showing the chosen account's
// display name. The owner hears only of a real change of account.

#include <cstdint>

#include "Halvane/Controls/AccCmbList.h"
#include "Halvane/Controls/AccComboBaseT.h"
#include "Halvane/MsgCenter/MsgIds.h"

class ComboAccounts : public AccComboBaseT<AccCmbList, false> {
public:
    class INotify {
    public:
        virtual void onAccountChanged(ComboAccounts* combo, const AccKey* key) = 0;

    protected:
        ~INotify() = default;
    };

    // Account added, deleted, its settings changed, an account event.
    static constexpr uint32_t kMsgs[] = {kMsgAccAdded, kMsgAccDeleted, kMsgAccNameChanged, kMsgAccRepaint};

    // Starts on the manager's default account. owner may be null.
    ComboAccounts(VXUIBase* parent, INotify* owner, AccountMgr& mgr = AccountMgr::getInstance());

    const AccKey& getAccKey() const { return m_key; }
    // A choice made by the owner (a stored spread leg): shown, not reported.
    void setAccountId(int32_t id);

    bool chooseRow(int32_t row) override;
    void onSelChanged() override;
    void updateText() override;

private:
    AccKey m_key;
    INotify* m_owner;
};
