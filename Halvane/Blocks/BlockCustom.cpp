/*
 * Implements instrument lists that the user edits and that queue themselves for saving. An edit
 * alters codes_ under codeLock_, and changedUnsafe then drops the cached list and queues the block
 * while that lock is still held. The window message is posted after the lock is released, except
 * in onOrderChanged, whose caller holds it; delCode leaves posting to its caller.
 */
#include "Halvane/Blocks/BlockCustom.h"

#include <mutex>

#include <fmt/xchar.h>

#include "Halvane/LocalData/LocalData.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXUtility/Json/Json.h"
#include "VXUtility/Json/JsonNode.h"

namespace {

void postCodesChanged() { CompanyMsgCenter::getInstance().post(kMsgBlockCodesChanged); }

// Appends one instrument's JSON form as a nested array.
void appendKey(JArrMut& list, const CodeKey& key) {
    vxjson::Store* store = list.store();
    vxjson::Node* node = store ? store->newNode(vxjson::Type::Arr) : nullptr;
    if (!node || !list.node()) {
        VX_ASSERT_FAIL();
        return;
    }
    // The node is attached while still empty and filled through entry afterwards. It comes from
    // the list's own store, so both belong to the same document.
    list.node()->append(node);
    JArrMut entry(store, node);
    key.save(entry);
}

}  // namespace

BlockCustomBase::KeyForms::KeyForms(const CodeKey& code)
    : vx(code.getVXCodeKey()), trade(code.getTradeCodeKey()), own(code) {}

bool BlockCustomBase::KeyForms::listedIn(const CodeList& list) const {
    // An empty form is skipped, so a code without a quote or trade key is judged by the forms it
    // does have.
    return (vx && list.contains(vx)) || (trade && list.contains(trade)) || (own && list.contains(own));
}

BlockCustomBase::BlockCustomBase(int32_t number, std::wstring name, const JObj& obj, LocalData* store)
    : BlockBase(fmt::format(L"U_{}", number), std::wstring(), std::move(name)),
      number_(number),
      store_(store),
      deleted_(false) {
    loadUnsafe(obj);
}

BlockCustomBase::BlockCustomBase(int32_t number, std::wstring name, LocalData* store)
    : BlockBase(fmt::format(L"U_{}", number), std::wstring(), std::move(name)),
      number_(number),
      store_(store),
      deleted_(true) {}

void BlockCustomBase::loadUnsafe(const JObj& obj) {
    if (!codes_.empty()) VX_ASSERT_FAIL();
    const JValue list = obj.get("cb0");
    if (!list.isArr()) {
        // A missing "cb0" just leaves the list empty; only a value of another type is worth a
        // warning.
        if (list.isValid()) VXLOG_WARN("block {}: \"cb0\" is not an array", number_);
        return;
    }
    for (JValue element : list.toArr()) {
        // An entry that names no instrument (damaged row, unknown kind) is dropped;
        // the next save writes the list without it.
        CodeKey key = element.isArr() ? CodeKey(JArr(element)) : CodeKey();
        if (!key) {
            VXLOG_WARN("block {}: a stored entry names no instrument, dropped", number_);
            continue;
        }
        // Added directly instead of through addCode: the constructor calls this before a shared
        // pointer owns the block, so queueSave would assert, and freshly read data needs no save.
        codes_.add(key);
    }
}

BlockCodesPtr BlockCustomBase::makeCodes() const {
    std::shared_lock<std::shared_mutex> lock(codeLock_);
    // Copies the keys, so readers of the snapshot are unaffected by later edits.
    return std::make_shared<const BlockCodes>(codes_.keys());
}

bool BlockCustomBase::has(const CodeKey& code) const {
    if (!code) {
        VX_ASSERT_FAIL();
        return false;
    }
    const KeyForms forms(code);
    std::shared_lock<std::shared_mutex> lock(codeLock_);
    return forms.listedIn(codes_);
}

bool BlockCustomBase::addCode(const CodeKey& code) {
    if (!code) {
        VX_ASSERT_FAIL();
        return false;
    }
    const KeyForms forms(code);
    {
        std::unique_lock<std::shared_mutex> lock(codeLock_);
        // The forms are tested first because add by itself would not notice the same instrument
        // listed under its other key.
        if (forms.listedIn(codes_) || !codes_.add(code)) return false;
        changedUnsafe();
    }
    postCodesChanged();
    return true;
}

template <class Range, class KeyOf>
bool BlockCustomBase::addAll(const Range& range, KeyOf keyOf) {
    bool added = false;
    {
        std::unique_lock<std::shared_mutex> lock(codeLock_);
        for (const auto& item : range) {
            const CodeKey key = keyOf(item);
            if (key && codes_.add(key)) added = true;
        }
        // One cache drop, one save and one message cover the whole batch, and none happens when
        // every key was empty or already listed.
        if (added) changedUnsafe();
    }
    if (added) postCodesChanged();
    return added;
}

template <class Range, class KeyOf>
bool BlockCustomBase::delAll(const Range& range, KeyOf keyOf) {
    bool removed = false;
    {
        std::vector<CodeKey> keys;
        for (const auto& item : range) {
            // Keys are gathered before the lock is taken, so no code lock is held while spread
            // records are asked for theirs. A null record gives an empty key, which asserts and is
            // skipped.
            const CodeKey key = keyOf(item);
            if (key) keys.push_back(key);
            else VX_ASSERT_FAIL();
        }
        std::unique_lock<std::shared_mutex> lock(codeLock_);
        removed = codes_.eraseAll(keys) > 0;
        if (removed) changedUnsafe();
    }
    if (removed) postCodesChanged();
    return removed;
}

bool BlockCustomBase::addCodes(const std::set<CodeKey>& codes) {
    return addAll(codes, [](const CodeKey& k) { return k; });
}

bool BlockCustomBase::addCodeList(const std::vector<CodeKey>& codes) {
    return addAll(codes, [](const CodeKey& k) { return k; });
}

bool BlockCustomBase::delCode(const CodeKey& code) {
    std::unique_lock<std::shared_mutex> lock(codeLock_);
    // Looks for the key exactly as given, whereas has also tries the quote and trade keys; has may
    // therefore answer true for a code that is not found here.
    auto entry = codes_.find(code);
    if (entry == codes_.index().end()) return false;
    codes_.erase(entry);
    changedUnsafe();
    return true;
}

bool BlockCustomBase::_delCodes(const std::set<CodeKey>& codes) {
    return delAll(codes, [](const CodeKey& k) { return k; });
}

bool BlockCustomBase::_delCodes(const std::vector<ArbPtr>& records) {
    return delAll(records, [](const ArbPtr& r) { return r ? r->getCodeKey() : CodeKey(); });
}

bool BlockCustomBase::clearCodes() {
    {
        std::unique_lock<std::shared_mutex> lock(codeLock_);
        if (codes_.empty()) return false;
        codes_.clear();
        changedUnsafe();
    }
    postCodesChanged();
    return true;
}

const wchar_t* BlockCustomBase::changeCode(const CodeKey& oldCode, const CodeKey& newCode) {
    if (!oldCode || !newCode) {
        VX_ASSERT_FAIL();
        return L"未知错误";
    }
    int outcome;
    {
        std::unique_lock<std::shared_mutex> lock(codeLock_);
        // Only outcome 0 has changed the list; 1 means oldCode is no longer listed and 2 that
        // newCode already is. The texts returned below are literals, so the caller never frees
        // them.
        outcome = codes_.replace(oldCode, newCode);
        if (outcome == 0) changedUnsafe();
    }
    switch (outcome) {
    case 0:
        postCodesChanged();
        return nullptr;
    case 1: return L"原合约已删除";
    case 2: return L"主力合约已存在";
    case 3: return L"未知错误";
    default:
        VX_ASSERT_FAIL();
        return L"未知错误";
    }
}

void BlockCustomBase::setName(std::wstring name) {
    if (BlockBase::getName() == name) return;
    storeName(std::move(name));
    queueSave();
}

void BlockCustomBase::setDeleted(bool deleted) {
    // exchange returns the previous value, so only a real change queues a save. A new block starts
    // as true: the first setDeleted(false) gets true back and queues, a second one gets false and
    // stops here.
    if (deleted_.exchange(deleted) == deleted) return;
    queueSave();
}

void BlockCustomBase::onOrderChanged() {
    changedUnsafe();
    postCodesChanged();
}

BlockCustomBase::ArbPtr BlockCustomBase::findFirstCodeInfo() const {
    // The cached snapshot: no lock is held while the spread records answer.
    BlockCodesPtr codes = getCodes();
    if (!codes) return nullptr;
    for (const CodeKey& code : *codes) {
        ArbPtr arb = code.getArbCodeInfo();
        if (arb && arb->isInUse()) return arb;
    }
    return nullptr;
}

void BlockCustomBase::toJson(JObjMut& obj) const {
    JArrMut list = obj.addArr("cb0");
    std::shared_lock<std::shared_mutex> lock(codeLock_);
    // Written in list order, which loadUnsafe restores; an empty list still writes an empty "cb0".
    for (const CodeKey& key : codes_) appendKey(list, key);
}

void BlockCustomBase::changedUnsafe() {
    // Takes the cache lock inside the code lock. getCodes calls makeCodes with no cache lock held,
    // and must keep doing so, or the two orders could deadlock.
    resetCodes();
    queueSave();
}

void BlockCustomBase::queueSave() {
    // Fails while the constructor runs and for a block not held by a shared_ptr, so edits and
    // setDeleted need an owned block. Handing over an owning pointer lets the store keep the block
    // alive until it is saved.
    std::shared_ptr<BlockCustomBase> self = weak_from_this().lock();
    if (!self) {
        VX_ASSERT_FAIL();  // not owned by a shared pointer: nothing to queue
        return;
    }
    // The store's queue lock is innermost: it takes no block lock while held.
    (store_ ? *store_ : LocalData::getInstance()).addBlockRef(std::move(self));
}
