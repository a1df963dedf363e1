/*
 * Checks the two folder-creating functions against real folders below a temporary directory. Both
 * create missing parents, accept folders that already exist and answer false on failure. They
 * differ in reporting: createDirectoryRecursive, the wide form, leaves one assert record for each
 * failure tested here, while createDirectoryA leaves none where that is counted.
 */
#include "VXUtility/OS/FileSystem.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

TEST(Folders, CreateWithAllMissingParents) {
    vxtest::TempDir dir;
    const std::string narrow = (dir / "X/Y/Z").string();
    EXPECT_TRUE(createDirectoryA(narrow));
    EXPECT_TRUE(fs::is_directory(narrow));

    const std::wstring wide = (dir / "W/V/").wstring();  // a trailing separator is fine
    // Started before the first wide call, so the zero below covers a real creation as well as both
    // repeats.
    vxtest::AssertCounter asserts;
    EXPECT_TRUE(createDirectoryRecursive(wide));
    EXPECT_TRUE(fs::is_directory(dir / "W/V"));
    // Existing folders: true and nothing recorded.
    EXPECT_TRUE(createDirectoryA(narrow));
    EXPECT_TRUE(createDirectoryRecursive(wide));
    EXPECT_EQ(asserts.delta(), 0u);
}

TEST(Folders, ModeAppliesToCreatedFolders) {
    vxtest::TempDir dir;
    ASSERT_TRUE(createDirectoryA((dir / "acc/Log").string(), 0700));
    struct stat st {};
    ASSERT_EQ(stat((dir / "acc").c_str(), &st), 0);
    // Looks at the parent "acc", not the leaf, because the mode must reach the folders created on
    // the way too. The umask can only clear bits, so the result does not depend on it.
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST(Folders, FolderBelowAFileFails) {
    vxtest::TempDir dir;
    vxtest::writeFile(dir / "file", "x");
    {
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(createDirectoryRecursive((dir / "file/sub").wstring()));
        EXPECT_EQ(asserts.delta(), 1u);
    }
    {
        // A file where the folder should be is not that folder.
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(createDirectoryRecursive((dir / "file").wstring()));
        EXPECT_EQ(asserts.delta(), 1u);
    }
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(createDirectoryA((dir / "file/sub").string()));
    EXPECT_FALSE(createDirectoryA((dir / "file").string()));
    EXPECT_EQ(asserts.delta(), 0u);  // the narrow form stays quiet
}

TEST(Folders, AbsentAndOverlongPathsAreRefused) {
    vxtest::TempDir dir;
    {
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(createDirectoryRecursive(static_cast<const wchar_t*>(nullptr)));
        EXPECT_FALSE(createDirectoryRecursive(std::wstring()));
        // One record each for null and empty.
        EXPECT_EQ(asserts.delta(), 2u);
    }
    EXPECT_FALSE(createDirectoryA(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(createDirectoryA(""));

    // 256 characters for the wide form, 259 with the separator for the narrow one.
    std::string base = dir.str() + "/";
    // Pads the whole path to exactly 256 characters: a base of 20 gets 236 more. The base must be
    // shorter than that, or the unsigned subtraction wraps. The last name stays within the usual
    // 255-byte limit for one name, so the refusal comes from the path length.
    const std::string wide256 = base + std::string(256 - base.size(), 'w');
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(createDirectoryRecursive(fs::path(wide256).wstring()));
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_FALSE(fs::exists(wide256));

    const std::string narrow259 = base + std::string(259 - base.size(), 'n');
    EXPECT_FALSE(createDirectoryA(narrow259));
    // With its separator this path takes 259 characters and is accepted; the one above would take
    // 260.
    const std::string narrow258 = base + std::string(258 - base.size(), 'n');
    EXPECT_TRUE(createDirectoryA(narrow258));
}
