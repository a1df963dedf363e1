#pragma once
// The combo through which a window picks an account or an account group: the
// manager's accounts, then its groups, filtered as the user types. The owner
// hears only of a real change; setSelAccGroupKey (the default selection
// followed from outside) tells nobody.

#include <cstdint>

#include "Halvane/Controls/AccCmbList.h"
#include "Halvane/Controls/AccComboBaseT.h"
#include "Halvane/MsgCenter/MsgIds.h"

class ComboAccAndGroups : public AccComboBaseT<AccAndGroupList, true> {
public:
    class INotify {
    public:
        virtual void onAccGroupChanged(ComboAccAndGroups* combo, const SelAccGroupKey* key) = 0;

    protected:
        ~INotify() = default;
    };

    // Account added, deleted, changed, an account event; group membership,
    // group added, deleted, renamed.
    static constexpr uint32_t kMsgs[] = {kMsgAccAdded,     kMsgAccDeleted,          kMsgAccNameChanged,
                                         kMsgAccRepaint,   kMsgGroupMembersChanged, kMsgGroupAdded,
                                         kMsgGroupDeleted, kMsgGroupRenamed};

    // Starts on the manager's default selection. owner may be null.
    ComboAccAndGroups(VXUIBase* parent, INotify* owner, AccountMgr& mgr = AccountMgr::getInstance());

    const SelAccGroupKey& getSelAccGroupKey() const { return m_key; }
    void setSelAccGroupKey(const SelAccGroupKeyView& key);

    bool chooseRow(int32_t row) override;
    void onSelChanged() override;
    void updateText() override;

private:
    SelAccGroupKey m_key;
    INotify* m_owner;
};
