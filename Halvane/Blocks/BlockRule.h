#pragma once
// Rule blocks: lists computed on demand from the rules of a block-menu leaf,
// each rule selecting instruments of one quote market by a group pattern and
// a code pattern (wildcards, byte-wise; '*' matches any rest).

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Halvane/Blocks/BlockBase.h"

// One rule. The texts are ASCII and kept in fixed fields; longer texts are cut
// at the field's limit, other bytes are kept.
struct BlockRuleInfo {
    static constexpr size_t kGroupCodeChars = 8;
    static constexpr size_t kCodeChars = 80;

    BlockRuleInfo(int32_t marketID, std::string_view groupCode, std::string_view code);

    std::string_view getGroupCode() const { return groupCode; }
    std::string_view getCode() const { return code; }

    int32_t marketID = 0;
    char groupCode[kGroupCodeChars + 1] = {};
    char code[kCodeChars + 1] = {};
};

using BlockRules = std::vector<BlockRuleInfo>;
using BlockRulesPtr = std::shared_ptr<const BlockRules>;

class BlockRule final : public BlockBase {
public:
    BlockRule(std::wstring id, std::wstring title, std::wstring name);

    uint8_t getType() const override { return BT_SERVER; }
    // The matching instruments of every rule in rule order (an instrument two
    // rules select is listed twice); empty when nothing matches.
    BlockCodesPtr makeCodes() const override;
    bool has(const CodeKey& code) const override;

    // Only before the block is filed.
    void setRules(BlockRulesPtr rules) { rules_ = std::move(rules); }
    const BlockRulesPtr& getRules() const { return rules_; }

private:
    BlockRulesPtr rules_;
};
