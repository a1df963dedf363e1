/*
 * Keeps blocks under their ids and keeps the typed custom lists in step with that index. Custom
 * blocks come from the store or the create methods and pass through fileCustomUnsafe; server and
 * rule blocks pass through _addBlock, which may replace an earlier one. lock_ guards the index and
 * the typed lists, while the default watch list is an atomic pointer read without it. Deleting
 * spreads also reaches into the instrument catalogue, where a record goes only when no remaining
 * spread list holds it. Most changes end with a message to the hub, so listeners can refresh.
 */
#include "Halvane/Blocks/Blocks.h"

#include <mutex>
#include <new>
#include <optional>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/LocalData/LocalIds.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteDataMgr.h"
#include "VXUtility/Json/Json.h"

namespace {

void post(uint32_t id) { CompanyMsgCenter::getInstance().post(id); }

// Turns a failed allocation into a null result, which callers have to test; other exceptions from
// the constructor pass through.
template <class T>
std::shared_ptr<T> makeBlock(auto&&... args) {
    try {
        return std::make_shared<T>(std::forward<decltype(args)>(args)...);
    } catch (const std::bad_alloc&) {
        VXLOG_CRITICAL("panic no memory");
        return nullptr;
    }
}

}  // namespace

// The initialiser runs once even when several threads arrive together, so the quote service is
// attached a single time and only after the registry is fully constructed.
Blocks& Blocks::getInstance() {
    static Blocks& registry = []() -> Blocks& {
        QuoteDataMgr::getInstance();  // built first, so it outlives the registry
        static Blocks instance;
        instance.attachToQuoteService();
        return instance;
    }();
    return registry;
}

Blocks::Blocks(LocalData* store, Folders folders) : store_(store), folders_(std::move(folders)) {}

// The installed callbacks capture this, so they are replaced by empty ones before the object goes.
// A registry that never attached leaves the callbacks of another one alone.
Blocks::~Blocks() {
    if (attached_) QuoteDataMgr::getInstance().setBlockAccess({});
}

void Blocks::attachToQuoteService() {
    QuoteDataMgr::BlockAccess access;
    access.resetCaches = [this] { resetAllCodes(); };
    // Two kinds of nothing are kept apart: nullopt means that block "1000" is not filed, while a
    // null list inside the optional means it is filed but has no codes.
    access.masterBlockCodes = [this]() -> std::optional<BlockCodesPtr> {
        BlockPtr master = findBlock(kMasterBlockId);
        if (!master) return std::nullopt;
        return master->getCodes();
    };
    QuoteDataMgr::getInstance().setBlockAccess(std::move(access));
    attached_ = true;
}

// The process's store is fetched on use, not in the constructor, so building a registry does not
// create it.
LocalData& Blocks::store() const { return store_ ? *store_ : LocalData::getInstance(); }

std::string Blocks::cacheBlockFolder() const {
    return folders_.cacheBlock.empty() ? PathConfig::getInstance().dirCacheBlockA() : folders_.cacheBlock;
}
std::string Blocks::cfgBlockFolder() const {
    return folders_.cfgBlock.empty() ? PathConfig::getInstance().dirCfgBlockA() : folders_.cfgBlock;
}
std::string Blocks::cacheCfgFolder() const {
    return folders_.cacheCfg.empty() ? PathConfig::getInstance().dirCacheCfgA() : folders_.cacheCfg;
}
std::string Blocks::cfgFolder() const {
    return folders_.cfg.empty() ? PathConfig::getInstance().dirCfgA() : folders_.cfg;
}

// Returns a shared reference taken under the lock, so the block stays valid for the caller even if
// it is deleted or replaced right afterwards.
BlockPtr Blocks::findBlock(std::wstring_view id) const {
    std::shared_lock<std::shared_mutex> lock(lock_);
    auto found = blocks_.find(id);
    return found == blocks_.end() ? nullptr : *found;
}

// An empty watch list gives an empty first code, which tests false and lets the master block
// answer.
CodeKey Blocks::getDefaultCode() const {
    if (auto user = getUserBlock())
        if (CodeKey first = user->getCodeAt(0)) return first;
    if (BlockPtr master = findBlock(kMasterBlockId)) return master->getCodeAt(0);
    return {};
}

void Blocks::addUserCodeKey(const CodeKey& code) {
    auto user = getUserBlock();
    if (!code || !user) {
        VX_ASSERT_FAIL();
        return;
    }
    const CodeKey trade = code.getTradeCodeKey();
    const TradeCodeKey* tk = trade.asTradeCodeKey();
    // An instrument without a trade key gives an empty text, fails the prefix test and is added as
    // it stands.
    const std::string_view text = tk ? tk->text() : std::string_view();
    if (text.size() >= 2 && text[0] == '!' && text[1] == 'B') {
        // An exchange combination: its legs are listed, not the combination.
        if (text.find('&') == std::string_view::npos) return;
        std::string legs[2];
        getLeg0Code(text, legs[0]);
        getLeg1Code(text, legs[1]);
        CodeInfos& infos = CodeInfos::getInstance();
        for (const std::string& leg : legs) {
            CodeKey key;
            {
                // Looking up a leg may create its key in the catalogue, hence the exclusive lock.
                // Each leg takes it separately, and a leg that yields no key is skipped without
                // affecting the other.
                std::unique_lock<std::shared_mutex> keyLock(infos.keyLock());
                key = infos.getOrNewTradeCodeKeyUnsafe(leg);
            }
            // Added after the key lock is released: the duplicate test resolves keys.
            if (key) user->addCode(key);
        }
        return;
    }
    user->addCode(code);
}

// ---------------------------------------------------------------------------
// Custom blocks

void Blocks::loadCustomBlocks() {
    LocalData& db = store();
    // The counter is set before any list is created, because the create methods take their numbers
    // from it.
    LocalIds::BlockID.exchange(db.loadBlockID(LocalIds::BlockID.load()));
    auto rows = db.loadBlocks([this](int32_t number, uint8_t type, std::wstring name, const char* json, size_t length) {
        return _newCustomBlock(number, type, std::move(name), json, length);
    });
    for (const auto& block : rows) _addCustomBlock(block);
    {
        // Default lists are created only after the stored rows are filed, so a stored one takes
        // precedence. Test and filing share one exclusive lock, so no other thread can file a list
        // in between.
        std::unique_lock<std::shared_mutex> lock(lock_);
        if (!userBlock_.load())
            if (auto user = makeBlock<CustomBlockT<BT_USER>>(store_)) fileCustomUnsafe(user);
        if (arbs_.empty())
            if (auto arb = makeBlock<BlockSystemCustomArbitrage>(store_)) fileCustomUnsafe(arb);
    }
    post(kMsgCustomBlocksLoaded);
}

std::shared_ptr<BlockCustomBase> Blocks::_newCustomBlock(int32_t number, uint8_t type, std::wstring name,
                                                         const char* json, size_t length) const {
    // A null text is parsed as empty with length 0, whatever length was passed in.
    const JDoc doc(json ? json : "", json ? length : 0);
    const JObj root(doc.root());
    switch (type) {
    case BT_USER: return makeBlock<CustomBlockT<BT_USER>>(number, std::move(name), root, store_);
    case BT_SYSTEM_ARB: return makeBlock<BlockSystemCustomArbitrage>(number, std::move(name), root, store_);
    case BT_NORMAL: return makeBlock<NormalCustomBlock>(number, std::move(name), root, store_);
    case BT_ARB: return makeBlock<ArbCustomBlock>(number, std::move(name), root, store_);
    default:
        VX_ASSERT_FAIL();
        return nullptr;
    }
}

void Blocks::_addCustomBlock(const std::shared_ptr<BlockCustomBase>& block) {
    if (!block) {
        VX_ASSERT_FAIL();
        return;
    }
    std::unique_lock<std::shared_mutex> lock(lock_);
    _addCustomBlockUnsafe(block);
}

void Blocks::_addCustomBlockUnsafe(const std::shared_ptr<BlockCustomBase>& block) {
    if (!block) {
        VX_ASSERT_FAIL();
        return;
    }
    fileCustomUnsafe(block);
}

// Needs lock_ held exclusively. The id is tested first, so a duplicate is turned away before it
// reaches a typed list, and the typed lists and blocks_ stay in agreement. The deleted mark is
// cleared last, once the block is in both places; deleteBlock sets it again.
void Blocks::fileCustomUnsafe(const std::shared_ptr<BlockCustomBase>& block) {
    if (blocks_.find(std::wstring_view(block->getId())) != blocks_.end()) {
        VX_ASSERT_FAIL();
        return;
    }
    switch (block->getType()) {
    case BT_USER:
        if (userBlock_.load()) VX_ASSERT_FAIL();
        userBlock_.store(std::dynamic_pointer_cast<CustomBlockT<BT_USER>>(block));
        break;
    case BT_SYSTEM_ARB:
        if (!arbs_.empty()) VX_ASSERT_FAIL();
        arbs_._addBlock(std::dynamic_pointer_cast<ArbCustomBlockBase>(block));
        break;
    case BT_NORMAL: customs_._addBlock(std::dynamic_pointer_cast<NormalCustomBlock>(block)); break;
    case BT_ARB: arbs_._addBlock(std::dynamic_pointer_cast<ArbCustomBlockBase>(block)); break;
    default: VX_ASSERT_FAIL(); break;
    }
    blocks_.insert(block);
    block->setDeleted(false);
}

// The block is built before the lock is taken and the message is posted after it is released, so a
// listener may call back into the registry. createArbCustomBlock follows the same order.
std::shared_ptr<NormalCustomBlock> Blocks::createCustomBlock(std::wstring name) {
    auto block = makeBlock<NormalCustomBlock>(LocalIds::take(LocalIds::BlockID), std::move(name), store_);
    if (!block) return nullptr;
    {
        std::unique_lock<std::shared_mutex> lock(lock_);
        fileCustomUnsafe(block);
    }
    post(kMsgWatchListsChanged);
    return block;
}

std::shared_ptr<ArbCustomBlock> Blocks::createArbCustomBlock(std::wstring name) {
    auto block = makeBlock<ArbCustomBlock>(LocalIds::take(LocalIds::BlockID), std::move(name), store_);
    if (!block) return nullptr;
    {
        std::unique_lock<std::shared_mutex> lock(lock_);
        fileCustomUnsafe(block);
    }
    post(kMsgSpreadListsChanged);
    return block;
}

// The rename goes through the typed list that holds the block, under the exclusive lock. A null
// block gets type 0 and ends in the assertion, as do the default lists and server blocks.
void Blocks::renameBlock(const BlockPtr& block, std::wstring name) {
    const uint8_t type = block ? block->getType() : 0;
    if (type == BT_NORMAL) {
        {
            std::unique_lock<std::shared_mutex> lock(lock_);
            customs_.rename(std::dynamic_pointer_cast<NormalCustomBlock>(block), std::move(name));
        }
        post(kMsgWatchListsChanged);
    } else if (type == BT_ARB) {
        {
            std::unique_lock<std::shared_mutex> lock(lock_);
            arbs_.rename(std::dynamic_pointer_cast<ArbCustomBlockBase>(block), std::move(name));
        }
        post(kMsgSpreadListsChanged);
    } else {
        VX_ASSERT_FAIL();
    }
}

void Blocks::deleteBlock(const BlockPtr& block) {
    auto custom = std::dynamic_pointer_cast<BlockCustomBase>(block);
    const uint8_t type = block ? block->getType() : 0;
    // The default lists are never deleted.
    if (!custom || (type != BT_NORMAL && type != BT_ARB)) {
        VX_ASSERT_FAIL();
        return;
    }
    {
        std::unique_lock<std::shared_mutex> lock(lock_);
        auto found = blocks_.find(std::wstring_view(block->getId()));
        if (found == blocks_.end()) VX_ASSERT_FAIL();
        else blocks_.erase(found);
        // The list has to leave its container before the spread check below: arbs_.has would
        // otherwise still find the codes in the list being deleted, and none would count as
        // unheld.
        if (type == BT_NORMAL) customs_._remove(std::dynamic_pointer_cast<NormalCustomBlock>(block));
        else arbs_._remove(std::dynamic_pointer_cast<ArbCustomBlockBase>(block));
        custom->setDeleted(true);

        if (type == BT_ARB) {
            // Only the spreads no remaining list holds leave the catalogue.
            CodeInfos& infos = CodeInfos::getInstance();
            std::vector<CodeKey> unheld;
            // Calling getCodes with the registry lock held fits the lock order, since a block's
            // own locks come after it. Codes the catalogue does not know as spreads are passed
            // over.
            if (BlockCodesPtr codes = block->getCodes())
                for (const CodeKey& code : *codes)
                    if (!arbs_.has(code) && infos.getArbCodeInfoByKey(code.getTradeCodeKey()))
                        unheld.push_back(code);
            if (!unheld.empty()) infos.delArbCodes(unheld);
        }
    }
    post(type == BT_ARB ? kMsgSpreadListsChanged : kMsgWatchListsChanged);
}

// Takes the records out of the list first and then asks whether any spread list still has them.
// For a record held by lists A and B, deleting it from A leaves it in the catalogue because B
// still has it; deleting it from B as well unregisters it. The exclusive lock keeps spread lists
// from being filed or removed between the two steps.
void Blocks::deleteArbCode(const std::shared_ptr<ArbCustomBlockBase>& list, const std::vector<ArbPtr>& records) {
    std::unique_lock<std::shared_mutex> lock(lock_);
    if (!list) {
        VX_ASSERT_FAIL();
        return;
    }
    if (list->getType() != BT_ARB && list->getType() != BT_SYSTEM_ARB) VX_ASSERT_FAIL();
    if (arbs_.empty()) VX_ASSERT_FAIL();
    list->_delCodes(records);
    std::vector<ArbPtr> unheld;
    for (const ArbPtr& record : records) {
        if (!record) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (!arbs_.has(record->getCodeKey())) unheld.push_back(record);
    }
    deleteArbRecords(unheld);
    post(kMsgBlockCodesChanged);
}

// The catalogue's lock is held only while a record is unregistered; marking and posting follow
// outside it. Each non-null record posts its own message, so three unheld spreads give three,
// followed by the single one from deleteArbCode.
void Blocks::deleteArbRecords(const std::vector<ArbPtr>& records) {
    CodeInfos& infos = CodeInfos::getInstance();
    for (const ArbPtr& record : records) {
        if (!record) {
            VX_ASSERT_FAIL();
            continue;
        }
        {
            std::unique_lock<std::shared_mutex> spreadLock(infos.spreadLock());
            infos._delArbCodeUnsafe(record);
        }
        record->setDeleted(true);
        post(kMsgSpreadCodeChanged);
    }
}

// The index is the position in arbs_.lists() at the time of the call. It can go stale once the
// lock is released, while the returned list pointer remains usable.
std::pair<int, std::shared_ptr<ArbCustomBlockBase>> Blocks::findArbBlockOf(const CodeKey& code) const {
    std::shared_lock<std::shared_mutex> lock(lock_);
    const auto& lists = arbs_.lists();
    for (size_t i = 0; i < lists.size(); ++i)
        if (lists[i] && lists[i]->has(code)) return {static_cast<int>(i), lists[i]};
    return {-1, nullptr};
}

// ---------------------------------------------------------------------------
// Server and rule blocks

bool Blocks::_addBlock(const BlockPtr& block) {
    if (!block) {
        VX_ASSERT_FAIL();
        return false;
    }
    if (block->isCustom()) VX_ASSERT_FAIL();
    BlockPtr replaced;
    {
        std::unique_lock<std::shared_mutex> lock(lock_);
        auto found = blocks_.find(std::wstring_view(block->getId()));
        if (found != blocks_.end()) {
            // A server file naming a user's list must not take its place.
            if (std::dynamic_pointer_cast<BlockCustomBase>(*found)) {
                VX_ASSERT_FAIL();
                VXLOG_WARN("server or rule block {} refused: the id is a user's list", to_utf8String(block->getId()));
                return false;
            }
            // The set keeps the existing element when an equal id is inserted, so the old block
            // has to be erased first. The extra reference stops its destructor from running under
            // lock_.
            replaced = *found;
            blocks_.erase(found);
        }
        blocks_.insert(block);
    }
    replaced.reset();  // released outside the lock
    if (block->getId() == kMasterBlockId) {
        // The codes are computed after the lock is released, and an empty result is not passed on,
        // so the quote service keeps the master codes it had.
        BlockCodesPtr codes = block->getCodes();
        if (codes && !codes->empty()) QuoteDataMgr::getInstance().updateMasterCodes(*codes);
    }
    return true;
}

// Walks the tree depth first. The limit fits the one in BlockMenu: children of the sixteenth
// branch level arrive with depth 16 and are still filed, and only depth 17 would stop. Two leaves
// with the same identity both end up in filed, but the later block replaces the earlier one in the
// registry.
void Blocks::loadUserMarketNodes(const std::vector<BlockMenu::NodePtr>& nodes, std::vector<BlockPtr>& filed,
                                 int depth) {
    if (depth > BlockMenu::kMaxDepth) {
        VXLOG_WARN("block menu nested deeper than {} levels, the rest is not filed", BlockMenu::kMaxDepth);
        return;
    }
    for (const BlockMenu::NodePtr& node : nodes) {
        if (!node || node->isSplitter()) continue;
        if (node->isParent()) {
            const auto* branch = dynamic_cast<const BlockMenu::MenuNodeParent*>(node.get());
            if (!branch) {
                VX_ASSERT_FAIL();
                continue;
            }
            loadUserMarketNodes(branch->children, filed, depth + 1);
            continue;
        }
        const auto* leaf = dynamic_cast<const BlockMenu::MenuNodeBlock*>(node.get());
        if (!leaf) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (leaf->identity.empty()) {
            VXLOG_WARN("block menu leaf {} names no block, not filed", to_utf8String(leaf->name));
            continue;
        }
        auto block = makeBlock<BlockRule>(leaf->identity, leaf->title, leaf->name);
        if (!block) continue;
        // Rules are set before filing because setRules takes no lock and other threads can reach
        // the block as soon as _addBlock has inserted it.
        block->setRules(leaf->rules);
        // A refused block is not appended, so BlockMenu::load posts no message for it.
        if (_addBlock(block)) filed.push_back(std::move(block));
    }
}

// A shared lock is enough because the set itself does not change; only the cached lists inside the
// blocks are dropped.
void Blocks::resetAllCodes() {
    std::shared_lock<std::shared_mutex> lock(lock_);
    for (const BlockPtr& block : blocks_) block->resetCodes();
}
