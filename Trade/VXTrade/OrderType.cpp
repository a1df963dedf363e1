/*
 * Chooses fixed status texts by testing flag bits in order of precedence, with the root's action
 * deciding in toText while the finished bit is clear.
 */
#include "Trade/VXTrade/OrderType.h"

#include "Include/VXLog.h"

const wchar_t* toText(uint8_t flags, uint8_t rootAction) {
    if (flags & SOF_FINISHED) {
        if (flags & SOF_ERROR) return L"错误";
        if (flags & SOF_CANCELLED) return L"已撤单";
        if (flags & SOF_TRADED) return L"已成交";
        return L"已完成";
    }
    switch (rootAction) {
        case 0:
        case 1: return L"运行中";
        case 2: return L"已暂停";
        case 3: return L"已终止";
        case 4: return L"已完成";
        default: VX_ASSERT_FAIL(); return L"运行中";
    }
}

const wchar_t* toTextSmartOrderFlags(uint8_t flags) {
    if (flags & SOF_ERROR) return L"错误";
    if (flags & SOF_WAIT_TRIGGER) return L"等待触发";
    // Tested before the finished bit, so 0x88, finished and cancelled, reads as cancelled.
    if (flags & SOF_CANCELLED) return L"已撤单";
    if (flags & SOF_FINISHED) return L"已完成";
    return L"进行中";
}
