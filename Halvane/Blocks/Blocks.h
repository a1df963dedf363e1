#pragma once
// The process-wide registry of blocks: every server, rule and custom block
// under its id, the default watch list, the user's watch lists and the spread
// lists. Loads the custom blocks at start-up, creates, renames and deletes the
// user's lists, files server and rule blocks, and hands the main-contract
// block "1000" to the quote service.
//
// Lock order: registry lock, a block's own locks, the catalogue's locks, the
// local store's queue, the message hub. No block operation takes the registry
// lock; operations named "Unsafe" need it held exclusively.

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Halvane/Blocks/BlockBase.h"
#include "Halvane/Blocks/BlockCustom.h"
#include "Halvane/Blocks/BlockMenu.h"
#include "Halvane/Blocks/CustomBlocks.h"
#include "Halvane/MsgCenter/MsgIds.h"

class LocalData;

// Whether a text is one of the accepted server block ids (exact bytes).
bool isSupportedBlock(std::string_view id);

class Blocks {
public:
    using ArbPtr = std::shared_ptr<ArbCodeInfo>;

    // The main-contract block.
    static constexpr const wchar_t* kMasterBlockId = L"1000";

    // Folders of the server files; an empty one is taken from the folder table.
    struct Folders {
        std::string cacheBlock;  // downloaded block folder
        std::string cfgBlock;    // installation block folder
        std::string cacheCfg;    // downloaded configuration folder
        std::string cfg;         // installation configuration folder
    };

    // One accepted entry of "block.ini".
    struct Info {
        std::string blockID;  // as in the file; names the block's file
        std::wstring name;
        std::wstring title;   // the section that lists it
    };

    static Blocks& getInstance();
    // A registry saving into the given store (null: the process's store).
    explicit Blocks(LocalData* store = nullptr, Folders folders = {});
    ~Blocks();
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;

    BlockPtr findBlock(std::wstring_view id) const;
    // First code of the default watch list, else of block "1000", else empty.
    CodeKey getDefaultCode() const;
    // Adds an instrument (both legs of an exchange combination) to the default watch list.
    void addUserCodeKey(const CodeKey& code);

    // Start-up: counter, stored lists, the two default lists; posts 4098.
    void loadCustomBlocks();
    // One stored row as a block; empty for an unknown type.
    std::shared_ptr<BlockCustomBase> _newCustomBlock(int32_t number, uint8_t type, std::wstring name,
                                                     const char* json, size_t length) const;
    void _addCustomBlock(const std::shared_ptr<BlockCustomBase>& block);
    void _addCustomBlockUnsafe(const std::shared_ptr<BlockCustomBase>& block);

    std::shared_ptr<NormalCustomBlock> createCustomBlock(std::wstring name);
    std::shared_ptr<ArbCustomBlock> createArbCustomBlock(std::wstring name);
    // User lists only (types 4 and 5).
    void renameBlock(const BlockPtr& block, std::wstring name);
    void deleteBlock(const BlockPtr& block);
    // Removes spread instruments from a spread list and deletes from the
    // catalogue those no spread list holds any more.
    void deleteArbCode(const std::shared_ptr<ArbCustomBlockBase>& list, const std::vector<ArbPtr>& records);

    // Files a server or rule block in place of one of the same id; false when
    // it was refused (empty, or the id of a user's list).
    bool _addBlock(const BlockPtr& block);
    // Files the rule blocks of a menu tree; the filed blocks are appended to filed.
    void loadUserMarketNodes(const std::vector<BlockMenu::NodePtr>& nodes, std::vector<BlockPtr>& filed,
                             int depth = 0);

    // Index and list of the first spread list holding the code; -1 and empty when none.
    std::pair<int, std::shared_ptr<ArbCustomBlockBase>> findArbBlockOf(const CodeKey& code) const;

    // Server blocks: reads "block.ini" and requests every accepted block file.
    bool loadQuoteBlocks();
    // Reads one downloaded block file and files its block.
    void loadQuoteBlock(const Info& entry);

    // The catalogue's code update: every block's cached list is dropped.
    void resetAllCodes();
    // Lets the quote service drop the cached lists and read block "1000"
    // after each catalogue update (the process's registry does it itself).
    void attachToQuoteService();

    // Readers of the lists hold lock() shared while they use them.
    std::shared_mutex& lock() const { return lock_; }
    const CustomBlocks<NormalCustomBlock>& customsUnsafe() const { return customs_; }
    const ArbCustomBlocks& arbsUnsafe() const { return arbs_; }
    // Set once at start-up, read without the lock.
    std::shared_ptr<CustomBlockT<BT_USER>> getUserBlock() const { return userBlock_.load(); }

    // Folder getters (the given folder or the folder table's).
    std::string cacheBlockFolder() const;
    std::string cfgBlockFolder() const;
    std::string cacheCfgFolder() const;
    std::string cfgFolder() const;

private:
    LocalData& store() const;
    // Steps 2 to 5 of filing a custom block.
    void fileCustomUnsafe(const std::shared_ptr<BlockCustomBase>& block);
    // Unregisters spread records no spread list holds and marks them deleted.
    void deleteArbRecords(const std::vector<ArbPtr>& records);
    void requestBlockFile(const std::shared_ptr<const Info>& entry);

    LocalData* const store_;
    bool attached_ = false;
    const Folders folders_;

    mutable std::shared_mutex lock_;
    std::set<BlockPtr, LessBlockID> blocks_;
    std::atomic<std::shared_ptr<CustomBlockT<BT_USER>>> userBlock_;
    CustomBlocks<NormalCustomBlock> customs_;
    ArbCustomBlocks arbs_;
};
