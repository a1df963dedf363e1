/*
 * Records an out-of-memory failure in the diagnostic log first, then for the user.
 */
#include "Halvane/Panic.h"

#include "Halvane/Logs/Logs.h"
#include "Include/VXLog.h"

void panic_nomemory() {
    VXLOG_ERR("panic no memory");
    Logs::getInstance().addErrorText(kLogOutOfMemory, {}, L"请重新启动程序");
}
