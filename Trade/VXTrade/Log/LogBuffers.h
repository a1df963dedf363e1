#pragma once
// A chain of 4096-byte blocks that records are appended to in memory and that
// is written to a file in one go. One allocation per block; a record may
// straddle blocks. Not locked: its owner (LogAccOrders) guards it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class LogBuffers {
public:
    static constexpr uint32_t kBlockSize = 4096;

    LogBuffers();
    ~LogBuffers();
    LogBuffers(const LogBuffers&) = delete;
    LogBuffers& operator=(const LogBuffers&) = delete;

    void addData(const void* bytes, size_t count);
    // Links an empty block after the tail and makes it the tail.
    void newBuf();
    // Appends the chain to "<folder>/<name>_1" (a new file first gets the 32-bit
    // version 1) and starts a fresh chain; false, with the chain kept and the
    // file as it was, when the file opens neither way or a write fails.
    bool save(const std::string& folder, const std::string& name);

    // Moves `newer`'s records behind this chain's and leaves `newer` a fresh
    // chain: the blocks themselves when this chain is empty, else a copy.
    void takeFrom(LogBuffers& newer);

    bool empty() const { return !m_head->next && m_used == 0; }
    // The bytes of the chain in order (diagnostics and tests).
    std::string bytes() const;

private:
    struct Block {
        char data[kBlockSize];
        std::unique_ptr<Block> next;
    };
    void reset();

    std::unique_ptr<Block> m_head;
    Block* m_tail;
    uint32_t m_used = 0;
};
