#pragma once
// The window registry of the message hub: which handlers asked for which event
// ids. Read and written on the UI thread only, so it has no lock; windows
// register from their constructors and leave in their destructors.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_set>

class VXWndMsgHandler;

// The handlers one delivery has already called: none is called twice, groups
// first, then the registry.
using WndMsgNotified = std::unordered_set<VXWndMsgHandler*>;

class WndMsgCenter {
public:
    explicit WndMsgCenter(uint32_t uiThreadId) : m_uiThreadId(uiThreadId) {}
    WndMsgCenter(const WndMsgCenter&) = delete;
    WndMsgCenter& operator=(const WndMsgCenter&) = delete;

    uint32_t getUIThreadID() const { return m_uiThreadId; }

    // Nothing for a null handler, a null array or a count of 0.
    void regMsgs(VXWndMsgHandler* handler, const uint32_t* ids, size_t count);
    void unregAll(VXWndMsgHandler* handler);
    bool isRegistered(VXWndMsgHandler* handler, uint32_t id) const;

    // Calls each handler registered for the id that is not yet notified. A
    // handler that a call unregistered (or destroyed) is not called afterwards.
    void dispatch(WndMsgNotified& notified, uint32_t id, const void* payload);

    void clear();

private:
    uint32_t m_uiThreadId;
    std::map<uint32_t, std::set<VXWndMsgHandler*>> m_handlersById;
    std::map<VXWndMsgHandler*, std::set<uint32_t>> m_idsByHandler;
};
