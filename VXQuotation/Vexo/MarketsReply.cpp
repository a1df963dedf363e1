/*
 * Decodes a markets payload into market and session group objects, reading little-endian fields
 * byte by byte so that alignment does not matter. parse() walks the records with one offset that
 * never passes size, which keeps its unsigned subtractions from wrapping. It checks that a market
 * and its groups fit before parseGroup() reads them, since parseGroup() has no length to check
 * itself.
 */
#include "VXQuotation/Vexo/MarketsReply.h"

#include <cstring>
#include <string>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"

namespace {

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Widened to unsigned first, as shifting a high byte by 24 in a signed int could run into the sign
// bit.
int32_t i32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// UTF-16 text of a fixed field up to its NUL.
std::wstring utf16Field(const uint8_t* p, uint32_t bytes) {
    std::u16string units;
    for (uint32_t i = 0; i + 1 < bytes; i += 2) {
        const char16_t u = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
        if (u == 0) break;
        units.push_back(u);
    }
    return from_u16(units);
}

// The bound matters when text fills the whole field and leaves no NUL.
std::string asciiField(const uint8_t* p, uint32_t bytes) {
    const char* text = reinterpret_cast<const char*>(p);
    return std::string(text, strnlen(text, bytes));
}

}  // namespace

// Record layout: byte 0 a value, 1-42 name, 43-51 code, 52 session count, 53-60 four opening
// times, 61-68 four closing times, 69 a second value.
QuoteGroupInfoPtr MarketsReply::parseGroup(const uint8_t* r, uint32_t index) {
    auto group = std::make_shared<QuoteGroupInfo>(index);
    group->setName(utf16Field(r + 1, 42));
    group->setCode(asciiField(r + 43, 9));
    group->setValues(r[0], r[69]);
    uint32_t count = r[52];
    if (count > kMaxSessions) {
        VXLOG_WARN("session group {}: {} sessions announced, {} read", group->getCode(), count, kMaxSessions);
        VX_ASSERT_FAIL();
        count = kMaxSessions;
    }
    uint32_t open[kMaxSessions], close[kMaxSessions];
    for (uint32_t i = 0; i < count; ++i) {
        open[i] = u16(r + 53 + 2 * i);
        close[i] = u16(r + 61 + 2 * i);
    }
    // A night session may come shifted by a day (2100 as 4500): every time of
    // the group comes back by 2400 then.
    if (count > 0 && open[0] > 2400) {
        for (uint32_t i = 0; i < count; ++i) {
            open[i] = open[i] >= 2400 ? open[i] - 2400 : open[i];
            close[i] = close[i] >= 2400 ? close[i] - 2400 : close[i];
        }
    }
    for (uint32_t i = 0; i < count; ++i) group->addTradeTime(open[i], close[i]);
    return group;
}

std::optional<MarketsReply> MarketsReply::parse(const uint8_t* payload, uint32_t size) {
    if (!payload || size < kHeadSize) return std::nullopt;
    MarketsReply reply;
    reply.version1 = i32(payload + 8);
    reply.version2 = i32(payload + 12);
    const uint32_t count = u16(payload + 16);
    uint32_t offset = kHeadSize;
    for (uint32_t m = 0; m < count; ++m) {
        if (size - offset < kRecordSize) {
            VXLOG_ERR("markets reply: market {} of {} cut at byte {}", m, count, offset);
            VX_ASSERT_FAIL();
            return reply;
        }
        const uint8_t* r = payload + offset;
        const uint32_t groups = u16(r + 58);
        // With size 228 and offset 18, 140 bytes follow the market record, so two groups fit and a
        // count of three ends the decoding.
        if ((size - offset - kRecordSize) / kRecordSize < groups) {
            VXLOG_ERR("markets reply: {} groups of market {} do not fit", groups, u16(r));
            VX_ASSERT_FAIL();
            return reply;
        }
        offset += kRecordSize;
        const int32_t id = u16(r);
        if (isAllowMarket(id)) {
            Market market;
            market.fields.id = id;
            market.fields.name = utf16Field(r + 3, 42);
            market.fields.code = asciiField(r + 45, 9);
            market.fields.replyValues = {static_cast<int16_t>(u16(r + 54)), u16(r + 60), u16(r + 62)};
            market.fields.marketStatus = {2, 0, 0, 0};
            for (uint32_t g = 0; g < groups; ++g)
                market.groups.push_back(parseGroup(payload + offset + g * kRecordSize, g));
            reply.markets.push_back(std::move(market));
        }
        // Runs for markets that were not taken as well, so the next record is found behind their
        // groups.
        offset += groups * kRecordSize;
    }
    reply.complete = true;
    return reply;
}
