// The registry: start-up with the default lists, the user's lists across a
// restart, filing of server blocks, spread deletion and the default code.

#include <thread>

#include "BlocksTestSupport.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Halvane/Blocks/BlockRule.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "VXQuotation/CatalogueServices.h"
#include "support/SavedCatalogueServices.h"

using namespace blocktest;

namespace {

// These tests drive the registry together with its store and message queue. Most call load()
// first, which files the default lists U_0 and U_1; openRegistry() followed by loadCustomBlocks()
// plays a restart.
class BlocksRegistry : public BlocksTest {
protected:
    // Messages from loading are thrown away, so that later counts cover only the test's own
    // actions.
    void load() {
        blocks->loadCustomBlocks();
        takePosted();
    }
    std::vector<std::wstring> customIds() {
        // The list sets may be read only under the registry lock. The ids are copied out, so the
        // caller needs no lock for the result.
        std::shared_lock lock(blocks->lock());
        return idsOf(blocks->customsUnsafe().lists());
    }
    std::vector<std::wstring> arbIds() {
        std::shared_lock lock(blocks->lock());
        std::vector<std::wstring> out;
        for (const auto& l : blocks->arbsUnsafe().lists()) out.push_back(l->getId());
        return out;
    }
    template <class Block>
    std::shared_ptr<Block> find(const wchar_t* id) {
        // Null means either that no block has this id or that it is of another type.
        return std::dynamic_pointer_cast<Block>(blocks->findBlock(id));
    }
};

}  // namespace

TEST_F(BlocksRegistry, FreshFolderGivesTheTwoDefaultListsAndTheFirstNewListIsU101) {
    blocks->loadCustomBlocks();
    EXPECT_EQ(takePosted().count(kMsgCustomBlocksLoaded), 1u);
    auto user = blocks->getUserBlock();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->getId(), L"U_0");
    EXPECT_EQ(user->getName(), L"我的自选");
    EXPECT_EQ(user->getType(), BT_USER);
    EXPECT_EQ(arbIds(), (std::vector<std::wstring>{L"U_1"}));
    auto arb = find<BlockCustomBase>(L"U_1");
    ASSERT_TRUE(arb);
    EXPECT_EQ(arb->getName(), L"我的套利");
    EXPECT_EQ(arb->getType(), BT_SYSTEM_ARB);
    EXPECT_TRUE(user->isCustom() && arb->isCustom());
    // Both default lists were created rather than read, so both wait to be saved.
    EXPECT_EQ(store->pendingCount(), 2u);
    // The counter holds the last id given out, so the next list is U_101. Watch lists and spread
    // lists draw from the same counter, which makes the following one U_102.
    EXPECT_EQ(LocalIds::BlockID.load(), 100);

    auto first = blocks->createCustomBlock(L"我的关注");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getId(), L"U_101");
    EXPECT_EQ(takePosted().count(kMsgWatchListsChanged), 1u);
    auto spreads = blocks->createArbCustomBlock(L"跨期");
    EXPECT_EQ(spreads->getId(), L"U_102");
    EXPECT_EQ(takePosted().count(kMsgSpreadListsChanged), 1u);
}

TEST_F(BlocksRegistry, ListsSurviveARestartInOrderWithTheirInstruments) {
    const CodeKey cu = instrument(2000, "cu2406"), ag = instrument(2000, "ag2406"), au = instrument(2000, "au2406");
    const auto spreadA = spread(11);
    load();
    // The four lists get the ids U_101 to U_104 in this order; the checks after the restart rely
    // on that.
    auto first = blocks->createCustomBlock(L"甲");
    auto second = blocks->createCustomBlock(L"乙");
    auto arbs = blocks->createArbCustomBlock(L"套利一");
    auto gone = blocks->createCustomBlock(L"丁");
    first->addCodeList({cu, ag, au});
    {
        std::unique_lock lock(first->codeLock());
        // Moving index 2 to the front turns cu, ag, au into au, cu, ag, an order that only a saved
        // reorder can bring back.
        ASSERT_TRUE(first->codesUnsafe().move(2, 0));
        first->onOrderChanged();
    }
    blocks->renameBlock(second, L"丙");
    EXPECT_EQ(takePosted().count(kMsgWatchListsChanged), 1u);
    arbs->addCode(spreadA->getCodeKey());
    blocks->addUserCodeKey(ag);
    blocks->deleteBlock(gone);
    store->saveAll();

    // The counter is reset after the registry is reopened and before the lists load, because
    // loading has to raise it again from the stored rows.
    openRegistry();
    LocalIds::BlockID = 100;  // a new process starts from the default
    blocks->loadCustomBlocks();
    EXPECT_EQ(customIds(), (std::vector<std::wstring>{L"U_101", L"U_102"}));
    EXPECT_EQ(find<BlockCustomBase>(L"U_101")->getName(), L"甲");
    EXPECT_EQ(find<BlockCustomBase>(L"U_102")->getName(), L"丙");
    EXPECT_EQ(codesOf(*blocks->findBlock(L"U_101")), (std::vector<CodeKey>{au, cu, ag}));
    EXPECT_EQ(arbIds(), (std::vector<std::wstring>{L"U_1", L"U_103"}));
    EXPECT_EQ(codesOf(*blocks->findBlock(L"U_103")), (std::vector<CodeKey>{spreadA->getCodeKey()}));
    EXPECT_EQ(codesOf(*blocks->getUserBlock()), (std::vector<CodeKey>{ag}));
    EXPECT_FALSE(blocks->findBlock(L"U_104"));
    // Nothing new to write: every list came from its row.
    EXPECT_EQ(store->pendingCount(), 0u);
    // The next id is 105 and not 104: the deleted list's number still counts, so its id is not
    // handed out again.
    EXPECT_EQ(blocks->createCustomBlock(L"戊")->getId(), L"U_105");
}

TEST_F(BlocksRegistry, IdsSortAsTextAndNamesAreFoundByIndex) {
    load();
    // The next two lists become U_999 and U_1000, the point where text order and number order
    // part.
    LocalIds::BlockID = 998;
    auto u999 = blocks->createCustomBlock(L"九九九");
    auto u1000 = blocks->createCustomBlock(L"一千");
    // As text "U_1000" sorts before "U_999", because '1' comes before '9'. Positions such as
    // getAt(0) follow this order, not the order of creation.
    EXPECT_EQ(customIds(), (std::vector<std::wstring>{L"U_1000", L"U_999"}));
    std::shared_lock lock(blocks->lock());
    EXPECT_EQ(blocks->customsUnsafe().findByName(L"九九九"), u999);
    EXPECT_EQ(blocks->customsUnsafe().getAt(0), u1000);
    EXPECT_FALSE(blocks->customsUnsafe().getAt(2));
}

TEST_F(BlocksRegistry, DuplicateNamesKeepTheFirstIndexedAndRemovingTheSecondKeepsIt) {
    load();
    auto a = blocks->createCustomBlock(L"同名");
    // Equal names are allowed. The name index points to the first list, and deleting the second
    // must not take that entry away.
    auto b = blocks->createCustomBlock(L"同名");
    blocks->deleteBlock(b);
    std::shared_lock lock(blocks->lock());
    EXPECT_EQ(blocks->customsUnsafe().findByName(L"同名"), a);
}

TEST_F(BlocksRegistry, DefaultListsAreNeitherRenamedNorDeleted) {
    load();
    auto user = blocks->getUserBlock();
    auto arb = blocks->findBlock(L"U_1");
    // With the queue emptied, a pending save at the end could come only from one of the refused
    // calls.
    store->saveAll();
    vxtest::AssertCounter asserts;
    blocks->renameBlock(user, L"新名字");
    blocks->deleteBlock(user);
    blocks->deleteBlock(arb);
    // One assertion for each refused call: the rename and the two deletions.
    EXPECT_EQ(asserts.delta(), 3u);
    EXPECT_EQ(user->getName(), L"我的自选");
    EXPECT_EQ(blocks->findBlock(L"U_0"), user);
    EXPECT_EQ(blocks->findBlock(L"U_1"), arb);
    EXPECT_FALSE(user->isDeleted());
    EXPECT_EQ(store->pendingCount(), 0u);
}

TEST_F(BlocksRegistry, FilingReplacesServerBlocksButNeverAUsersList) {
    load();
    auto one = std::make_shared<BlockItemKey>(L"SHFE-INE", L"t", L"上期");
    auto two = std::make_shared<BlockItemKey>(L"SHFE-INE", L"t", L"上期2");
    EXPECT_TRUE(blocks->_addBlock(one));
    // A server block of an id already filed replaces the old one, and this counts as success.
    EXPECT_TRUE(blocks->_addBlock(two));
    EXPECT_EQ(blocks->findBlock(L"SHFE-INE"), two);

    vxtest::AssertCounter asserts;
    // U_0 belongs to the user's list, so a server block may not take its place; the call asserts
    // and returns false.
    EXPECT_FALSE(blocks->_addBlock(std::make_shared<BlockItemKey>(L"U_0", L"", L"")));
    EXPECT_EQ(blocks->findBlock(L"U_0"), blocks->getUserBlock());
    // A second custom block of a filed id changes nothing.
    auto impostor = std::make_shared<NormalCustomBlock>(1, L"x", store.get());
    {
        // The call takes no lock of its own, so the registry lock is held exclusively around it.
        std::unique_lock lock(blocks->lock());
        blocks->_addCustomBlockUnsafe(impostor);
    }
    EXPECT_NE(blocks->findBlock(L"U_1"), impostor);
    // A refused block must stay marked as deleted, since no registry holds it.
    EXPECT_TRUE(impostor->isDeleted());
    EXPECT_EQ(asserts.delta(), 2u);
}

TEST_F(BlocksRegistry, AddUserCodeKeyListsTheLegsOfACombination) {
    const CodeKey cu06 = instrument(2000, "cu2406"), cu09 = instrument(2000, "cu2409");
    load();
    // A combination is not listed itself. Its text is split into the two legs, cu2406 and cu2409,
    // which are added by trade key and announced with a single message.
    blocks->addUserCodeKey(infos().getTradeCodeKey("!B cu2406&cu2409"));
    EXPECT_EQ(codesOf(*blocks->getUserBlock()),
              (std::vector<CodeKey>{cu06.getTradeCodeKey(), cu09.getTradeCodeKey()}));
    EXPECT_EQ(takePosted().count(kMsgBlockCodesChanged), 1u);

    blocks->addUserCodeKey(cu06);  // listed under its trade key
    blocks->addUserCodeKey(infos().getTradeCodeKey("!B cu2406"));  // no second leg
    EXPECT_EQ(codesOf(*blocks->getUserBlock()).size(), 2u);
    // Neither call changed the list, so neither may post.
    EXPECT_EQ(takePosted().ids.size(), 0u);
}

TEST_F(BlocksRegistry, SpreadsLeaveTheCatalogueOnlyWhenNoListHoldsThem) {
    load();
    const auto s1 = spread(1), s2 = spread(2), s3 = spread(3);
    auto a = blocks->createArbCustomBlock(L"A");
    auto b = blocks->createArbCustomBlock(L"B");
    a->addCodeList({s1->getCodeKey(), s2->getCodeKey()});
    b->addCodeList({s1->getCodeKey(), s3->getCodeKey()});
    // The number is the position among the spread lists: U_1 is 0, A is 1 and B is 2. A key that
    // no list holds gives -1.
    EXPECT_EQ(blocks->findArbBlockOf(s3->getCodeKey()), std::make_pair(2, std::shared_ptr<ArbCustomBlockBase>(b)));
    EXPECT_EQ(blocks->findArbBlockOf(instrument(2000, "x1")).first, -1);
    takePosted();

    // B still holds s1, so it leaves only list A. The list change is posted, but the catalogue
    // stays as it was.
    blocks->deleteArbCode(a, {s1});
    Posted posted = takePosted();
    EXPECT_EQ(posted.count(kMsgBlockCodesChanged), 1u);
    EXPECT_EQ(posted.count(kMsgSpreadCodeChanged), 0u);
    EXPECT_FALSE(a->has(s1->getCodeKey()));
    EXPECT_TRUE(infos().getArbCodeInfo("!A00000001"));

    // No other list holds s2, so removing it here also deletes the spread from the catalogue and
    // posts that change.
    blocks->deleteArbCode(a, {s2});
    EXPECT_EQ(takePosted().count(kMsgSpreadCodeChanged), 1u);
    EXPECT_FALSE(infos().getArbCodeInfo("!A00000002"));
    EXPECT_TRUE(s2->isDeleted());

    // Deleting a whole list keeps the spreads another list still holds.
    a->addCode(s1->getCodeKey());
    blocks->deleteBlock(b);
    posted = takePosted();
    EXPECT_EQ(posted.count(kMsgSpreadListsChanged), 1u);
    // The message stands for s3 alone; s1 survives through list A.
    EXPECT_EQ(posted.count(kMsgSpreadCodeChanged), 1u);
    EXPECT_TRUE(infos().getArbCodeInfo("!A00000001"));
    EXPECT_FALSE(s1->isDeleted());
    EXPECT_FALSE(infos().getArbCodeInfo("!A00000003"));
    EXPECT_TRUE(b->isDeleted());
    EXPECT_EQ(arbIds(), (std::vector<std::wstring>{L"U_1", L"U_101"}));
}

TEST_F(BlocksRegistry, DefaultCodeFallsBackToTheMainContractBlock) {
    load();
    // The user's list is empty and no block "1000" is filed yet, so there is nothing to offer.
    EXPECT_EQ(blocks->getDefaultCode(), CodeKey());
    const CodeKey cu = instrument(2000, "cu2406", nullptr, infos().getTradeCodeKey("cu"));
    auto master = std::make_shared<BlockItemKey>(L"1000", L"", L"主力");
    master->append(cu);
    blocks->_addBlock(master);
    // Once filed, the main contract block serves as long as the user's own list is empty.
    EXPECT_EQ(blocks->getDefaultCode(), cu);
    const CodeKey ag = instrument(2000, "ag2406");
    blocks->getUserBlock()->addCode(ag);
    // The user's own list goes before the main contract block as soon as it has a code.
    EXPECT_EQ(blocks->getDefaultCode(), ag);
}

TEST_F(BlocksRegistry, TheQuoteServiceDropsCachesAndReadsTheMainContractsAfterAnUpdate) {
    load();
    // The registry has to be attached before onCodesUpdated() below, or the update would not reach
    // it.
    blocks->attachToQuoteService();
    auto rule = std::make_shared<BlockRule>(L"1000", L"", L"主力");
    rule->setRules(std::make_shared<const BlockRules>(BlockRules{{2200, "", "SR*"}}));
    blocks->_addBlock(rule);
    // This first call also puts the block in the state to be overcome: it has been asked before
    // its market was known.
    EXPECT_FALSE(rule->getCodes());  // the market is not known yet

    const CodeKey variety = infos().getTradeCodeKey("SR");
    // The market is created without codes, so SR409 can arrive later as an update.
    market(2200, {}, {});
    const CodeKey sr = instrument(2200, "SR409", nullptr, variety);
    {
        QuoteDataMgr& mgr = QuoteDataMgr::getInstance();
        // The market lock is held while the market is looked up and changed; the scope ends it
        // before onCodesUpdated() runs.
        std::shared_lock lock(mgr.marketLock());
        std::vector<CodeKey> keys{sr};
        mgr.getMarket(2200)->updateCodes({}, &keys);
    }
    QuoteDataMgr::getInstance().onCodesUpdated();
    // The rule block is not reset by hand here. It sees SR409 only because the update made it
    // filter again.
    EXPECT_EQ(codesOf(*rule), (std::vector<CodeKey>{sr}));
    // Block "1000" also supplies the main contract per variety: SR409 was created with this
    // variety key and is now its main contract.
    EXPECT_EQ(QuoteDataMgr::getInstance().getMajorCodeByVarietyCodeKey(variety), sr);
}

TEST_F(BlocksRegistry, EditingWhileTheStoreSavesNeverBlocksEitherSide) {
    const CodeKey codes[] = {instrument(2000, "a1"), instrument(2000, "b1"), instrument(2000, "c1")};
    load();
    auto list = blocks->createCustomBlock(L"并发");
    std::atomic<bool> done{false};
    std::thread saver([&] {
        while (!done) store->saveAll();
    });
    std::thread reader([&] {
        while (!done) {
            BlockCodesPtr seen = list->getCodes();
            // Only three codes are ever used and duplicates are refused, so a longer list would
            // mean that a reader saw a broken state.
            if (seen && seen->size() > 3) ADD_FAILURE();
        }
    });
    // Each round adds one code, reorders and removes the next one in turn. From the third round on
    // two codes remain after each round; the last round, i = 299, adds c1 and removes a1, leaving
    // b1 and c1.
    for (int i = 0; i < 300; ++i) {
        list->addCode(codes[i % 3]);
        std::unique_lock lock(list->codeLock());
        if (list->codesUnsafe().down(0)) list->onOrderChanged();
        // The lock covers just the reorder and is released before delCode() is called.
        lock.unlock();
        list->delCode(codes[(i + 1) % 3]);
    }
    done = true;
    saver.join();
    reader.join();
    // Edits made after the saver's last pass are still pending, so one more save is needed before
    // the reload.
    store->saveAll();
    // The list is copied before openRegistry() replaces the registry, to be compared with what the
    // store gives back.
    const std::vector<CodeKey> final = codesOf(*list);
    openRegistry();
    blocks->loadCustomBlocks();
    EXPECT_EQ(codesOf(*blocks->findBlock(L"U_101")), final);
}

TEST_F(BlocksRegistry, TheFirstSpreadStillInUseIsFoundInListOrder) {
    load();
    const auto s1 = spread(21), s2 = spread(22), s3 = spread(23);
    auto list = blocks->createArbCustomBlock(L"在用");
    list->addCodeList({s1->getCodeKey(), s2->getCodeKey(), s3->getCodeKey()});
    // As long as nothing reports a spread as used, the search finds none.
    EXPECT_FALSE(list->findFirstCodeInfo());
    const vxtest::SavedCatalogueServices services(&CatalogueServices::spreadInUse);
    CatalogueServices::update([&](CatalogueServices& s) {
        // The lambda refers to s2 and s3, which are declared before `services` and so outlive it.
        s.spreadInUse = [&](const CodeKey& key) { return key == s3->getCodeKey() || key == s2->getCodeKey(); };
    });
    // Both s2 and s3 are in use. The lambda tests s3 first, but the list holds s2 earlier, and
    // list order decides.
    EXPECT_EQ(list->findFirstCodeInfo(), s2);
}
