#pragma once
// Custom blocks: the user's own watch lists and spread lists, editable and
// stored in "local.db" (one BLOCKS row each, the list as {"cb0": [key, ...]}).
// Every edit changes the list under the block's code lock, drops the cached
// list, queues the block with the local store and tells the windows (4101).

#include <cstdint>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Halvane/Blocks/BlockBase.h"
#include "Halvane/LocalData/StoredObjects.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXClass.h"

class ArbCodeInfo;
class JObj;
class JObjMut;
class LocalData;

class BlockCustomBase : public BlockBase,
                        public StoredBlock,
                        public std::enable_shared_from_this<BlockCustomBase> {
public:
    using CodeList = VectorMap<CodeKey>;
    using ArbPtr = std::shared_ptr<ArbCodeInfo>;

    // A block read from the database: not deleted, the list from "cb0".
    // A null store means the process's store.
    BlockCustomBase(int32_t number, std::wstring name, const JObj& obj, LocalData* store = nullptr);
    // A new block: empty and marked deleted, so that filing it (setDeleted
    // false) queues its first save.
    BlockCustomBase(int32_t number, std::wstring name, LocalData* store = nullptr);

    bool isCustom() const override { return true; }
    BlockCodesPtr makeCodes() const override;
    // Whether the list holds the code's quote key or its trade key.
    bool has(const CodeKey& code) const override;

    // Appends the keys of "cb0" in order, skipping duplicates; the caller
    // owns the block alone (it is not shared yet).
    void loadUnsafe(const JObj& obj);

    // Refused when the list holds the code's quote key or its trade key.
    bool addCode(const CodeKey& code);
    // Appends each code whose own key is not listed; true when any was added.
    bool addCodes(const std::set<CodeKey>& codes);
    bool addCodeList(const std::vector<CodeKey>& codes);
    // Callers post 4101 when it answers true.
    bool delCode(const CodeKey& code);
    bool _delCodes(const std::set<CodeKey>& codes);
    // The records' own keys (spread instruments being deleted).
    bool _delCodes(const std::vector<ArbPtr>& records);
    bool clearCodes();
    // Puts newCode in oldCode's place: null on success, else the text to show.
    const wchar_t* changeCode(const CodeKey& oldCode, const CodeKey& newCode);
    void setName(std::wstring name);
    void setDeleted(bool deleted);

    // Reordering: take codeLock() exclusively, move an entry with
    // codesUnsafe().up / down / move, and when one moved call onOrderChanged
    // before releasing the lock.
    std::shared_mutex& codeLock() const { return codeLock_; }
    CodeList& codesUnsafe() { return codes_; }
    const CodeList& codesUnsafe() const { return codes_; }
    void onOrderChanged();

    // The first spread instrument of the list, in list order, that positions,
    // orders or trades still use; empty when none.
    ArbPtr findFirstCodeInfo() const;

    int32_t getNumber() const { return number_; }

    // The local store's side.
    int32_t getID() const override { return number_; }
    std::wstring getName() const override { return BlockBase::getName(); }
    uint8_t getBlockType() const override { return getType(); }
    bool isDeleted() const override { return deleted_.load(); }
    void toJson(JObjMut& obj) const override;

private:
    // Quote key, trade key and the code itself, resolved before any lock.
    struct KeyForms {
        CodeKey vx, trade, own;
        explicit KeyForms(const CodeKey& code);
        bool listedIn(const CodeList& list) const;
    };

    // After a change of the list: drops the cache and queues the block.
    void changedUnsafe();
    void queueSave();
    template <class Range, class KeyOf>
    bool addAll(const Range& range, KeyOf keyOf);
    template <class Range, class KeyOf>
    bool delAll(const Range& range, KeyOf keyOf);

    const int32_t number_;
    LocalData* const store_;
    std::atomic<bool> deleted_;
    mutable std::shared_mutex codeLock_;
    CodeList codes_;
};

// Watch lists and the default watch list.
template <uint8_t Type>
class CustomBlockT : public BlockCustomBase {
public:
    using BlockCustomBase::BlockCustomBase;
    // The default watch list, number 0.
    explicit CustomBlockT(LocalData* store = nullptr)
        requires(Type == BT_USER)
        : BlockCustomBase(0, L"我的自选", store) {}

    uint8_t getType() const override { return Type; }
};

class NormalCustomBlock final : public CustomBlockT<BT_NORMAL> {
public:
    using CustomBlockT<BT_NORMAL>::CustomBlockT;
};

// Spread lists.
class ArbCustomBlockBase : public BlockCustomBase {
public:
    using BlockCustomBase::BlockCustomBase;
};

class ArbCustomBlock final : public ArbCustomBlockBase {
public:
    using ArbCustomBlockBase::ArbCustomBlockBase;
    uint8_t getType() const override { return BT_ARB; }
};

// The default spread list, number 1.
class BlockSystemCustomArbitrage final : public ArbCustomBlockBase {
public:
    using ArbCustomBlockBase::ArbCustomBlockBase;
    explicit BlockSystemCustomArbitrage(LocalData* store = nullptr) : ArbCustomBlockBase(1, L"我的套利", store) {}
    uint8_t getType() const override { return BT_SYSTEM_ARB; }
};
