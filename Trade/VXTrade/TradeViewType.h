#pragma once
// How trade values look: the colours that go with some enumerations and the
// {fmt} formatters through which wide log lines print them.
//
// Colours are 32-bit toolkit colours: red in the low byte, then green, blue and
// alpha in the top byte.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Trade/VXTrade/TradeType.h"

// The application theme's colours that trade values use. The main frame installs
// the loaded theme's values; until then the built-in theme's apply.
struct TradeThemeColors {
    uint32_t up = 0xFF2222E6;       // rising values, buy
    uint32_t down = 0xFF308509;     // falling values, sell
    uint32_t neutral = 0xFF363636;  // amounts that are neither
};

TradeThemeColors tradeThemeColors();
void setTradeThemeColors(const TradeThemeColors& colors);

// Fixed colours of the offset flags in grids.
inline constexpr uint32_t kOpenColor = 0xFF2A29DC;
inline constexpr uint32_t kCloseColor = 0xFF5F8A0C;

// Colour of a value in grids; false leaves the caller's colour unchanged.
bool getColor(DirectionType v, uint32_t& color);
bool getColor(OCType v, uint32_t& color);
// Option type '1' call / '2' put, and option position side '0' / '1'.
bool getOptionTypeColor(char ctpOptionsType, uint32_t& color);
bool getOptDirColor(char side, uint32_t& color);

// A moment shown in log lines as local "%F %T".
struct LogTime {
    time_t seconds = 0;
    LogTime() = default;
    explicit LogTime(time_t s) : seconds(s) {}
    explicit LogTime(std::chrono::system_clock::time_point tp)
        : seconds(std::chrono::system_clock::to_time_t(tp)) {}
};

namespace vx::detail {
// Formatter base that accepts any format specification and applies none of it:
// a log pattern such as "{:>8}" still prints the display text.
struct IgnoreSpecFormatter {
    template <class ParseContext>
    constexpr auto parse(ParseContext& ctx) {
        auto it = ctx.begin();
        while (it != ctx.end() && *it != '}') ++it;
        return it;
    }
};
std::wstring logTimeText(time_t seconds);
}  // namespace vx::detail

#define VX_TRADE_TEXT_FORMATTER(Type)                                                  \
    template <>                                                                        \
    struct fmt::formatter<Type, wchar_t> : vx::detail::IgnoreSpecFormatter {           \
        template <class FormatContext>                                                 \
        auto format(Type v, FormatContext& ctx) const {                                \
            const wchar_t* text = toText(v);                                           \
            return std::copy(text, text + std::char_traits<wchar_t>::length(text),     \
                             ctx.out());                                               \
        }                                                                              \
    };

VX_TRADE_TEXT_FORMATTER(ClosePriorityType)
VX_TRADE_TEXT_FORMATTER(DirectionType)
VX_TRADE_TEXT_FORMATTER(OCType)
VX_TRADE_TEXT_FORMATTER(HedgeType)
VX_TRADE_TEXT_FORMATTER(PriceType)
VX_TRADE_TEXT_FORMATTER(ValidDateType)
VX_TRADE_TEXT_FORMATTER(ConditionStateType)
VX_TRADE_TEXT_FORMATTER(ConditionSendResult)
#undef VX_TRADE_TEXT_FORMATTER

template <>
struct fmt::formatter<LogTime, wchar_t> : vx::detail::IgnoreSpecFormatter {
    template <class FormatContext>
    auto format(const LogTime& t, FormatContext& ctx) const {
        std::wstring text = vx::detail::logTimeText(t.seconds);
        return std::copy(text.begin(), text.end(), ctx.out());
    }
};
