#pragma once
// One kind of the user's lists (watch lists or spread lists): the lists in id
// order, read by position, and an index by name. The registry changes it under
// its exclusive lock; views read it under the registry's shared lock.

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Halvane/Blocks/BlockCustom.h"

template <class T>
class CustomBlocks {
public:
    using Ptr = std::shared_ptr<T>;

    // Inserts at its id's place, and into the name index when the name is free.
    void _addBlock(const Ptr& block);
    // Removes the list; later lists move up one place.
    void _remove(const Ptr& block);
    // Re-indexes the list under its new name (the name is stored, and the block
    // queued for saving, by setName).
    void rename(const Ptr& block, std::wstring name);

    Ptr getAt(size_t index) const { return index < lists_.size() ? lists_[index] : nullptr; }
    Ptr findByName(std::wstring_view name) const;
    const std::vector<Ptr>& lists() const { return lists_; }
    size_t size() const { return lists_.size(); }
    bool empty() const { return lists_.empty(); }

    // Spread lists: whether any list holds the code.
    bool has(const CodeKey& code) const;

private:
    struct LessName {
        using is_transparent = void;
        bool operator()(const Ptr& a, const Ptr& b) const { return a->getName() < b->getName(); }
        bool operator()(const Ptr& a, std::wstring_view b) const { return a->getName() < b; }
        bool operator()(std::wstring_view a, const Ptr& b) const { return a < b->getName(); }
    };

    std::vector<Ptr> lists_;  // sorted by LessBlockID
    std::set<Ptr, LessName> names_;
};

using ArbCustomBlocks = CustomBlocks<ArbCustomBlockBase>;

extern template class CustomBlocks<NormalCustomBlock>;
extern template class CustomBlocks<ArbCustomBlockBase>;
