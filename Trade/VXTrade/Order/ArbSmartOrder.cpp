/*
 * Runs spread orders, whose legs may belong to different accounts. Starting one registers a quote
 * trigger on the spread price; when that fires, the order cuts its volume if a split rule is
 * present, builds a part for each piece and sends the legs. Leg reports and trades come back to
 * the per-leg table, then go to the spread positions. Methods ending in _rw expect the root lock,
 * while m_legLock guards the leg table for readers on other threads. A reload takes two steps, the
 * constructor and then loadArbOrder. The leg repair order at the end is a single-account order
 * that reports its trades to the same positions.
 */
#include "Trade/VXTrade/Order/ArbSmartOrder.h"

#include <cmath>
#include <limits>
#include <mutex>

#include <fmt/xchar.h>

#include "Halvane/Logs/Logs.h"
#include "Halvane/MsgCenter/CompanyMsgCenter.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "Trade/VXTrade/Order/ArbSmartOrderParts.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/OrderRuleExe.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteTrigger.h"
#include "VXQuotation/QuoteTriggers.h"
#include "VXUtility/Json/Json.h"

namespace arb_state {

const wchar_t* toText(uint8_t state) {
    static const wchar_t* const kTexts[] = {L"", L"建仓中", L"平仓中", L"缺腿", L"准备", L"正常", L"已删除", L""};
    // Eight texts make 7 the last valid state; 0 and 7 are valid but blank, and 8 or more asserts.
    if (!VX_ASSERT(state < std::size(kTexts))) return L"";
    return kTexts[state];
}

// Covers states 1 to 6. States 0 and 7, which toText accepts with a blank text, assert here and
// give 0.
uint32_t toColor(uint8_t state) {
    switch (state) {
    case 1: return 0xFF3357FFu;
    case 3: return 0xFFD98418u;
    case 6: return 0xFF808080u;
    case 2:
    case 4:
    case 5: return 0xFF424242u;
    default: VX_ASSERT_FAIL(); return 0;
    }
}

}  // namespace arb_state

// Leg 0 is A and leg 25 is Z; a higher index asserts and gives the null character.
wchar_t toLegSymW(uint32_t index) {
    if (index >= 26) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return static_cast<wchar_t>(L'A' + index);
}

// Finds the price of one leg that makes the formula equal spreadPrice. `bound` must already hold
// the other legs' values; the work is done on copies, so the caller's formula keeps its bindings.
// Empty when no price can be solved.
std::optional<double> solveLastLegPrice(const ArbFormula& bound, size_t leg, double spreadPrice) {
    // f(x) = a x + b when the formula is linear in the leg: two evaluations
    // give a and b, a third at the root confirms the shape.
    ArbFormula f = bound;
    f.setLegValue(leg, 0);
    const std::optional<double> b = f.evaluate();
    f.setLegValue(leg, 1);
    const std::optional<double> ab = f.evaluate();
    // Equal results would mean dividing by zero below. They go to the solver instead, as does a
    // formula that cannot be evaluated at 0 or 1.
    if (b && ab && *ab != *b) {
        // For A - 2*B with A at 100 and a wanted spread of 10, the probes give b = 100 and ab =
        // 98, so x = (10 - 100) / -2 = 45, and the check finds 100 - 90 = 10.
        const double x = (spreadPrice - *b) / (*ab - *b);
        f.setLegValue(leg, x);
        const std::optional<double> check = f.evaluate();
        // The tolerance grows with the price: 1e-6 for spreads up to 1 in size, 0.005 for a spread
        // of 5000. A curved formula misses it and falls through to the solver.
        if (check && std::abs(*check - spreadPrice) <= 1e-6 * std::max(1.0, std::abs(spreadPrice))) return x;
    }
    // Another shape (a ratio, a product): the solver, off the common path.
    ArbFormula solve = bound;
    solve.setLegValue(leg, 0);
    // Clearing drops the solved leg's value as well; the loop then puts back the values of the
    // other legs, so this leg is left as the unknown.
    solve.clearSymbolValues();
    for (size_t i = 0; i < ArbFormula::kMaxLegs; ++i)
        if (i != leg)
            if (const std::optional<double> v = bound.getSymbolValue(i)) solve.setLegValue(i, *v);
    return solve.solveLegPrice(spreadPrice);
}

// Rounds in the order's favour, so that the tick does not worsen the spread: with tick 5 and a
// solved price of 103, a buy ('0') goes to 100 and a sell to 105. The limit clamps move the same
// way, a buy down to the upper limit and a sell up to the lower one.
double roundLegPrice(double solved, char direction, double tick, double upperLimit, double lowerLimit) {
    tick = std::abs(tick);
    // A tick of zero, infinity or NaN turns rounding off and the solved price is used as it is.
    const bool rounding = tick > 0 && std::isfinite(tick);
    if (direction == '0') {
        // The 1e-9 absorbs floating-point error: a quotient of 20.9999999999 that stands for 21
        // would otherwise floor to 20 and lose a whole tick. The sell side subtracts it for the
        // same reason before ceil.
        double p = rounding ? std::floor(solved / tick + 1e-9) * tick : solved;
        // An absent upper limit is the largest double: no cap.
        if (p > upperLimit) p = upperLimit;
        return p;
    }
    double p = rounding ? std::ceil(solved / tick - 1e-9) * tick : solved;
    // An absent lower limit (the largest double) leaves no valid price.
    if (p < lowerLimit) p = lowerLimit;
    return p;
}

namespace {

// Copies just the InsertOrderInfo part out of the wider spread request, which is what the base
// constructor takes.
InsertOrderInfo spreadParams(const ArbInsertOrderInfoEx& request) {
    InsertOrderInfo info = request;
    return info;
}

// The id alone: a spread order kept for saving must not keep an account
// the user deleted alive.
AccKeyPtr accountKey(int32_t id) { return std::make_shared<AccKey>(id); }

// Returns the flag unchanged and delivers the name through `text`; a flag not listed, such as '4',
// gets a blank name rather than a null pointer.
char hedgeFlagText(char hedge, const wchar_t*& text) {
    switch (hedge) {
    case '1': text = L"投机"; break;
    case '2': text = L"套利"; break;
    case '3': text = L"保值"; break;
    case '5': text = L"做市商"; break;
    default: text = L""; break;
    }
    return hedge;
}

void postEvent(uint32_t msg) { CompanyMsgCenter::getInstance()._post(msg); }

}  // namespace

// ---- construction ----

ArbSmartOrder::ArbSmartOrder(const ArbInsertOrderInfoEx& request)
    : Base(request.code, kLogUserSpreadOrder, spreadParams(request), nullptr) {
    setRulePackage(request.rules);
    // Fetched once and then kept. It can be null when the spread is unknown, which is why start_rw
    // and the leg methods test it.
    m_arb = getCodeKey().getArbCodeInfo();
    if (!m_arb) VX_ASSERT_FAIL();
    // An id of 0 means no position is linked yet; setOpenArbDPosID_rs can supply one later, and it
    // expects the set to be empty.
    if (request.arbPositionId != 0) m_dposIds.insert(request.arbPositionId);
    if (!m_arb || m_arb->getLegCount() == 0) VX_ASSERT_FAIL();
    // The request's order of legs fixes the leg index used from here on. A leg without a hedge
    // flag gets '1'.
    for (const ArbInsertOrderInfoEx::Leg& leg : request.legs)
        addLeg(accountKey(leg.account.getAccountID()), leg.hedgeFlag ? leg.hedgeFlag : '1', leg.orderCondition, 0);
}

// Restores the order's own fields only. The child nodes need shared_from_this(), which works only
// once a shared_ptr owns the order, so newArbSmartOrder calls loadArbOrder afterwards.
ArbSmartOrder::ArbSmartOrder(const JValue& obj) : Base(obj, nullptr, obj) {
    m_arb = getCodeKey().getArbCodeInfo();
    if (!m_arb) VX_ASSERT_FAIL();
    if (const JValue ids = obj.get("aso1"); ids.isArr()) {
        for (const JValue v : JArr(ids)) {
            const int32_t id = v.toInt(0);
            if (id == 0) VX_ASSERT_FAIL();
            m_dposIds.insert(id);
        }
    }
    if (const JValue split = obj.get("aso3"); split.isObj()) {
        if (split.get("j").toInt(0) != 1) VX_ASSERT_FAIL();
        m_splitRule = std::make_shared<OrderRuleSplit>(split);
    }
    if (const JValue legs = obj.get("aso4"); legs.isArr()) {
        for (const JValue leg : JArr(legs)) {
            const JValue loi = leg.get("loi");
            uint32_t hedge = 0, condition = 0;
            // "loi" holds the hedge flag and then the order condition, as saveArbKeys writes them;
            // a missing entry reads as 0.
            if (loi.isArr()) {
                JArr a(loi);
                hedge = a.size() > 0 ? a.get(0).toUInt(0) : 0;
                condition = a.size() > 1 ? a.get(1).toUInt(0) : 0;
            }
            // Of the two leg volumes only the traded one is saved. The ordered volume builds up
            // again from reports in onLegFinalOrder_rw.
            const JValue traded = leg.get("aso5");
            addLeg(accountKey(static_cast<int32_t>(leg.get("r").toUInt(0))), static_cast<char>(hedge),
                   static_cast<OrderConditionType>(condition), traded.isUInt() ? static_cast<int32_t>(traded.toUInt()) : 0);
        }
    }
}

// Keeps m_legs, m_accounts and m_hedgeTypes in step, so one index means the same leg in each. It
// takes no lock because the constructors are its callers, before the order is shared.
void ArbSmartOrder::addLeg(AccKeyPtr account, char hedge, OrderConditionType condition, int32_t traded) {
    const uint32_t index = static_cast<uint32_t>(m_legs.size());
    ArbLegOrderInfo leg;
    leg.account = account;
    leg.hedgeFlag = hedge;
    leg.orderCondition = condition;
    leg.tradedVolume = traded;
    m_legs.push_back(std::move(leg));
    m_accounts.push_back(account);
    m_hedgeTypes.push_back(static_cast<HedgeType>(hedge));
    // The text reads like "A:name, B:name". A leg whose account cannot be found is still added but
    // left out of the text, so the letters of the others stay right.
    if (AccountRef acc = AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(account->getAccountID()))) {
        if (!m_accountsText.empty()) m_accountsText += L", ";
        m_accountsText += fmt::format(L"{}:{}", toLegSymW(index), acc->getShowName());
    } else {
        VX_ASSERT_FAIL();
    }
}

std::shared_ptr<ArbCodeInfo> ArbSmartOrder::getArbCodeInfo() const {
    // When the constructor found no spread this looks again on each call, without storing the
    // result, so m_arb itself stays null.
    if (m_arb) return m_arb;
    VX_ASSERT_FAIL();
    return getCodeKey().getArbCodeInfo();
}

// ---- leg facts ----

uint32_t ArbSmartOrder::getLegCountUnsafe() const {
    // Takes no lock itself: the caller must hold m_legLock, as getLegBuilds does, because the same
    // thread must not lock it a second time.
    if (m_arb && m_arb->getLegCount() != m_legs.size()) VX_ASSERT_FAIL();
    return static_cast<uint32_t>(m_legs.size());
}

uint32_t ArbSmartOrder::getLegBuilds(LegBuilds& out) const {
    std::shared_lock lock(m_legLock);
    uint32_t count = getLegCountUnsafe();
    // The output array has a fixed size, so legs beyond it are asserted on and dropped instead of
    // written past its end.
    if (count > out.size()) {
        VX_ASSERT_FAIL();
        count = static_cast<uint32_t>(out.size());
    }
    for (uint32_t i = 0; i < count; ++i) out[i] = {m_legs[i].account, m_legs[i].hedgeFlag, m_legs[i].orderCondition};
    return count;
}

HedgeType ArbSmartOrder::getLegHedgeType(uint32_t leg) const {
    std::shared_lock lock(m_legLock);
    if (leg >= m_legs.size()) {
        VX_ASSERT_FAIL();
        return HedgeType{};
    }
    return static_cast<HedgeType>(m_legs[leg].hedgeFlag);
}

AccKeyPtr ArbSmartOrder::getLegAccKey(uint32_t leg) const {
    std::shared_lock lock(m_legLock);
    if (leg >= m_legs.size()) {
        VX_ASSERT_FAIL();
        // A shared empty key, so that a wrong index still gives the caller a pointer it can
        // dereference.
        static const AccKeyPtr empty = std::make_shared<AccKey>();
        return empty;
    }
    return m_legs[leg].account;
}

uint32_t ArbSmartOrder::getLegScale(uint32_t leg) const {
    if (!m_arb) {
        VX_ASSERT_FAIL();
        return 0;
    }
    return m_arb->getLegScale(leg);
}

// An index past the table quietly gives the default here and in the two volume readers below,
// whereas getLegHedgeType and getLegAccKey assert.
OrderConditionType ArbSmartOrder::getLegOrderCondition(uint32_t leg) const {
    std::shared_lock lock(m_legLock);
    return leg < m_legs.size() ? m_legs[leg].orderCondition : OrderConditionType::None;
}

int32_t ArbSmartOrder::getLegTradedVolume(uint32_t leg) const {
    std::shared_lock lock(m_legLock);
    return leg < m_legs.size() ? m_legs[leg].tradedVolume : 0;
}

int32_t ArbSmartOrder::getLegOrderedVolume(uint32_t leg) const {
    std::shared_lock lock(m_legLock);
    return leg < m_legs.size() ? m_legs[leg].orderedVolume : 0;
}

char ArbSmartOrder::getLegPosDirType_s(uint32_t leg) const {
    const std::shared_ptr<ArbCodeInfo> arb = m_arb;
    if (!VX_ASSERT(arb)) return 0;
    const char dir = arb->getLegDirType(leg);
    // A sell that opens builds a short spread, a buy that closes closes one:
    // both hold each leg the other way round.
    const bool sell = getDirection() == DirectionType::Sell;
    // Sell and open (true == true) swaps, and so does buy and close (false == false). Buy and open
    // or sell and close keep the spread's own leg direction.
    const bool swap = sell == isOpen();
    if (!swap) return dir;
    return dir == '0' ? '1' : (dir == '1' ? '0' : dir);
}

// For opening orders, which are linked to one position at most; 0 says that none is linked yet.
int32_t ArbSmartOrder::getOpenArbDPosID_rs() const {
    std::shared_lock lock(m_legLock);
    VX_ASSERT(isOpen());
    return m_dposIds.empty() ? 0 : *m_dposIds.begin();
}

void ArbSmartOrder::setOpenArbDPosID_rs(int32_t id) {
    std::unique_lock lock(m_legLock);
    VX_ASSERT(isOpen() && m_dposIds.empty());
    m_dposIds.insert(id);
}

void ArbSmartOrder::addCloseArbDPosID_rs(int32_t id) {
    std::unique_lock lock(m_legLock);
    VX_ASSERT(m_dposIds.insert(id).second);
}

std::set<int32_t> ArbSmartOrder::getArbDPosIDs_s() const {
    std::shared_lock lock(m_legLock);
    return m_dposIds;
}

FrozenVolume ArbSmartOrder::getArbFrozenVolume_rs() const {
    const std::optional<int32_t> frozen = getFrozenVolume_rs();
    // Keeps "not known" apart from a known volume of 0: the second field is set to true only when
    // there was a value.
    return frozen ? FrozenVolume{*frozen, true} : FrozenVolume{};
}

uint32_t ArbSmartOrder::getArbTradedVolume() const {
    if (!m_arb) {
        VX_ASSERT_FAIL();
        return 0;
    }
    std::shared_lock lock(m_legLock);
    if (m_arb->getLegCount() != m_legs.size()) VX_ASSERT_FAIL();
    uint32_t spreads = std::numeric_limits<uint32_t>::max();
    for (uint32_t i = 0; i < m_legs.size(); ++i) {
        // A leg ratio of 0 is taken as 1, which avoids a division by zero.
        const uint32_t ratio = std::max(1u, m_arb->getLegScale(i));
        // The slowest leg decides how many whole spreads are done: with ratios 1 and 2 and traded
        // volumes 3 and 5, the legs allow 3 and 2, so the answer is 2.
        spreads = std::min(spreads, static_cast<uint32_t>(m_legs[i].tradedVolume) / ratio);
    }
    return spreads;
}

std::optional<ArbFormula> ArbSmartOrder::getFormula() const {
    // Runs once even when several threads ask at the same time. A missing spread or a failed parse
    // is remembered too: m_formula stays empty and is not tried again. Callers get a copy, so they
    // can bind leg values freely.
    std::call_once(m_formulaOnce, [this] {
        if (!m_arb) return;
        ArbFormula f = m_arb->getFormula();
        if (f.isParsed() || f.parse()) m_formula = std::move(f);
    });
    return m_formula;
}

// ---- key view ----

const char* ArbSmartOrder::KeyView::getTradeCode() const {
    const TradeCodeKey* key = order_.getCodeKey().asTradeCodeKey();
    return key ? key->getTradeCode() : "";
}

// Gives the side of the spread position rather than of the order: a sell that closes works on a
// long spread and so reports Buy.
DirectionType ArbSmartOrder::KeyView::getDirection() const {
    if (order_.isOpen()) return order_.getDirection();
    return order_.getDirection() == DirectionType::Buy ? DirectionType::Sell : DirectionType::Buy;
}

size_t ArbSmartOrder::KeyView::getHedgeTypeCount() const {
    std::shared_lock lock(order_.m_legLock);
    return order_.m_legs.size();
}

HedgeType ArbSmartOrder::KeyView::getHedgeType(size_t leg) const {
    // Read without m_legLock, as in getAccKey, because these two lists are filled during
    // construction and not changed by the reports that update m_legs.
    return leg < order_.m_hedgeTypes.size() ? order_.m_hedgeTypes[leg] : HedgeType{};
}

size_t ArbSmartOrder::KeyView::getAccKeyCount() const {
    std::shared_lock lock(order_.m_legLock);
    return order_.m_legs.size();
}

AccKeyPtr ArbSmartOrder::KeyView::getAccKey(size_t leg) const {
    return leg < order_.m_accounts.size() ? order_.m_accounts[leg] : nullptr;
}

// ---- node ----

void ArbSmartOrder::save_rr(JObjMut& obj) const {
    OneChildSmartOrderBaseT<SmartOrderExBase>::save_rr(obj);
    saveRootPart(obj);
    saveArbKeys(obj);
}

// Writes what the JSON constructor reads, so a changed key or array position must change in both.
// The shared lock keeps the position ids and traded volumes steady while they are written.
void ArbSmartOrder::saveArbKeys(JObjMut& obj) const {
    std::shared_lock lock(m_legLock);
    if (m_splitRule) {
        JObjMut split = obj.addObj("aso3");
        m_splitRule->save(split);
    }
    JArrMut ids = obj.addArr("aso1");
    for (int32_t id : m_dposIds) ids.addInt(id);
    JArrMut legs = obj.addArr("aso4");
    for (const ArbLegOrderInfo& leg : m_legs) {
        JObjMut o = legs.addObj();
        // Only the account's id is stored; the constructor makes a new key from it.
        o.addUInt("r", static_cast<uint32_t>(leg.account->getAccountID()));
        JArrMut loi = o.addArr("loi");
        // The flag is saved as its character code, so '1' is written as 49.
        loi.addUInt(static_cast<uint8_t>(leg.hedgeFlag));
        loi.addUInt(static_cast<uint8_t>(leg.orderCondition));
        o.addUInt("aso5", static_cast<uint32_t>(leg.tradedVolume));
    }
}

std::shared_ptr<AccountBase> ArbSmartOrder::getAccRef() const {
    // A spread has an account for each leg and therefore no single one to return; use getLegAccKey
    // instead.
    VX_ASSERT_FAIL();
    return nullptr;
}

FieldValue ArbSmartOrder::getValue(int field) const { return Base::getValue(field); }

// The order of the tests is the priority: waiting comes before finished, and an error hides a
// cancel, so an order that is finished, cancelled and in error shows the error text. The root
// action is used when neither of the first two flags is set.
const wchar_t* ArbSmartOrder::statusText() const {
    const uint16_t flags = getFlags();
    if (flags & kWaitTrigger) return (flags & kError) ? L"错误" : L"等待触发";
    if (flags & kFinished) {
        if (flags & kError) return L"错误";
        return (flags & kCancelled) ? L"已撤单" : L"已完成";
    }
    static const wchar_t* const kActions[] = {L"未知", L"执行中", L"已暂停", L"已终止", L"已完成"};
    const uint8_t action = getRootAction();
    return action < std::size(kActions) ? kActions[action] : nullptr;
}

const wchar_t* ArbSmartOrder::perLegText(ItemTextColor& cell,
                                        int64_t (*value)(const ArbSmartOrder&, uint32_t)) const {
    auto text = std::make_shared<std::wstring>();
    uint32_t count = 0;
    {
        // Held just for the count and released before the loop, since the value callbacks lock
        // m_legLock themselves.
        std::shared_lock lock(m_legLock);
        count = static_cast<uint32_t>(m_legs.size());
    }
    // Volumes 2 and 4 come out as "2 : 4".
    for (uint32_t i = 0; i < count; ++i) *text += (i ? fmt::format(L" : {}", value(*this, i)) : fmt::format(L"{}", value(*this, i)));
    if (text->size() >= 256) {
        VX_ASSERT_FAIL();
        text->resize(255);
    }
    // The shared string goes along with its pointer, so the characters outlive this call.
    return cell.set(FieldValue::ofWText(text->c_str(), text));
}

const wchar_t* ArbSmartOrder::getText(int field, ItemTextColor& cell) const {
    switch (field) {
    case 64:
    case 8013:
    case 8014:
    case 8023: {
        if (!m_arb) return nullptr;
        auto text = std::make_shared<std::wstring>(m_arb->getCellText(field));
        return cell.set(FieldValue::ofWText(text->c_str(), text));
    }
    case 113: return cell.set(FieldValue::ofUInt(FVT_UINT, getArbTradedVolume()));
    case 348: {
        // Built on first use and kept in the order, which is why the cell can be given a plain
        // pointer without an owner.
        std::call_once(m_hedgeTextOnce, [this] {
            for (size_t i = 0; i < m_hedgeTypes.size(); ++i) {
                const wchar_t* name = nullptr;
                hedgeFlagText(static_cast<char>(m_hedgeTypes[i]), name);
                if (!m_hedgeText.empty()) m_hedgeText += L", ";
                m_hedgeText += fmt::format(L"{}:{}", toLegSymW(static_cast<uint32_t>(i)), name);
            }
        });
        return cell.set(FieldValue::ofWText(m_hedgeText.c_str()));
    }
    case 8021: {
        uint32_t colour = cell.color;
        const wchar_t* text = FieldStyle::toTextLS(m_info.direction, m_info.offsetFlag, colour);
        cell.set(FieldValue::ofWText(text));
        cell.color = colour;
        return cell.text;
    }
    case 8022: return cell.set(FieldValue::ofInt(FVT_INT, m_info.volume));
    case 8024: return cell.set(FieldValue::ofWText(m_accountsText.c_str()));
    case 8028:
        // Ratio × volume in 64 bits, as the legs are built: the product can pass 32.
        return perLegText(cell, [](const ArbSmartOrder& o, uint32_t i) -> int64_t {
            return static_cast<int64_t>(o.getLegScale(i)) * o.getVolume();
        });
    case 8029:
        return perLegText(cell, [](const ArbSmartOrder& o, uint32_t i) -> int64_t { return o.getLegTradedVolume(i); });
    case 8057:
        return perLegText(cell, [](const ArbSmartOrder& o, uint32_t i) -> int64_t { return o.getLegOrderedVolume(i); });
    case 8030: {
        const wchar_t* text = statusText();
        return text ? cell.set(FieldValue::ofWText(text)) : nullptr;
    }
    default: return Base::getText(field, cell);
    }
}

void ArbSmartOrder::onRtnTrade_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) {
    // Set before the base passes the trade on, so code reached from there already sees the order
    // as traded.
    setFlags(kTraded);
    Base::onRtnTrade_rw(child, final, trade);
}

void ArbSmartOrder::onFinished_rw() {
    Base::onFinished_rw();
    // A closing order that ends after a cancel is reported to the position details here, once the
    // base has run its own finish steps; cancelOrder_rw also reports it at the time of the cancel.
    if (!isOpen() && (getFlags() & kCancelled))
        ArbPositions::getInstance().details().onCloseOrder_rs(std::static_pointer_cast<ArbSmartOrder>(shared_from_this()));
    saveLater();
    postEvent(kMsgSpreadOrdersChanged);
}

// ---- start, trigger, sending ----

bool ArbSmartOrder::start_rw(const StartParam& param) {
    // These checks come before the trigger is registered, so a refused start leaves nothing
    // waiting.
    if (param.kind != 2 || !param.request) {
        logErrorText(static_cast<int32_t>(getLogType()), L"参数错误");
        return false;
    }
    // A spread deleted after the panel checked it: started, the order would
    // wait for ever on a trigger whose firing cannot build its legs.
    if (!m_arb) {
        logErrorText(static_cast<int32_t>(getLogType()), L"获取合约信息失败");
        return false;
    }
    if (const QuoteDataPtr quote = startTrigger_rw()) onTriggered_rw(quote);
    return true;
}

// Returns the quote when the price condition already holds, and the caller then goes on at once;
// returns null when the order now waits. The caller must hold the root lock.
QuoteDataPtr ArbSmartOrder::startTrigger_rw() {
    // The formula is copied and parsed on its first use: here, off the
    // firing's way to the legs' sends.
    (void)getFormula();
    const double price = m_info.price;
    const char direction = m_info.direction;
    // The trigger holds the order weakly: it does not keep the order alive, and a firing after the
    // order is gone returns early.
    std::weak_ptr<SmartOrderBase> weak = weak_from_this();
    auto fired = [weak](int32_t id, const QuoteDataPtr& quote) {
        const std::shared_ptr<SmartOrderBase> self = weak.lock();
        if (!self) return;
        const std::shared_ptr<RootSmartOrderBase> root = self->getRootRef();
        if (!root) {
            VXLOG_WARN("assert ArbSmartOrder::startTrigger_rw no root");
            VX_ASSERT_FAIL();
            return;
        }
        auto* order = static_cast<ArbSmartOrder*>(root->getOrder());
        // The legs' records are filed once their requests have left.
        const Logs::Holding holding;
        // Declared after `holding`, so on return the root lock is released before the held log
        // records are filed.
        std::unique_lock lock(root->rootLock());
        // A cancel that removed the trigger meanwhile left 0 here: a late
        // firing must send nothing.
        if (id != order->m_triggerId.load(std::memory_order_acquire)) {
            VX_ASSERT_FAIL();
            return;
        }
        // The waiting state is cleared before the legs go out, so that a later cancel or resume
        // sees an order without a trigger and turns to its child.
        order->clearFlags(kWaitTrigger);
        order->m_triggerId.store(0, std::memory_order_release);
        order->onTriggered_rw(quote);
    };
    std::shared_ptr<QuoteTrigger> trigger;
    const CodeKey& key = getCodeKey();
    constexpr char kCounterPrice = 2;
    // A buy at 10 fires when the counter price is 10 or lower, a sell at 10 when it is 10 or
    // higher.
    if (direction == '0')
        trigger = std::make_shared<QuoteTriggerPriceTypeT<TriggerPriceAtOrBelow>>(key, direction, kCounterPrice, price, fired);
    else
        trigger = std::make_shared<QuoteTriggerPriceTypeT<TriggerPriceAtOrAbove>>(key, direction, kCounterPrice, price, fired);
    // The id is stored before the trigger can fire: the callback waits for
    // the root lock this caller holds, then compares.
    auto [id, quote] = QuoteTriggers::getInstance().addTrigger(trigger);
    m_triggerId.store(id, std::memory_order_release);
    if (quote) return quote;
    setFlags(kWaitTrigger);
    // 0 is the mark for "no trigger", so a waiting order with that id could not be fired or have
    // its trigger removed.
    if (id == 0) VX_ASSERT_FAIL();
    return nullptr;
}

// Builds first and sends second; if a piece cannot be built, nothing is sent from here.
bool ArbSmartOrder::onTriggered_rw(const QuoteDataPtr& quote) {
    if (!genOrder_rw(quote)) {
        VX_ASSERT_FAIL();
        return false;
    }
    return doOrder_rw(kLogUserSpreadOrder);
}

bool ArbSmartOrder::genOrder_rw(const QuoteDataPtr& quote) {
    if (getChild()) VX_ASSERT_FAIL();
    if (!m_arb) {
        VX_ASSERT_FAIL();
        return false;
    }
    // A split cuts the spread volume, not each leg's: every piece is a whole
    // set of legs, priced at its own send.
    if (OrderRuleRef rule = rulePackage_rw().removeSplitRule()) {
        auto split = std::dynamic_pointer_cast<OrderRuleSplit>(rule);
        if (!split) {
            VX_ASSERT_FAIL();
            return false;
        }
        {
            // Readers such as saveArbKeys look at m_splitRule under m_legLock. The order keeps the
            // rule itself because the package no longer has it to save.
            std::unique_lock lock(m_legLock);
            m_splitRule = split;
        }
        bool error = false;
        InsertOrderInfo info = m_info;
        const SmartOrderRef container = split->newOrder(shared_from_this(), info, error, split);
        if (error) return false;
        // With no error but no container of pieces either, the code goes on below and builds one
        // part for the whole volume.
        if (auto* pieces = dynamic_cast<SmartOrdersBase*>(container.get())) {
            setOrder(container);
            // The first piece that fails ends the build, leaving the container and earlier pieces
            // attached.
            for (const SmartOrderRef& piece : pieces->getOrders().orders())
                if (!genPart_rw(piece, quote)) return false;
            return true;
        }
    }
    return genPart_rw(shared_from_this(), quote);
}

bool ArbSmartOrder::genPart_rw(const SmartOrderRef& parent, const QuoteDataPtr& quote) {
    // The parent is the order itself or one split piece; the cast makes sure that it is a node
    // that can hold a single child.
    auto* holder = dynamic_cast<OneChildSmartOrderBaseT<SmartOrderExBase>*>(parent.get());
    std::shared_ptr<ArbSmartOrderPart> part = newArbSmartOrderPart(parent);
    if (!holder || !part) {
        VX_ASSERT_FAIL();
        return false;
    }
    // Attached before its legs are built. If that fails, an unsplit order still has the part as
    // its child, and resume_rw can send it later.
    holder->setOrder(part);
    return part->genOrder_rw(*this, getRulePackage(), quote);
}

std::shared_ptr<ArbLegSmartOrder> ArbSmartOrder::newArbLegSmartOrder(const SmartOrderRef& part, uint32_t legIndex,
                                                                     uint32_t ratio, const AccKey& account,
                                                                     const CodeKey& legCode,
                                                                     const InsertOrderInfo& info) {
    // The part must already hang below this order, since a leg finds its root through it.
    if (!part || part->getRootRef().get() != static_cast<RootSmartOrderBase*>(this)) VX_ASSERT_FAIL();
    return std::make_shared<ArbLegSmartOrder>(this, part, legIndex, ratio, account, legCode, info);
}

std::shared_ptr<ArbSmartOrderPart> ArbSmartOrderNoPriority::newArbSmartOrderPart(const SmartOrderRef& parent) {
    return std::make_shared<ArbSmartOrderPartNoPriority>(this, parent);
}

// ---- cancel, resume ----

bool ArbSmartOrder::cancelOrder_rw(uint32_t logType) {
    if (!setRootAction_rw(kStopped)) return false;
    bool result = false;
    // Taking the id and leaving 0 in one step is what stops a firing that is waiting for the root
    // lock: it compares its own id with 0 and sends nothing.
    if (const int32_t id = m_triggerId.exchange(0, std::memory_order_acq_rel)) {
        if (!(getFlags() & kWaitTrigger)) VX_ASSERT_FAIL();
        QuoteTriggers::getInstance().delTrigger(id);
        clearFlags(kWaitTrigger);
        result = true;
    } else if (getFlags() & kWaitTrigger) {
        // Reloaded while waiting: no trigger was registered again.
        clearFlags(kWaitTrigger);
        result = true;
    }
    if (const SmartOrderRef& child = getChild())
        if (!child->cancelOrder_rw(logType)) result = true;
    if (!(getFlags() & kCancelled)) {
        setFlags(kCancelled);
        result = true;
    }
    if (!result) return false;
    if (!isOpen()) ArbPositions::getInstance().details().onCloseOrder_rs(std::static_pointer_cast<ArbSmartOrder>(shared_from_this()));
    return result;
}

// Takes the root lock that cancelOrder_rw needs, so it must not be called with that lock held. The
// save is requested after the lock is released.
bool ArbSmartOrder::cancel(uint32_t logType) {
    bool done = false;
    {
        std::unique_lock lock(rootLock());
        done = cancelOrder_rw(logType);
    }
    if (done) saveLater();
    return done;
}

bool ArbSmartOrder::resume_rw(uint32_t logType) {
    const bool waiting = (getFlags() & kWaitTrigger) != 0;
    // True when a trigger is still registered or the order is past waiting, so any work lies with
    // the child. The rest of the method handles an order reloaded while waiting, which has the
    // flag but no trigger.
    if (m_triggerId.load() != 0 || !waiting) {
        const SmartOrderRef& child = getChild();
        if (!child) return false;
        // A part that never went out (its spread was gone, a leg had no
        // quote) is sent now, priced at this moment rather than at the
        // trigger's.
        if (auto* part = dynamic_cast<ArbSmartOrderPart*>(child.get()); part && !part->isSent() && !isEnd_s())
            return part->doOrder_rw(logType);
        return child->resume_rw(logType);
    }
    if (getChild()) VX_ASSERT_FAIL();
    if (const QuoteDataPtr quote = startTrigger_rw()) {
        // startTrigger_rw leaves the flag alone when the price is already met, so the one restored
        // from the save is cleared here.
        clearFlags(kWaitTrigger);
        return onTriggered_rw(quote);
    }
    return true;
}

bool ArbSmartOrder::resumeAfterLogin() {
    // A cancelled order has root action kStopped, so a restart does not bring it back to life.
    if (getRootAction() == kStopped || isEnd_s()) return false;
    return resume(kLogAppStart);
}

// ---- leg reports ----

void ArbSmartOrder::onLegFinalOrder_rw(ArbLegSmartOrder& leg, FinalOrderBase& final, const OrderInfo& report) {
    // An unknown status does not count yet. The final order's id is not used up either, so its
    // first report with a known status adds the volume.
    if (report.status != OrderStatus::StatusUnknown) {
        std::unique_lock lock(m_legLock);
        if (leg.getLegIndex() < m_legs.size()) {
            ArbLegOrderInfo& info = m_legs[leg.getLegIndex()];
            // The id set makes a final order count once: three reports of an order of 4 add 4, not
            // 12.
            if (info.reportedFinals.insert(final.getID()).second) info.orderedVolume += final.getOriginOrderVolume();
        } else {
            VX_ASSERT_FAIL();
        }
    }
    // Called after m_legLock is released, because it receives this order and the leg readers take
    // that lock themselves.
    ArbPositions::getInstance().details().onLegOrder_rs(*this, leg, report);
    postEvent(kMsgSpreadOrdersChanged);
    saveLater();
}

// Adds the volume without looking for duplicates, so it must be called once per trade.
void ArbSmartOrder::countLegTrade_rw(const ArbLegSmartOrder& leg, const TradedInfo& trade) {
    std::unique_lock lock(m_legLock);
    if (leg.getLegIndex() < m_legs.size()) m_legs[leg.getLegIndex()].tradedVolume += trade.volume;
    else VX_ASSERT_FAIL();
}

void ArbSmartOrder::onLegFinalTraded_rw(ArbLegSmartOrder& leg, const TradedInfo& trade) {
    // The position message goes out only if the details report a change; the save is requested
    // either way.
    if (ArbPositions::getInstance().details().onLegTraded_rs(*this, leg, trade))
        postEvent(kMsgSpreadPositionsChanged);
    saveLater();
}

// ---- reload ----

std::shared_ptr<ArbSmartOrderPart> ArbSmartOrder::loadPart(const SmartOrderRef& parent, const JValue& obj) {
    // The saved type number picks the class and must match the kType values; an unknown one gives
    // null, which makes loadArbOrder fail.
    const uint16_t type = static_cast<uint16_t>(obj.get("o0").toUInt(0));
    std::shared_ptr<ArbSmartOrderPart> part;
    if (type == ArbSmartOrderPartNoPriority::kType)
        part = std::make_shared<ArbSmartOrderPartNoPriority>(this, parent, obj);
    else if (type == ArbSmartOrderPartPriority::kType)
        part = std::make_shared<ArbSmartOrderPartPriority>(this, parent, obj);
    if (!part) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    part->loadLegs(obj);
    return part;
}

// Rebuilds the tree in the shapes genOrder_rw makes: a part directly below the order, or a split
// container whose pieces each hold a part. False when a node has an unexpected type; nodes
// attached before that stay.
bool ArbSmartOrder::loadArbOrder(const JValue& obj) {
    const JValue child = obj.get("pso0");
    if (!child.isObj()) return true;  // never triggered
    const uint16_t type = static_cast<uint16_t>(child.get("o0").toUInt(0));
    if (type != SplitOrderedOrders::kType && type != SplitAllTradedOrders::kType) {
        std::shared_ptr<ArbSmartOrderPart> part = loadPart(shared_from_this(), child);
        if (!part) return false;
        setOrder(part);
        return true;
    }
    // The split container and its pieces, each piece holding its part.
    std::shared_ptr<SmartOrdersBase> container;
    if (type == SplitOrderedOrders::kType) container = std::make_shared<SplitOrderedOrders>(shared_from_this(), child);
    else container = std::make_shared<SplitAllTradedOrders>(shared_from_this(), child);
    setOrder(container);
    const JValue pieces = child.get("obs0");
    if (!pieces.isArr()) return true;
    for (const JValue pieceObj : JArr(pieces)) {
        if (pieceObj.get("o0").toUInt(0) != OneChildSmartOrderEx::kType) {
            VX_ASSERT_FAIL();
            return false;
        }
        auto piece = std::make_shared<OneChildSmartOrderEx>(container, pieceObj);
        container->addOrder(piece);
        // A piece saved without a part is kept as a piece with no child.
        if (const JValue partObj = pieceObj.get("pso0"); partObj.isObj()) {
            std::shared_ptr<ArbSmartOrderPart> part = loadPart(piece, partObj);
            if (!part) return false;
            piece->setOrder(part);
        }
    }
    return true;
}

// ---- priority ----

ArbSmartOrderPriority::ArbSmartOrderPriority(const ArbInsertOrderInfoEx& request, uint32_t priorityLeg)
    : ArbSmartOrder(request), m_priorityLeg(priorityLeg) {}

// The leg index is zero-based; a missing or non-integer "31" selects the first leg.
ArbSmartOrderPriority::ArbSmartOrderPriority(const JValue& obj)
    : ArbSmartOrder(obj), m_priorityLeg(obj.get("31").isInt() ? static_cast<uint32_t>(obj.get("31").toInt()) : 0) {}

void ArbSmartOrderPriority::save_rr(JObjMut& obj) const {
    obj.addUInt("31", m_priorityLeg);
    ArbSmartOrder::save_rr(obj);
}

std::shared_ptr<ArbLegSmartOrder> ArbSmartOrderPriority::newArbLegSmartOrder(const SmartOrderRef& part,
                                                                             uint32_t legIndex, uint32_t ratio,
                                                                             const AccKey& account,
                                                                             const CodeKey& legCode,
                                                                             const InsertOrderInfo& info) {
    return std::make_shared<ArbLegSmartOrderPriority>(this, part, legIndex, ratio, account, legCode, info);
}

std::shared_ptr<ArbSmartOrderPart> ArbSmartOrderPriority::newArbSmartOrderPart(const SmartOrderRef& parent) {
    return std::make_shared<ArbSmartOrderPartPriority>(this, parent);
}

// Chooses the class by the saved type and then loads the child tree; an unknown type gives null.
ArbSmartOrderRef newArbSmartOrder(const JValue& obj) {
    ArbSmartOrderRef order;
    switch (obj.get("o0").toUInt(0)) {
    case ArbSmartOrderNoPriority::kType: order = std::make_shared<ArbSmartOrderNoPriority>(obj); break;
    case ArbSmartOrderPriority::kType: order = std::make_shared<ArbSmartOrderPriority>(obj); break;
    default: VX_ASSERT_FAIL(); return nullptr;
    }
    order->loadArbOrder(obj);
    return order;
}

ArbSmartOrderRef newArbSmartOrder(const ArbInsertOrderInfoEx& request) {
    // The request counts priority legs from 1 and uses 0 for none, so a value of 2 becomes index
    // 1, leg B.
    if (request.priorityLeg > 0) return std::make_shared<ArbSmartOrderPriority>(request, request.priorityLeg - 1);
    return std::make_shared<ArbSmartOrderNoPriority>(request);
}

// ---- leg repair ----

namespace {

// Reads the array that RCArbSmartOrder::save_rr writes: trade code, direction, account ids, hedge
// flags. A missing or short array leaves the remaining fields at their defaults.
ArbPosKey loadArbPosKey(const JValue& obj) {
    ArbPosKey key;
    const JValue apk = obj.get("apk");
    if (!apk.isArr()) return key;
    JArr a(apk);
    if (a.size() > 0 && a.get(0).isStr())
        key.code = CodeInfos::getInstance().getTradeCodeKey(a.get(0).toUtf8());
    if (a.size() > 1) key.direction = static_cast<DirectionType>(a.get(1).toUInt(0));
    if (a.size() > 2 && a.get(2).isArr())
        for (const JValue v : JArr(a.get(2))) key.accounts.push_back(accountKey(v.toInt(0)));
    if (a.size() > 3 && a.get(3).isArr())
        for (const JValue v : JArr(a.get(3))) key.hedges.push_back(static_cast<HedgeType>(v.toUInt(0)));
    return key;
}

}  // namespace

// Copies the position's key, so the order does not depend on how long the position lives; with no
// position the key stays empty.
RCArbSmartOrder::RCArbSmartOrder(const ArbPosKeyView* position, const InsertOrderInfoEx& request, uint32_t logType)
    : AccSmartOrder(request, logType), m_key(position ? ArbPosKey(*position) : ArbPosKey()) {}

RCArbSmartOrder::RCArbSmartOrder(const JValue& obj) : AccSmartOrder(obj), m_key(loadArbPosKey(obj)) {}

void RCArbSmartOrder::save_rr(JObjMut& obj) const {
    AccSmartOrder::save_rr(obj);
    JArrMut apk = obj.addArr("apk");
    apk.addStr(m_key.getTradeCode());
    apk.addUInt(static_cast<uint8_t>(m_key.direction));
    JArrMut accounts = apk.addArr();
    // A missing account is written as 0 instead of skipped, so the accounts keep their places
    // beside the hedge flags.
    for (const AccKeyPtr& a : m_key.accounts) accounts.addInt(a ? a->getAccountID() : 0);
    JArrMut hedges = apk.addArr();
    for (HedgeType h : m_key.hedges) hedges.addUInt(static_cast<uint8_t>(h));
}

// The account order routes the trade first, so its own handling is done before the spread position
// hears of the repair.
void RCArbSmartOrder::onRtnTradeRoute_rw(SmartOrderBase& child, FinalOrderBase& final, const TradedInfo& trade) {
    AccSmartOrder::onRtnTradeRoute_rw(child, final, trade);
    ArbPositions::getInstance().details().onRCTrade_rs(*this, trade);
    CompanyMsgCenter::getInstance()._post(kMsgSpreadPositionsChanged);
}

// Calls AccSmartOrderBase's version directly and so steps over the one of the root template in
// between.
void RCArbSmartOrder::onFinished_rw() {
    // The repair is done with its one order: root action and finish time stay.
    AccSmartOrderBase::onFinished_rw();
    CompanyMsgCenter::getInstance()._post(kMsgSpreadOrdersChanged);
}
