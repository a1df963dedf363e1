#pragma once
// The quote server's description of one listed option. A record is filled by
// the reply parser on the receive thread, then published and never edited: a
// newer reply marks the older record replaced, and holders keep reading its
// values.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Include/VXBase.h"
#include "VXQuotation/CodeKey.h"

struct ItemTextColor;

class OptionInfo {
public:
    // Grid columns the record answers.
    static constexpr int kColVolatility = 8142;     // per cent, two decimals
    static constexpr int kColOptionUnit = 8154;
    static constexpr int kColExerciseStyle = 8155;  // "欧式" / "美式"
    static constexpr size_t kMaxSuffixChars = 8;

    // The underlying text of the reply: "code" or "code.suffix". Sets the
    // suffix, the underlying's trade key (created when unknown) and the key of
    // its catalogue record (empty, with a record, when it has none). A null
    // text changes nothing; a code part longer than a trade code can be is
    // refused with a record.
    void setUnderlyingCode(const char* text);

    // Renders a column into a grid cell (the cell keeps its row owner) and
    // returns the text to draw; a column the record does not answer gives the
    // empty text.
    const wchar_t* getFieldValue(int column, ItemTextColor& cell) const;

    CodeKey code;                         // the option's quote key
    double volatility = INVALID_VALUE;    // a fraction: 0.25 is 25 %
    int32_t optionUnit = 1;
    char exerciseStyle = 0;               // '0' European, '1' American, 0 not sent
    char underlyingSuffix[kMaxSuffixChars + 1] = {};  // what followed a '.' in the underlying text
    CodeKey underlyingKey;                // the underlying's trade key
    CodeKey underlyingCodeKey;            // the key of the underlying's record; empty when unknown
    int32_t optionDate = 0;

    bool isReplaced() const { return replaced_.load(std::memory_order_acquire); }
    void setReplaced() const { replaced_.store(true, std::memory_order_release); }

private:
    mutable std::atomic<bool> replaced_{false};
};

using OptionInfoPtr = std::shared_ptr<const OptionInfo>;

// Orders records by the identity of their option key; records or keys missing
// on either side are a broken precondition (a record) and order first.
struct LessOptionInfo {
    using is_transparent = void;
    static const CodeKeyBase* keyOf(const OptionInfoPtr& info);
    bool operator()(const OptionInfoPtr& a, const OptionInfoPtr& b) const;
    bool operator()(const OptionInfoPtr& a, const CodeKeyBase* b) const;
    bool operator()(const CodeKeyBase* a, const OptionInfoPtr& b) const;
};
