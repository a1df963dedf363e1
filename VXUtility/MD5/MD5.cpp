/*
 * Computes an MD5 digest incrementally through one OpenSSL context: update feeds bytes, final ends
 * the computation and stores the result, and hex only formats what is stored. The static helpers
 * run that sequence on a temporary object.
 */
#include "VXUtility/MD5/MD5.h"

#include <openssl/evp.h>

#include "Include/VXLog.h"

MD5::MD5() {
    m_ctx = EVP_MD_CTX_new();
    if (!m_ctx || EVP_DigestInit_ex(m_ctx, EVP_md5(), nullptr) != 1) {
        VX_ASSERT_FAIL();
        VXLOG_ERR("MD5: digest context could not be initialised");
        EVP_MD_CTX_free(m_ctx);
        // A null context marks the object unusable: update then ignores its input and final
        // returns the zero-filled digest.
        m_ctx = nullptr;
    }
}

MD5::~MD5() { EVP_MD_CTX_free(m_ctx); }

void MD5::update(const void* data, size_t length) {
    if (length == 0) return;
    if (!VX_ASSERT(m_ctx && !m_final && data)) return;
    if (EVP_DigestUpdate(m_ctx, data, length) != 1) {
        VX_ASSERT_FAIL();
    }
}

const MD5::Digest& MD5::final() {
    if (m_final) return m_digest;
    m_final = true;
    if (!VX_ASSERT(m_ctx)) return m_digest;
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(m_ctx, m_digest.data(), &len) != 1 || len != kDigestSize) {
        VX_ASSERT_FAIL();
        m_digest.fill(0);
    }
    return m_digest;
}

std::string MD5::hex() const { return toHex(m_digest); }

MD5::Digest MD5::of(const void* data, size_t length) {
    MD5 md5;
    md5.update(data, length);
    // The reference is copied into the returned value before md5 is destroyed.
    return md5.final();
}

std::string MD5::hexOf(const void* data, size_t length) { return toHex(of(data, length)); }

std::string MD5::toHex(const Digest& digest) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(kDigestSize * 2, '0');
    for (size_t i = 0; i < kDigestSize; ++i) {
        // High nibble first: 0x3C gives "3C".
        text[2 * i] = kDigits[digest[i] >> 4];
        text[2 * i + 1] = kDigits[digest[i] & 0x0F];
    }
    return text;
}
