#pragma once
// A block: a named, ordered list of instruments shown as one tab of the
// market-watch panel. Server blocks come from the quote server's block files,
// rule blocks from the rules of the block menu, custom blocks are the user's
// own lists. Every block hands out its list as one shared, immutable vector
// that readers keep and iterate without a lock.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "VXQuotation/CodeKey.h"

using BlockCodes = std::vector<CodeKey>;
using BlockCodesPtr = std::shared_ptr<const BlockCodes>;

// Type codes answered by getType.
enum BlockType : uint8_t {
    BT_SERVER = 1,      // server and rule blocks alike
    BT_USER = 2,        // the default watch list
    BT_SYSTEM_ARB = 3,  // the default spread list
    BT_NORMAL = 4,      // a watch list the user created
    BT_ARB = 5,         // a spread list the user created
};

class BlockBase {
public:
    BlockBase(std::wstring id, std::wstring title, std::wstring name);
    virtual ~BlockBase() = default;
    BlockBase(const BlockBase&) = delete;
    BlockBase& operator=(const BlockBase&) = delete;

    virtual uint8_t getType() const = 0;
    // The block's instruments in order, newly built; may be empty.
    virtual BlockCodesPtr makeCodes() const = 0;
    virtual bool has(const CodeKey& code) const = 0;
    // User-editable: custom blocks only.
    virtual bool isCustom() const;
    // Drops the cached list; the next getCodes builds it again.
    virtual void resetCodes();

    // The cached list, built on first use. Never changed in place.
    BlockCodesPtr getCodes() const;
    // The code at a position of getCodes, or an empty key.
    CodeKey getCodeAt(uint32_t index) const;

    const std::wstring& getId() const { return id_; }
    const std::wstring& getTitle() const { return title_; }
    std::wstring getName() const;

protected:
    void storeName(std::wstring name);

private:
    const std::wstring id_;
    const std::wstring title_;
    mutable std::shared_mutex nameLock_;  // the user may rename a custom block
    std::wstring name_;

    mutable std::shared_mutex cacheLock_;
    mutable BlockCodesPtr cache_;
    // Counts drops of the cache: a list built before a drop is never installed
    // after it, or an edit made while it was built would be hidden.
    mutable uint64_t cacheGeneration_ = 0;
};

using BlockPtr = std::shared_ptr<BlockBase>;

// -1, 0 or 1 comparing two ids code unit by code unit.
int cmpBlockID(std::wstring_view a, std::wstring_view b);
int cmpBlockID(const std::wstring* a, const std::wstring* b);

// Orders blocks by id text (not by number: "U_1000" sorts before "U_101").
// Transparent: sets of blocks are searched by id text.
struct LessBlockID {
    using is_transparent = void;
    bool operator()(const BlockBase* a, const BlockBase* b) const;
    bool operator()(const BlockBase* a, std::wstring_view b) const;
    bool operator()(std::wstring_view a, const BlockBase* b) const;

    template <class A, class B>
    bool operator()(const std::shared_ptr<A>& a, const std::shared_ptr<B>& b) const {
        return (*this)(static_cast<const BlockBase*>(a.get()), static_cast<const BlockBase*>(b.get()));
    }
    template <class A>
    bool operator()(const std::shared_ptr<A>& a, std::wstring_view b) const {
        return (*this)(static_cast<const BlockBase*>(a.get()), b);
    }
    template <class B>
    bool operator()(std::wstring_view a, const std::shared_ptr<B>& b) const {
        return (*this)(a, static_cast<const BlockBase*>(b.get()));
    }
};

// A server block: the instruments of one block file, in file order.
class BlockItemKey final : public BlockBase {
public:
    BlockItemKey(std::wstring id, std::wstring title, std::wstring name);

    uint8_t getType() const override { return BT_SERVER; }
    // The block's own vector, shared, never copied.
    BlockCodesPtr makeCodes() const override { return codes_; }
    bool has(const CodeKey& code) const override;

    // Only while the block file is read, before the block is filed.
    void append(CodeKey code) { codes_->push_back(std::move(code)); }

private:
    std::shared_ptr<BlockCodes> codes_;
};
