/*
 * Checks that proxy settings survive JSON loading and saving, that they turn a front address into
 * the URL form with the proxy attached, and that an unknown type is refused. The tests work on one
 * shared ProxyConfigure instance, so the fixture puts it back to a known state around each of
 * them. Files go into a temporary folder owned by the fixture. AssertCounter tells a failure that
 * leaves an assertion record from a quiet one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Halvane/Configure/Proxy/ProxyConfigure.h"
#include "support/TestSupport.h"

namespace {

// The settings object is process-wide: each test starts from the defaults.
class ProxyConfigureTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Also called inside tests, between table rows and before a reload, so that values seen
    // afterwards must have come from the file.
    static void reset() {
        ProxyConfigure& p = ProxyConfigure::getInstance();
        p.setEnabled(false);
        p.setType(ProxyConfigure::TypeSocks5);
        p.setHost(nullptr);
        p.setPort(0);
        p.setUser(nullptr);
        p.setPassword(nullptr);
    }
    // Each call overwrites the same file. The path comes back by value, so in
    // load(write(...).c_str()) the temporary string lives until load has returned.
    std::string write(const std::string& json) {
        const auto path = dir_ / "Proxy.json";
        vxtest::writeFile(path, json);
        return path.string();
    }
    vxtest::TempDir dir_;
};

}  // namespace

TEST_F(ProxyConfigureTest, LoadReadsTypedValuesAndDefaults) {
    ProxyConfigure& p = ProxyConfigure::getInstance();
    EXPECT_TRUE(p.load((dir_ / "none.json").c_str()));  // no file: defaults stand
    auto s = p.getSettings();
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.type, ProxyConfigure::TypeSocks5);
    EXPECT_EQ(s.port, 0);

    struct Case {
        const char* json;
        bool enabled;
        int type;
        const char* host;
        int port;
    } cases[] = {
        {R"({"Enable":true,"Type":0,"Host":"127.0.0.1","Port":1080,"User":"u","Password":"p"})", true, 0,
         "127.0.0.1", 1080},
        {R"({"Enable":"true","Type":-1,"Port":1080.0})", false, 2, "", 0},  // mistyped: defaults, type kept
        {R"({"Type":3,"Host":"127.0.0.1","Port":-5})", false, 3, "127.0.0.1", -5},
    };
    for (const auto& c : cases) {
        reset();
        ASSERT_TRUE(p.load(write(c.json).c_str())) << c.json;
        s = p.getSettings();
        EXPECT_EQ(s.enabled, c.enabled) << c.json;
        EXPECT_EQ(s.type, c.type) << c.json;
        EXPECT_EQ(s.host, c.host) << c.json;
        EXPECT_EQ(s.port, c.port) << c.json;
    }
    // s still holds the last row, which has no User key. The "u" loaded by the first row was
    // cleared by reset.
    EXPECT_EQ(s.user, "");

    // Truncated JSON is an error, unlike the missing file above, which counts as success.
    EXPECT_FALSE(p.load(write("{\"Enable\":tru").c_str()));
}

TEST_F(ProxyConfigureTest, SaveWritesKeysInOrderPrivatelyAndResolves) {
    ProxyConfigure& p = ProxyConfigure::getInstance();
    p.setEnabled(true);
    p.setType(ProxyConfigure::TypeSocks4a);
    p.setHost(L"127.0.0.1");
    p.setPort(1080);
    p.setUser(L"用户");
    p.setPassword(L"pw");
    const auto path = dir_ / "Proxy.json";
    ASSERT_TRUE(p.save(path.c_str()));
    EXPECT_EQ(vxtest::readFile(path),
              R"({"Enable":true,"Type":1,"Host":"127.0.0.1","Port":1080,"User":"用户","Password":"pw"})");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the password is in plain text
    EXPECT_FALSE(p.getProxyAddr().empty());

    reset();
    ASSERT_TRUE(p.load(path.c_str()));
    EXPECT_EQ(p.getSettings().user, "用户");
    EXPECT_EQ(p.getSettings().password, "pw");
}

TEST_F(ProxyConfigureTest, CtpAddressProxyForms) {
    ProxyConfigure& p = ProxyConfigure::getInstance();
    p.setHost(L"10.1.1.1");
    p.setPort(1080);
    p.setUser(L"u");
    p.setPassword(L"pw");
    struct Case {
        uint8_t type;
        const char* front;
        bool ok;
        const char* out;
    } cases[] = {
        {2, "tcp://180.168.146.187:10201", true, "socks5://180.168.146.187:10201/u:pw@10.1.1.1:1080"},
        {1, "tcp://180.168.146.187:10201", true, "socks4://180.168.146.187:10201/u:pw@10.1.1.1:1080"},
        {0, "tcp://180.168.146.187:10201", true, "socks5://180.168.146.187:10201/:@127.0.0.1:3080"},
        {2, "180.168.146.187:10201", false, ""},
        {3, "tcp://180.168.146.187:10201", false, ""},
    };
    for (const auto& c : cases) {
        p.setType(c.type);
        char buf[260];
        vxtest::AssertCounter asserts;
        EXPECT_EQ(p.getCTPAddr(buf, sizeof buf, c.front), c.ok) << int(c.type) << c.front;
        EXPECT_STREQ(buf, c.out);
        EXPECT_EQ(asserts.delta(), c.type == 3 ? 1u : 0u);
    }
    // Cut to the buffer: still true, with an assertion record.
    p.setType(2);
    char small[16];
    vxtest::AssertCounter asserts;
    EXPECT_TRUE(p.getCTPAddr(small, sizeof small, "tcp://180.168.146.187:10201"));
    // 15 characters plus the terminator fill the 16 bytes.
    EXPECT_STREQ(small, "socks5://180.16");
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST_F(ProxyConfigureTest, UnknownTypeFailsTheHandshake) {
    ProxyConfigure& p = ProxyConfigure::getInstance();
    p.setType(3);
    vxtest::AssertCounter asserts;
    // Descriptor -1 could fail by itself, so the assertion count is what shows that the type was
    // rejected.
    EXPECT_FALSE(p.handle_connect(-1, "127.0.0.1", 1));
    EXPECT_EQ(asserts.delta(), 1u);
}
