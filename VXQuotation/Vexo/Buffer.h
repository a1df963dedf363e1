#pragma once
// The two byte buffers of a quote connection. The send ring takes request
// frames written in place by any thread (under its mutex) and is drained by the
// send thread; the receive buffer is a chain of fixed chunks that only the
// receive thread touches, so frames are cut without copying the stream.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "Include/VXLog.h"

template <uint32_t N>
class Buffer {
    static_assert(N >= 16, "ring too small for a frame header");

public:
    static constexpr uint32_t kSize = N;

    Buffer() : m_data(new uint8_t[N]) {}
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    std::mutex& mutex() { return m_mutex; }

    uint32_t getStart() const { return m_start; }
    uint32_t getLength() const { return m_length; }
    uint32_t getFreeSize() const { return N - m_length; }
    bool empty() const { return m_length == 0; }

    // Contiguous free run at the write end.
    std::pair<uint32_t, uint8_t*> getEmptyPtr() { return getEmptyPtrSkip(0); }

    // Contiguous free run `skip` bytes after the write end; (0, null) when skip
    // reaches the free space.
    std::pair<uint32_t, uint8_t*> getEmptyPtrSkip(uint32_t skip) {
        uint32_t freeSize = getFreeSize();
        if (skip >= freeSize) return {0, nullptr};
        uint32_t pos = writePos(skip);
        return {std::min(freeSize - skip, N - pos), m_data.get() + pos};
    }

    // Copies bytes into the free space at skip, wrapping; nothing (and an assert
    // record) when they do not all fit.
    uint32_t setEmptyData(uint32_t skip, const void* bytes, uint32_t count) {
        if (!fits(skip, count)) {
            VX_ASSERT_FAIL();
            return 0;
        }
        if (count == 0) return 0;
        setData(writePos(skip), bytes, count);
        return count;
    }

    // Decimal text of a number; 0 when the whole text does not fit (a full ring
    // is an ordinary outcome, no record).
    uint32_t setEmptyData(uint32_t skip, int32_t value) { return putNumber(skip, value); }
    uint32_t setEmptyData(uint32_t skip, uint32_t value) { return putNumber(skip, value); }
    uint32_t setEmptyData(uint32_t skip, uint16_t value) { return putNumber(skip, value); }
    uint32_t setEmptyData(uint32_t skip, uint8_t value) { return putNumber(skip, value); }

    // Characters of a NUL-terminated text without its terminator; those that
    // find no room are dropped, the result says how many were written.
    uint32_t setEmptyData(uint32_t skip, const char* text) {
        uint32_t freeSize = getFreeSize();
        if (!text || !*text || skip >= freeSize) return 0;
        uint32_t count = static_cast<uint32_t>(strnlen(text, freeSize - skip));
        setData(writePos(skip), text, count);
        return count;
    }

    // Copies bytes at an absolute ring position, continuing at 0 past the end.
    void setData(uint32_t pos, const void* bytes, uint32_t count) {
        if (!VX_ASSERT(pos < N && count <= N)) return;
        const auto* src = static_cast<const uint8_t*>(bytes);
        uint32_t first = std::min(count, N - pos);
        std::memcpy(m_data.get() + pos, src, first);
        if (count > first) std::memcpy(m_data.get(), src + first, count - first);
    }

    // Commits bytes placed in the free space; more than the ring holds is refused.
    void addDataLen(uint32_t count) {
        if (!VX_ASSERT(uint64_t(m_length) + count <= N)) return;
        m_length += count;
    }

    void clear() {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_start = 0;
        m_length = 0;
    }

    // Send side (caller holds the mutex): the contiguous unsent run ...
    std::pair<uint32_t, const uint8_t*> getSendPtr() const {
        return {std::min(m_length, N - m_start), m_data.get() + m_start};
    }
    // ... and its release once sent.
    void consume(uint32_t count) {
        if (count >= m_length) {
            VX_ASSERT(count == m_length);
            m_start = 0;
            m_length = 0;
            return;
        }
        m_start = (m_start + count) % N;
        m_length -= count;
    }

    // Byte at an absolute ring position (tests and diagnostics).
    uint8_t at(uint32_t pos) const { return m_data[pos % N]; }

private:
    uint32_t writePos(uint32_t skip) const {
        return static_cast<uint32_t>((uint64_t(m_start) + m_length + skip) % N);
    }
    bool fits(uint32_t skip, uint32_t count) const {
        return uint64_t(skip) + count <= getFreeSize();
    }

    template <typename T>
    uint32_t putNumber(uint32_t skip, T value) {
        char text[16];
        auto res = std::to_chars(text, text + sizeof(text), value);
        auto count = static_cast<uint32_t>(res.ptr - text);
        if (skip >= getFreeSize() || !fits(skip, count)) return 0;
        setData(writePos(skip), text, count);
        return count;
    }

    std::unique_ptr<uint8_t[]> m_data;
    uint32_t m_start = 0;
    uint32_t m_length = 0;
    std::mutex m_mutex;
};

// Receive side: a singly linked list of N-byte chunks. read and write count
// from the start of the head chunk; write may pass N while several chunks are
// in use.
template <uint32_t N>
class RecvBuffer {
public:
    static constexpr uint32_t kSize = N;
    // A consumer that stops eating frames must not make the buffer grow without
    // bound; past this many chunks the receive side refuses more data.
    static constexpr uint32_t kMaxChunks = 64;

    RecvBuffer() = default;
    RecvBuffer(const RecvBuffer&) = delete;
    RecvBuffer& operator=(const RecvBuffer&) = delete;
    ~RecvBuffer() { reset(); }

    // Free run at the end of the tail chunk, adding a chunk when the tail is
    // full. (0, null) when the chunk limit is reached.
    std::pair<uint32_t, uint8_t*> getEmptyPtr() {
        if (!m_head) {
            VX_ASSERT(m_read == 0 && m_write == 0);
            m_read = m_write = 0;
            m_head = m_tail = new Chunk;
            m_chunks = 1;
        }
        uint32_t tailOffset = m_write - (m_chunks - 1) * N;
        if (tailOffset == N) {
            if (m_chunks >= kMaxChunks) {
                VX_ASSERT_FAIL();
                return {0, nullptr};
            }
            m_tail->next = new Chunk;
            m_tail = m_tail->next;
            ++m_chunks;
            tailOffset = 0;
        }
        return {N - tailOffset, m_tail->data + tailOffset};
    }

    void addDataLen(uint32_t count) {
        if (!VX_ASSERT(uint64_t(m_write) + count <= uint64_t(m_chunks) * N)) return;
        m_write += count;
    }

    uint32_t getDataSize() const { return m_write - m_read; }
    uint32_t getReadPos() const { return m_read; }
    uint32_t getWritePos() const { return m_write; }
    uint32_t getChunkCount() const { return m_chunks; }

    // The unread bytes of the head chunk.
    std::pair<uint32_t, const uint8_t*> data() const {
        if (!m_head) return {0, nullptr};
        uint32_t len = m_chunks == 1 ? m_write - m_read : N - m_read;
        return {len, m_head->data + m_read};
    }

    // Consumes count bytes (at most one chunk's worth) from the head.
    void erase(uint32_t count) {
        if (!VX_ASSERT(count <= N && count <= getDataSize())) count = std::min(count, getDataSize());
        m_read += count;
        if (m_read < N) {
            if (m_read == m_write) m_read = m_write = 0;
            return;
        }
        if (m_chunks == 1) {
            VX_ASSERT(m_read == N && m_write == N);
            m_read = m_write = 0;
            return;
        }
        Chunk* old = m_head;
        m_head = m_head->next;
        if (!m_head) m_tail = nullptr;
        delete old;
        --m_chunks;
        m_read -= N;
        m_write -= N;
    }

    // Little-endian fields at an offset from the read position; a field that
    // straddles two chunks is assembled from both.
    uint16_t getData16(uint32_t offset) const {
        if (!VX_ASSERT(uint64_t(offset) + 2 <= getDataSize())) return 0;
        return static_cast<uint16_t>(byteAt(m_read + offset) | (byteAt(m_read + offset + 1) << 8));
    }
    uint8_t getData8(uint32_t offset) const {
        if (!VX_ASSERT(uint64_t(offset) + 1 <= getDataSize())) return 0;
        return byteAt(m_read + offset);
    }

    // Copies count unread bytes without consuming them; false when fewer are
    // buffered.
    bool getData(void* dest, uint32_t count) const {
        if (count > getDataSize()) return false;
        auto* out = static_cast<uint8_t*>(dest);
        uint32_t pos = m_read;
        const Chunk* c = m_head;
        while (count > 0 && c) {
            uint32_t inChunk = pos % N;
            uint32_t take = std::min(count, N - inChunk);
            std::memcpy(out, c->data + inChunk, take);
            out += take;
            count -= take;
            pos += take;
            c = c->next;
        }
        return count == 0;
    }

    // Releases every chunk.
    void reset() {
        while (m_head) {
            Chunk* next = m_head->next;
            delete m_head;
            m_head = next;
        }
        m_tail = nullptr;
        m_read = m_write = 0;
        m_chunks = 0;
    }

private:
    struct Chunk {
        uint8_t data[N];
        Chunk* next = nullptr;
    };

    uint8_t byteAt(uint32_t pos) const {
        const Chunk* c = m_head;
        for (uint32_t i = pos / N; i > 0 && c; --i) c = c->next;
        return c ? c->data[pos % N] : 0;
    }

    Chunk* m_head = nullptr;
    Chunk* m_tail = nullptr;
    uint32_t m_read = 0;
    uint32_t m_write = 0;
    uint32_t m_chunks = 0;
};

// The granule every quote connection uses.
constexpr uint32_t kQuoteBufferSize = 1048576;
using SendRing = Buffer<kQuoteBufferSize>;
using RecvChunks = RecvBuffer<kQuoteBufferSize>;
