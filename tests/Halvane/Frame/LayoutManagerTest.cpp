// The layout registry on disk: what "Layouts.json" registers (and what it
// refuses), the order of the lists as layouts are used and moved, the file
// names of new layouts, the delayed write of the list with a hand-fired
// timer, and the layout files themselves with their factory copies.

#include "Halvane/Frame/LayoutManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "Include/VXFunctions.h"
#include "support/ReadOnlyDir.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Its delayed write waits for the test to fire it.
class ManualLayouts : public LayoutManager {
public:
    using LayoutManager::LayoutManager;
    using SingleActionAsync::fire;

    int armed = 0, writes = 0;

protected:
    bool arm() override {
        ++armed;
        return true;
    }
    bool action() override {
        ++writes;
        return LayoutManager::action();
    }
};

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

class LayoutsTest : public ::testing::Test {
protected:
    fs::path account() const { return dir / "account" / "Layout"; }
    fs::path factory() const { return dir / "factory"; }
    LayoutFolders folders(int screenWidth = 1920) const {
        return {account().string(), factory().string(), screenWidth};
    }
    void accountList(const std::string& text) const { writeText(account() / "Layouts.json", text); }
    void factoryList(const std::string& text) const { writeText(factory() / "Layouts.json", text); }

    // Names of all layouts, or of the shown ones, in list order.
    static std::vector<std::string> names(const LayoutManager& m, bool shown = false) {
        std::vector<std::string> out;
        for (uint32_t i = 0;; ++i) {
            LayoutInfoPtr l = shown ? m.getShowLayoutByIndex(i) : m.getLayoutByIndex(i);
            if (!l) return out;
            out.push_back(to_utf8String(l->getName()));
        }
    }

    vxtest::TempDir dir;
};

// Two system layouts, then user layouts U1 to U3 (files 1 to 3).
constexpr const char* kFour =
    R"({"Layouts":{"S1":{"FileName":"s1"},"S2":{"FileName":"s2","i":1},)"
    R"("U1":{"FileName":"1","i":2},"U2":{"FileName":"2","i":2},"U3":{"FileName":"3","i":2}},)"
    R"("LastLayout":"S1","MaxFileName":"3"})";

TEST(LayoutFileNames, CounterCountsInBase36LeastSignificantDigitFirst) {
    const struct {
        const char* from;
        const char* to;
    } cases[] = {{"", "0"}, {"0", "1"}, {"8", "9"}, {"9", "A"}, {"Y", "Z"}, {"Z", "00"}, {"00", "10"},
                 {"Z9", "0A"}, {"ZZ", "000"}, {"0Z", "1Z"}, {"ZZ5", "006"}};
    for (const auto& c : cases) EXPECT_EQ(LayoutManager::nextFileName(c.from), c.to) << c.from;
}

TEST(LayoutFileNames, OnlyNamesInsideTheFolderAreSafe) {
    const struct {
        const char* name;
        bool safe;
    } cases[] = {{"0", true}, {"ZZ9", true}, {"a.b", true}, {"", false}, {".", false}, {"..", false},
                 {"../x", false}, {"a/b", false}, {"/", false}, {"a\\b", false}, {"x..", false}, {"a\tb", false}};
    for (const auto& c : cases) EXPECT_EQ(LayoutManager::isSafeFileName(c.name), c.safe) << c.name;
}

// "i" and "isShow" as the list gives them, and the shown list they make.
TEST_F(LayoutsTest, TypeAndShownFlagFollowOnlyTheirExactValues) {
    factoryList(R"({"Layouts":{"none":{"FileName":"a"},"text":{"FileName":"b","i":"2"},"one":{"FileName":"c","i":1},)"
                R"("zero":{"FileName":"d","isShow":0},"hid":{"FileName":"e","isShow":false},)"
                R"("user":{"FileName":"f","i":2},"real":{"FileName":"g","i":2.0},"uhid":{"FileName":"h","i":2,"isShow":false}}})");
    LayoutManager m(folders());
    ASSERT_NE(m.load(), nullptr);
    const struct {
        const char* name;
        int32_t type;
        bool shown;
    } expected[] = {{"none", 1, true}, {"text", 1, true}, {"one", 1, true}, {"zero", 1, true},
                    {"hid", 1, false}, {"user", 2, true}, {"real", 1, true}, {"uhid", 2, false}};
    for (const auto& e : expected) {
        LayoutInfoPtr l = m.getLayoutByName(to_wideFromUtf8(e.name));
        ASSERT_NE(l, nullptr) << e.name;
        EXPECT_EQ(l->getType(), e.type) << e.name;
        EXPECT_EQ(l->isShow(), e.shown) << e.name;
    }
    EXPECT_EQ(names(m, true), (std::vector<std::string>{"none", "text", "one", "zero", "user", "real"}));
    EXPECT_EQ(m.getShowSysCount(), 5u);
}

TEST_F(LayoutsTest, FileNameKeepsItsFirstNineBytes) {
    factoryList(R"({"Layouts":{"L":{"FileName":"ABCDEFGHIJK"}}})");
    LayoutManager m(folders());
    LayoutInfoPtr l = m.load();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getFileName(), "ABCDEFGHI");
}

// The nine-byte cut falls inside a character: the name keeps whole
// characters only, and the list is written and reads back the same.
TEST_F(LayoutsTest, FileNameCutInsideACharacterIsStillWritten) {
    factoryList(R"({"Layouts":{"默认":{"FileName":"Defau默认布lt"}},"MaxFileName":"0"})");
    LayoutManager m(folders());
    ASSERT_NE(m.load(), nullptr);
    EXPECT_EQ(m.getLayoutByIndex(0)->getFileName(), "Defau默");
    ASSERT_TRUE(m.save());
    LayoutManager again(folders());
    ASSERT_NE(again.load(), nullptr);
    EXPECT_EQ(again.getLayoutByIndex(0)->getFileName(), "Defau默");
}

// A file name that would leave the layout folder skips its layout with one
// record; the others load.
TEST_F(LayoutsTest, FileNameOutsideTheFolderSkipsTheLayout) {
    for (const char* bad : {"../x", "a/b", "..", "..\\\\Acc", "/etc"}) {
        SCOPED_TRACE(bad);
        factoryList(std::string(R"({"Layouts":{"bad":{"FileName":")") + bad + R"("},"good":{"FileName":"g"}}})");
        LayoutManager m(folders());
        vxtest::LogCapture log;
        LayoutInfoPtr first = m.load();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->getName(), L"good");
        EXPECT_FALSE(m.hasLayout(L"bad"));
        EXPECT_EQ(log.count("bad skipped"), 1u) << log.text();
    }
}

TEST_F(LayoutsTest, MemberWithoutFileNameIsSkipped) {
    factoryList(R"({"Layouts":{"nofile":{"i":1},"num":{"FileName":5},"ok":{"FileName":"k"}}})");
    LayoutManager m(folders());
    vxtest::AssertCounter asserts;
    ASSERT_NE(m.load(), nullptr);
    EXPECT_EQ(names(m), (std::vector<std::string>{"ok"}));
    EXPECT_EQ(asserts.delta(), 2u);
}

// Which list is read, and what a list that opens nothing gives.
TEST_F(LayoutsTest, AccountListWinsAndAnUnusableOneFallsBackToTheFactoryCopy) {
    const std::string factoryText = R"({"Layouts":{"F":{"FileName":"f"}}})";
    const struct {
        const char* what;
        const char* accountText;  // null: no file
        const char* factoryText;  // null: no file
        const char* opened;       // null: load fails
    } cases[] = {
        {"account list", R"({"Layouts":{"A":{"FileName":"a"}}})", factoryText.c_str(), "A"},
        {"no account list", nullptr, factoryText.c_str(), "F"},
        {"corrupt account list", R"({"Layouts":{"A":)", factoryText.c_str(), "F"},
        {"account list without layouts", R"({"LastLayout":"A"})", factoryText.c_str(), "F"},
        {"account list with layouts of another type", R"({"Layouts":[1]})", factoryText.c_str(), "F"},
        {"neither list", nullptr, nullptr, nullptr},
        {"no Layouts object anywhere", R"({"x":1})", R"({"Layouts":"S1"})", nullptr},
        {"no usable layout", nullptr, R"({"Layouts":{"A":{"i":1}}})", nullptr},
        {"empty Layouts object", nullptr, R"({"Layouts":{}})", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(account());
        fs::remove_all(factory());
        if (c.accountText) accountList(c.accountText);
        if (c.factoryText) factoryList(c.factoryText);
        LayoutManager m(folders());
        LayoutInfoPtr current = m.load();
        if (!c.opened) {
            EXPECT_EQ(current, nullptr);
            continue;
        }
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(to_utf8String(current->getName()), c.opened);
    }
}

// Whatever copy was read, the list is written into the account's folder,
// and the next start reads it from there.
TEST_F(LayoutsTest, FactoryListIsSavedIntoTheAccountFolder) {
    factoryList(R"({"Layouts":{"F":{"FileName":"f"}},"MaxFileName":"4"})");
    {
        LayoutManager m(folders());
        ASSERT_NE(m.load(), nullptr);
        ASSERT_NE(m.newLayout(L"mine"), nullptr);
        ASSERT_TRUE(m.save());
    }
    EXPECT_EQ(readText(account() / "Layouts.json"),
              R"({"Layouts":{"F":{"FileName":"f","i":1,"isShow":true},"mine":{"FileName":"5","i":2,"isShow":true}},)"
              R"("LastLayout":"F","MaxFileName":"5"})");
    LayoutManager again(folders());
    ASSERT_NE(again.load(), nullptr);
    EXPECT_TRUE(again.hasLayout(L"mine"));
}

// A kill while the list was written leaves ".Layouts.json.vxsave-<pid>-…";
// the next start removes it before anything is written, and only what a
// save of an ended process left: a save of a live process keeps its file,
// and other names stay.
TEST_F(LayoutsTest, AStartRemovesTheTemporaryOfAKilledListWrite) {
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    const std::string ended = std::to_string(dead);
    accountList(kFour);
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {".Layouts.json.vxsave-" + ended + "-a1B2c3", true},
        {".Layouts.json.vxsave-1-a1B2c3", false},  // its process still runs
        {".0.vxsave-" + ended + "-a1B2c3", false},  // a layout file's, not the list's
        {"Layouts.json.bak", false},
    };
    for (const auto& c : cases) writeText(account() / c.name, "{\"Layouts\":");
    ManualLayouts m(folders());
    ASSERT_NE(m.load(), nullptr);
    EXPECT_EQ(m.writes, 0) << "nothing was written";
    for (const auto& c : cases) EXPECT_EQ(!fs::exists(account() / c.name), c.removed) << c.name;
}

TEST_F(LayoutsTest, LastLayoutPicksTheCurrentLayout) {
    const struct {
        const char* what;
        const char* last;  // the member, or null for none
        const char* opened;
        bool warned;
    } cases[] = {
        {"absent", nullptr, "S1", false},
        {"empty", R"("")", "S1", false},
        {"a listed layout", R"("U2")", "U2", false},
        // A stale name would end the start; the first layout opens instead.
        {"a layout no longer listed", R"("gone")", "S1", true},
        {"not a string", "7", "S1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = R"({"Layouts":{"S1":{"FileName":"s1"},"U2":{"FileName":"2","i":2}})";
        if (c.last) text += std::string(R"(,"LastLayout":)") + c.last;
        factoryList(text + "}");
        LayoutManager m(folders());
        vxtest::LogCapture log;
        LayoutInfoPtr current = m.load();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(to_utf8String(current->getName()), c.opened);
        EXPECT_EQ(to_utf8String(m.getLastLayout()), c.opened);
        EXPECT_EQ(log.has("last layout gone is not listed"), c.warned) << log.text();
    }
}

// Both layouts of one name stay registered; each can be told apart by its
// place, and both come back from the written list.
TEST_F(LayoutsTest, DuplicateNamesStayRegistered) {
    factoryList(R"({"Layouts":{"S":{"FileName":"s"},"D":{"FileName":"1","i":2},"D":{"FileName":"2","i":2}}})");
    LayoutManager m(folders());
    vxtest::AssertCounter asserts;
    ASSERT_NE(m.load(), nullptr);
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(names(m), (std::vector<std::string>{"S", "D", "D"}));
    ASSERT_TRUE(m.save());
    LayoutManager again(folders());
    ASSERT_NE(again.load(), nullptr);
    EXPECT_EQ(again.getLayoutByIndex(2)->getFileName(), "2");

    m.delLayoutByIndex(1);
    ASSERT_TRUE(m.hasLayout(L"D"));
    EXPECT_EQ(m.getLayoutByName(L"D")->getFileName(), "2");
    m.delLayoutByIndex(1);
    EXPECT_FALSE(m.hasLayout(L"D"));
}

// New layouts take the next file name that no layout and no file of the
// folder uses; deleting a layout never gives its name out again.
TEST_F(LayoutsTest, NewLayoutSkipsFileNamesInUse) {
    // The factory's counter lags behind the user's files and layouts.
    factoryList(R"({"Layouts":{"S":{"FileName":"s"},"U":{"FileName":"1","i":2}},"MaxFileName":""})");
    writeText(account() / "0", "{}");
    writeText(account() / "2", "{}");
    LayoutManager m(folders());
    ASSERT_NE(m.load(), nullptr);
    LayoutInfoPtr a = m.newLayout(L"A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getFileName(), "3");
    EXPECT_EQ(a->getType(), LayoutInfo::kUser);
    EXPECT_TRUE(a->isShow());
    EXPECT_FALSE(fs::exists(account() / "3"));  // no file until the window saves it
    EXPECT_EQ(names(m, true), (std::vector<std::string>{"S", "U", "A"}));
    m.delLayoutByIndex(2);
    LayoutInfoPtr b = m.newLayout(L"B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getFileName(), "4");
    EXPECT_EQ(m.getFileNameCounter(), "4");
}

TEST_F(LayoutsTest, StoredCounterThatIsNoCounterStartsAgain) {
    // Stepped as it is, "../" would give "/./".
    factoryList(R"({"Layouts":{"S":{"FileName":"s"}},"MaxFileName":"../"})");
    LayoutManager m(folders());
    ASSERT_NE(m.load(), nullptr);
    LayoutInfoPtr a = m.newLayout(L"A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getFileName(), "0");
}

// Using a user layout brings it behind the system layouts in both lists;
// using a system layout moves nothing.
TEST_F(LayoutsTest, SetLastLayoutMovesUserLayoutsToTheFront) {
    factoryList(kFour);
    LayoutManager m(folders());
    ASSERT_NE(m.load(), nullptr);
    m.setLastLayout(m.getLayoutByName(L"U3"));
    EXPECT_EQ(m.getLastLayout(), L"U3");
    const std::vector<std::string> moved{"S1", "S2", "U3", "U1", "U2"};
    EXPECT_EQ(names(m), moved);
    EXPECT_EQ(names(m, true), moved);
    EXPECT_EQ(m.getShowUserLayoutByIndex(0)->getName(), L"U3");
    m.setLastLayout(m.getLayoutByName(L"S2"));
    EXPECT_EQ(m.getLastLayout(), L"S2");
    EXPECT_EQ(names(m), moved);
}

// With U2 hidden, U3 moves behind S2 in the shown list as well.
TEST_F(LayoutsTest, SetLastLayoutWithAHiddenLayoutBetween) {
    factoryList(kFour);
    LayoutManager m(folders());
    ASSERT_NE(m.load(), nullptr);
    m.setShown(m.getLayoutByName(L"U1"), false);
    m.setLastLayout(m.getLayoutByName(L"U3"));
    EXPECT_EQ(names(m, true), (std::vector<std::string>{"S1", "S2", "U3", "U2"}));
}

TEST_F(LayoutsTest, MovesRefuseSystemLayoutsAndTheEnds) {
    factoryList(kFour);
    LayoutManager m(folders());
    ASSERT_NE(m.load(), nullptr);
    const std::vector<std::string> start{"S1", "S2", "U1", "U2", "U3"};
    const struct {
        const char* what;
        bool up;
        uint32_t index;
        bool asserted;
    } refusals[] = {
        {"up at the top", true, 0, true},
        {"up beyond the list", true, 5, true},
        {"up past a system layout", true, 2, false},
        {"up a system layout", true, 1, false},
        {"down at the bottom", false, 4, true},
        {"down beyond the list", false, 9, true},
        {"down a system layout", false, 1, false},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        vxtest::AssertCounter asserts;
        EXPECT_FALSE(r.up ? m.upLayoutByIndex(r.index) : m.downLayoutByIndex(r.index));
        EXPECT_EQ(asserts.delta(), r.asserted ? 1u : 0u);
        EXPECT_EQ(names(m), start);
        EXPECT_EQ(names(m, true), start);
    }
    EXPECT_TRUE(m.upLayoutByIndex(4));
    EXPECT_TRUE(m.downLayoutByIndex(2));
    const std::vector<std::string> moved{"S1", "S2", "U3", "U1", "U2"};
    EXPECT_EQ(names(m), moved);
    EXPECT_EQ(names(m, true), moved);
}

// A hidden layout in between: the move changes the full list only.
TEST_F(LayoutsTest, MoveKeepsTheShownListWhenItsNeighbourThereDiffers) {
    factoryList(kFour);
    LayoutManager m(folders());
    ASSERT_NE(m.load(), nullptr);
    m.setShown(m.getLayoutByName(L"U2"), false);
    EXPECT_TRUE(m.upLayoutByIndex(4));  // U3 passes the hidden U2
    EXPECT_EQ(names(m), (std::vector<std::string>{"S1", "S2", "U1", "U3", "U2"}));
    EXPECT_EQ(names(m, true), (std::vector<std::string>{"S1", "S2", "U1", "U3"}));
}

TEST_F(LayoutsTest, ShownListFollowsTheFlags) {
    factoryList(kFour);
    LayoutManager m(folders());
    ASSERT_NE(m.load(), nullptr);
    m.setShown(m.getLayoutByName(L"S1"), false);
    m.setShown(m.getLayoutByName(L"U2"), false);
    EXPECT_EQ(names(m, true), (std::vector<std::string>{"S2", "U1", "U3"}));
    EXPECT_EQ(m.getShowSysCount(), 1u);
    EXPECT_EQ(m.getShowUserLayoutByIndex(1)->getName(), L"U3");
    EXPECT_EQ(m.getShowUserLayoutByIndex(2), nullptr);
    m.setShown(m.getLayoutByName(L"S1"), true);
    EXPECT_EQ(names(m, true), (std::vector<std::string>{"S1", "S2", "U1", "U3"}));
    EXPECT_EQ(m.getShowSysCount(), 2u);
    const LayoutInfoPtr u2 = m.getLayoutByIndex(3);  // not shown
    vxtest::AssertCounter asserts;
    {
        std::unique_lock lock(m.layoutLock());
        m.delShowLayoutUnsafe(u2);
    }
    EXPECT_EQ(asserts.delta(), 1u);
    EXPECT_EQ(m.getShowCount(), 4u);
}

// Renaming the current layout renames the name the next start opens: the
// renamed layout comes back, not a failed start.
TEST_F(LayoutsTest, RenamingTheCurrentLayoutKeepsItCurrent) {
    factoryList(kFour);
    {
        LayoutManager m(folders());
        ASSERT_NE(m.load(), nullptr);
        LayoutInfoPtr u2 = m.getLayoutByName(L"U2");
        m.setLastLayout(u2);
        ASSERT_EQ(m.renameLayout(u2, L"新名"), LayoutManager::Rename::Done);
        EXPECT_EQ(m.getLastLayout(), L"新名");
        EXPECT_FALSE(m.hasLayout(L"U2"));
        EXPECT_EQ(m.getLayoutByName(L"新名"), u2);
        EXPECT_EQ(u2->getFileName(), "2");
        ASSERT_TRUE(m.save());
    }
    LayoutManager again(folders());
    LayoutInfoPtr current = again.load();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->getName(), L"新名");
}

TEST_F(LayoutsTest, RenameRefusals) {
    factoryList(kFour);
    LayoutManager m(folders());
    ASSERT_NE(m.load(), nullptr);
    LayoutInfoPtr u1 = m.getLayoutByName(L"U1");
    auto gone = std::make_shared<LayoutInfo>(std::make_shared<LayoutFolders>(folders()), LayoutInfo::kUser, L"X", "x");
    const struct {
        const char* what;
        LayoutInfoPtr layout;
        std::wstring name;
        LayoutManager::Rename result;
    } cases[] = {
        {"empty", u1, L"", LayoutManager::Rename::Empty},
        {"another layout's name", u1, L"U3", LayoutManager::Rename::Exists},
        {"its own name", u1, L"U1", LayoutManager::Rename::Exists},
        {"a system layout", m.getLayoutByName(L"S2"), L"T", LayoutManager::Rename::System},
        {"not registered", gone, L"T", LayoutManager::Rename::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m.renameLayout(c.layout, c.name), c.result);
        EXPECT_EQ(names(m), (std::vector<std::string>{"S1", "S2", "U1", "U2", "U3"}));
    }
}

// Ten changes within the delay arm one write; a change after it arms the next.
TEST_F(LayoutsTest, ChangesWithinTheDelayCostOneWrite) {
    factoryList(kFour);
    ManualLayouts m(folders());
    ASSERT_NE(m.load(), nullptr);
    for (int i = 0; i < 10; ++i) {
        m.setLastLayout(m.getLayoutByIndex(static_cast<uint32_t>(i % 5)));
        EXPECT_EQ(m.lock(), i == 0);
    }
    EXPECT_EQ(m.armed, 1);
    EXPECT_FALSE(fs::exists(account() / "Layouts.json"));
    m.fire();
    EXPECT_EQ(m.writes, 1);
    EXPECT_NE(readText(account() / "Layouts.json").find(R"("LastLayout":"U1")"), std::string::npos);

    ASSERT_NE(m.newLayout(L"after"), nullptr);
    EXPECT_TRUE(m.lock());
    EXPECT_EQ(m.armed, 2);
    m.fire();
    EXPECT_EQ(m.writes, 2);
    EXPECT_NE(readText(account() / "Layouts.json").find(R"("after")"), std::string::npos);
}

// The exit's write: a change still waiting for the delayed write reaches the
// file, and the waiting write is dropped (the next change arms a new one).
TEST_F(LayoutsTest, ExitWritesWhatTheDelayedWriteStillHeld) {
    factoryList(kFour);
    ManualLayouts m(folders());
    ASSERT_NE(m.load(), nullptr);
    m.setLastLayout(m.getLayoutByName(L"U2"));
    ASSERT_TRUE(m.lock());
    EXPECT_TRUE(m.saveAtExit());
    EXPECT_EQ(m.writes, 0);
    EXPECT_NE(readText(account() / "Layouts.json").find(R"("LastLayout":"U2")"), std::string::npos);
    EXPECT_TRUE(m.lock());
    EXPECT_EQ(m.armed, 2);
}

// A folder the program may not write to: the list and the layout keep their
// files, the failures are told, and the layout keeps its documents.
TEST_F(LayoutsTest, ReadOnlyLayoutFolderFailsTheWrites) {
    factoryList(kFour);
    writeText(account() / "Layouts.json", "{}");
    writeText(account() / "1", R"({"MainWindow":{"v":1}})");
    LayoutManager m(folders());
    ASSERT_NE(m.load(), nullptr);
    LayoutInfoPtr u1 = m.getLayoutByName(L"U1");
    u1->loadLayout();
    vxtest::ReadOnlyDir readOnly(account());
    if (!readOnly.held()) GTEST_SKIP() << "cannot make a folder read-only here";
    vxtest::LogCapture log;
    JDocMut doc;
    doc.create();
    doc.addObj("MainWindow").addInt("v", 2);
    EXPECT_FALSE(u1->saveToFile(doc));
    EXPECT_FALSE(m.save());
    readOnly.release();
    EXPECT_EQ(readText(account() / "Layouts.json"), "{}");
    EXPECT_EQ(readText(account() / "1"), R"({"MainWindow":{"v":1}})");
    EXPECT_EQ(u1->getMainWindow()["v"].toInt(), 1);
    EXPECT_FALSE(u1->hasRestoreDocument());
    EXPECT_TRUE(log.has("layout U1 not written")) << log.text();
    EXPECT_TRUE(log.has("layout list not written")) << log.text();
}

// Which document a layout opens with when it has no readable file of its own.
TEST_F(LayoutsTest, LayoutDocumentsComeFromTheFileOrTheFactoryCopy) {
    factoryList(kFour);
    writeText(factory() / "s1", R"({"MainWindow":{"from":"wide"}})");
    writeText(factory() / "s1_m", R"({"MainWindow":{"from":"narrow"}})");
    writeText(factory() / "s2", R"({"MainWindow":{"from":"wide only"}})");
    const struct {
        const char* what;
        const char* layout;
        const char* own;  // the layout file in the account folder, or null
        int screenWidth;
        const char* from;  // "MainWindow"."from", or null for no document
    } cases[] = {
        {"own file", "S1", R"({"MainWindow":{"from":"own"}})", 1920, "own"},
        {"system, wide screen", "S1", nullptr, 1441, "wide"},
        {"system, narrow screen", "S1", nullptr, 1440, "narrow"},
        {"system, narrow screen without a narrow copy", "S2", nullptr, 1280, "wide only"},
        {"system, own file not JSON", "S1", "{\"MainWindow\":", 1920, "wide"},
        {"user without a file", "U1", nullptr, 1920, nullptr},
        {"user, own file not JSON", "U1", "not json", 1920, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(account());
        LayoutManager m(folders(c.screenWidth));
        ASSERT_NE(m.load(), nullptr);
        LayoutInfoPtr l = m.getLayoutByName(to_wideFromUtf8(c.layout));
        if (c.own) writeText(account() / l->getFileName(), c.own);
        l->loadLayout();
        EXPECT_EQ(l->hasDocument(), c.from != nullptr);
        if (c.from) EXPECT_STREQ(l->getMainWindow().getStr("from"), c.from);
    }
}

// A saved user layout keeps the arrangement before the save for "还原布局";
// a system layout's restore document is its factory copy.
TEST_F(LayoutsTest, RestoreDocuments) {
    factoryList(kFour);
    writeText(factory() / "s1", R"({"MainWindow":{"v":0}})");
    writeText(account() / "1", R"({"MainWindow":{"v":1}})");
    LayoutManager m(folders());
    ASSERT_NE(m.load(), nullptr);
    LayoutInfoPtr u1 = m.getLayoutByName(L"U1"), s1 = m.getLayoutByName(L"S1");
    u1->loadLayout();
    JDocMut doc;
    doc.create();
    doc.addObj("MainWindow").addInt("v", 2);
    ASSERT_TRUE(u1->saveToFile(doc));
    EXPECT_EQ(readText(account() / "1"), R"({"MainWindow":{"v":2}})");
    EXPECT_EQ(u1->getMainWindow()["v"].toInt(), 2);
    EXPECT_EQ(u1->getRestoreMainWindow()["v"].toInt(), 1);
    u1->loadSysRestoreLayout();  // a user layout has no factory copy
    ASSERT_TRUE(u1->takeRestoreDocument());
    EXPECT_EQ(u1->getMainWindow()["v"].toInt(), 1);

    ASSERT_TRUE(s1->saveToFile(doc));
    EXPECT_FALSE(s1->hasRestoreDocument());
    s1->loadSysRestoreLayout();
    ASSERT_TRUE(s1->takeRestoreDocument());
    EXPECT_EQ(s1->getMainWindow()["v"].toInt(), 0);
    EXPECT_FALSE(s1->takeRestoreDocument());
}

}  // namespace
