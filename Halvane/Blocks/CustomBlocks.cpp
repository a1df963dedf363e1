#include "Halvane/Blocks/CustomBlocks.h"

#include <algorithm>

#include "Include/VXLog.h"

template <class T>
void CustomBlocks<T>::_addBlock(const Ptr& block) {
    if (!block) {
        VX_ASSERT_FAIL();
        return;
    }
    auto at = std::lower_bound(lists_.begin(), lists_.end(), block, LessBlockID());
    lists_.insert(at, block);
    names_.insert(block);  // a name already indexed keeps its first list
}

template <class T>
void CustomBlocks<T>::_remove(const Ptr& block) {
    if (!block) {
        VX_ASSERT_FAIL();
        return;
    }
    auto at = std::lower_bound(lists_.begin(), lists_.end(), block, LessBlockID());
    if (at == lists_.end() || (*at)->getId() != block->getId()) {
        VX_ASSERT_FAIL();
    } else {
        lists_.erase(at);
    }
    // Only this list's own entry: a list of the same name that holds the
    // entry keeps it.
    auto named = names_.find(block->getName());
    if (named == names_.end()) {
        VX_ASSERT_FAIL();
        return;
    }
    if (*named == block) names_.erase(named);
}

template <class T>
void CustomBlocks<T>::rename(const Ptr& block, std::wstring name) {
    if (!block) {
        VX_ASSERT_FAIL();
        return;
    }
    auto at = std::lower_bound(lists_.begin(), lists_.end(), block, LessBlockID());
    auto named = names_.find(block->getName());
    if (at == lists_.end() || *at != block || named == names_.end()) {
        VX_ASSERT_FAIL();  // not one of these lists (any more)
        return;
    }
    // A list sharing its name with an older one is not indexed; it leaves no entry.
    if (*named == block) names_.erase(named);
    block->setName(std::move(name));
    names_.insert(block);
}

template <class T>
typename CustomBlocks<T>::Ptr CustomBlocks<T>::findByName(std::wstring_view name) const {
    auto named = names_.find(name);
    return named == names_.end() ? nullptr : *named;
}

template <class T>
bool CustomBlocks<T>::has(const CodeKey& code) const {
    for (const Ptr& list : lists_) {
        if (!list) {
            VX_ASSERT_FAIL();
            continue;
        }
        if (list->has(code)) return true;
    }
    return false;
}

template class CustomBlocks<NormalCustomBlock>;
template class CustomBlocks<ArbCustomBlockBase>;
