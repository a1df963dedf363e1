// The address launcher: which addresses it hands on (http, https and file
// only, so a configured link can never name a program), and the file address
// of a local path.

#include "Platform/Shell/UriLauncher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(UriLauncherTest, OnlyWebAndFileAddressesAreLaunched) {
    struct Case {
        const char* uri;
        bool launched;
    } cases[] = {
        {"http://h.test/a", true},   {"HTTPS://h.test/?t=1", true}, {"file:///home/u/User", true},
        {"http://", false},          {"notepad.exe", false},        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false}, {"ftp://h.test/", false},  {"", false},
        {"smb://h/share", false},    {"httpx://h", false},
    };
    std::vector<std::string> seen;
    UriLauncher::Handler previous = UriLauncher::setHandler([&](const std::string& uri) {
        seen.push_back(uri);
        return UriLauncher::Status{true, {}};
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        seen.clear();
        const UriLauncher::Status s = UriLauncher::launch(c.uri);
        EXPECT_EQ(s.ok, c.launched);
        EXPECT_EQ(!s.ok, !s.why.empty());
        EXPECT_EQ(seen.size(), c.launched ? 1u : 0u);
    }
    // A failing handler's reason reaches the caller.
    UriLauncher::setHandler([](const std::string&) { return UriLauncher::Status{false, "no browser"}; });
    EXPECT_EQ(UriLauncher::launch("https://h.test").why, "no browser");
    UriLauncher::setHandler(previous);
}

TEST(UriLauncherTest, FileUriOfAPath) {
    EXPECT_EQ(UriLauncher::fileUri("/home/u/User"), "file:///home/u/User");
    EXPECT_EQ(UriLauncher::fileUri("rel/x"), "file:///rel/x");
}

}  // namespace
