#pragma once
// A message group: the selection that panels standing side by side share (an
// instrument or position with its direction and hedge flag, and an account or
// group) and the windows linked to it. Everything here runs on the UI thread:
// the selection has no lock of its own, so changes from other threads (the
// link to the sibling quote program, the accounts' default selection) reach
// it through the hub's tasks. The group's lock guards only its handler set.
//
// The hub's group list owns the groups; windows hold weak links, so a window
// that outlives the list (shutdown) touches nothing.
//
// The selection is made of the trade layer's types (selected item, account
// handle), above this library in the module order: part of the hub's declared
// cycle.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <shared_mutex>

#include "Halvane/MsgCenter/WndMsgCenter.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/SelItemKey.h"

class VXWndMsgGroupHandler;

class MsgGroup {
public:
    // Whether the account or group holds the position (its two volume counts
    // sum to more than 0). Installed by the positions; without it a selection
    // gets no direction from positions.
    using HeldFn = std::function<bool(const SelAccGroup& owner, const PosKey& pos)>;
    static void setPositionLookup(HeldFn fn);

    // The group's thread and its windows.
    class GroupThreadInfo {
    public:
        explicit GroupThreadInfo(uint32_t threadId) : m_threadId(threadId) {}
        void add(VXWndMsgGroupHandler* handler);
        // An "assert" record for a handler that is not in the set.
        void remove(VXWndMsgGroupHandler* handler);
        bool contains(VXWndMsgGroupHandler* handler) const;
        // Calls each window not yet notified; another thread than the group's
        // writes an "assert" record and goes on.
        void dispatch(WndMsgNotified& notified, uint32_t id, const void* payload);

    private:
        mutable std::shared_mutex m_lock;
        uint32_t m_threadId;
        std::set<VXWndMsgGroupHandler*> m_handlers;
    };

    // A new group: the watch lists' default instrument, the accounts' default
    // selection, the calling thread as its thread.
    static std::shared_ptr<MsgGroup> create(uint32_t groupNo);
    MsgGroup(uint32_t groupNo, uint32_t threadId, SelItemKey item, SelAccGroup selection);
    MsgGroup(const MsgGroup&) = delete;
    MsgGroup& operator=(const MsgGroup&) = delete;

    uint32_t getGroupNo() const { return m_groupNo; }
    GroupThreadInfo& threadInfo() { return m_info; }
    SelItemKey& selItem() { return m_selItem; }
    SelAccGroup& selAccGroup() { return m_selAccGroup; }
    // The same account or group object as the handle.
    bool hasSelAccGroup(const SelAccGroup& sel) const;

    // Selection changes; each true when the item changed. An equal item posts
    // 1046 instead (with the sender, none for the link and position rows).
    bool setSelItemKey(const SelItemKey& item, const void* sender);
    bool setSelCodeKey(const CodeKey& key, const void* sender);
    bool selCode(const CodeKey& key);
    bool setSelPosKey(const PosKey& pos);
    // A spread detail position by id (kind 6), or a spread position (kind 7);
    // the same item again posts 1046 and answers false.
    bool setSelPosKey(int32_t detailId);
    bool setSelPosKey(const ArbPosKeyView& pos);
    // Direction of the selected item from the selected account's positions;
    // true when it changed.
    bool updateSelDirection();
    void onSelItemChanged(const void* sender, bool toLink);
    // A new default selection from the accounts: taken when it differs.
    void takeDefSelAccGroup(const SelAccGroup& selection);

    // The coalesced group notice.
    void postMsg(uint32_t id);
    // Sent with a sender (or none); not coalesced.
    void postWndMsg(uint32_t id, const void* sender);
    // The group's part of a delivery.
    void onMsg(WndMsgNotified& notified, uint32_t id, const void* payload);

    static bool isValid(const SelItemKey& item);

private:
    // The instrument alone, speculation, no direction; an empty key clears.
    void selectCodeUnchecked(const CodeKey& key);

    GroupThreadInfo m_info;
    uint32_t m_groupNo;
    SelItemKey m_selItem;
    SelAccGroup m_selAccGroup;
};
