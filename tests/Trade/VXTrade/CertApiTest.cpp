// The certificate service's own rules: the server address and the SDK's
// result texts.

#include <gtest/gtest.h>

#include "Trade/VXTrade/CertApi.h"

namespace {

// Runs tables of addresses and result codes through CertApi and compares the wide texts that come
// back. The helper turns the null that means success into an empty string, so one table column can
// hold either an expected error or its absence.
std::wstring parse(const std::string& address, CertApi::Address& out) {
    const wchar_t* error = CertApi::parseAddress(address, out);
    return error ? error : L"";
}

}  // namespace

TEST(CertApiTest, AddressNamesTheSdkByItsSchemeAndSplitsHostAndPort) {
    struct Case {
        std::string address;
        std::wstring error;
        const char* library;
        const char* host;
        int port;
    };
    // Must outlive the table below, which keeps only the pointer from c_str().
    const std::string host63(63, 'h');
    const Case cases[] = {
        {"smk://cert.example.com:8443", L"", "smk_certsdk.so", "cert.example.com", 8443},
        {"sms://10.0.0.1:443", L"", "sms_certsdk.so", "10.0.0.1", 443},
        {"smi://" + host63 + ":1", L"", "smi_certsdk.so", host63.c_str(), 1},
        {"smx://h:1", L"未知的证书类型", nullptr, nullptr, 0},
        {"https://h:1", L"未知的证书类型", nullptr, nullptr, 0},
        {"sm", L"未知的证书类型", nullptr, nullptr, 0},
        {"", L"未知的证书类型", nullptr, nullptr, 0},
        {"smk:/h:1", L"证书地址解析失败", nullptr, nullptr, 0},
        {"smk://h", L"证书地址解析失败", nullptr, nullptr, 0},
        {"smk://h:", L"证书地址解析失败", nullptr, nullptr, 0},
        {"smk://h:12x", L"证书地址解析失败", nullptr, nullptr, 0},
        {"smk://:1", L"证书地址解析失败", nullptr, nullptr, 0},
        // One character over the SDK's host field: refused, never cut or copied past it.
        {"smk://" + host63 + "h:1", L"证书地址解析失败", nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // A new result for each address, so values parsed for an earlier case cannot satisfy this
        // one.
        CertApi::Address out;
        EXPECT_EQ(parse(c.address, out), c.error);
        // Refused addresses have no library in the table, and nothing is asserted about what they
        // leave in out.
        if (!c.library) continue;
        EXPECT_STREQ(out.library, c.library);
        EXPECT_EQ(out.host, c.host);
        EXPECT_EQ(out.port, c.port);
    }
}

// Unknown codes must give a fallback text and not null. Direct neighbours of known codes are
// included: 0xA000105 has its own text, 0xA000106 does not.
TEST(CertApiTest, ErrorTextsFollowTheSdkCodes) {
    struct Case {
        int code;
        const wchar_t* text;
    };
    for (Case c : {Case{0, L"成功"}, Case{0xA000001, L"失败"}, Case{0xA000105, L"协同签名失败"},
                   Case{0xA000202, L"缓冲区太小"}, Case{0xA000302, L"响应错误"}, Case{0xA000401, L"PIN 不正确"},
                   Case{0xA000409, L"用户登录错误次数过多，账户已锁定"}, Case{0xA00040A, L"未定义错误"},
                   Case{0xA000106, L"未定义错误"}, Case{-1, L"未定义错误"}, Case{1, L"未定义错误"}})
        EXPECT_STREQ(CertApi::errorText(c.code), c.text) << std::hex << c.code;
}
