#pragma once
// Reads an order-log file back: the header, then records of the nine kinds,
// each field turned into text (texts as they are, flags as one character,
// numbers in decimal) so tests compare them with tables. Fails on any byte it
// cannot account for.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace vxtest {

struct OrderLogRecord {
    int kind = -1;
    int64_t time = 0;
    std::vector<std::string> fields;
};

// The field encodings of each kind: T text, C flag, I 32-bit, F double, B bool.
inline const char* orderLogSchema(int kind) {
    static const char* const kinds[] = {
        "TTTTCCCCFICCCITII",
        "TTTTCCCCFICCCITTI",
        "TTTTCCCCFICTCCITTCTCCIITTTTIT",
        "TTTTTTCTTCCFITTCCI",
        "TITITTCFITTI",
        "TTCCCIIIIIIFFFFFFIIIITTITIB",
        "TTCCTTIFCTTFFFFIFITIB",
        "TTTTTTCCIIITIITIB",
        "TTTTCCCCFICTCCITTCTCCIITTTTITITIB",
    };
    return kind >= 0 && kind < 9 ? kinds[kind] : nullptr;
}

class OrderLogDecoder {
public:
    // The records of a whole file, or none when anything is off.
    static std::optional<std::vector<OrderLogRecord>> file(const std::string& bytes) {
        if (bytes.size() < 4 || bytes.compare(0, 4, std::string("\x01\0\0\0", 4)) != 0) return std::nullopt;
        return records(bytes.substr(4));
    }
    static std::optional<std::vector<OrderLogRecord>> records(const std::string& bytes) {
        OrderLogDecoder d(bytes);
        std::vector<OrderLogRecord> out;
        while (d.m_at < bytes.size()) {
            auto r = d.record();
            if (!r) return std::nullopt;
            out.push_back(std::move(*r));
        }
        return out;
    }

private:
    explicit OrderLogDecoder(const std::string& bytes) : m_bytes(bytes) {}

    template <class T>
    bool take(T& value) {
        if (m_bytes.size() - m_at < sizeof value) return false;
        std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
        m_at += sizeof value;
        return true;
    }

    std::optional<OrderLogRecord> record() {
        OrderLogRecord r;
        uint8_t kind = 0;
        if (!take(kind) || !take(r.time)) return std::nullopt;
        r.kind = kind;
        const char* schema = orderLogSchema(kind);
        if (!schema) return std::nullopt;
        for (const char* f = schema; *f; ++f) {
            std::string text;
            if (*f == 'T') {
                const size_t end = m_bytes.find('\0', m_at);
                if (end == std::string::npos) return std::nullopt;
                text = m_bytes.substr(m_at, end - m_at);
                m_at = end + 1;
            } else if (*f == 'C') {
                char c = 0;
                if (!take(c)) return std::nullopt;
                text.assign(1, c);
            } else if (*f == 'I') {
                int32_t v = 0;
                if (!take(v)) return std::nullopt;
                text = std::to_string(v);
            } else if (*f == 'F') {
                double v = 0;
                if (!take(v)) return std::nullopt;
                text = fmt::format("{}", v);
            } else {
                uint8_t v = 2;
                if (!take(v) || v > 1) return std::nullopt;
                text = std::to_string(v);
            }
            r.fields.push_back(std::move(text));
        }
        uint16_t end = 0;
        if (!take(end) || end != 0xF1F2) return std::nullopt;
        return r;
    }

    const std::string& m_bytes;
    size_t m_at = 0;
};

}  // namespace vxtest
