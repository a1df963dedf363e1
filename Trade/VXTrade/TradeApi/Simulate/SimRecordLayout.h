#pragma once
// Conversions between the v6.3.15 and v6.7.7 forms of a widened record. The v6.7.7
// record starts with the whole v6.3.15 record (each narrow field in its old place
// under a reserved name) and carries the wide fields after it; the tables pair each
// narrow slot with its wide successor.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Trade/VXTrade/TradeApi/CTP/ThostFtdcUserApiStruct.h"
#include "Trade/VXTrade/TradeApi/Simulate/ThostFtdcUserApiStruct.h"

namespace CTP_Sim {

// One narrow slot (offset and width in both layouts) and its wide field in v6.7.7.
struct WidenedField {
    uint16_t narrowOffset;
    uint16_t narrowSize;
    uint16_t wideOffset;
    uint16_t wideSize;
};

// Widened<New>::fields lists the pairs of the v6.7.7 record New, ending with an
// all-zero entry; Widened<New>::Old is its v6.3.15 form.
template <class New>
struct Widened;

#define CTP_SIM_PAIR(type, name, reserve) \
    WidenedField{offsetof(Old, name), sizeof(Old::name), offsetof(New, name), sizeof(New::name)},
#define CTP_SIM_SAME_PLACE(type, name, reserve)                                  \
    static_assert(offsetof(Old, name) == offsetof(New, reserve) &&                \
                  sizeof(Old::name) == sizeof(New::reserve));
#define CTP_SIM_SAME_FIELD(type, name)                                           \
    static_assert(offsetof(Old, name) == offsetof(New, name));
#define CTP_SIM_WIDENED(Name)                                                    \
    template <>                                                                  \
    struct Widened<CTP_677::CThostFtdc##Name##Field> {                           \
        using New = CTP_677::CThostFtdc##Name##Field;                            \
        using Old = CTP_Sim::CThostFtdc##Name##Field;                            \
        static_assert(sizeof(Old) <= sizeof(New));                               \
        CTP_FIELDS_##Name(CTP_SIM_SAME_FIELD, CTP_SIM_SAME_PLACE, CTP_FIELD_NONE) \
        static constexpr WidenedField fields[] = {                               \
            CTP_FIELDS_##Name(CTP_FIELD_NONE, CTP_SIM_PAIR, CTP_FIELD_NONE) WidenedField{}}; \
    };
CTP_WIDENED_RECORDS(CTP_SIM_WIDENED)
#undef CTP_SIM_WIDENED
#undef CTP_SIM_SAME_FIELD
#undef CTP_SIM_SAME_PLACE
#undef CTP_SIM_PAIR

// Copies a text of at most `max` characters, stopping at its end, into dst and
// zero-fills dst up to and including position `max`.
inline void copyCut(char* dst, const char* src, size_t srcSize, size_t max) {
    size_t n = strnlen(src, srcSize < max ? srcSize : max);
    std::memmove(dst, src, n);
    std::memset(dst + n, 0, max + 1 - n);
}

// Writes every wide field of a v6.7.7 record back into its narrow slot of the same
// record, cut to the slot, so that a v6.3.15 library reads it.
template <class New>
void narrowInPlace(New& rec) {
    auto* bytes = reinterpret_cast<char*>(&rec);
    for (const WidenedField* f = Widened<New>::fields; f->narrowSize != 0; ++f)
        copyCut(bytes + f->narrowOffset, bytes + f->wideOffset, f->wideSize, f->narrowSize - 1u);
}

// Builds the v6.7.7 form of a v6.3.15 record in `out`: zeroed, the old record over
// its leading part, each wide field filled from its narrow slot. Returns &out.
template <class New>
New* widenInto(const typename Widened<New>::Old& old, New& out) {
    std::memset(&out, 0, sizeof(New));
    std::memcpy(&out, &old, sizeof(old));
    auto* bytes = reinterpret_cast<char*>(&out);
    for (const WidenedField* f = Widened<New>::fields; f->narrowSize != 0; ++f)
        copyCut(bytes + f->wideOffset, bytes + f->narrowOffset, f->narrowSize, f->wideSize - 1u);
    return &out;
}

}  // namespace CTP_Sim
