/*
 * Keeps two maps that mirror each other: id to handlers, which a delivery reads, and handler to
 * ids, which lets a window leave without searching every id. A change to one must be made in the
 * other.
 */
#include "Halvane/MsgCenter/WndMsgCenter.h"

#include <vector>

#include "Halvane/MsgCenter/VXWndMsgHandler.h"

void WndMsgCenter::regMsgs(VXWndMsgHandler* handler, const uint32_t* ids, size_t count) {
    if (!handler || !ids || count == 0) return;
    std::set<uint32_t>& mine = m_idsByHandler[handler];
    for (size_t i = 0; i < count; ++i) {
        // Both sides are sets, so a view that registers again each time it is shown is still
        // entered once per id.
        m_handlersById[ids[i]].insert(handler);
        mine.insert(ids[i]);
    }
}

void WndMsgCenter::unregAll(VXWndMsgHandler* handler) {
    auto it = m_idsByHandler.find(handler);
    if (it == m_idsByHandler.end()) return;
    for (uint32_t id : it->second) {
        auto set = m_handlersById.find(id);
        if (set == m_handlersById.end()) continue;
        set->second.erase(handler);
        if (set->second.empty()) m_handlersById.erase(set);
    }
    m_idsByHandler.erase(it);
}

bool WndMsgCenter::isRegistered(VXWndMsgHandler* handler, uint32_t id) const {
    auto set = m_handlersById.find(id);
    return set != m_handlersById.end() && set->second.count(handler) != 0;
}

void WndMsgCenter::dispatch(WndMsgNotified& notified, uint32_t id, const void* payload) {
    auto set = m_handlersById.find(id);
    if (set == m_handlersById.end()) return;
    // A call may register, unregister or destroy windows: walk a copy and ask
    // again before each call.
    const std::vector<VXWndMsgHandler*> handlers(set->second.begin(), set->second.end());
    for (VXWndMsgHandler* h : handlers) {
        // The lookup only compares the pointer, so it works even for a window destroyed by an
        // earlier call. The handler is marked before its call, not after.
        if (!isRegistered(h, id) || !notified.insert(h).second) continue;
        h->onUserWndMsg(id, payload);
    }
}

void WndMsgCenter::clear() {
    m_handlersById.clear();
    m_idsByHandler.clear();
}
