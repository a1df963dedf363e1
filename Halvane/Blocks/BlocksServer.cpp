// Server blocks: "block.ini" names the blocks, one INI file per block lists its
// instruments as "market id,quote code" values.

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "Halvane/Blocks/BlockHooks.h"
#include "Halvane/Blocks/Blocks.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteMarket.h"
#include "VXUtility/CIni/CIni.h"

namespace {

// Sorted by bytes for the binary search.
constexpr std::array<std::string_view, 7> kSupportedBlocks = {
    "1000",
    "SHFE-INE",
    "上海期货交易所",
    "中国金融交易所",
    "大连商品交易所",
    "广州期货交易所",
    "郑州商品交易所",
};

// More entries than any section of a real block.ini; a damaged "size" must
// not drive millions of lookups.
constexpr int32_t kMaxSectionEntries = 4096;

bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The leading decimal number of a text (an optional '-' first); 0 without digits.
int32_t leadingInt(std::string_view text) {
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    return ec == std::errc() ? value : 0;
}

}  // namespace

bool isSupportedBlock(std::string_view id) {
    return std::binary_search(kSupportedBlocks.begin(), kSupportedBlocks.end(), id);
}

bool Blocks::loadQuoteBlocks() {
    std::string path = cacheBlockFolder() + "/block.ini";
    if (!fileExists(path)) path = cfgBlockFolder() + "/block.ini";

    CIni ini;
    if (!ini.loadFile(path)) {
        // A read failure leaves nothing; a malformed line keeps what came before it.
        if (ini.length() == 0) {
            VXLOG_WARN("cannot read {}", path);
            BlockHooks::showErrorBox(L"加载Block.ini失败");
            return false;
        }
        VXLOG_WARN("{} is malformed; the entries before the fault are used", path);
    }

    for (const auto& [sectionName, section] : ini.sections()) {
        const char* sizeText = ini.findNode(section, "size");
        if (!sizeText) {
            VX_ASSERT_FAIL();
            continue;
        }
        int32_t count = leadingInt(sizeText);
        if (count > kMaxSectionEntries) {
            VXLOG_WARN("block.ini section {}: size {} cut to {}", sectionName, count, kMaxSectionEntries);
            count = kMaxSectionEntries;
        }
        for (int32_t i = 1; i <= count; ++i) {
            const char* id = ini.findNode(section, fmt::format("blockid{}", i));
            if (!id) {
                VX_ASSERT_FAIL();
                continue;
            }
            if (!isSupportedBlock(id)) continue;
            const char* name = ini.findNode(section, fmt::format("block{}", i));
            if (!name) {
                VX_ASSERT_FAIL();
                continue;
            }
            auto entry = std::make_shared<const Info>(Info{id, to_wideFromUtf8(name), to_wideFromUtf8(sectionName)});
            requestBlockFile(entry);
        }
    }
    return true;
}

void Blocks::requestBlockFile(const std::shared_ptr<const Info>& entry) {
    const std::string serverPath = fmt::format("../block/{}.ini", entry->blockID);
    auto hooks = BlockHooks::get();
    if (hooks->requestFile &&
        hooks->requestFile(serverPath, cacheBlockFolder(), [this, entry](bool) { loadQuoteBlock(*entry); }))
        return;
    // Without a quote connection the copy of the last download still serves.
    VXLOG_WARN("block file {} not requested; reading the local copy", serverPath);
    loadQuoteBlock(*entry);
}

void Blocks::loadQuoteBlock(const Info& entry) {
    const std::string path = fmt::format("{}/{}.ini", cacheBlockFolder(), entry.blockID);
    if (!fileExists(path)) {
        VXLOG_WARN("no block file {}", path);
        return;
    }
    CIni ini;
    if (!ini.loadFile(path)) VXLOG_WARN("block file {} not read in full; the values before the fault are used", path);

    auto block = std::make_shared<BlockItemKey>(to_wideFromUtf8(entry.blockID), entry.title, entry.name);
    CodeInfos& infos = CodeInfos::getInstance();
    std::vector<CodeKey> keys;
    for (const auto& [sectionName, section] : ini.sections()) {
        for (const char* value : section.values) {
            const std::string_view text(value ? value : "");
            const size_t comma = text.find(',');
            if (comma == std::string_view::npos) {
                VX_ASSERT_FAIL();
                continue;
            }
            const int32_t marketId = leadingInt(text.substr(0, comma));
            if (!isAllowMarket(marketId)) continue;
            CodeKey key = infos.getVXCodeKey(marketId, text.substr(comma + 1));
            if (!key) {
                VXLOG_WARN("block {}: code \"{}\" refused", entry.blockID, text.substr(comma + 1));
                continue;
            }
            keys.push_back(key);
            block->append(std::move(key));
        }
    }
    // The list is shown at once: its instruments are read from the contract
    // store together rather than one by one as each row is first drawn.
    infos.resolveCodeKeys(keys);
    if (_addBlock(block)) CompanyMsgCenter::getInstance().postText(block->getId());
}
