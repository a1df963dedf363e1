#pragma once
// The fixed display texts of the trade enumerations, one table for the whole
// program. Kept in the foundation, below every library that prints them (the
// log records, the configuration store, the trade library's report values), so
// all of them print the same words.
// Each function answers nullptr for a code outside its table; the caller
// decides the fallback.

#include <cstdint>
#include <iterator>

namespace trade_texts {

inline const wchar_t* direction(char c) {
    switch (c) {
        case 0: return L"";
        case '0': return L"买";
        case '1': return L"卖";
        default: return nullptr;
    }
}

inline const wchar_t* offset(char c) {
    switch (c) {
        case 0: return L"";
        case '0': return L"开仓";
        case '1': return L"平仓";
        case '3': return L"平今";
        case '4': return L"平昨";
        default: return nullptr;
    }
}

inline const wchar_t* hedge(char c) {
    switch (c) {
        case 0: return L"";
        case '1': return L"投机";
        case '2': return L"套利";
        case '3': return L"保值";
        case '5': return L"做市商";
        case '6': return L"投机、套保";
        case '7': return L"套保、投机";
        default: return nullptr;
    }
}

inline const wchar_t* priceType(uint32_t i) {
    static constexpr const wchar_t* kTexts[] = {L"",       L"市价",   L"对手价", L"限价",
                                                L"挂单价", L"最新价", L"涨停价", L"跌停价",
                                                L"五档价", L"停板价", L"挂板价", L""};
    return i < std::size(kTexts) ? kTexts[i] : nullptr;
}

inline const wchar_t* orderCondition(uint32_t i) {
    static constexpr const wchar_t* kTexts[] = {
        L"",   L"GFD", L"FOK", L"FAK", L"GIS", L"优一档即成剩撤", L"优一档剩转限价", L"优五档即成剩撤",
        L"优五档剩转限价"};
    return i < std::size(kTexts) ? kTexts[i] : nullptr;
}

inline const wchar_t* keyboardAction(uint32_t i) {
    static constexpr const wchar_t* kTexts[] = {
        L"无",       L"发出报单", L"撤全部",   L"增加数量", L"减少数量",
        L"增加价格", L"减少价格", L"设置对手价", L"设置挂单价", L"激活合约",
        L"激活价格", L"激活数量", L"切换超价(0-4)", L"关闭键盘下单"};
    return i < std::size(kTexts) ? kTexts[i] : nullptr;
}

}  // namespace trade_texts
