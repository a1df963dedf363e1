/*
 * Holds the current theme's three colours in process-wide atomics and maps directions, offset
 * flags, option types and position sides to a colour. Directions, option types and sides read the
 * slots at each call, so a newly installed theme shows at the next lookup; offset flags use fixed
 * constants. It also builds the local time text that LogTime's formatter prints.
 */
#include "Trade/VXTrade/TradeViewType.h"

#include <atomic>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"

namespace {

// Written once when the theme loads, read by painters on any thread.
struct ThemeSlots {
    std::atomic<uint32_t> up{TradeThemeColors{}.up};
    std::atomic<uint32_t> down{TradeThemeColors{}.down};
    std::atomic<uint32_t> neutral{TradeThemeColors{}.neutral};
};

// Function-local static: the slots hold the built-in colours from the first call, even one made
// while other statics are being initialised.
ThemeSlots& slots() {
    static ThemeSlots s;
    return s;
}

}  // namespace

// Each colour is loaded on its own, so the three are not one snapshot.
TradeThemeColors tradeThemeColors() {
    ThemeSlots& s = slots();
    return {s.up.load(std::memory_order_relaxed), s.down.load(std::memory_order_relaxed),
            s.neutral.load(std::memory_order_relaxed)};
}

void setTradeThemeColors(const TradeThemeColors& colors) {
    ThemeSlots& s = slots();
    s.up.store(colors.up, std::memory_order_relaxed);
    s.down.store(colors.down, std::memory_order_relaxed);
    s.neutral.store(colors.neutral, std::memory_order_relaxed);
}

bool getColor(DirectionType v, uint32_t& color) {
    switch (v) {
        case DirectionType::Buy: color = tradeThemeColors().up; return true;
        case DirectionType::Sell: color = tradeThemeColors().down; return true;
    }
    // Reached by a value outside the enumeration, such as the 0 that means not set.
    return false;
}

bool getColor(OCType v, uint32_t& color) {
    switch (v) {
        case OCType::Open: color = kOpenColor; return true;
        case OCType::Close:
        case OCType::CloseToday:
        case OCType::CloseYesterday: color = kCloseColor; return true;
    }
    return false;
}

bool getOptionTypeColor(char ctpOptionsType, uint32_t& color) {
    if (ctpOptionsType == '1') color = tradeThemeColors().up;
    else if (ctpOptionsType == '2') color = tradeThemeColors().down;
    else return false;
    return true;
}

bool getOptDirColor(char side, uint32_t& color) {
    if (side == '0') color = tradeThemeColors().up;
    else if (side == '1') color = tradeThemeColors().down;
    else return false;
    return true;
}

namespace vx::detail {

std::wstring logTimeText(time_t seconds) {
    std::tm tm{};
    if (!toLocalTm(seconds, tm)) {
        VX_ASSERT_FAIL();
        return L"";
    }
    wchar_t buf[32];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
    mformat(buf, L"{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
            tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

}  // namespace vx::detail
