#pragma once
// Parsers of quote snapshots: package 10 (instruments, with the five-level
// book) and package 16 (indexes). Each block yields one QuoteData that starts
// as a copy of the instrument's current snapshot, so a block with a presence
// mask changes only what it carries; at the end of the block it goes to the
// quotation facade: replies (source 17) into the replied map, pushes (source
// 18, the push connection's variants) into the pushed map.

#include <cstdint>
#include <memory>
#include <string_view>

#include "VXQuotation/CodeInfo.h"
#include "VXQuotation/QuoteData.h"
#include <functional>

#include "VXQuotation/Vexo/Parser/InstrumentDPParser.h"

class DynQuoteDPParserBase : public InstrumentDPParser {
public:
    explicit DynQuoteDPParserBase(bool push) : InstrumentDPParser("quote"), m_push(push) {}

    void OnPackageBegin(const uint8_t* block, uint32_t length) override;
    // The item map shared by every quote parser.
    bool onItem(const Item& item, const uint8_t* value) override;
    void OnPackageEnd() override;

    bool isPush() const { return m_push; }
    // Told of every snapshot of a reply block (not of pushes).
    void setReplyHook(std::function<void(const QuoteDataPtr&)> hook) { m_replyHook = std::move(hook); }
    // The snapshot being filled (tests and the benchmark look at it).
    const std::shared_ptr<QuoteData>& current() const { return m_quote; }

protected:
    std::shared_ptr<QuoteData> m_quote;

private:
    // The block's snapshot starts as a copy of the instrument's current one.
    void startFromCurrent();

    const bool m_push;
    std::function<void(const QuoteDataPtr&)> m_replyHook;
    int32_t m_actionDay = 0;
    int32_t m_updateTime = 0;
};

// Package 10: instruments with their book.
class DynQuoteDPParser : public DynQuoteDPParserBase {
public:
    DynQuoteDPParser() : DynQuoteDPParserBase(false) {}

    void OnPackageBegin(const uint8_t* block, uint32_t length) override;
    bool onItem(const Item& item, const uint8_t* value) override;
    void OnArrayBegin(uint32_t count) override;
    void OnArrayItem(uint32_t row, int32_t id, const uint8_t* value, uint8_t type) override;
    void OnArrayRowEnd(uint32_t row) override;

protected:
    explicit DynQuoteDPParser(bool push) : DynQuoteDPParserBase(push) {}

private:
    int m_level = 0;
};

class DynQuoteDPParserPush : public DynQuoteDPParser {
public:
    DynQuoteDPParserPush() : DynQuoteDPParser(true) {}
};

// Package 16: indexes; arrays are ignored.
class LIndexDPParser : public DynQuoteDPParserBase {
public:
    LIndexDPParser() : DynQuoteDPParserBase(false) {}

    bool onItem(const Item& item, const uint8_t* value) override;

protected:
    explicit LIndexDPParser(bool push) : DynQuoteDPParserBase(push) {}
};

class LIndexDPParserPush : public LIndexDPParser {
public:
    LIndexDPParserPush() : LIndexDPParser(true) {}
};
