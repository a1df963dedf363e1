#pragma once
// The broker's error message of an answer as wide text: GB18030 bytes that may
// fill their field without a terminator; a character cut at the field's end
// becomes one replacement character, never a broken one.

#include <string.h>

#include <string>
#include <string_view>

#include "Include/VXFunctions.h"
#include "Trade/VXTrade/TradeRequest.h"

namespace account_texts {

inline std::wstring errorText(const CThostFtdcRspInfoField& info) {
    return from_gbk(std::string_view(info.ErrorMsg, strnlen(info.ErrorMsg, sizeof info.ErrorMsg)));
}

// The name of an instrument status code; "未知" for a code the table lacks.
inline const wchar_t* statusName(char status) {
    switch (status) {
        case '0': return L"开盘前";
        case '1': return L"非交易";
        case '2': return L"连续交易";
        case '3': return L"集合竞价报单";
        case '4': return L"集合竞价价格平衡";
        case '5': return L"集合竞价撮合";
        case '6': return L"收盘";
        case '7': return L"交易业务处理";
        default: return L"未知";
    }
}

// The reason of a status change ('1', the automatic switch, is never shown).
inline const wchar_t* reasonName(char reason) {
    switch (reason) {
        case '2': return L"手动切换";
        case '3': return L"熔断";
        default: return L"未知";
    }
}

}  // namespace account_texts
