/*
 * Works out the program's folders from an executable path and the environment, then checks both
 * the names and what exists on disk. The installation tree comes from the executable's path, the
 * data tree from the environment or a flag, and the account tree from a login id below the data
 * tree. Calls build on one another: chooseDataRoot, then setDataRoot, then setAccount. A fixture
 * points the environment at a temporary folder, so that real folders can be made and looked up.
 */
#include "VXConfig/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using vxtest::ScopedEnv;

std::string narrow(const wchar_t* w) { return to_narrowString(w); }

}  // namespace

TEST(PathConfig, InstallationFoldersFromTheExecutable) {
    PathConfig paths(L"/A/B/prog");
    EXPECT_STREQ(paths.dirExeA(), "/A/B");
    EXPECT_STREQ(paths.dirRootA(), "/A/B");  // a copy until the installation is set
    ASSERT_TRUE(paths.setInstallFolders());

    const struct {
        const char* narrow;
        const wchar_t* wide;  // null for the narrow-only slots
        const char* expected;
    } slots[] = {
        {paths.dirExeA(), paths.dirExeW(), "/A/B"},
        {paths.dirRootA(), paths.dirRootW(), "/A"},
        {paths.dirCfgA(), paths.dirCfgW(), "/A/cfg"},
        {paths.dirTradeCfgA(), paths.dirTradeCfgW(), "/A/cfg/TradeCfg"},
        {paths.dirResA(), paths.dirResW(), "/A/Res"},
        {paths.dirCfgBlockA(), nullptr, "/A/cfg/Block"},
    };
    for (const auto& s : slots) {
        EXPECT_STREQ(s.narrow, s.expected);
        if (s.wide) {
            EXPECT_EQ(narrow(s.wide), s.expected);
        }
    }
}

// Each test of a program's pictures sets the installation folders again; a second
// call climbed one more folder and the resource folder lost its images.
TEST(PathConfig, InstallationFoldersSetAgainStayTheSame) {
    PathConfig paths(L"/A/B/prog");
    // The root has to come from the executable's folder on every pass: /A/B gives /A each time,
    // whereas climbing from the last root would leave /A on the second.
    for (int call = 1; call <= 3; ++call) {
        SCOPED_TRACE(call);
        ASSERT_TRUE(paths.setInstallFolders());
        EXPECT_STREQ(paths.dirRootA(), "/A");
        EXPECT_EQ(narrow(paths.dirRootW()), "/A");
        EXPECT_STREQ(paths.dirResA(), "/A/Res");
        EXPECT_STREQ(paths.dirCfgA(), "/A/cfg");
    }
}

TEST(PathConfig, ProgramTableStartsFromTheRunningExecutable) {
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(fs::path(PathConfig::getInstance().dirExeA()), exe.parent_path());
    EXPECT_EQ(fs::path(PathConfig::getInstance().dirExeW()), exe.parent_path());
}

class PathConfigData : public ::testing::Test {
protected:
    // Members are built in declaration order, so the folder must stay ahead of m_local, which
    // reads its path. XDG_DATA_HOME gets no value, which keeps the developer's own setting out of
    // the tests.
    vxtest::TempDir m_dir;
    ScopedEnv m_local{"LOCALAPPDATA", m_dir.str()};
    ScopedEnv m_xdg{"XDG_DATA_HOME", std::nullopt};
};

TEST_F(PathConfigData, DataAndAccountFoldersAreDerivedAndCreated) {
    PathConfig paths(L"/opt/halvane/bin/halvane");
    ASSERT_TRUE(paths.setInstallFolders());
    ASSERT_TRUE(paths.chooseDataRoot());
    const std::string root = m_dir.str() + "/Halvane";
    EXPECT_STREQ(paths.dirDataRootA(), root.c_str());
    ASSERT_TRUE(paths.setDataRoot());
    EXPECT_EQ(narrow(paths.dirDataRootW()), root);

    // The last column separates the folders setDataRoot makes from those it just names: Data and
    // Cache/update have a path but must not exist yet.
    const struct {
        const char* a;
        const wchar_t* w;
        const char* leaf;
        bool created;
    } data[] = {
        {paths.dirDataA(), paths.dirDataW(), "Data", false},
        {paths.dirLogA(), paths.dirLogW(), "Log", true},
        {paths.dirCacheA(), paths.dirCacheW(), "Cache", true},
        {paths.dirUpdateA(), paths.dirUpdateW(), "Cache/update", false},
        {paths.dirCacheCfgA(), paths.dirCacheCfgW(), "Cache/cfg", true},
        {paths.dirCacheBlockA(), paths.dirCacheBlockW(), "Cache/cfg/Block", true},
        {paths.dirUserA(), paths.dirUserW(), "User", true},
    };
    for (const auto& d : data) {
        const std::string expected = root + "/" + d.leaf;
        EXPECT_EQ(d.a, expected);
        EXPECT_EQ(narrow(d.w), expected);
        EXPECT_EQ(fs::is_directory(expected), d.created) << expected;
    }

    ASSERT_TRUE(paths.setAccount(L"8800123"));
    const std::string acc = root + "/User/8800123";
    const struct {
        const char* a;
        const wchar_t* w;  // null for the narrow-only layout folder
        std::string path;
        bool created;
    } account[] = {
        {paths.dirAccountA(), paths.dirAccountW(), acc, true},
        {paths.dirAccLayoutA(), nullptr, acc + "/Layout", false},
        {paths.dirAccLogA(), paths.dirAccLogW(), acc + "/Log", true},
        {paths.dirAccPositionA(), paths.dirAccPositionW(), acc + "/Position", false},
        {paths.dirAccOrdersA(), paths.dirAccOrdersW(), acc + "/Orders", true},
    };
    for (const auto& d : account) {
        EXPECT_EQ(d.a, d.path);
        if (d.w) {
            EXPECT_EQ(narrow(d.w), d.path);
        }
        EXPECT_EQ(fs::is_directory(d.path), d.created) << d.path;
    }
    struct stat st {};
    ASSERT_EQ(stat(acc.c_str(), &st), 0);
    // The mask keeps the bits of group and others: mode 0700 leaves 0, while 0755 would leave 055
    // and fail.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "account folder must be private";

    // A second login rebuilds every account folder.
    ASSERT_TRUE(paths.setAccount(L"用户甲"));
    EXPECT_EQ(std::string(paths.dirAccountA()), root + "/User/用户甲");
    EXPECT_EQ(std::wstring(paths.dirAccLogW()), paths.dirUserW() + std::wstring(L"/用户甲/Log"));
    EXPECT_TRUE(fs::is_directory(root + "/User/用户甲/Orders"));
}

TEST_F(PathConfigData, AccountFoldersReadBeforeLoginAreRecordedAndEmpty) {
    PathConfig paths(L"/opt/halvane/bin/halvane");
    vxtest::AssertCounter asserts;
    EXPECT_STREQ(paths.dirAccountA(), "");
    EXPECT_STREQ(paths.dirAccountW(), L"");
    EXPECT_STREQ(paths.dirAccLogA(), "");
    EXPECT_STREQ(paths.dirAccLogW(), L"");
    EXPECT_STREQ(paths.dirAccLayoutA(), "");
    // Five reads, five recorded assertions. The count is taken before setAccount, so that an
    // assertion from that call can't disturb it.
    EXPECT_EQ(asserts.delta(), 5u);

    // And no account folder is made from an unset user folder.
    EXPECT_FALSE(paths.setAccount(L"X"));
    // Joining an empty user folder and the id would give /X, at the top of the file system.
    EXPECT_FALSE(fs::exists("/X"));
}

TEST_F(PathConfigData, AccountIdThatIsNotAFolderNameIsRefused) {
    PathConfig paths(L"/opt/halvane/bin/halvane");
    ASSERT_TRUE(paths.chooseDataRoot());
    ASSERT_TRUE(paths.setDataRoot());
    // An empty id or a dot would name the User folder itself, two dots its parent, and a slash
    // would reach another level. The backslash is refused as well, although Linux allows it in a
    // file name. The counter is new for each id, so one refusal can't stand in for another.
    for (const wchar_t* id : {L"", L".", L"..", L"../escape", L"a/b", L"a\\b"}) {
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(paths.setAccount(id));
        EXPECT_GE(asserts.delta(), 1u);
    }
    EXPECT_FALSE(fs::exists(m_dir / "Halvane/escape"));
    EXPECT_FALSE(fs::exists(m_dir / "Halvane/User/a"));
}

TEST_F(PathConfigData, OverlongFoldersAreRefusedNotCut) {
    // A data root whose sub-folders no longer fit into a path buffer.
    const std::string deep = m_dir.str() + "/" + std::string(239 - m_dir.str().size(), 'd');
    // The folder is 240 characters long: the temporary path and its filler make 239, the slash
    // between them one more. The program's own folder adds 8, hence 248. The temporary path must
    // not exceed 239 characters, or the unsigned subtraction wraps.
    ScopedEnv local("LOCALAPPDATA", deep);
    PathConfig paths(L"/opt/halvane/bin/halvane");
    ASSERT_TRUE(paths.chooseDataRoot());  // 248 characters still fit
    const std::string root = deep + "/Halvane";
    ASSERT_EQ(root.size(), 248u);
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(paths.setDataRoot());
    EXPECT_GE(asserts.delta(), 1u);
    // Folders that fit are set; those that don't stay unset rather than cut.
    EXPECT_EQ(std::string(paths.dirLogA()), root + "/Log");
    // With the 248 of the root, Cache/cfg comes to 258 characters and fits; Cache/update at 261
    // and Cache/cfg/Block at 264 do not.
    EXPECT_EQ(std::string(paths.dirCacheCfgA()), root + "/Cache/cfg");
    EXPECT_STREQ(paths.dirUpdateA(), "");
    EXPECT_STREQ(paths.dirUpdateW(), L"");
    EXPECT_STREQ(paths.dirCacheBlockA(), "");
    // chooseDataRoot has already made the root, so is_empty has a folder to look into. Even Log,
    // whose path fits, must be absent: one refused entry stops the creation of the others.
    EXPECT_TRUE(fs::is_empty(root)) << "no folder may be created from a refused table";

    // An account id that makes the account folder too long.
    vxtest::TempDir other;
    ScopedEnv local2("LOCALAPPDATA", other.str());
    PathConfig paths2(L"/opt/halvane/bin/halvane");
    ASSERT_TRUE(paths2.chooseDataRoot());
    ASSERT_TRUE(paths2.setDataRoot());
    const std::wstring longId(260, L'9');
    vxtest::AssertCounter asserts2;
    EXPECT_FALSE(paths2.setAccount(longId));
    EXPECT_GE(asserts2.delta(), 1u);
    EXPECT_TRUE(fs::is_empty(other / "Halvane/User"));
}

TEST_F(PathConfigData, DataRootChoice) {
    vxtest::TempDir install;
    const std::wstring exe = (install / "bin/halvane").wstring();

    {
        // "UseLocalDataPath": the data lives under the installation root.
        PathConfig paths(exe);
        ASSERT_TRUE(paths.setInstallFolders());
        // The fixture's LOCALAPPDATA is still set, so the flag is shown to win over it.
        // setInstallFolders has to come first, because until then the root is a copy of the bin
        // folder.
        paths.setUseLocalDataPath(true);
        ASSERT_TRUE(paths.chooseDataRoot());
        EXPECT_EQ(std::string(paths.dirDataRootA()), install.str());
        ASSERT_TRUE(paths.setDataRoot());
        EXPECT_TRUE(fs::is_directory(install / "User"));
    }
    {
        // Without LOCALAPPDATA the choice falls to XDG_DATA_HOME. Its folder doesn't exist
        // beforehand, so chooseDataRoot has to make the parents too.
        ScopedEnv local("LOCALAPPDATA", std::nullopt);
        ScopedEnv xdg("XDG_DATA_HOME", (m_dir / "xdg").string());
        PathConfig paths(exe);
        ASSERT_TRUE(paths.chooseDataRoot());
        EXPECT_EQ(std::string(paths.dirDataRootA()), (m_dir / "xdg/Halvane").string());
        EXPECT_TRUE(fs::is_directory(m_dir / "xdg/Halvane"));
    }
    {
        ScopedEnv local("LOCALAPPDATA", std::nullopt);
        // XDG_DATA_HOME is still unset by the fixture, which leaves HOME with .local/share below
        // it.
        ScopedEnv home("HOME", (m_dir / "home").string());
        PathConfig paths(exe);
        ASSERT_TRUE(paths.chooseDataRoot());
        EXPECT_EQ(std::string(paths.dirDataRootA()), (m_dir / "home/.local/share/Halvane").string());
        EXPECT_TRUE(fs::is_directory(m_dir / "home/.local/share/Halvane"));
    }
}
