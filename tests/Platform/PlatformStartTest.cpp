// The environment the toolkit starts in: GL is left off unless the user chose
// otherwise, since a GL probe at the first start of an X session keeps the
// software GL driver resident for the program's life. Each case runs in a
// process of its own: the preparation runs once a process.

#include "Platform/UI/PlatformStart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/ChildProcess.h"

namespace {

// A fresh program each time (the preparation runs once a process, and a fork
// would inherit a parent's that ran): GDK_GL as VX_GIVEN says ("-" unset),
// then the preparation, then the variable reported.
TEST(PlatformStartChild, ReportsGdkGl) {
    CHILD_ONLY();
    const std::string given = vxtest::child::arg("VX_GIVEN");
    if (given == "-") ::unsetenv("GDK_GL");
    else ::setenv("GDK_GL", given.c_str(), 1);
    PlatformStart::prepareEnvironment();
    const char* now = std::getenv("GDK_GL");
    vxtest::child::report(now ? std::string("GDK_GL=") + now : "unset");
}

TEST(PlatformStartTest, GlIsLeftOffUnlessTheUserChose) {
    struct Case {
        const char* given;  // GDK_GL before the start; "-" unset
        const char* after;
    } cases[] = {{"-", "disable"}, {"always", "always"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        vxtest::ChildProcess child("PlatformStartChild.ReportsGdkGl", {{"VX_GIVEN", c.given}});
        ASSERT_TRUE(child.started()) << child.output();
        const auto line = child.nextLine();
        ASSERT_TRUE(line) << child.output();
        EXPECT_EQ(*line, std::string("GDK_GL=") + c.after);
        EXPECT_EQ(child.wait(), 0);
    }
}

}  // namespace
