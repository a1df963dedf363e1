/*
 * Keeps three indexes of unfinished orders in step: entries by sequence number, the two
 * price-ordered sides of each instrument, and the lots held by closes per account and position
 * line. add fills them, and remove undoes the same filing from the copied entry alone. Held lots
 * are adjusted through hold, so an entry's frozen count and the totals move together. Nothing here
 * locks.
 */
#include "tools/sim/ctp_trader/SimLiveOrders.h"

#include "Include/VXLog.h"
#include "tools/sim/ctp_trader/SimBroker.h"
#include "tools/sim/ctp_trader/SimRecords.h"

namespace simctp {

void SimLiveOrders::add(SimOrder& o, std::vector<Line> closed) {
    const auto& rec = o.rec;
    if (!VX_ASSERT(!m_entries.count(rec.BrokerOrderSeq))) return;
    Entry e;
    e.instrument = textOf(rec.InstrumentID);
    // Anything but a buy matches as a sell, as the engine prices it.
    e.bid = rec.Direction == THOST_FTDC_D_Buy;
    // The map sorts upwards, so bids at 101 and 100 are ranked -101 and -100 and the higher one
    // comes first.
    e.priority = {e.bid ? -rec.LimitPrice : rec.LimitPrice, rec.BrokerOrderSeq};
    Sides& sides = m_sides[e.instrument];
    (e.bid ? sides.bids : sides.asks).emplace(e.priority, &o);
    Entry& filed = m_entries.emplace(rec.BrokerOrderSeq, std::move(e)).first->second;
    if (rec.CombOffsetFlag[0] != THOST_FTDC_OF_Open) {
        filed.account = o.account;
        filed.closed = std::move(closed);
        filed.closeToday = rec.CombOffsetFlag[0] == THOST_FTDC_OF_CloseToday;
        hold(filed, o.frozenClose);
    }
}

// Takes the new total, not a change: a close holding 5 lots that trades 2 is called with 3, which
// adds 3 - 5 = -2 to each of its lines. A line's record goes once both counts are zero.
void SimLiveOrders::hold(Entry& e, int lots) {
    for (const Line& line : e.closed) {
        auto it = m_held.try_emplace({e.account, line}, std::array<int, 2>{}).first;
        it->second[e.closeToday] += lots - e.frozen;
        if (it->second[0] == 0 && it->second[1] == 0) m_held.erase(it);
    }
    e.frozen = lots;
}

void SimLiveOrders::setFrozen(int seq, int lots) {
    if (auto it = m_entries.find(seq); it != m_entries.end()) hold(it->second, lots);
}

void SimLiveOrders::remove(int seq) {
    auto it = m_entries.find(seq);
    if (it == m_entries.end()) return;
    const Entry& e = it->second;
    if (auto s = m_sides.find(e.instrument); s != m_sides.end()) {
        (e.bid ? s->second.bids : s->second.asks).erase(e.priority);
        if (s->second.bids.empty() && s->second.asks.empty()) m_sides.erase(s);
    }
    // Must come before the erase, since the release reads the entry's lines.
    hold(it->second, 0);
    m_entries.erase(it);
}

void SimLiveOrders::clear() {
    m_entries.clear();
    m_sides.clear();
    m_held.clear();
}

std::vector<int> SimLiveOrders::oldestFirst() const {
    std::vector<int> out;
    out.reserve(m_entries.size());
    for (const auto& [seq, e] : m_entries) out.push_back(seq);
    return out;
}

const SimLiveOrders::Side& SimLiveOrders::side(const std::string& instrument, bool bids) const {
    static const Side none;
    auto it = m_sides.find(instrument);
    if (it == m_sides.end()) return none;
    return bids ? it->second.bids : it->second.asks;
}

int SimLiveOrders::frozen(const std::string& account, const Line& line, bool closeToday, bool split) const {
    auto it = m_held.find({account, line});
    if (it == m_held.end()) return 0;
    return split ? it->second[closeToday] : it->second[0] + it->second[1];
}

}  // namespace simctp
