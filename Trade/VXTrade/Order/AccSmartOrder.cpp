/*
 * Keeps one account's record of exchange orders and trades, and runs the root order placed for
 * that account. Reports from the final orders below reach the account node, whose recorder files
 * order ids and counts volumes. The root order builds its child chain from its rule package and
 * sends it; a newly counted opening fill is then handed to the account's stop watchers. Order ids
 * and ordered volume sit behind the recorder's own lock, while trade ids and traded volume rely on
 * the root lock.
 */
#include "Trade/VXTrade/Order/AccSmartOrder.h"

#include <algorithm>
#include <mutex>

#include <fmt/xchar.h>

#include "Halvane/Logs/Logs.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "VXUtility/Json/Json.h"

namespace {

// Inserts into a list kept descending; false when the id is there already.
bool insertDescending(std::vector<int32_t>& ids, int32_t id) {
    // With std::greater the search stops at the first id not above the new one, so inserting 8
    // into {9, 7, 4} lands before 7 and keeps the list descending.
    auto it = std::lower_bound(ids.begin(), ids.end(), id, std::greater<>());
    if (it != ids.end() && *it == id) return false;
    ids.insert(it, id);
    return true;
}

// Needs the same descending order and comparator as insertDescending; an id that is absent leaves
// the list unchanged.
bool eraseId(std::vector<int32_t>& ids, int32_t id) {
    auto it = std::lower_bound(ids.begin(), ids.end(), id, std::greater<>());
    if (it == ids.end() || *it != id) return false;
    ids.erase(it);
    return true;
}

// The 0 for a group makes getAccRef return null, since it looks up positive ids only.
int32_t accountIdOf(const InsertOrderInfoEx& request) {
    // A group selection names no single account.
    return request.target.getType() == SelAccGroupKeyView::kAccount ? static_cast<int32_t>(request.target.getID())
                                                                      : 0;
}

}  // namespace

// ---- AccOrderRecorder ----

void AccOrderRecorder::onRtnOrder(const FinalOrderBase& final, const OrderInfo& report) {
    const int32_t id = report.orderKey;
    const bool live = isOrderInBook(report.status);
    const int32_t origin = final.getOriginOrderID();
    std::unique_lock lock(m_lock);
    if (insertDescending(m_orderIds, id)) {
        // The revocable ids are a subset of the known ids, so an id that was new a moment ago must
        // not be listed here yet.
        if (live && !insertDescending(m_revocableIds, id)) VX_ASSERT_FAIL();
    } else if (live) {
        // Usually a no-op, but load restores m_orderIds alone, so a live order known from a save
        // enters the revocable list through this branch.
        insertDescending(m_revocableIds, id);
    } else {
        eraseId(m_revocableIds, id);
    }
    // An order counts once, under its origin id: two reports of order 7 with origin 7 and volume 5
    // add 5, and order 8 with origin 7 adds nothing. The status is tested first, so an unknown one
    // does not use up the id and a later report can still count.
    if (report.status != OrderStatus::StatusUnknown && id == origin && m_countedOrigins.insert(id).second)
        m_orderedVolume += report.volume;
}

// The set insert is the duplicate test. A repeated trade id returns false before the volume moves,
// and AccSmartOrder::onFinalTraded then leaves the stop watchers alone too.
bool AccOrderRecorder::onTraded(const TradedInfo& trade) {
    std::string id = trade.tradeID.c_str();
    if (!m_tradedIds.insert(id).second) return false;
    m_lastTradedId = std::move(id);
    m_tradedVolume += trade.volume;
    return true;
}

std::deque<int32_t> AccOrderRecorder::getOrderIds() const {
    // The caller gets a copy made under the lock, so it can walk the ids while new reports arrive.
    std::shared_lock lock(m_lock);
    return {m_orderIds.begin(), m_orderIds.end()};
}

std::deque<int32_t> AccOrderRecorder::getRevocableOrderIds() const {
    std::shared_lock lock(m_lock);
    return {m_revocableIds.begin(), m_revocableIds.end()};
}

int32_t AccOrderRecorder::getOrderedVolume() const {
    std::shared_lock lock(m_lock);
    return m_orderedVolume;
}

void AccOrderRecorder::save(JObjMut& obj) const {
    JArrMut d = obj.addArr("d");
    for (const std::string& id : m_tradedIds) d.addStr(id);
    obj.addInt("aor0", m_tradedVolume);
    // Taken only now because the trade fields above belong to the root lock, not to this one.
    std::shared_lock lock(m_lock);
    JArrMut n = obj.addArr("n");
    for (int32_t id : m_orderIds) n.addInt(id);
}

// Takes no lock: the constructors call it before another thread can see the node. The revocable
// list and ordered volume are not in the save and fill again from reports.
void AccOrderRecorder::load(const JValue& obj) {
    if (const JValue d = obj.get("d"); d.isArr())
        for (const JValue id : JArr(d))
            if (id.isStr()) m_tradedIds.insert(std::string(id.toUtf8()));
    m_tradedVolume = obj.get("aor0").toInt(0);
    if (const JValue n = obj.get("n"); n.isArr()) {
        for (const JValue v : JArr(n)) {
            const int32_t id = v.toInt(0);
            // Saved newest first: anything else is put at its place after a record.
            if (!m_orderIds.empty() && id >= m_orderIds.back()) VX_ASSERT_FAIL();
            insertDescending(m_orderIds, id);
        }
    }
}

// ---- AccSmartOrderBase ----

AccSmartOrderBase::AccSmartOrderBase(const InsertOrderInfo& info, int32_t accountId)
    : OneChildSmartOrderBaseT<SmartOrderExBase>(info, nullptr), m_accountId(accountId) {}

AccSmartOrderBase::AccSmartOrderBase(const JValue& obj)
    : OneChildSmartOrderBaseT<SmartOrderExBase>(nullptr, obj), m_accountId(obj.get("r").toInt(0)) {
    m_recorder.load(obj);
}

AccSmartOrderBase::AccSmartOrderBase(const std::shared_ptr<SmartOrderBase>& parent, const InsertOrderInfo& info,
                                     int32_t accountId)
    : OneChildSmartOrderBaseT<SmartOrderExBase>(info, parent), m_accountId(accountId) {}

AccSmartOrderBase::AccSmartOrderBase(const std::shared_ptr<SmartOrderBase>& parent, const JValue& obj)
    : OneChildSmartOrderBaseT<SmartOrderExBase>(parent, obj), m_accountId(obj.get("r").toInt(0)) {
    m_recorder.load(obj);
}

void AccSmartOrderBase::save_rr(JObjMut& obj) const {
    OneChildSmartOrderBaseT<SmartOrderExBase>::save_rr(obj);
    obj.addInt("r", m_accountId);
    m_recorder.save(obj);
}

// The node keeps just the id and looks the account up on each call, so it does not hold the
// account alive; callers must check for null.
std::shared_ptr<AccountBase> AccSmartOrderBase::getAccRef() const {
    if (m_accountId <= 0) return nullptr;
    return AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(m_accountId));
}

bool AccSmartOrderBase::genOrder_rw(const RulePackage& package) {
    SmartOrderRef child = package.newOrder(*this, 0, shared_from_this());
    // A child there already is replaced after setOrder's record.
    if (child) setOrder(std::move(child));
    // Tests the child in place, not the new one: when newOrder gives nothing, an earlier child
    // stays and the result is still true.
    return getChild() != nullptr;
}

bool AccSmartOrderBase::genOrder_rw() {
    const std::shared_ptr<RootSmartOrderBase> root = getRootRef();
    if (!root) {
        VX_ASSERT_FAIL();
        // Without a root there is no package to take, so the chain is built from an empty one.
        return genOrder_rw(RulePackage());
    }
    return genOrder_rw(root->getRulePackage());
}

void AccSmartOrderBase::onFinalOrder_rw(FinalOrderBase& final, const OrderInfo& report) {
    m_recorder.onRtnOrder(final, report);
}

bool AccSmartOrderBase::onFinalTraded(const TradedInfo& trade) { return m_recorder.onTraded(trade); }

// ---- AccSmartOrder ----

AccSmartOrder::AccSmartOrder(const InsertOrderInfoEx& request, uint32_t logType)
    : RootSmartOrderT<AccSmartOrderBase>(request.code, logType, request, accountIdOf(request)),
      m_splInfo(request.splInfo ? request.splInfo : request.makeSPLInfo()) {
    // Must be set before start_rw, which builds the chain from this package.
    setRulePackage(request.rules);
}

AccSmartOrder::AccSmartOrder(const JValue& obj) : RootSmartOrderT<AccSmartOrderBase>(obj, obj) {
    if (const JValue spl = obj.get(OrderSPLInfo::kObjKey); spl.isValid()) m_splInfo = std::make_shared<OrderSPLInfo>(spl);
}

// An adopted order gets no stop parameters, so its fills add no stop watcher.
AccSmartOrder::AccSmartOrder(const AccountBase& account, const OrderInfo& order, uint32_t logType)
    : RootSmartOrderT<AccSmartOrderBase>(order.codeKey, logType, InsertOrderInfo::fromOrderField(order),
                                         static_cast<int32_t>(account.getID())) {}

void AccSmartOrder::save_rr(JObjMut& obj) const {
    AccSmartOrderBase::save_rr(obj);
    saveRootPart(obj);
    if (m_splInfo) {
        JObjMut spl = obj.addObj(OrderSPLInfo::kObjKey);
        m_splInfo->save(spl);
    }
}

void AccSmartOrder::onFinalOrder_rw(FinalOrderBase& final, const OrderInfo& report) {
    AccSmartOrderBase::onFinalOrder_rw(final, report);
    saveLater();
}

const wchar_t* AccSmartOrder::getText(int field, ItemTextColor& cell) const {
    if (const wchar_t* text = RootSmartOrderT::getText(field, cell)) return text;
    const RulePackage& package = getRulePackage();
    for (const OrderRuleRef& rule : package.rules()) {
        // The first rule with a type above 100 settles the matter: if it has no text for the
        // field, later rules are not asked.
        if (!rule || rule->getType() <= 100) continue;
        auto text = std::make_shared<std::wstring>();
        if (rule->getText(field, *text)) return cell.set(FieldValue::ofWText(text->c_str(), text));
        break;
    }
    if (field == 8115 && getChild()) return getChild()->getText(field, cell);
    return nullptr;
}

bool AccSmartOrder::onFinalTraded(const TradedInfo& trade) {
    if (!AccSmartOrderBase::onFinalTraded(trade)) return false;
    // Reached only for a trade the recorder had not seen, so a fill delivered twice is not
    // protected twice.
    if (m_splInfo && trade.offsetFlag == '0') addSPLOnFill(trade);
    saveLater();
    return true;
}

void AccSmartOrder::addSPLOnFill(const TradedInfo& trade) {
    const std::shared_ptr<AccountBase> acc = getAccRef();
    if (!acc) {
        Logs::getInstance().addErrorText(kLogGenOrder, {},
                                         fmt::format(L"[{}]该订单的账号已被删除，无法添加止损止盈", getID()));
        return;
    }
    // An opening fill: the position is on the fill's own side.
    const PosKey pos(trade.code, static_cast<DirectionType>(trade.tradeDirection), trade.hedge);
    const bool added = acc->stopProfitLosses().addSPL(pos, *m_splInfo, static_cast<uint32_t>(trade.volume),
                                                      trade.price, static_cast<int32_t>(getLogType()));
    if (added) {
        // The fill counted in the root and the watcher protecting it go to
        // the journal together: a kill now brings back both or neither (and
        // then the restart's catch-up routes the fill again and adds it).
        if (const StopProfitLossRef spl = acc->stopProfitLosses().getSPL(pos)) {
            // A failed write is only logged; the watcher already added stays in place.
            if (!writeAhead(spl->storedRef()))
                Logs::getInstance().addErrorText(kLogGenOrder, acc->getShowName(),
                                                 fmt::format(L"[{}]止损止盈未能写入本地", getID()));
        }
        Logs::getInstance().addLogText(static_cast<int32_t>(getLogType()), acc->getShowName(),
                                       fmt::format(L"[{}]添加止损止盈", getID()));
    } else
        Logs::getInstance().addErrorText(kLogGenOrder, acc->getShowName(),
                                         fmt::format(L"[{}]添加止损止盈失败", getID()));
}

bool AccSmartOrder::start_rw(const StartParam& param) {
    (void)param;
    // A chain that could not be built ends the start before anything is sent.
    if (!genOrder_rw(getRulePackage())) return false;
    return doOrder_rw(getLogType());
}

// Unlike getAccountID, which returns the stored id as it is, this gives 0 once the account can no
// longer be found.
int32_t AccSmartOrder::getAccID() const {
    if (!getAccRef()) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return getAccountID();
}
