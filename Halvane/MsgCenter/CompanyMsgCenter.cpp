/*
 * Carries events from posting threads to windows as tasks on one queue. A coalescing post first
 * inserts a mark under its own lock and stops if the mark is already there; the queued task erases
 * the mark and then dispatches. Dispatch picks the message groups by the range of the id, serves
 * them, and goes on to the window registry with the same WndMsgNotified. While no UI thread is
 * attached, tasks are held together with a description of what they carry, which takePending can
 * hand out instead of running them.
 */
#include "Halvane/MsgCenter/CompanyMsgCenter.h"

#include "Halvane/MsgCenter/MsgGroup.h"
#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "VXCtrl/VXApp.h"

namespace {

MsgDelivery plainDelivery(uint32_t id) {
    MsgDelivery delivery;
    delivery.id = id;
    return delivery;
}

MsgDelivery textDelivery(std::shared_ptr<const std::wstring> text) {
    MsgDelivery delivery = plainDelivery(kMsgBlockText);
    delivery.text = std::move(text);
    return delivery;
}

}  // namespace

CompanyMsgCenter& CompanyMsgCenter::getInstance() {
    // Built on the first call, and the constructor records the calling thread as the UI thread, so
    // the first call must come from that thread.
    static CompanyMsgCenter center;
    return center;
}

CompanyMsgCenter::CompanyMsgCenter() : m_wndMsgCenter(UIPlatform::currentThreadId()) {}

CompanyMsgCenter::~CompanyMsgCenter() = default;

// ---------------------------------------------------------------------------
// Posting

void CompanyMsgCenter::queue(MsgDelivery delivery, UIEvent task) {
    std::lock_guard lock(m_queueLock);
    // With a thread attached the description is dropped: only takePending reads it, and only from
    // held tasks.
    if (m_ui) m_ui->post(std::move(task));
    else m_held.push_back(Held{std::move(delivery), std::move(task)});
}

uint64_t CompanyMsgCenter::groupMark(uint32_t groupNo, uint32_t id) {
    // The cast comes first because shifting a 32-bit value by 32 is undefined. Group 2 with id
    // 1030 gives 0x200000406.
    return static_cast<uint64_t>(groupNo) << 32 | id;
}

void CompanyMsgCenter::post(uint32_t appMsgId) {
    if (appMsgId < kMsgAppFirst || appMsgId > kMsgAppLast) {
        VX_ASSERT_FAIL();
        return;
    }
    _post(appMsgId);
}

void CompanyMsgCenter::_post(uint32_t eventId) {
    {
        std::lock_guard lock(m_appLock);
        // The mark lock is released before queue() takes m_queueLock. takePending locks in the
        // opposite order, queue first and marks second, so nesting them here could deadlock.
        if (!m_pendingApp.insert(eventId).second) return;
    }
    queue(plainDelivery(eventId), [this, eventId] {
        {
            std::lock_guard lock(m_appLock);
            m_pendingApp.erase(eventId);
        }
        dispatchMsg(eventId, nullptr);
    });
}

MsgAccKey CompanyMsgCenter::accKey(const SelAccGroup& sel) {
    return MsgAccKey{sel.getType(), static_cast<int32_t>(sel.getID())};
}

void CompanyMsgCenter::postAccGroupMsg(const SelAccGroup& sel, uint32_t eventId) {
    if (!sel) {
        VX_ASSERT_FAIL();
        return;
    }
    const MsgAccKey acc = accKey(sel);
    {
        std::lock_guard lock(m_accLock);
        if (!m_pendingAcc.emplace(eventId, acc).second) return;
    }
    MsgDelivery delivery = plainDelivery(eventId);
    delivery.acc = acc;
    delivery.accRef = sel.get();
    queue(std::move(delivery), [this, eventId, sel] {
        {
            std::lock_guard lock(m_accLock);
            // The key is built again from the handle, so type and id must be the same as at
            // posting; a mark that is not found here would stay and block later posts of the pair.
            m_pendingAcc.erase({eventId, accKey(sel)});
        }
        dispatchAccGroupMsg(sel, eventId, nullptr);
    });
}

void CompanyMsgCenter::postAccGroupEvent(const SelAccGroup& sel, uint32_t eventId,
                                         std::shared_ptr<const void> payload) {
    if (!sel) {
        VX_ASSERT_FAIL();
        return;
    }
    MsgDelivery delivery = plainDelivery(eventId);
    delivery.acc = accKey(sel);
    delivery.accRef = sel.get();
    delivery.payload = payload;
    // No mark is set, since each call has its own record. The captured shared pointer keeps that
    // record alive while handlers use the bare pointer.
    queue(std::move(delivery),
          [this, eventId, sel, payload] { dispatchAccGroupMsg(sel, eventId, payload.get()); });
}

void CompanyMsgCenter::postText(std::wstring_view text) {
    // The view may end with the caller, so the text is copied once and shared by the description
    // and the task.
    auto shared = std::make_shared<const std::wstring>(text);
    queue(textDelivery(shared), [this, shared] { dispatchMsg(kMsgBlockText, shared.get()); });
}

void CompanyMsgCenter::postWndMsg(uint32_t groupNo, uint32_t id, const void* sender) {
    // Only the address of the sender is captured, without ownership; it reaches the handlers as
    // the payload.
    queue(plainDelivery(id), [this, groupNo, id, sender] { onUserWndMsg(groupNo, id, sender); });
}

void CompanyMsgCenter::postGroupMsg(uint32_t groupNo, uint32_t id) {
    const uint64_t mark = groupMark(groupNo, id);
    {
        std::lock_guard lock(m_groupEventLock);
        if (!m_pendingGroup.insert(mark).second) return;
    }
    queue(plainDelivery(id), [this, groupNo, id, mark] {
        {
            std::lock_guard lock(m_groupEventLock);
            m_pendingGroup.erase(mark);
        }
        onUserWndMsg(groupNo, id, nullptr);
    });
}

void CompanyMsgCenter::selGroupCode(uint32_t groupNo, const CodeKey& key) {
    // Id 0 keeps this task out of takePending's result. The group is looked up when the task runs,
    // and a number without a group is ignored.
    queue(MsgDelivery{}, [this, groupNo, key] {
        if (std::shared_ptr<MsgGroup> group = findGroup(groupNo)) group->selCode(key);
    });
}

void CompanyMsgCenter::onDefSelAccGroupChanged(const SelAccGroup& selection) {
    // The groups' selection belongs to the UI thread; 1030 is queued after the
    // hand-over, so windows told of it read the new selection.
    queue(MsgDelivery{}, [this, selection] {
        for (const std::shared_ptr<MsgGroup>& group : groups()) group->takeDefSelAccGroup(selection);
    });
    _post(kMsgDefSelChanged);
}

// ---------------------------------------------------------------------------
// The UI thread's queue

void CompanyMsgCenter::attachUIThread(UIThread* ui) {
    std::lock_guard lock(m_queueLock);
    m_ui = ui;
    if (!m_ui) return;
    // Done under the lock, so a post made meanwhile waits and lands behind the held tasks.
    for (Held& held : m_held) m_ui->post(std::move(held.task));
    m_held.clear();
}

std::vector<MsgDelivery> CompanyMsgCenter::takePending() {
    std::deque<Held> taken;
    std::vector<MsgDelivery> out;
    {
        std::lock_guard lock(m_queueLock);
        taken.swap(m_held);
        // Every pending mark belongs to a held task while no UI thread is attached.
        std::scoped_lock marks(m_appLock, m_accLock, m_groupEventLock);
        // The taken tasks will never run and erase their marks; left in place, the marks would
        // block their ids for good.
        m_pendingApp.clear();
        m_pendingAcc.clear();
        m_pendingGroup.clear();
    }
    for (Held& held : taken)
        if (held.delivery.id != 0) out.push_back(std::move(held.delivery));
    return out;
}

// ---------------------------------------------------------------------------
// Delivery

void CompanyMsgCenter::serveGroups(const std::vector<std::shared_ptr<MsgGroup>>& groups, WndMsgNotified& notified,
                                   uint32_t id, const void* payload) {
    for (const std::shared_ptr<MsgGroup>& group : groups) group->onMsg(notified, id, payload);
}

void CompanyMsgCenter::dispatchMsg(uint32_t id, const void* payload) {
    // One set serves the whole delivery, so a handler in two groups is called once.
    WndMsgNotified notified;
    if (id >= kMsgAllGroupsFirst && id <= kMsgAllGroupsLast) serveGroups(groups(), notified, id, payload);
    m_wndMsgCenter.dispatch(notified, id, payload);
}

void CompanyMsgCenter::dispatchAccGroupMsg(const SelAccGroup& sel, uint32_t id, const void* payload) {
    WndMsgNotified notified;
    if (id >= kMsgAllGroupsFirst && id <= kMsgAllGroupsLast) {
        serveGroups(groups(), notified, id, payload);
    } else if (id >= kMsgGroupFirst && id <= kMsgGroupLast) {
        // Groups are collected under the lock but served after it: a handler that calls getGroup
        // may need the lock exclusively.
        std::vector<std::shared_ptr<MsgGroup>> selected;
        {
            std::shared_lock lock(m_groupLock);
            for (const std::shared_ptr<MsgGroup>& group : m_groups)
                if (group && group->hasSelAccGroup(sel)) selected.push_back(group);
        }
        serveGroups(selected, notified, id, payload);
    }
    m_wndMsgCenter.dispatch(notified, id, payload);
}

void CompanyMsgCenter::onUserWndMsg(uint32_t groupNo, uint32_t id, const void* payload) {
    if (id < kMsgGroupFirst || id > kMsgGroupLast) VX_ASSERT_FAIL();
    WndMsgNotified notified;
    // groupNo matters only outside the all-groups range. If no group has that number, the registry
    // still gets the event.
    if (id >= kMsgAllGroupsFirst && id <= kMsgAllGroupsLast) {
        serveGroups(groups(), notified, id, payload);
    } else if (std::shared_ptr<MsgGroup> group = findGroup(groupNo)) {
        group->onMsg(notified, id, payload);
    }
    m_wndMsgCenter.dispatch(notified, id, payload);
}

// ---------------------------------------------------------------------------
// Groups

std::shared_ptr<MsgGroup> CompanyMsgCenter::getGroup() {
    {
        std::shared_lock lock(m_groupLock);
        if (!m_groups.empty() && m_groups[0]) return m_groups[0];
    }
    // Built outside the lock: a new group reads the watch lists' default
    // instrument and the accounts' default selection under their own locks.
    auto fresh = MsgGroup::create(0);
    std::unique_lock lock(m_groupLock);
    if (m_groups.empty()) m_groups.resize(1);
    // Checked again because two threads may both have built a group; the first one stored wins.
    // The spare is declared before the lock, so it is destroyed after the unlock.
    if (!m_groups[0]) m_groups[0] = std::move(fresh);
    return m_groups[0];
}

std::shared_ptr<MsgGroup> CompanyMsgCenter::findGroup(uint32_t groupNo) const {
    std::shared_lock lock(m_groupLock);
    return groupNo < m_groups.size() ? m_groups[groupNo] : nullptr;
}

// A snapshot whose shared pointers keep the groups alive while the caller serves them without the
// lock.
std::vector<std::shared_ptr<MsgGroup>> CompanyMsgCenter::groups() const {
    std::vector<std::shared_ptr<MsgGroup>> out;
    std::shared_lock lock(m_groupLock);
    for (const std::shared_ptr<MsgGroup>& group : m_groups)
        if (group) out.push_back(group);
    return out;
}

// A getGroup call after this finds no groups and builds group 0 anew, so stop belongs after the
// last use of the groups.
void CompanyMsgCenter::stop() {
    std::vector<std::shared_ptr<MsgGroup>> released;
    {
        std::unique_lock lock(m_groupLock);
        released.swap(m_groups);
    }
    // The groups go after the lock: a group's end may reach its windows.
    released.clear();
    m_wndMsgCenter.clear();
}
