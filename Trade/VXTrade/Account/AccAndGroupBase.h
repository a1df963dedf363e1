#pragma once
// An account or a group with its money block, and what both offer on top of
// it: UI events about themselves and the money cells of the report grids.

#include <cstdint>
#include <memory>

#include "Trade/VXTrade/Account/MoneyInfo.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"

class AccAndGroupBase : public SelAccGroupBase {
public:
    static constexpr int kFieldID = 8069;
    static constexpr int kFieldShowName = 8103;

    using SelAccGroupBase::SelAccGroupBase;

    const MoneyInfo& getMoneyInfo() const override { return m_money; }
    MoneyInfo& moneyInfo() { return m_money; }
    // The report cell of a field: the id, the display name, or a money field.
    FieldValue getMoneyValue(int fieldId, bool riskRatioReciprocal) const {
        return getMoneyValue(fieldId, riskRatioReciprocal, m_money.snapshot());
    }
    // The same from a snapshot taken before, so that several cells agree.
    FieldValue getMoneyValue(int fieldId, bool riskRatioReciprocal, const MoneyInfo::Snapshot& money) const;
    // Queues one UI event about this object; coalesced per object and id while
    // pending. Any thread.
    void postEvent(uint32_t eventId) const;
    // Queues one UI event with its payload record; every post is delivered.
    void postEvent(uint32_t eventId, std::shared_ptr<const void> payload) const;

private:
    SelAccGroup selfSel() const;

    MoneyInfo m_money;
};
