#pragma once
// Builds request frames straight into a send ring. The caller holds the ring's
// mutex (and, for requests, the pending-request lock) and signals the send
// thread afterwards.
//
// Payload pieces, in order: fixed texts (string literals or std::string_view),
// numbers (int32_t, uint32_t, uint16_t, uint8_t, written as decimal text) and
// value texts (const char* or std::string, written without a terminator). An
// empty value text writes nothing and the frame goes on ("1=0|2=|3=x"): ending
// the payload there would drop every later field of the request. A frame whose
// pieces do not all fit in the ring is refused as a whole: a request cut short
// would reach the server as a different request.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "Include/VXLog.h"
#include "VXQuotation/Vexo/Buffer.h"
#include "VXQuotation/Vexo/QuoteProtocol.h"

class FrameBuffer {
public:
    template <uint32_t N, typename... Pieces>
    static bool addFrameUnsafe(Buffer<N>& ring, uint8_t type, uint16_t requestNo, const Pieces&... pieces) {
        Writer<N> w{ring, QuoteFrame::kHeaderSize, Piece::Written};
        (w.put(pieces), ...);
        const uint32_t payload = w.skip - QuoteFrame::kHeaderSize;
        if (w.last == Piece::NoRoom) {
            VXLOG_WARN("frame of type {} does not fit the send ring", type);
            return false;
        }
        if (payload == 0 || payload > QuoteFrame::kMaxPayload) {
            VX_ASSERT_FAIL();
            return false;
        }
        QuoteFrameHeader h;
        h.type = type;
        h.length = static_cast<uint16_t>(payload);
        h.requestNo = requestNo;
        return commit(ring, h);
    }

    // The keep-alive: type 1, empty payload, request number 0.
    template <uint32_t N>
    static bool addKeepAliveUnsafe(Buffer<N>& ring) {
        QuoteFrameHeader h;
        h.type = QFT_KeepAlive;
        if (ring.getFreeSize() < QuoteFrame::kHeaderSize) return false;
        return commit(ring, h);
    }

private:
    enum class Piece { Written, NoRoom };

    template <uint32_t N>
    static bool commit(Buffer<N>& ring, const QuoteFrameHeader& h) {
        uint8_t raw[QuoteFrame::kHeaderSize];
        h.encode(raw);
        if (ring.setEmptyData(0, raw, sizeof(raw)) != sizeof(raw)) return false;
        ring.addDataLen(QuoteFrame::kHeaderSize + h.length);
        return true;
    }

    template <uint32_t N>
    struct Writer {
        Buffer<N>& ring;
        uint32_t skip;
        Piece last;

        bool open() const { return last == Piece::Written; }

        void bytes(const char* p, size_t n) {
            if (!open() || n == 0) return;
            if (uint64_t(skip) + n > ring.getFreeSize()) {
                last = Piece::NoRoom;
                return;
            }
            skip += ring.setEmptyData(skip, p, static_cast<uint32_t>(n));
        }

        void put(std::string_view text) { bytes(text.data(), text.size()); }
        void put(const std::string& text) { bytes(text.data(), text.size()); }
        void put(const char* text) { bytes(text ? text : "", text ? std::strlen(text) : 0); }
        template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
        void put(T value) {
            static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
                              std::is_same_v<T, uint16_t> || std::is_same_v<T, uint8_t>,
                          "frame numbers are int32_t, uint32_t, uint16_t or uint8_t");
            if (!open()) return;
            uint32_t n = ring.setEmptyData(skip, value);
            if (n == 0) {
                last = Piece::NoRoom;
                return;
            }
            skip += n;
        }
    };
};
