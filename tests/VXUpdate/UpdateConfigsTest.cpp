/*
 * Loads UpdateConfigs from small JSON files in a temporary folder and checks the resulting fields
 * and the asserts raised on the way. The first test is driven by a table, with a new folder and a
 * new object for each row so that no value carries over. The second looks at the server list
 * alone.
 */
#include <gtest/gtest.h>

#include "VXUpdate/UpdateConfigs.h"
#include "support/TestSupport.h"

namespace {

struct ConfigCase {
    const char* name;
    const char* file;  // nullptr: no file
    bool loaded;
    int32_t brokerId;
    const char* updateName;
    const char* appName;
    int32_t timeOut;
    size_t servers;
};

// Every way "Update.json" can be missing, partial or mistyped.
TEST(UpdateConfigsTest, FileKeysAndDefaults) {
    // A file that can't be parsed leaves both names empty, while a parsed one without the keys
    // gives "ZIVUV" and "KTW". In the last row each mistyped key falls back by itself, and one of
    // four IPs entries survives: 70000 doesn't fit a 16-bit port, 1 is no host text and "x" is no
    // pair.
    const ConfigCase cases[] = {
        {"no file", nullptr, false, 1888, "", "", 1000, 0},
        {"not JSON", "{\"UpdateServer\":", false, 1888, "", "", 1000, 0},
        {"no UpdateServer", "{}", true, 1888, "ZIVUV", "KTW", 1000, 0},
        {"all keys", R"({"UpdateServer":{"BrokerID":9000,"UpdateName":"UPD","AppName":"HALV","TimeOut":2500,)"
                     R"("IPs":[["127.0.0.1",7001],["update.example",7002]]}})",
         true, 9000, "UPD", "HALV", 2500, 2},
        {"mistyped keys", R"({"UpdateServer":{"BrokerID":"9000","UpdateName":5,"AppName":[],"TimeOut":-1,)"
                          R"("IPs":[["h",70000],[1,2],"x",["ok",1]]}})",
         true, 1888, "ZIVUV", "KTW", 1000, 1},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::TempDir dir;
        const auto path = dir / "Update.json";
        if (c.file) vxtest::writeFile(path, c.file);
        UpdateConfigs configs;
        vxtest::AssertCounter asserts;
        EXPECT_EQ(configs.load(path.c_str()), c.loaded);
        // Mistyped values fall back silently; an assert is expected just when load() fails.
        if (c.loaded) EXPECT_EQ(asserts.delta(), 0u);
        else EXPECT_GE(asserts.delta(), 1u);
        EXPECT_EQ(configs.brokerId, c.brokerId);
        EXPECT_EQ(configs.updateName, c.updateName);
        EXPECT_EQ(configs.appName, c.appName);
        EXPECT_EQ(configs.timeOutMs, c.timeOut);
        EXPECT_EQ(configs.servers.size(), c.servers);
    }
}

TEST(UpdateConfigsTest, ServersKeepFileOrder) {
    UpdateConfigs configs;
    vxtest::TempDir dir;
    // Hosts and ports both descend here, so sorting by either would show.
    vxtest::writeFile(dir / "Update.json", R"({"UpdateServer":{"IPs":[["b",2],["a",1]]}})");
    ASSERT_TRUE(configs.load((dir / "Update.json").c_str()));
    ASSERT_EQ(configs.servers.size(), 2u);
    EXPECT_EQ(configs.servers[0]->host, "b");
    EXPECT_EQ(configs.servers[0]->port, 2);
    EXPECT_EQ(configs.servers[1]->host, "a");
}

}  // namespace
