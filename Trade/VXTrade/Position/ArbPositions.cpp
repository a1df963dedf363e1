/*
 * Keeps the running spread orders in one vector sorted by id and asks the detail registry about
 * everything concerning positions. Orders enter through addOrder, also when newArbSmartOrder
 * rebuilds them, and lookups by id are binary searches that rely on that order. Work that calls
 * into orders at length, such as resuming or cancelling, runs on references taken under the lock
 * and used after it is dropped. The usage checks look through the orders first and then the
 * registry, and the exports write both to JSON.
 */
#include "Trade/VXTrade/Position/ArbPositions.h"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

#include "VXQuotation/CatalogueServices.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/TradeDataType.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXConfig/Paths.h"
#include "VXUtility/Json/Json.h"

namespace {

// Takes an order on the left and a plain id on the right, the argument order std::lower_bound
// calls it with.
bool lessId(const std::shared_ptr<ArbSmartOrder>& a, int32_t id) { return a->getID() < id; }

}  // namespace

ArbPositions& ArbPositions::getInstance() {
    static ArbPositions positions;
    // A spread instrument a spread order or detail position refers to is in
    // use: the catalogue's spread dialogs do not delete it.
    static const bool registered = [] {
        // Static initialisation runs once even when several threads make the first call, so the
        // hook is installed a single time, after the object it answers from exists.
        CatalogueServices::update([](CatalogueServices& s) {
            s.spreadInUse = [](const CodeKey& key) { return ArbPositions::getInstance().hasArbCode(key); };
        });
        return true;
    }();
    (void)registered;
    return positions;
}

void ArbPositions::addOrder(const std::shared_ptr<ArbSmartOrder>& order) {
    if (!VX_ASSERT(order)) return;
    std::unique_lock lock(m_ordersLock);
    auto at = std::lower_bound(m_orders.begin(), m_orders.end(), order->getID(), lessId);
    // A repeated id is reported but still filed, in front of the order already there, so findOrder
    // then returns the newcomer.
    if (at != m_orders.end() && (*at)->getID() == order->getID()) VX_ASSERT_FAIL();  // insert
    m_orders.insert(at, order);
    // The orders lock is still held here, so this path may take only locks that come later in the
    // lock order.
    if (!order->isOpen()) m_details.onCloseOrder_rs(order);
}

std::vector<std::shared_ptr<ArbSmartOrder>> ArbPositions::getOrders() const {
    std::shared_lock lock(m_ordersLock);
    return m_orders;
}

size_t ArbPositions::getOrderCount() const {
    std::shared_lock lock(m_ordersLock);
    return m_orders.size();
}

std::shared_ptr<ArbSmartOrder> ArbPositions::getOrderByIndex(size_t newestFirst) const {
    std::shared_lock lock(m_ordersLock);
    // Checked before the subtraction, which would wrap for an index past the end. With ids 5, 8
    // and 9, index 0 reads element 2 (id 9) and index 2 reads element 0 (id 5).
    if (newestFirst >= m_orders.size()) return nullptr;
    return m_orders[m_orders.size() - 1 - newestFirst];
}

std::shared_ptr<ArbSmartOrder> ArbPositions::findOrder(int32_t id) const {
    std::shared_lock lock(m_ordersLock);
    auto at = std::lower_bound(m_orders.begin(), m_orders.end(), id, lessId);
    return at != m_orders.end() && (*at)->getID() == id ? *at : nullptr;
}

std::shared_ptr<ArbSmartOrder> ArbPositions::newArbSmartOrder(const JValue& obj) {
    // The leading :: picks the free function; without it the call would resolve to this member.
    std::shared_ptr<ArbSmartOrder> order = ::newArbSmartOrder(obj);
    if (order) addOrder(order);
    return order;
}

void ArbPositions::resumeOrders() {
    // Resumed outside the list lock: a resume may send legs, whose reports
    // reach the registry.
    for (const std::shared_ptr<ArbSmartOrder>& o : getOrders())
        if (o) o->resumeAfterLogin();
}

bool ArbPositions::cancelOrder(int32_t id, uint32_t logType) {
    const std::shared_ptr<ArbSmartOrder> order = findOrder(id);
    // findOrder has already released the orders lock, and the returned reference keeps the order
    // alive while it cancels.
    return order && order->cancel(logType);
}

void ArbPositions::clearOrders() {
    std::unique_lock lock(m_ordersLock);
    for (const std::shared_ptr<ArbSmartOrder>& o : m_orders) {
        if (!VX_ASSERT(o)) continue;
        // Runs under the exclusive orders lock, which is not recursive: release must not call back
        // into a method here that takes it.
        if (!o->isReleased()) o->release();
    }
    m_orders.clear();
}

ArbPosInfoRef ArbPositions::getPosInfo(const ArbPosKeyView& key) const {
    std::shared_lock lock(m_details.lock());
    return m_details.getPosInfoUnsafe(key);
}

bool ArbPositions::hasAccArb(const AccKey& acc) const {
    const int32_t id = acc.getAccountID();
    {
        std::shared_lock lock(m_ordersLock);
        for (const std::shared_ptr<ArbSmartOrder>& o : m_orders) {
            // An order's legs are read under its own root lock, taken inside the orders lock;
            // saveOrders nests them the same way.
            std::shared_lock root(o->rootLock());
            for (uint32_t i = 0; i < o->getLegCountUnsafe(); ++i)
                if (accountIdOf(o->getLegAccKey(i)) == id) return true;
        }
    }
    return m_details.hasAccount(id);
}

bool ArbPositions::hasArbCode(const CodeKey& code) const {
    // An empty key counts as not in use, without searching.
    if (!code) return false;
    {
        std::shared_lock lock(m_ordersLock);
        for (const std::shared_ptr<ArbSmartOrder>& o : m_orders)
            if (CodeKey::isSameCode(o->getCodeKey(), code)) return true;
    }
    return m_details.hasArbCode(code);
}

bool ArbPositions::save() const { return save(PathConfig::getInstance().dirAccountA()); }

bool ArbPositions::save(const char* folder) const {
    JDocMut doc;
    doc.create();
    doc.addInt("Version", kVersion);
    JObjMut registry = doc.addObj("aps0");
    m_details.save(registry);
    if (doc.save(folder, kFileName)) return true;
    // A null folder is logged as empty text, because fmt does not accept a null C string.
    VXLOG_ERR("ArbPositions::save: {}/{} not written", folder ? folder : "", kFileName);
    return false;
}

bool ArbPositions::saveOrders() const {
    return saveOrders(PathConfig::getInstance().dirAccOrdersA(), TradeDates::getInstance().getCurTradingDay());
}

bool ArbPositions::saveOrders(const char* folder, uint32_t tradingDay) const {
    JDocMut doc;
    doc.create();
    {
        JArrMut arr = doc.addArr("ArbOrders");
        // Held only to the end of this block, so the file is written without blocking the order
        // list. Rows come out in ascending id.
        std::shared_lock lock(m_ordersLock);
        for (const std::shared_ptr<ArbSmartOrder>& o : m_orders) {
            std::shared_lock root(o->rootLock());
            JObjMut obj = arr.addObj();
            o->save(obj);
        }
    }
    const std::string name = fmt::format("ArbOrders_{}", tradingDay);
    if (doc.save(folder, name.c_str())) return true;
    VXLOG_ERR("ArbPositions::saveOrders: {}/{} not written", folder ? folder : "", name);
    return false;
}
