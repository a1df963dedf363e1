#pragma once
// Every trade id a final order has seen, with the order id and volume of that
// trade, so that a trade delivered twice counts once and the trades of an
// ended exchange order can be known complete. No lock of its own: it changes
// only under the root lock of its final order's tree.

#include <cstdint>
#include <map>
#include <string>

class JObjMut;
class JValue;
class OrderInfo;

class TradeIDVolRecorder {
public:
    struct Entry {
        int32_t orderId = 0;
        uint32_t volume = 0;
    };

    const Entry* find(const std::string& tradeId) const;
    // True when the trade id was new (the entry was inserted).
    bool addTraded(const std::string& tradeId, int32_t orderId, uint32_t volume);
    uint32_t total() const { return m_total; }
    void addTotal(uint32_t volume) { m_total += volume; }
    // Whether every traded lot of the ended record has been seen by trade.
    bool hasFullTradedInfo(const OrderInfo& order) const;

    void save(JObjMut& obj) const;
    // "tiv0" only: the total starts again at 0.
    void load(const JValue& obj);

private:
    std::map<std::string, Entry> m_entries;  // byte-wise order of the ids
    uint32_t m_total = 0;
};
