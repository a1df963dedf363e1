#include "tools/sim/ctp_trader/SimLiveOrders.h"

#include "Include/VXLog.h"
#include "tools/sim/ctp_trader/SimBroker.h"
#include "tools/sim/ctp_trader/SimRecords.h"

namespace simctp {

void SimLiveOrders::add(SimOrder& o) {
    const auto& rec = o.rec;
    if (!VX_ASSERT(!m_entries.count(rec.BrokerOrderSeq))) return;
    Entry e;
    e.instrument = textOf(rec.InstrumentID);
    // Anything but a buy matches as a sell, as the engine prices it.
    e.bid = rec.Direction == THOST_FTDC_D_Buy;
    e.priority = {e.bid ? -rec.LimitPrice : rec.LimitPrice, rec.BrokerOrderSeq};
    Sides& sides = m_sides[e.instrument];
    (e.bid ? sides.bids : sides.asks).emplace(e.priority, &o);
    if (rec.CombOffsetFlag[0] != THOST_FTDC_OF_Open) {
        e.account = o.account;
        m_closes[e.account].emplace(rec.BrokerOrderSeq, &o);
    }
    m_entries.emplace(rec.BrokerOrderSeq, std::move(e));
}

void SimLiveOrders::remove(int seq) {
    auto it = m_entries.find(seq);
    if (it == m_entries.end()) return;
    const Entry& e = it->second;
    if (auto s = m_sides.find(e.instrument); s != m_sides.end()) {
        (e.bid ? s->second.bids : s->second.asks).erase(e.priority);
        if (s->second.bids.empty() && s->second.asks.empty()) m_sides.erase(s);
    }
    if (auto c = m_closes.find(e.account); !e.account.empty() && c != m_closes.end()) {
        c->second.erase(seq);
        if (c->second.empty()) m_closes.erase(c);
    }
    m_entries.erase(it);
}

void SimLiveOrders::clear() {
    m_entries.clear();
    m_sides.clear();
    m_closes.clear();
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

const SimLiveOrders::BySeq& SimLiveOrders::closes(const std::string& account) const {
    static const BySeq none;
    auto it = m_closes.find(account);
    return it == m_closes.end() ? none : it->second;
}

}  // namespace simctp
