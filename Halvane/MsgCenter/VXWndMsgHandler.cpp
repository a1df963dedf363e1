/*
 * Passes a window's registrations on to the hub's registry. The window keeps no list of its ids,
 * so leaving gives up all of them at once.
 */
#include "Halvane/MsgCenter/VXWndMsgHandler.h"

#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLog.h"
#include "Platform/UI/UIPlatform.h"

VXWndMsgHandler::~VXWndMsgHandler() { unregAll(); }

// Empty rather than pure, so overriding it is optional.
void VXWndMsgHandler::onUserWndMsg(uint32_t, const void*) {}

void VXWndMsgHandler::regMsgs(const uint32_t* ids, size_t count) {
    CompanyMsgCenter::getInstance().wndMsgCenter().regMsgs(this, ids, count);
}

void VXWndMsgHandler::unregAll() {
    WndMsgCenter& registry = CompanyMsgCenter::getInstance().wndMsgCenter();
    if (UIPlatform::currentThreadId() != registry.getUIThreadID()) VX_ASSERT_FAIL();
    registry.unregAll(this);
}
