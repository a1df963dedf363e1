/*
 * Runs the scramble program through the shell and judges it by its exit status and the files it
 * writes. Text it encodes must load through JDocSecret and decode back to the same bytes. Bad
 * arguments must end in status 2, a missing input or an output folder that does not exist in 1.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "VXUtility/Json/JDoc.h"
#include "support/TestSupport.h"

namespace {

int runScramble(const std::string& args) {
    const std::string cmd = std::string(VX_SCRAMBLE_PATH) + " " + args + " 2>/dev/null";
    const int rc = std::system(cmd.c_str());
    // A shell that did not exit normally gives -1, which matches none of the statuses the tests
    // expect.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

TEST(ScrambleTool, EncodesFixturesTheProgramReadsAndDecodesThemBack) {
    vxtest::TempDir dir;
    const std::string plain = R"({"AppName":"交易终端","SoftType":1})";
    vxtest::writeFile(dir / "License.json", plain);
    const std::string in = (dir / "License.json").string();
    const std::string enc = (dir / "License").string();
    const std::string dec = (dir / "back.json").string();

    ASSERT_EQ(runScramble("enc " + in + " " + enc), 0);
    EXPECT_NE(vxtest::readFile(enc), plain);
    JDocSecret doc;
    ASSERT_TRUE(doc.load(enc.c_str()));
    EXPECT_EQ(doc["AppName"].toStrW(), L"交易终端");

    ASSERT_EQ(runScramble("dec " + enc + " " + dec), 0);
    EXPECT_EQ(vxtest::readFile(dec), plain);
}

TEST(ScrambleTool, RefusesBadArgumentsAndMissingInput) {
    vxtest::TempDir dir;
    const std::string out = (dir / "out").string();
    EXPECT_EQ(runScramble("xor a b"), 2);
    EXPECT_EQ(runScramble("enc"), 2);
    EXPECT_EQ(runScramble("enc " + (dir / "missing").string() + " " + out), 1);
    vxtest::writeFile(dir / "in", "{}");
    EXPECT_EQ(runScramble("enc " + (dir / "in").string() + " " + (dir / "nofolder" / "x").string()), 1);
}
