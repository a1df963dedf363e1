#pragma once
// Local-file scrambler: a reversible, length-keeping byte transformation for
// files and database values that hold credentials or edition data. Each stored
// byte is the plain byte XOR a byte of a fixed table XOR the previous stored
// byte; one state runs through all pieces of one file or value.

#include <cstddef>
#include <cstdint>
#include <memory>

class VXSecret {
public:
    // Spare bytes after the plain text returned by load(); the in-place JSON
    // parser writes its terminator there.
    static constexpr size_t kSpareBytes = 4;
    // Largest file load() accepts; credential and edition files are tiny, so a
    // larger one is damage, not data, and must not drive the allocation.
    static constexpr size_t kMaxFileBytes = 64u * 1024 * 1024;
    // Previous-byte value a fresh state starts from.
    static constexpr uint8_t kStartByte = 0xA7;

    // A fresh state: table position 0, previous byte kStartByte.
    VXSecret() = default;

    // Unscrambles count bytes from in to out (they may be the same buffer) and
    // advances the state; successive calls continue one stream.
    void decode(const uint8_t* in, size_t count, uint8_t* out);
    // The encoding direction with the same state rules.
    void encode(const uint8_t* in, size_t count, uint8_t* out);

    // Reads and unscrambles a whole file. The buffer holds the plain bytes
    // followed by kSpareBytes zero bytes; length receives the file's length.
    // Null (with an "assert" record) when the file cannot be read.
    static std::unique_ptr<char[]> load(const char* path, size_t& length);

    // The fixed table byte at a position (tests check the wrap-around).
    static uint8_t tableByte(uint8_t pos);

private:
    uint8_t m_pos = 0;
    uint8_t m_prev = kStartByte;
};
