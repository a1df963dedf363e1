// The login records that carry a plain password, PIN or authentication code are
// built on the sender's stack and wiped once the library has taken them: what
// the library was given is checked in the record it saw, what stays behind in
// the record's memory after the call has returned.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Account/AccountMgrFixture.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/TradeApi/CTP/CTPXXXTrader.h"
#include "Trade/VXTrade/TradeApi/TradeLoader.h"
#include "Trade/VXTrade/TradeApi/TraderReleaser.h"
#include "TradeApi/FakeLibraries.h"

namespace {

// What a login request carried, and where its record lay.
struct Sent {
    std::string bytes;
    const void* where = nullptr;
    size_t size = 0;

    template <class Rec>
    int keep(const Rec* p) {
        bytes.assign(reinterpret_cast<const char*>(p), sizeof *p);
        where = p;
        size = sizeof *p;
        return 0;
    }
};

struct PlainLib : vxtest::fake677::Lib {
    Sent sent;
    int ReqAuthenticate(CTP_677::CThostFtdcReqAuthenticateField* p, int) override { return sent.keep(p); }
    int ReqUserLogin(CTP_677::CThostFtdcReqUserLoginField* p, int) override { return sent.keep(p); }
};

struct CertLib : vxtest::fakeSM::Lib {
    Sent sent;
    int ReqUserLoginSM(CTP_677_SM::CThostFtdcReqUserLoginSMField* p, int) override { return sent.keep(p); }
};

class BoundAccount : public Account {
public:
    using Account::Account;
    template <class Adapter, class Lib>
    void attach(Lib& lib, int variant) {
        auto adapter = std::make_unique<Adapter>(getSelf(), nullptr);
        adapter->attach(&lib);
        std::lock_guard g(apiLock());
        adoptApiUnsafe(std::move(adapter), variant);
    }
};

// The sender runs below a padded frame, so the record's memory is left as the
// sender left it while the check below runs in the padding's place.
__attribute__((noinline)) void sendBelowPadding(const std::function<void()>& send) {
    volatile char pad[16384];
    pad[0] = 1;
    send();
    pad[sizeof pad - 1] = pad[0];
}

// Reads the memory of a finished call's frame, which the sanitizer would
// otherwise refuse as out of scope.
__attribute__((noinline, no_sanitize("address"))) bool leftAllZero(const void* where, size_t size) {
    const volatile unsigned char* p = static_cast<const volatile unsigned char*>(where);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != 0) return false;
    return true;
}

bool holds(const std::string& bytes, const char* text) { return bytes.find(text) != std::string::npos; }

class LoginRecordWipeTest : public ::testing::Test {
protected:
    void SetUp() override { accmgr::installDefaultServer(); }
    void TearDown() override {
        if (account) account->releaseApi();
        // The release runs on the releaser: the library must outlive it.
        TraderReleaser::getInstance().drain();
        account.reset();
        TradeServers::getInstance().setDefServerSource({});
    }
    std::shared_ptr<BoundAccount> make() {
        account = std::make_shared<BoundAccount>(7, "u7", L"", "Pw-81kq-secret");
        account->_setPin(L"Pin-5512");
        return account;
    }

    // Declared before the account: the libraries outlive its release.
    CertLib certLib;
    PlainLib plainLib;
    std::shared_ptr<BoundAccount> account;
};

TEST_F(LoginRecordWipeTest, TheCertificateLoginRecordIsWipedAfterTheSend) {
    CertLib& lib = certLib;
    make()->attach<CTP_677_SM::CTPTrader>(lib, TradeLoader::kV677SM);
    sendBelowPadding([&] { account->OnFrontConnected(); });
    ASSERT_NE(lib.sent.where, nullptr);
    EXPECT_TRUE(holds(lib.sent.bytes, "Pw-81kq-secret"));
    EXPECT_TRUE(holds(lib.sent.bytes, "Pin-5512"));
    EXPECT_TRUE(leftAllZero(lib.sent.where, lib.sent.size));
}

// The authentication record holds no password but the broker's code, and the
// plain login that follows it holds the password.
TEST_F(LoginRecordWipeTest, TheAuthenticationAndPlainLoginRecordsAreWipedAfterTheSend) {
    PlainLib& lib = plainLib;
    make()->attach<CTP_677::CTPTrader>(lib, TradeLoader::kV677);
    sendBelowPadding([&] { account->OnFrontConnected(); });
    ASSERT_NE(lib.sent.where, nullptr);
    EXPECT_TRUE(holds(lib.sent.bytes, "u7"));
    EXPECT_TRUE(leftAllZero(lib.sent.where, lib.sent.size));

    lib.sent = {};
    sendBelowPadding([&] { EXPECT_TRUE(account->reqUserLogin()); });
    ASSERT_NE(lib.sent.where, nullptr);
    EXPECT_TRUE(holds(lib.sent.bytes, "Pw-81kq-secret"));
    EXPECT_TRUE(leftAllZero(lib.sent.where, lib.sent.size));
}

}  // namespace
