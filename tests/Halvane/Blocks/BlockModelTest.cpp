// Block model: custom-block edits with their saves and notifications, the
// cached list, the stored form, server and rule blocks.

#include <future>
#include <thread>

#include "BlocksTestSupport.h"
#include "Halvane/Blocks/BlockRule.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "VXUtility/Json/Json.h"

using namespace blocktest;

namespace {

// Blocks are tested here on their own, built directly and not filed in the registry. Edits are
// judged by three effects: the list itself, the store's pending saves and the posted messages.
class BlockModel : public BlocksTest {
protected:
    // saveAll() empties the store's queue, so pendingCount() starts from zero and counts only what
    // the test does next. Tests that need two lists at once pass different numbers.
    std::shared_ptr<NormalCustomBlock> list(int32_t number = 200) {
        auto b = std::make_shared<NormalCustomBlock>(number, L"自选A", store.get());
        b->setDeleted(false);  // as filed
        store->saveAll();
        return b;
    }
};

}  // namespace

TEST_F(BlockModel, DuplicatesAreRefusedUnderEitherKeyAndEditsSaveAndPost) {
    CodeKey cu = instrument(2000, "cu2406");
    // An instrument has a quote key and a trade key. The list holds the key it was given, yet
    // addCode() and has() must recognise the instrument by either.
    CodeKey cuTrade = cu.getTradeCodeKey();
    CodeKey ag = instrument(2000, "ag2406");
    ASSERT_TRUE(cuTrade);
    auto b = list();
    takePosted();

    EXPECT_TRUE(b->addCode(cu));
    EXPECT_EQ(store->pendingCount(), 1u);
    EXPECT_EQ(takePosted().count(kMsgBlockCodesChanged), 1u);
    // The same instrument by its trade key, then by its quote key again.
    EXPECT_FALSE(b->addCode(cuTrade));
    EXPECT_FALSE(b->addCode(cu));
    EXPECT_TRUE(b->has(cuTrade));
    EXPECT_EQ(takePosted().ids.size(), 0u);

    // Set additions test only the code's own key.
    EXPECT_FALSE(b->addCodes({cu}));
    EXPECT_EQ(takePosted().ids.size(), 0u);
    // One new code is enough for true. `cu` is skipped and keeps its place in front, and `ag` is
    // appended.
    EXPECT_TRUE(b->addCodeList({ag, cu}));
    EXPECT_EQ(texts(codesOf(*b)), (std::vector<std::string>{"2000,cu2406", "2000,ag2406"}));

    // A trade-key instrument listed first refuses its quote key.
    auto other = list(201);
    EXPECT_TRUE(other->addCode(cuTrade));
    EXPECT_FALSE(other->addCode(cu));

    vxtest::AssertCounter asserts;
    EXPECT_FALSE(b->addCode(CodeKey()));
    EXPECT_FALSE(b->has(CodeKey()));
    // An empty key is refused with one assertion per call.
    EXPECT_EQ(asserts.delta(), 2u);
}

TEST_F(BlockModel, RemovalsClearAndReplaceReportTheirOutcome) {
    CodeKey a = instrument(2000, "a2409"), m = instrument(2000, "m2409"), y = instrument(2000, "y2409");
    CodeKey c2 = instrument(2000, "c2409");
    auto b = list();
    b->addCodeList({a, m});
    store->saveAll();
    takePosted();

    // Both cases must be refused: in the first the new code is already listed, in the second the
    // old code is not in the list.
    struct Case {
        CodeKey oldCode, newCode;
        const wchar_t* result;
    } cases[] = {
        {a, m, L"主力合约已存在"},
        {y, c2, L"原合约已删除"},
    };
    for (const Case& c : cases) {
        // changeCode() returns null on success and the text to show on refusal.
        const wchar_t* got = b->changeCode(c.oldCode, c.newCode);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::wstring(got), c.result);
    }
    EXPECT_EQ(texts(codesOf(*b)), (std::vector<std::string>{"2000,a2409", "2000,m2409"}));
    // A refused change must leave no trace: same list, nothing to save, nothing posted.
    EXPECT_EQ(store->pendingCount(), 0u);
    EXPECT_EQ(takePosted().ids.size(), 0u);

    // The new code takes the slot of the old one, so `y` ends up at index 0, where `a` was, and is
    // not appended.
    EXPECT_EQ(b->changeCode(a, y), nullptr);
    EXPECT_EQ(texts(codesOf(*b)), (std::vector<std::string>{"2000,y2409", "2000,m2409"}));
    EXPECT_EQ(takePosted().count(kMsgBlockCodesChanged), 1u);

    EXPECT_TRUE(b->delCode(y));
    EXPECT_FALSE(b->delCode(y));
    EXPECT_EQ(takePosted().ids.size(), 0u);  // delCode leaves the post to its caller
    // Only `m` is still listed, since `a` was replaced above. Removing one of the given codes is
    // enough for true, and unlike delCode() this call posts by itself.
    EXPECT_TRUE(b->_delCodes(std::set<CodeKey>{m, a}));
    EXPECT_EQ(takePosted().count(kMsgBlockCodesChanged), 1u);
    // Pending saves are flushed so that the check below sees only what clearing an already empty
    // list does.
    store->saveAll();

    EXPECT_FALSE(b->clearCodes());
    EXPECT_EQ(store->pendingCount(), 0u);
    EXPECT_EQ(takePosted().ids.size(), 0u);
    // An index outside the list gives an empty key.
    EXPECT_EQ(b->getCodeAt(0), CodeKey());
}

TEST_F(BlockModel, ReorderingThroughTheListIsSavedAndSeenByReaders) {
    CodeKey a = instrument(2000, "a1"), b2 = instrument(2000, "b1"), c = instrument(2000, "c1");
    auto b = list();
    b->addCodeList({a, b2, c});
    BlockCodesPtr before = b->getCodes();
    store->saveAll();
    takePosted();
    {
        // codesUnsafe() takes no lock itself, so the caller holds codeLock() exclusively from the
        // move through onOrderChanged().
        std::unique_lock lock(b->codeLock());
        ASSERT_TRUE(b->codesUnsafe().move(2, 0));
        // Moving entries directly goes round addCode() and delCode(), so the caller has to report
        // the change. The move and this call together lead to one pending save and one message.
        b->onOrderChanged();
    }
    EXPECT_EQ(texts(codesOf(*b)), (std::vector<std::string>{"2000,c1", "2000,a1", "2000,b1"}));
    // A reader's earlier snapshot is never changed in place.
    EXPECT_EQ(texts(*before), (std::vector<std::string>{"2000,a1", "2000,b1", "2000,c1"}));
    EXPECT_EQ(store->pendingCount(), 1u);
    EXPECT_EQ(takePosted().count(kMsgBlockCodesChanged), 1u);
    EXPECT_EQ(b->getCodeAt(0), c);
    EXPECT_EQ(b->getCodeAt(3), CodeKey());
}

TEST_F(BlockModel, StoredFormRoundTripsAndDropsEntriesThatNameNothing) {
    CodeKey cu = instrument(2000, "cu2406");
    // A spread key is stored in another shape than an instrument: [3,"!A00000007"] against
    // [1,2000,"cu2406"].
    CodeKey spreadKey = infos().getArbTradeCodeKey("!A00000007");
    auto b = list();
    b->addCodeList({cu, spreadKey});
    JDocMut out;
    out.create();
    b->toJson(out);
    const std::string json = JsonText(out).text();
    EXPECT_EQ(json, R"({"cb0":[[1,2000,"cu2406"],[3,"!A00000007"]]})");

    // A damaged entry and a duplicate among good ones.
    const std::string stored = R"({"cb0":[[1,2000,"cu2406"],[9,"x"],"junk",[1,2000,"cu2406"],[3,"!A00000007"]]})";
    JDoc doc(stored.data(), stored.size());
    auto loaded = std::make_shared<NormalCustomBlock>(300, L"x", JObj(doc.root()), store.get());
    EXPECT_EQ(codesOf(*loaded), (std::vector<CodeKey>{cu, spreadKey}));
    // A block read from its stored form is live at once; list() has to call setDeleted(false) for
    // the same state.
    EXPECT_FALSE(loaded->isDeleted());
}

TEST_F(BlockModel, AListBuiltBeforeAnEditIsNotInstalledAfterIt) {
    // A block whose list is built while the test holds the builder.
    struct SlowBlock final : BlockBase {
        SlowBlock() : BlockBase(L"slow", L"", L"") {}
        uint8_t getType() const override { return BT_SERVER; }
        bool has(const CodeKey&) const override { return false; }
        // The list has as many entries as `version` said when building began, so its size tells
        // which version a reader got. It is built before the wait, which makes the held list the
        // outdated one.
        BlockCodesPtr makeCodes() const override {
            auto built = std::make_shared<const BlockCodes>(BlockCodes(static_cast<size_t>(version.load()), CodeKey()));
            // exchange() hands out the gate once, so only the first build is held. Later builds
            // pass straight through, and `started` is not set a second time, which would throw.
            if (std::shared_future<void>* held = gate.exchange(nullptr)) {
                started.set_value();
                held->wait();
            }
            return built;
        }
        // These members are mutable because makeCodes() is const, and atomic where the reader and
        // the test thread both touch them.
        mutable std::atomic<int> version{1};
        mutable std::atomic<std::shared_future<void>*> gate{nullptr};
        mutable std::promise<void> started;
    };
    SlowBlock block;
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // The block keeps only a pointer to `gate`, which therefore has to live until the reader has
    // been joined.
    block.gate = &gate;
    std::future<void> started = block.started.get_future();

    std::thread reader([&] { block.getCodes(); });
    // Past this point the reader holds a finished list of size 1 that it has not yet returned.
    started.wait();
    // The edit: the list changes and the cache is dropped while the old list is built.
    block.version = 2;
    // The reset comes before the release, so the old list arrives at a cache that was dropped in
    // the meantime.
    block.resetCodes();
    release.set_value();
    reader.join();
    ASSERT_TRUE(block.getCodes());
    // Had the late list been cached, the size would be 1.
    EXPECT_EQ(block.getCodes()->size(), 2u);
}

TEST_F(BlockModel, ServerBlockSharesItsListAndMatchesAcrossKeys) {
    CodeKey cu = instrument(2000, "cu2406");
    BlockItemKey block(L"1000", L"主力", L"主力合约");
    block.append(cu);
    EXPECT_EQ(block.getCodes().get(), block.getCodes().get());
    // makeCodes() too hands out the block's own list, with no copy made.
    EXPECT_EQ(block.getCodes().get(), block.makeCodes().get());
    EXPECT_TRUE(block.has(cu.getTradeCodeKey()));
    EXPECT_FALSE(block.has(instrument(2000, "ag2406")));
    EXPECT_FALSE(block.isCustom());
    vxtest::AssertCounter asserts;
    EXPECT_FALSE(block.has(CodeKey()));
    EXPECT_EQ(asserts.delta(), 1u);
}

TEST_F(BlockModel, RuleBlocksFilterTheirMarkets) {
    // Three groups with two months each give six instruments.
    const auto keys = market(2000, {"ag", "au", "cu"}, {"2406", "2409"});
    struct Case {
        const char* what;
        std::vector<BlockRuleInfo> rules;
        // Expected codes stand in rule order, then market order. In "two rules list twice" cu2406
        // meets both rules, so it appears twice; nothing removes duplicates across rules.
        std::vector<std::string> expected;
    } cases[] = {
        {"code pattern", {{2000, "", "ag*"}}, {"2000,ag2406", "2000,ag2409"}},
        {"named group and code", {{2000, "au", "*9"}}, {"2000,au2406", "2000,au2409"}},
        {"group wildcard ignores the code", {{2000, "a*", "cu*"}},
         {"2000,ag2406", "2000,ag2409", "2000,au2406", "2000,au2409"}},
        {"exact code", {{2000, "", "cu2409"}}, {"2000,cu2409"}},
        {"unknown group restricts nothing", {{2000, "zz", "cu2406"}}, {"2000,cu2406"}},
        {"two rules list twice", {{2000, "", "cu2406"}, {2000, "cu", ""}},
         {"2000,cu2406", "2000,cu2406", "2000,cu2409"}},
        {"unknown market", {{2999, "", "*"}}, {}},
    };
    for (const Case& c : cases) {
        BlockRule block(L"r", L"", L"");
        block.setRules(std::make_shared<const BlockRules>(c.rules));
        EXPECT_EQ(texts(codesOf(block)), c.expected) << c.what;
        for (const CodeKey& k : keys) {
            const bool listed = std::count(c.expected.begin(), c.expected.end(), text(k)) > 0;
            // has() must agree with the built list for all six instruments, and it is asked by
            // trade key.
            EXPECT_EQ(block.has(k.getTradeCodeKey()), listed) << c.what << " " << text(k);
        }
    }
    BlockRule empty(L"e", L"", L"");
    // Without rules the block has no list at all: the pointer is null.
    EXPECT_FALSE(empty.getCodes());
    EXPECT_FALSE(empty.has(keys[0]));
}

TEST_F(BlockModel, RuleBlockOfAMarketNotYetKnownFiltersAgainAfterTheCodeUpdate) {
    BlockRule block(L"r", L"", L"");
    block.setRules(std::make_shared<const BlockRules>(BlockRules{{2100, "", "m*"}}));
    EXPECT_FALSE(block.getCodes());
    market(2100, {"m"}, {"2409"});
    // Dropping the cached state makes the next getCodes() filter again, now that market 2100
    // exists.
    block.resetCodes();
    EXPECT_EQ(texts(codesOf(block)), (std::vector<std::string>{"2100,m2409"}));
}

TEST_F(BlockModel, RuleTextsAreCutAtTheirFields) {
    vxtest::AssertCounter asserts;
    const std::string longCode(100, 'x');
    // Eleven letters are cut to 8 and a hundred to 80. Cutting is silent, unlike the non-ASCII
    // text below, which raises an assertion but is kept.
    BlockRuleInfo cut(2000, "abcdefghijk", longCode);
    EXPECT_EQ(cut.getGroupCode(), "abcdefgh");
    EXPECT_EQ(cut.getCode(), longCode.substr(0, 80));
    EXPECT_EQ(asserts.delta(), 0u);

    BlockRuleInfo wide(2000, "", "铜*");
    EXPECT_EQ(wide.getCode(), "铜*");  // kept as read
    EXPECT_EQ(asserts.delta(), 1u);
}
