// The certificate service against the SM trader library and the simulated
// certificate SDKs: the address the library reports, the SDK by its scheme,
// the handle's parameters, the results' texts and a handle freed once.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "e2e/TestAccount.h"
#include "Trade/VXTrade/CertApi.h"

using namespace vxtest;

namespace {

// The test's own hold on one simulated SDK: its controls, and its state kept
// alive while the service loads and unloads it.
class SdkControl {
public:
    // Opening the same library file again yields the module already loaded, so results set here
    // act on the instance that the service uses. When the load fails the pointers stay null, so a
    // test asks ok() before it uses the other methods.
    explicit SdkControl(const std::string& path) : m_module(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!m_module) return;
        m_setResult = reinterpret_cast<void (*)(const char*, int)>(dlsym(m_module, "SimCertSDK_SetResult"));
        m_log = reinterpret_cast<const char* (*)()>(dlsym(m_module, "SimCertSDK_Log"));
        m_open = reinterpret_cast<int (*)()>(dlsym(m_module, "SimCertSDK_OpenHandles"));
        m_reset = reinterpret_cast<void (*)()>(dlsym(m_module, "SimCertSDK_Reset"));
        // Clears what an earlier use may have left behind, so that a test can compare the whole
        // log.
        m_reset();
    }
    // Gives up only this hold; the module stays loaded while the service still has it open.
    ~SdkControl() {
        if (m_module) dlclose(m_module);
    }
    bool ok() const { return m_module && m_setResult && m_log && m_open && m_reset; }
    void setResult(const char* function, int result) { m_setResult(function, result); }
    std::string log() const { return m_log(); }
    int openHandles() const { return m_open(); }

private:
    void* m_module;
    void (*m_setResult)(const char*, int) = nullptr;
    const char* (*m_log)() = nullptr;
    int (*m_open)() = nullptr;
    void (*m_reset)() = nullptr;
};

class CertApiFixture : public TradeBaseFixture {
protected:
    // The SDK folder is static and thus shared by all CertApi objects. It is set once the base
    // fixture is up and put back in TearDown, so it does not leak into other tests.
    void SetUp() override {
        TradeBaseFixture::SetUp();
        CertApi::setSdkFolder(SIM_CERT_DIR);
    }
    void TearDown() override {
        CertApi::setSdkFolder("");
        TradeBaseFixture::TearDown();
    }
    // Logs in on the SM build of the library with the front reporting `address`.
    void loginSm(const std::string& address) {
        // The address has to be in place before the login, since the account learns it from the
        // front.
        front.setCertAddr(address);
        makeAccount("9999", SIMCTPTRADER_677SM);
        ASSERT_TRUE(loginAndWait());
    }
    static std::string sdk(const char* name) { return std::string(SIM_CERT_DIR) + "/" + name; }
};

}  // namespace

TEST_F(CertApiFixture, EnrolWithoutPinSendsThePasswordAsPinAndCleansUp) {
    SdkControl k(sdk("smk_certsdk.so"));
    ASSERT_TRUE(k.ok());
    loginSm("smk://127.0.0.1:8443");
    {
        // The inner scope ends the service before the log is read, because "Free" and "Clean" are
        // written only when it goes.
        CertApi api;
        EXPECT_EQ(api.certEnroll(account.get(), L""), nullptr);
        EXPECT_TRUE(api.isLoaded());
    }
    // In the "New" line the PIN comes before the password. No PIN was given or stored, so "secret"
    // stands in both places.
    EXPECT_EQ(k.log(),
              "Init certsdk.log\n"
              "New 9999|模拟期货|u1|secret|secret|127.0.0.1|8443|-1|60000\n"
              "CertEnroll\n"
              "Free\n"
              "Clean\n");
    EXPECT_EQ(k.openHandles(), 0);
}

TEST_F(CertApiFixture, StoredPinIsUsedWhenNoneIsGivenAndTheGivenOneWins) {
    SdkControl s(sdk("sms_certsdk.so"));
    ASSERT_TRUE(s.ok());
    loginSm("sms://cert.local:9000");
    account->setPin("7788");
    // Each temporary CertApi ends with its statement, so the SDK is loaded and released three
    // times. The control's own hold keeps one log across them.
    EXPECT_EQ(CertApi().certDelay(account.get()), nullptr);
    EXPECT_EQ(CertApi().certEnroll(account.get(), L"1234"), nullptr);
    EXPECT_EQ(CertApi().resetPin(account.get(), L"4321"), nullptr);
    const std::string log = s.log();
    // The enrolment delay gives no PIN, so the stored 7788 is used; the enrolment after it gives
    // 1234, which takes its place.
    EXPECT_NE(log.find("|u1|7788|secret|cert.local|9000|"), std::string::npos);
    EXPECT_NE(log.find("|u1|1234|secret|"), std::string::npos);
    EXPECT_NE(log.find("CertDelay\n"), std::string::npos);
    // For resetPin the argument is the new PIN, handed to the SDK's reset call.
    EXPECT_NE(log.find("ResetPin 4321\n"), std::string::npos);
}

// A failed operation frees its handle at once; the unload must not free it again.
TEST_F(CertApiFixture, WrongPinFreesTheHandleOnceAndSaysSo) {
    SdkControl i(sdk("smi_certsdk.so"));
    ASSERT_TRUE(i.ok());
    loginSm("smi://127.0.0.1:1");
    i.setResult("CertEnroll", 0xA000401);
    {
        CertApi api;
        EXPECT_STREQ(api.certEnroll(account.get(), L"0000"), L"PIN 不正确");
    }
    EXPECT_EQ(i.log().find("Free (unknown handle)"), std::string::npos);
    const std::string log = i.log();
    size_t frees = 0;
    // Searching for "Free" alone also counts a line such as "Free (unknown handle)", so a second
    // free is found in either form.
    for (size_t at = log.find("Free"); at != std::string::npos; at = log.find("Free", at + 1)) ++frees;
    EXPECT_EQ(frees, 1u);
    EXPECT_NE(log.find("Clean\n"), std::string::npos);
    EXPECT_EQ(i.openHandles(), 0);
}

// The three stages fail in turn: Init, New and the operation itself. Each earlier result is set
// back to 0 first, or the later stage would not be reached.
TEST_F(CertApiFixture, SdkFailuresAreReturnedAsTheirTexts) {
    SdkControl k(sdk("smk_certsdk.so"));
    ASSERT_TRUE(k.ok());
    loginSm("smk://127.0.0.1:8443");
    k.setResult("Init", 0xA000300);
    EXPECT_STREQ(CertApi().certDelay(account.get()), L"连接出错");
    k.setResult("Init", 0);
    k.setResult("New", 0xA000407);
    EXPECT_STREQ(CertApi().certDelay(account.get()), L"错误的用户名或密码");
    k.setResult("New", 0);
    k.setResult("ResetPin", 0x1234);
    // 0x1234 has no text of its own and falls back to the general one.
    EXPECT_STREQ(CertApi().resetPin(account.get(), L"9"), L"未定义错误");
    EXPECT_EQ(k.openHandles(), 0);
}

TEST_F(CertApiFixture, AddressProblemsAreReportedBeforeAnySdkIsLoaded) {
    struct Case {
        std::string address;
        const wchar_t* error;
    };
    // In turn: a scheme with no SDK, an address with a slash missing, and a host of 64 characters,
    // which is refused although its form is right.
    const Case cases[] = {{"smq://h:1", L"未知的证书类型"},
                          {"smk:/h:1", L"证书地址解析失败"},
                          {"smk://" + std::string(64, 'h') + ":1", L"证书地址解析失败"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        loginSm(c.address);
        CertApi api;
        EXPECT_STREQ(api.certEnroll(account.get(), L"1"), c.error);
        EXPECT_FALSE(api.isLoaded());
        // Every pass logs in with a new account, so the old one is stopped and released first.
        account->stop();
        account.reset();
    }
}

// The default library has no SM login and so reports no address. A null account is answered with a
// text as well.
TEST_F(CertApiFixture, LibraryWithoutSmLoginHasNoCertificateServer) {
    makeAccount();
    ASSERT_TRUE(loginAndWait());
    EXPECT_STREQ(CertApi().certEnroll(account.get(), L"1"), L"获取证书服务器为空");
    EXPECT_STREQ(CertApi().load(nullptr, nullptr), L"账号信息为空");
}

TEST_F(CertApiFixture, MissingSdkOrMissingExportFailsToLoad) {
    loginSm("smk://127.0.0.1:8443");
    // An empty folder stands for the missing SDK; the "noreset" folder then has the file, but one
    // without a needed export.
    TempDir empty;
    CertApi::setSdkFolder(empty.str());
    EXPECT_STREQ(CertApi().certEnroll(account.get(), L"1"), L"加载证书SDK失败");
    SdkControl partial(sdk("noreset/smk_certsdk.so"));
    CertApi::setSdkFolder(sdk("noreset"));
    CertApi api;
    EXPECT_STREQ(api.resetPin(account.get(), L"1"), L"加载证书SDK失败");
    EXPECT_FALSE(api.isLoaded());
    // The empty log shows that the exports are checked before any of them is called: not even Init
    // ran.
    EXPECT_EQ(partial.log(), "");
}
