#pragma once
// The trades that member accounts made for the group's orders. An entry only
// names a trade by its account, exchange and trade id; the trade record stays
// with the member account and is looked up when the grid asks for a row.
//
// Trade ids are unique per exchange only, so an entry is keyed by the pair
// (exchange id, trade id) as the member's own trade records are.

#include <cstdint>
#include <deque>
#include <memory>
#include <shared_mutex>
#include <string>

class TradedInfo;

class GroupTradedInfos {
public:
    struct Entry {
        int32_t accountId = 0;
        std::string exchangeId;
        std::string tradeId;  // as the broker gives it, leading blanks included
    };

    // Files a member's trade of a group order; an entry already there is kept once.
    // True when it was added.
    bool add(int32_t accountId, const TradedInfo& trade);
    // The member's trade record of the entry at the index; empty (with a record)
    // for an index out of range or an account that is gone.
    std::shared_ptr<TradedInfo> getTradedInfoRef(size_t index) const;
    size_t size() const;
    void clear();
    // Drops every entry of an account that left the group.
    void removeAccount(int32_t accountId);
    std::deque<Entry> entries() const;

private:
    mutable std::shared_mutex m_lock;
    std::deque<Entry> m_entries;  // by trade id, then exchange id, then account
};
