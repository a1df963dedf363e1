/*
 * Gives blocks a cached, shared list of codes and an ordering by id. getCodes serves the cache and
 * on a miss calls the subclass's makeCodes; resetCodes drops the cache and raises a generation
 * number, which tells getCodes whether the list it has just built may still be cached. The name
 * has a lock of its own, apart from the cache.
 */
#include "Halvane/Blocks/BlockBase.h"

#include <mutex>

#include "Include/VXLog.h"

BlockBase::BlockBase(std::wstring id, std::wstring title, std::wstring name)
    : id_(std::move(id)), title_(std::move(title)), name_(std::move(name)) {}

bool BlockBase::isCustom() const {
    const uint8_t type = getType();
    return type == BT_NORMAL || type == BT_ARB;
}

void BlockBase::resetCodes() {
    std::unique_lock<std::shared_mutex> lock(cacheLock_);
    cache_.reset();
    ++cacheGeneration_;
}

BlockCodesPtr BlockBase::getCodes() const {
    uint64_t generation = 0;
    {
        std::shared_lock<std::shared_mutex> lock(cacheLock_);
        if (cache_) return cache_;
        generation = cacheGeneration_;
    }
    // Built outside the cache lock: makeCodes takes the list's own locks.
    BlockCodesPtr built = makeCodes();
    std::unique_lock<std::shared_mutex> lock(cacheLock_);
    // Another thread may have installed a list while this one was building; returning that one
    // lets the callers share a single vector.
    if (cache_) return cache_;
    // If generation 4 was noted above and resetCodes has since made it 5, the list may predate the
    // edit: this caller still gets it, but the next getCodes builds anew.
    if (generation == cacheGeneration_) cache_ = built;
    return built;
}

CodeKey BlockBase::getCodeAt(uint32_t index) const {
    BlockCodesPtr codes = getCodes();
    if (!codes || index >= codes->size()) return {};
    return (*codes)[index];
}

std::wstring BlockBase::getName() const {
    std::shared_lock<std::shared_mutex> lock(nameLock_);
    return name_;
}

void BlockBase::storeName(std::wstring name) {
    std::unique_lock<std::shared_mutex> lock(nameLock_);
    name_ = std::move(name);
}

// ---------------------------------------------------------------------------

int cmpBlockID(std::wstring_view a, std::wstring_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int cmpBlockID(const std::wstring* a, const std::wstring* b) {
    if (!a || !b || a->empty() || b->empty()) VX_ASSERT_FAIL();
    // A null pointer compares as an empty id, so it equals an empty string and sorts before other
    // ids.
    return cmpBlockID(a ? std::wstring_view(*a) : std::wstring_view(),
                      b ? std::wstring_view(*b) : std::wstring_view());
}

bool LessBlockID::operator()(const BlockBase* a, const BlockBase* b) const {
    if (!a || !b) {
        VX_ASSERT_FAIL();
        return !a && b;  // empty pointers first, still a strict order
    }
    return cmpBlockID(a->getId(), b->getId()) < 0;
}

bool LessBlockID::operator()(const BlockBase* a, std::wstring_view b) const {
    if (!a) {
        VX_ASSERT_FAIL();
        return true;
    }
    return cmpBlockID(a->getId(), b) < 0;
}

bool LessBlockID::operator()(std::wstring_view a, const BlockBase* b) const {
    if (!b) {
        VX_ASSERT_FAIL();
        // Mirrors the overload above: an empty pointer sorts before any text, so text is never
        // less than it.
        return false;
    }
    return cmpBlockID(a, b->getId()) < 0;
}

// ---------------------------------------------------------------------------

BlockItemKey::BlockItemKey(std::wstring id, std::wstring title, std::wstring name)
    : BlockBase(std::move(id), std::move(title), std::move(name)), codes_(std::make_shared<BlockCodes>()) {}

bool BlockItemKey::has(const CodeKey& code) const {
    if (!code) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Read without a lock, which holds only because append is finished before the block is shared.
    for (const CodeKey& listed : *codes_)
        if (CodeKey::isSameCode(listed, code)) return true;
    return false;
}
