#pragma once
// A password or PIN held masked in memory. Its owner guards it with its own
// lock; the plain text exists only in a SecretChars::Plain on the stack of the
// call that needs it, and is wiped when that ends.

#include <cstddef>
#include <cstring>
#include <string.h>

#include "Include/VXLog.h"

template <size_t N>
class SecretChars {
    static_assert(N >= 2, "room for one byte and the terminator");

public:
    static constexpr size_t kMaxLength = N - 1;
    // 0xFF occurs neither in UTF-8 nor in GBK text, so no password byte is
    // masked into the terminator.
    static constexpr unsigned char kMask = 0xFF;

    SecretChars() { m_chars[0] = 0; }
    ~SecretChars() { explicit_bzero(m_chars, sizeof m_chars); }
    SecretChars(const SecretChars& other) { std::memcpy(m_chars, other.m_chars, N); }
    SecretChars& operator=(const SecretChars& other) {
        if (this != &other) std::memcpy(m_chars, other.m_chars, N);
        return *this;
    }

    // Stores at most N - 1 bytes of the text, masked; null or empty clears.
    void setPwd(const char* text) {
        explicit_bzero(m_chars, sizeof m_chars);
        if (!text) return;
        size_t i = 0;
        for (; i < kMaxLength && text[i] != 0; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == kMask) {
                // Would read back as the end of the text: say so rather than
                // keep a silently shortened password.
                VX_ASSERT_FAIL();
                break;
            }
            m_chars[i] = static_cast<char>(c ^ kMask);
        }
        if (i == kMaxLength && text[i] != 0) VX_ASSERT_FAIL();
        m_chars[i] = 0;
    }

    void clear() { explicit_bzero(m_chars, sizeof m_chars); }
    bool empty() const { return m_chars[0] == 0; }

    // The plain text of a holder for the length of one call.
    class Plain {
    public:
        explicit Plain(const SecretChars& holder) {
            // Only the first N - 1 stored bytes count, whatever the last one holds.
            std::memcpy(m_text, holder.m_chars, kMaxLength);
            m_text[kMaxLength] = 0;
            for (size_t i = 0; i < kMaxLength && m_text[i] != 0; ++i) {
                m_text[i] = static_cast<char>(static_cast<unsigned char>(m_text[i]) ^ kMask);
            }
        }
        ~Plain() { wipe(); }
        Plain(const Plain&) = delete;
        Plain& operator=(const Plain&) = delete;

        const char* c_str() const { return m_text; }
        size_t size() const { return std::strlen(m_text); }
        bool empty() const { return m_text[0] == 0; }
        void wipe() { explicit_bzero(m_text, sizeof m_text); }

    private:
        char m_text[N];
    };

private:
    char m_chars[N];
};
