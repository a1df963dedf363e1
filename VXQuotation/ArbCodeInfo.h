#pragma once
// A user-defined spread over up to four legs, keyed "!A" + eight digits.
// The catalogue registers it; its quote, formula and columns come with the
// spread-instrument work.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "VXQuotation/CodeInfo.h"

class ArbCodeInfo final : public CodeInfoBase, public std::enable_shared_from_this<ArbCodeInfo> {
public:
    static constexpr uint32_t kMaxLegs = 4;

    struct Leg {
        CodeKey key;
        uint32_t ratio = 1;
        char direction = 0;
        int32_t accountId = 0;
        char hedge = 0;
    };

    // A new, empty spread: no key, id 0.
    ArbCodeInfo() = default;
    // A stored spread: base part, key "!A" + id, name and legs from its JSON form.
    ArbCodeInfo(uint32_t id, const JObj& obj);

    void save(JObjMut& obj) const override;
    uint8_t getType() const override { return 2; }
    std::wstring getTradeName() const override { return name; }
    std::wstring getName() const override { return name; }
    int getHedgeTypeCount() const override { return static_cast<int>(legCount); }
    char getHedgeType(int index) const override;
    int getAccKeyCount() const override { return static_cast<int>(legCount); }

    const CodeKey& getCodeKey() const { return tradeCodeKey; }
    uint32_t getId() const { return id; }
    uint32_t getLegCount() const { return legCount; }
    // An empty key beyond the leg count.
    CodeKey getLegKey(uint32_t index) const;
    // Pinyin initials of the name, computed on first use.
    std::wstring getPinyinInitials() const;

    // The process-wide spread-id counter (last id handed out); every advance skips 0.
    static uint32_t advanceArbId();
    static void setLastArbId(uint32_t id);

    uint32_t id = 0;
    std::wstring name;
    std::string formulaText;  // UTF-8, as stored
    uint32_t legCount = 0;
    std::array<Leg, kMaxLegs> legs{};

private:
    mutable std::mutex pinyinLock_;
    mutable std::wstring pinyinInitials_;
};
