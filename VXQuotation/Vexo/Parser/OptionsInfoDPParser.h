#pragma once
// Parsers of option information: packages 5 and 205 (same items). Each block
// describes one option and becomes one OptionInfo, appended to the parser's
// list at the end of the block; the option-information request takes the list
// after its reply (receive thread only).

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "VXQuotation/QuoteData/OptionInfo.h"
#include "VXQuotation/Vexo/Parser/DynPackageParser.h"

class OptionsInfoDPParserBase : public DynPackageParser {
public:
    // Records kept for a request at most: a market lists a few thousand
    // options; blocks beyond are dropped with a record.
    static constexpr size_t kMaxInfos = 100000;

    void OnPackageBegin(const uint8_t* block, uint32_t length) override;
    bool onItem(const Item& item, const uint8_t* value) override;
    void OnPackageEnd() override;

    // The records decoded so far, in block order; the list is emptied.
    std::vector<std::shared_ptr<OptionInfo>> takeInfos() { return std::exchange(m_infos, {}); }
    size_t getInfoCount() const { return m_infos.size(); }

private:
    std::shared_ptr<OptionInfo> m_info;  // the block's record
    std::string_view m_code;             // into the block, valid while it is parsed
    int32_t m_marketId = 0;
    bool m_hasMarket = false;
    std::vector<std::shared_ptr<OptionInfo>> m_infos;
};

class OptionsInfoDPParser : public OptionsInfoDPParserBase {};    // package 5
class OptionsInfoDPParserEx : public OptionsInfoDPParserBase {};  // package 205
