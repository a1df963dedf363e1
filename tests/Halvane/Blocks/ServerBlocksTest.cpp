// Server blocks: "block.ini", the requests for the block files and their
// reading, completed here from fixture files as the quote connection would.

#include <thread>

#include "BlocksTestSupport.h"

using namespace blocktest;

namespace {

// One captured call of the requestFile hook. The completion is stored instead of run, so a test
// can write the downloaded files after the request and before the answer.
struct Request {
    std::string serverPath, localFolder;
    BlockHooks::FileDone done;
};

class ServerBlocks : public BlocksTest {
protected:
    // The base SetUp comes first because it opens the registry over the temporary folders. The
    // hooks capture this, and the base TearDown replaces them with empty ones while the fixture's
    // members still exist.
    void SetUp() override {
        BlocksTest::SetUp();
        BlockHooks::update([this](BlockHooks& h) {
            h.requestFile = [this](const std::string& path, const std::string& folder, BlockHooks::FileDone done) {
                // Guards the push against the swap in completeAll.
                std::lock_guard lock(requestsLock);
                requests.push_back({path, folder, std::move(done)});
                return true;
            };
            h.showError = [this](const std::wstring& text) { errors.push_back(text); };
        });
    }

    void writeCache(const std::string& name, const std::string& text) { vxtest::writeFile(dir / "cacheBlock" / name, text); }
    std::vector<std::string> requestedPaths() {
        std::vector<std::string> out;
        for (const Request& r : requests) out.push_back(r.serverPath);
        return out;
    }
    // Ends every pending request on another thread, as the quote connection does.
    void completeAll() {
        // The list is swapped out under the lock and the completions run after it is released. A
        // completion that led to a new request could then take the mutex again without a deadlock,
        // and that request would wait for the next completeAll.
        std::vector<Request> taken;
        {
            std::lock_guard lock(requestsLock);
            taken.swap(requests);
        }
        // The join makes this synchronous: when completeAll returns, the completions have run in
        // request order, so the tests check results without waiting.
        std::thread([&] {
            for (Request& r : taken) r.done(true);
        }).join();
    }

    std::mutex requestsLock;
    std::vector<Request> requests;
    std::vector<std::wstring> errors;
};

}  // namespace

TEST(ServerBlockIds, OnlyTheSevenAcceptedIdsPass) {
    for (const char* id : {"1000", "SHFE-INE", "上海期货交易所", "中国金融交易所", "大连商品交易所", "广州期货交易所",
                           "郑州商品交易所"})
        EXPECT_TRUE(isSupportedBlock(id)) << id;
    // Near misses show that the match is exact: empty, a digit short, a digit too many, wrong
    // case, a name lacking its last character, a path prefix and a trailing space. An accepted id
    // becomes part of the requested path, as in "../block/1000.ini".
    for (const char* id : {"", "100", "10000", "shfe-ine", "上海期货交易", "../1000", "1000 "})
        EXPECT_FALSE(isSupportedBlock(id)) << id;
}

TEST_F(ServerBlocks, BlockIniAndItsFilesFillTheServerBlocks) {
    // Both cu contracts share this variety key, which is what the major code is looked up by
    // further down.
    const CodeKey variety = infos().getTradeCodeKey("cu");
    const CodeKey cu06 = instrument(2000, "cu2406", nullptr, variety);
    const CodeKey cu09 = instrument(2000, "cu2409", nullptr, variety);
    const CodeKey m09 = instrument(2100, "m2409", nullptr, infos().getTradeCodeKey("m"));
    writeCache("block.ini",
               "; server blocks\n[主力合约]\nsize=2\nblockid1=1000\nblock1=主力合约\nblockid2=SHFE-INE\nblock2=上期能源\n"
               "[其他]\nsize=1\nblockid1=9999\nblock1=不要\n");
    // Of the three entries in "block.ini", 9999 is not an accepted id, so two requests remain. The
    // block files themselves do not exist yet at this point.
    ASSERT_TRUE(blocks->loadQuoteBlocks());
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{"../block/1000.ini", "../block/SHFE-INE.ini"}));
    EXPECT_EQ(requests[0].localFolder, (dir / "cacheBlock").string());

    // Section [b] stands first in the file but its code comes last: [A] gives cu2409 and cu2406,
    // then [b] gives m2409.
    writeCache("1000.ini", "[b]\nx=2100,m2409\n[A]\nk1=2000,cu2409\nk2=2000,cu2406\n");
    writeCache("SHFE-INE.ini", "[s]\n1=2000,cu2406\n");
    completeAll();

    BlockPtr master = blocks->findBlock(L"1000");
    ASSERT_TRUE(master);
    EXPECT_EQ(master->getTitle(), L"主力合约");
    EXPECT_EQ(master->getName(), L"主力合约");
    EXPECT_EQ(master->getType(), BT_SERVER);
    // Sections in name order without regard to case, values in file order.
    EXPECT_EQ(codesOf(*master), (std::vector<CodeKey>{cu09, cu06, m09}));
    EXPECT_EQ(codesOf(*blocks->findBlock(L"SHFE-INE")), (std::vector<CodeKey>{cu06}));
    EXPECT_EQ(blocks->findBlock(L"SHFE-INE")->getName(), L"上期能源");
    // A loaded block posts its id as text, here in the order in which the requests were completed.
    EXPECT_EQ(takePosted().texts, (std::vector<std::wstring>{L"1000", L"SHFE-INE"}));
    // Block 1000 lists cu2409 before cu2406, and the first contract of a variety becomes its major
    // code. The cu2406 in the second file does not displace it.
    EXPECT_EQ(QuoteDataMgr::getInstance().getMajorCodeByVarietyCodeKey(variety), cu09);

    // The next login: the new main contract replaces the block and the table.
    ASSERT_TRUE(blocks->loadQuoteBlocks());
    writeCache("1000.ini", "[A]\nk1=2000,cu2406\n");
    completeAll();
    // master still holds the earlier block, so its address cannot have been reused: a different
    // pointer means a new object was filed.
    EXPECT_NE(blocks->findBlock(L"1000"), master);
    EXPECT_EQ(QuoteDataMgr::getInstance().getMajorCodeByVarietyCodeKey(variety), cu06);
}

TEST_F(ServerBlocks, DamagedEntriesAreSkippedAndTheRestIsUsed) {
    const CodeKey a = instrument(2100, "a2409"), b = instrument(2100, "b2409");
    // The ids here are all accepted ones, so an entry is dropped for its size, its gap or its
    // missing name. A size of -2 or one beyond 32 bits gives no request and no assertion, while
    // the gap at 2 does not stop entry 3.
    writeCache("block.ini",
               "[gaps]\nsize=3\nblockid1=1000\nblock1=一\nblockid3=SHFE-INE\nblock3=三\n"
               "[negative]\nsize=-2\nblockid1=大连商品交易所\nblock1=x\n"
               "[nosize]\nblockid1=郑州商品交易所\nblock1=x\n"
               "[noname]\nsize=1\nblockid1=广州期货交易所\n"
               "[huge]\nsize=99999999999\nblockid1=中国金融交易所\nblock1=x\n");
    vxtest::AssertCounter asserts;
    ASSERT_TRUE(blocks->loadQuoteBlocks());
    // blockid2, the section without "size" and the entry without its name.
    EXPECT_EQ(asserts.delta(), 3u);
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{"../block/1000.ini", "../block/SHFE-INE.ini"}));

    // Traced by line: the first k1 gives a2409, k2 has no comma, k3 names market 1500, k4 has no
    // numeric market, the second k1 is dropped, and k5 gives b2409. The lines k3 and k4 are passed
    // over without an assertion.
    writeCache("SHFE-INE.ini",
               "[s]\nk1=2100,a2409\nk2=no comma\nk3=1500,x1\nk4=abc,y1\nk1=2100,b2409\nk5=2100,b2409\n");
    vxtest::AssertCounter fileAsserts;
    completeAll();
    // The value without ',', and the INI reader's own record of the repeated key.
    EXPECT_EQ(fileAsserts.delta(), 2u);
    // A key given twice keeps its first value; markets not taken are skipped.
    EXPECT_EQ(codesOf(*blocks->findBlock(L"SHFE-INE")), (std::vector<CodeKey>{a, b}));
    // No local copy of the first file: nothing filed under its id.
    EXPECT_FALSE(blocks->findBlock(L"1000"));
}

TEST_F(ServerBlocks, MissingBlockIniShowsTheErrorAndRequestsNothing) {
    // Neither the cache folder nor the installation folder holds a "block.ini" here, so both
    // places have been tried when the error is shown.
    EXPECT_FALSE(blocks->loadQuoteBlocks());
    EXPECT_EQ(errors, (std::vector<std::wstring>{L"加载Block.ini失败"}));
    EXPECT_TRUE(requests.empty());
}

TEST_F(ServerBlocks, TheInstallationCopyServesWhenNoneWasDownloaded) {
    vxtest::writeFile(dir / "cfgBlock" / "block.ini", "[s]\nsize=1\nblockid1=SHFE-INE\nblock1=上期\n");
    ASSERT_TRUE(blocks->loadQuoteBlocks());
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{"../block/SHFE-INE.ini"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ServerBlocks, AFileThatDisappearsKeepsTheBlockFiledEarlier) {
    const CodeKey a = instrument(2100, "a2409");
    Blocks::Info entry{"SHFE-INE", L"上期", L"t"};
    writeCache("SHFE-INE.ini", "[s]\n1=2100,a2409\n");
    // Called directly, this reads the local file at once, with no request or completion in
    // between.
    blocks->loadQuoteBlock(entry);
    BlockPtr first = blocks->findBlock(L"SHFE-INE");
    std::filesystem::remove(dir / "cacheBlock" / "SHFE-INE.ini");
    blocks->loadQuoteBlock(entry);
    EXPECT_EQ(blocks->findBlock(L"SHFE-INE"), first);
    EXPECT_EQ(codesOf(*first), (std::vector<CodeKey>{a}));
    // takePosted covers both loads, so a single text means that the second one, which found no
    // file, announced nothing.
    EXPECT_EQ(takePosted().texts, (std::vector<std::wstring>{L"SHFE-INE"}));
}

TEST_F(ServerBlocks, WithoutAQuoteConnectionTheDownloadedCopyIsRead) {
    // Clears just this hook and keeps showError. With no one to ask, loadQuoteBlocks reads the
    // block file before it returns, so completeAll is not needed.
    BlockHooks::update([](BlockHooks& h) { h.requestFile = nullptr; });
    instrument(2100, "a2409");
    writeCache("block.ini", "[s]\nsize=1\nblockid1=SHFE-INE\nblock1=上期\n");
    writeCache("SHFE-INE.ini", "[s]\n1=2100,a2409\n");
    ASSERT_TRUE(blocks->loadQuoteBlocks());
    ASSERT_TRUE(blocks->findBlock(L"SHFE-INE"));
    EXPECT_EQ(codesOf(*blocks->findBlock(L"SHFE-INE")).size(), 1u);
}
