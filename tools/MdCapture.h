#pragma once
// Reader of the market-data capture files that the program writes in the
// diagnostics mode (records back to back: an 8-byte instance id, an event code
// and a body by the code's kind; integers little-endian). The program never
// reads them; the dump tool and the tests do. Every length and count is
// checked against the bytes left; reading stops at the first record that does
// not fit or has an unknown code.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace mdcapture {

enum class Kind { Event, Block, List };

// The body kind of an event code; empty for a code the writer never uses.
inline std::optional<Kind> kindOf(uint8_t code) {
    switch (code) {
    case 3: case 4: case 5: return Kind::Event;
    case 2: case 8: case 9: return Kind::Block;
    case 6: case 7: return Kind::List;
    default: return std::nullopt;
    }
}

struct Record {
    uint64_t instance = 0;
    uint8_t code = 0;
    Kind kind = Kind::Event;
    uint16_t lengthOrCount = 0;  // block length or list count; 0 for an event
    std::string_view body;       // block bytes, or the list's texts with their zero bytes
    std::vector<std::string_view> texts;  // a list's texts
};

struct ReadResult {
    std::vector<Record> records;
    size_t consumed = 0;    // bytes of the whole records read
    bool complete = false;  // every byte belonged to a record
};

inline uint64_t readLE(std::string_view b, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return v;
}

inline ReadResult read(std::string_view bytes) {
    constexpr size_t kHeader = 9;
    ReadResult out;
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < kHeader) return out;
        Record r;
        r.instance = readLE(bytes, at, 8);
        r.code = static_cast<uint8_t>(bytes[at + 8]);
        const std::optional<Kind> kind = kindOf(r.code);
        if (!kind) return out;
        r.kind = *kind;
        size_t next = at + kHeader;
        if (r.kind != Kind::Event) {
            if (bytes.size() - next < 2) return out;
            r.lengthOrCount = static_cast<uint16_t>(readLE(bytes, next, 2));
            next += 2;
            if (r.kind == Kind::Block) {
                if (bytes.size() - next < r.lengthOrCount) return out;
                r.body = bytes.substr(next, r.lengthOrCount);
                next += r.lengthOrCount;
            } else {
                const size_t start = next;
                for (uint16_t i = 0; i < r.lengthOrCount; ++i) {
                    const size_t zero = bytes.find('\0', next);
                    if (zero == std::string_view::npos) return out;
                    r.texts.push_back(bytes.substr(next, zero - next));
                    next = zero + 1;
                }
                r.body = bytes.substr(start, next - start);
            }
        }
        out.records.push_back(std::move(r));
        at = next;
        out.consumed = at;
    }
    out.complete = true;
    return out;
}

}  // namespace mdcapture
