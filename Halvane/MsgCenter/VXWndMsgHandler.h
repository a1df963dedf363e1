#pragma once
// The part of a window that takes events from the message hub. A window
// registers for ids (normally from its constructor) and receives each event on
// the UI thread through onUserWndMsg; its destructor leaves the registry, so a
// destroyed window is never called.

#include <cstddef>
#include <cstdint>

#include "Halvane/MsgCenter/MsgIds.h"

class VXWndMsgHandler {
public:
    VXWndMsgHandler() = default;
    virtual ~VXWndMsgHandler();
    VXWndMsgHandler(const VXWndMsgHandler&) = delete;
    VXWndMsgHandler& operator=(const VXWndMsgHandler&) = delete;

    // An event for this window. The payload (a text, an answer record, the
    // sending group handler, or null) is valid only during the call.
    virtual void onUserWndMsg(uint32_t id, const void* payload);

    void regMsgs(const uint32_t* ids, size_t count);
    template <size_t N>
    void regMsgs(const uint32_t (&ids)[N]) {
        regMsgs(ids, N);
    }
    // Leaves the registry; UI thread (an "assert" record elsewhere, then goes on).
    void unregAll();
};
