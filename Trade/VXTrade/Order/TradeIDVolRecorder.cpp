/*
 * Maps each trade id to its order id and volume, to tell repeated trades from new ones and to
 * check an order's recorded trades against its reported volume. The map goes to JSON and back; the
 * running total is kept apart, and recording a trade does not change it.
 */
#include "Trade/VXTrade/Order/TradeIDVolRecorder.h"

#include "Include/VXLog.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "VXUtility/Json/Json.h"

const TradeIDVolRecorder::Entry* TradeIDVolRecorder::find(const std::string& tradeId) const {
    auto it = m_entries.find(tradeId);
    // Map nodes do not move, so the pointer survives later inserts, but not the clear in `load`.
    return it == m_entries.end() ? nullptr : &it->second;
}

bool TradeIDVolRecorder::addTraded(const std::string& tradeId, int32_t orderId, uint32_t volume) {
    // `emplace` leaves an existing entry untouched: a repeated id keeps its first order id and
    // volume.
    return m_entries.emplace(tradeId, Entry{orderId, volume}).second;
}

bool TradeIDVolRecorder::hasFullTradedInfo(const OrderInfo& order) const {
    if (order.status != OrderStatus::AllTraded && order.status != OrderStatus::Canceled &&
        order.status != OrderStatus::Rejected)
        VX_ASSERT_FAIL();
    int64_t sum = 0;
    for (const auto& [id, e] : m_entries)
        if (e.orderId == order.orderKey) sum += e.volume;
    // A combination's leg trades are reported one by one.
    const std::string code = tradeCodeOf(order.codeKey);
    // With '&' in the code, 3 traded lots need recorded volumes summing to 6; otherwise 3.
    const int64_t expected = static_cast<int64_t>(order.tradedVolume) * (code.find('&') != std::string::npos ? 2 : 1);
    return sum == expected;
}

void TradeIDVolRecorder::save(JObjMut& obj) const {
    JArrMut entries = obj.addArr("tiv0");
    for (const auto& [id, e] : m_entries) {
        JArrMut one = entries.addArr();
        one.addStr(id);
        one.addInt(e.orderId);
        one.addUInt(e.volume);
    }
    obj.addArr("tiv1").addUInt(m_total);
}

void TradeIDVolRecorder::load(const JValue& obj) {
    m_entries.clear();
    m_total = 0;
    const JValue entries = obj.get("tiv0");
    // The old entries are already gone here, so missing "tiv0" leaves the recorder empty.
    if (!entries.isArr()) return;
    for (const JValue one : JArr(entries)) {
        if (!one.isArr()) {
            VX_ASSERT_FAIL();
            continue;
        }
        const JArr arr(one);
        const JValue id = arr.get(0);
        if (!id.isStr()) {
            VX_ASSERT_FAIL();
            continue;
        }
        addTraded(std::string(id.toUtf8()), arr.get(1).toInt(0), static_cast<uint32_t>(arr.get(2).toUInt(0)));
    }
}
