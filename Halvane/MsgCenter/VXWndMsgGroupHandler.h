#pragma once
// The part of a window that belongs to a message group: it reads and changes
// the group's shared selection and receives the group's events. It joins group
// 0 when built and leaves it when destroyed. Each operation that finds no
// group (the groups were released at shutdown) writes an "assert" record and
// answers with its default.

#include <cstdint>
#include <memory>

#include "Halvane/MsgCenter/VXWndMsgHandler.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/SelItemKey.h"

class Account;
class MsgGroup;

class VXWndMsgGroupHandler : public VXWndMsgHandler {
public:
    VXWndMsgGroupHandler();
    ~VXWndMsgGroupHandler() override;

    // Joins group 0 unless already in it.
    void setGroup();
    bool setGroupSelItem(const SelItemKey& item);
    bool setGroupSelItem(const CodeKey& key);
    bool setGroupSelCode(const CodeInfoPtr& info);
    bool setGroupSelItemHedgeType(HedgeType hedge);
    bool setGroupSelItemDirType(DirectionType direction);
    const SelItemKey& getGroupSelItemKey();
    bool setGroupSelAccGroup(const SelAccGroup& selection);
    const SelAccGroup& getGroupSelAccGroup();
    std::shared_ptr<Account> getAccRef();
    // Without a group nothing happens, without a record.
    void postGroupMsg(uint32_t id);
    // A position row: the group's selection, then 1049 (click) or 1050
    // (double click); true when the group's item changed, false when the row
    // already was the item (1046) or the window has no group.
    bool clickGroupPosition(const PosKey& pos);
    bool dbclickGroupPosition(const PosKey& pos);
    // A spread detail position (by id) or a spread position row: the same.
    bool clickGroupPosition(int32_t detailId);
    bool dbclickGroupPosition(int32_t detailId);
    bool clickGroupPosition(const ArbPosKeyView& pos);
    bool dbclickGroupPosition(const ArbPosKeyView& pos);

    // The payload of 1045 and 1046 this window sent.
    const void* asSender() const { return static_cast<const VXWndMsgHandler*>(this); }

private:
    // The position row's selection, then its click notice.
    template <class Key>
    bool selectPosition(const Key& pos, uint32_t clickMsg);
    std::shared_ptr<MsgGroup> group() const { return m_group.lock(); }

    std::weak_ptr<MsgGroup> m_group;
};
