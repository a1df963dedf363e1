#pragma once
// The broker's orders not yet finished, filed the ways the order engine looks
// for them: all of them oldest first, one instrument's side in price-time
// priority, and the lots the live closes hold of each position line. An insert
// then visits only the orders that can trade with it, however many rest out of
// its reach, and a close's check or a position answer reads the held lots
// without visiting the account's pending closes. The orders stay
// in the broker's map (whose nodes never move); an order is filed when the
// broker takes it and taken out when it ends. What it is filed under is copied
// when it is filed, so taking it out never depends on its record.

#include <array>
#include <compare>
#include <map>
#include <string>
#include <utility>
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
    // A position line a close takes from: the instrument and the position's
    // side (a combination's close takes from two).
    using Line = std::pair<std::string, char>;

    // Files an order the broker took (its BrokerOrderSeq is set); a close
    // holds its frozenClose lots of each of `closed`.
    void add(SimOrder& o, std::vector<Line> closed = {});
    // The close of this BrokerOrderSeq now holds `lots` (part of it traded or
    // released); nothing when it is not filed.
    void setFrozen(int seq, int lots);
    // Takes the order of this BrokerOrderSeq out; nothing when it is not filed.
    void remove(int seq);
    void clear();

    bool contains(int seq) const { return m_entries.count(seq) > 0; }
    // BrokerOrderSeq of every live order, oldest first.
    std::vector<int> oldestFirst() const;
    // The live orders of `instrument` on the buy side (bids) or the other one,
    // best first.
    const Side& side(const std::string& instrument, bool bids) const;
    // Lots the account's live closes hold of a position line: those closing
    // today's lots or the others apart when `split` (an exchange that keeps
    // the two records), all of them otherwise.
    int frozen(const std::string& account, const Line& line, bool closeToday, bool split) const;

private:
    struct Entry {
        std::string instrument;
        bool bid = false;
        Priority priority;
        std::string account;       // set for a close only
        std::vector<Line> closed;  // a close's lines
        bool closeToday = false;
        int frozen = 0;            // what the close's lines count of it
    };
    // The held lots of a line: [0] by closes of older lots, [1] of today's.
    using Held = std::map<std::pair<std::string, Line>, std::array<int, 2>>;
    void hold(Entry& e, int lots);
    struct Sides {
        Side bids;
        Side asks;
    };

    std::map<int, Entry> m_entries;         // by BrokerOrderSeq
    std::map<std::string, Sides> m_sides;   // by instrument
    Held m_held;                            // by account and line
};

}  // namespace simctp
