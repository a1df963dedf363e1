#pragma once
// Record helpers of the simulated trade front: requests arrive and answers leave in
// the client's layout (v6.3.15 or v6.7.7); everything inside the broker is v6.7.7.

#include <algorithm>
#include <cstring>
#include <string>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcTraderApiSM.h"
#include "Trade/VXTrade/TradeApi/Simulate/SimRecordLayout.h"

namespace simctp {

template <class Rec>
constexpr bool isWidened = requires { typename CTP_Sim::Widened<Rec>::Old; };

// A request record in the v6.7.7 layout, whatever layout the client speaks; missing
// bytes stay zero, extra bytes are ignored.
template <class Rec>
Rec readRecord(const std::string& bytes, bool oldLayout) {
    Rec rec{};
    if constexpr (isWidened<Rec>) {
        if (oldLayout) {
            typename CTP_Sim::Widened<Rec>::Old old{};
            std::memcpy(&old, bytes.data(), std::min(bytes.size(), sizeof(old)));
            CTP_Sim::widenInto(old, rec);
            return rec;
        }
    }
    std::memcpy(&rec, bytes.data(), std::min(bytes.size(), sizeof(rec)));
    return rec;
}

// A record's bytes in the client's layout.
template <class Rec>
std::string recordBytes(Rec rec, bool oldLayout) {
    if constexpr (isWidened<Rec>) {
        if (oldLayout) {
            CTP_Sim::narrowInPlace(rec);
            return std::string(reinterpret_cast<const char*>(&rec), sizeof(typename CTP_Sim::Widened<Rec>::Old));
        }
    }
    return std::string(reinterpret_cast<const char*>(&rec), sizeof(rec));
}

// Copies at most N - 1 bytes; the field always ends with NUL.
template <size_t N>
void setText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A field's text up to its first NUL or its width: clients may send fields
// without a terminator.
template <size_t N>
std::string textOf(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

}  // namespace simctp
