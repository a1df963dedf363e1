#pragma once
// The broker's orders not yet finished, filed the three ways the order engine
// looks for them: all of them oldest first, one instrument's side in price-time
// priority, and one account's closes. An insert then visits only the orders
// that can trade with it, however many rest out of its reach. The orders stay
// in the broker's map (whose nodes never move); an order is filed when the
// broker takes it and taken out when it ends. What it is filed under is copied
// when it is filed, so taking it out never depends on its record.

#include <compare>
#include <map>
#include <string>
#include <vector>

namespace simctp {

struct SimOrder;

class SimLiveOrders {
public:
    // Priority within one side: the better price first (the higher bid, the
    // lower ask), then the older order.
    struct Priority {
        double rank = 0;  // the limit price, negated on the bid side
        int seq = 0;      // BrokerOrderSeq
        auto operator<=>(const Priority&) const = default;
    };
    using Side = std::map<Priority, SimOrder*>;
    using BySeq = std::map<int, SimOrder*>;

    // Files an order the broker took (its BrokerOrderSeq is set).
    void add(SimOrder& o);
    // Takes the order of this BrokerOrderSeq out; nothing when it is not filed.
    void remove(int seq);
    void clear();

    bool contains(int seq) const { return m_entries.count(seq) > 0; }
    // BrokerOrderSeq of every live order, oldest first.
    std::vector<int> oldestFirst() const;
    // The live orders of `instrument` on the buy side (bids) or the other one,
    // best first.
    const Side& side(const std::string& instrument, bool bids) const;
    // The account's live orders that close a position, by BrokerOrderSeq.
    const BySeq& closes(const std::string& account) const;

private:
    struct Entry {
        std::string instrument;
        bool bid = false;
        Priority priority;
        std::string account;  // set for a close only
    };
    struct Sides {
        Side bids;
        Side asks;
    };

    std::map<int, Entry> m_entries;         // by BrokerOrderSeq
    std::map<std::string, Sides> m_sides;   // by instrument
    std::map<std::string, BySeq> m_closes;  // by account
};

}  // namespace simctp
