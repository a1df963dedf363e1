#include "Halvane/Panic.h"

#include "Halvane/Logs/Logs.h"
#include "Include/VXLog.h"

namespace {
constexpr int32_t kLogTypeNoMemory = 50;  // "灾难：内存不足"
}

void panic_nomemory() {
    VXLOG_ERR("panic no memory");
    Logs::getInstance().addErrorText(kLogTypeNoMemory, {}, L"请重新启动程序");
}
