/*
 * Holds one spread position as a set of legs with their own contracts, and derives from them the
 * spread's whole units, its status, average price and floating profit. It is created from an
 * opening spread order or loaded from a stored row. Each booking follows one path: change a leg,
 * recompute the units with updateArbPosVol2, then settle the status with updateStatus, which reads
 * the ceiling just stored. The order matters, since a status taken first would rest on old units.
 * Display code reads the results through getValue and getText, with separate locks for the formula
 * and the cached hedge text.
 */
#include "Trade/VXTrade/Position/ArbDPosInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <shared_mutex>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Halvane/LocalData/LocalIds.h"
#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/Order/ArbSmartOrderParts.h"
#include "Trade/VXTrade/Position/EventSound.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeDates.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CatalogueServices.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/Json.h"

namespace {

// Turns '0' into '1' and back; another character passes unchanged.
char swapped(char dir) { return dir == '0' ? '1' : (dir == '1' ? '0' : dir); }

// Replaces NaN and infinities, which JSON numbers cannot express, with INVALID_VALUE.
double storable(double v) { return std::isfinite(v) ? v : INVALID_VALUE; }

uint32_t currentTradingDay() { return TradeDates::getInstance().getCurTradingDay(); }

}  // namespace

ArbDPosInfo::ArbDPosInfo(const ArbSmartOrder& order)
    : code_(order.getCodeKey()),
      openTime_(order.getCreateTime()),
      id_(LocalIds::take(LocalIds::ArbDPosID)),
      direction_(order.getDirection()),
      tradingDay_(currentTradingDay()),
      orderVolume_(order.getVolume()),
      orderPrice_(storable(order.getPrice())),
      status_(APS_OPENING) {
    const std::shared_ptr<ArbCodeInfo> arb = code_.getArbCodeInfo();
    VX_ASSERT(arb);
    uint32_t count;
    {
        // getLegCountUnsafe needs the order's leg lock held by the caller. The count is capped at
        // what the formula can take.
        std::shared_lock lock(order.legLock());
        count = std::min<uint32_t>(order.getLegCountUnsafe(), ArbFormula::kMaxLegs);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const char posDir = order.getLegPosDirType_s(i);
        if (arb) {
            // Selling the spread turns each leg round: a leg defined as '0' is expected as '1'. A
            // mismatch is only recorded, and the order's own direction is used.
            const char expected = direction_ == DirectionType::Sell ? swapped(arb->getLegDirType(i)) : arb->getLegDirType(i);
            VX_ASSERT(posDir == expected);
        }
        const AccKeyPtr acc = order.getLegAccKey(i);
        legs_.push_back(std::make_shared<ArbDPosLegInfo>(this, AccKey(accountIdOf(acc)), arb ? arb->getLegKey(i) : CodeKey(),
                                                         posDir == '1' ? DirectionType::Sell : DirectionType::Buy,
                                                         order.getLegHedgeType(i), order.getLegScale(i)));
    }
    // Reads the legs, so it has to follow the loop that creates them.
    buildAccountsText();
    if (arb) {
        // The detail takes its own formula text, so it can still be priced once the instrument is
        // gone.
        formula_.setFormula(arb->getFormulaText());
        VX_ASSERT(formula_.parse());
    }
}

// Restores a detail from its stored row. Unusable values leave their field at its default and are
// recorded once per group, so a damaged row still loads as far as it can be read.
ArbDPosInfo::ArbDPosInfo(const JValue& obj) : direction_(DirectionType{}) {
    code_ = CodeInfos::getInstance().loadTradeCodeKey(JObj(obj));
    // The spread may have been deleted since: the detail keeps its own
    // formula and legs, and shows nothing of the instrument.
    if (!code_ || !code_.getArbCodeInfo()) VX_ASSERT_FAIL();

    const JValue ad0 = obj["ad0"];
    const JArr head(ad0);
    // The elements are known by position alone, in the order save writes them; a different length
    // is recorded, but whatever is there is still read.
    bool bad = !ad0.isArr() || head.size() != 7;
    auto element = [&](size_t i) {
        const JValue v = head[i];
        // Elements must be unsigned, except the id at 1, which may be negative, and the price at
        // 4, which may be real. A volume of -5 is therefore marked bad and not taken over.
        if (v.isValid() && !v.isUInt() && !(i == 1 && v.isSInt()) && !(i == 4 && v.isReal())) bad = true;
        return v;
    };
    if (const JValue v = element(0); v.isUInt()) openTime_ = static_cast<int64_t>(std::min<uint64_t>(v.toUInt(), INT64_MAX));
    if (const JValue v = element(1); v.isInt()) id_ = v.toInt();
    if (const JValue v = element(2); v.isUInt()) orderVolume_ = static_cast<int32_t>(std::min<uint64_t>(v.toUInt(), INT32_MAX));
    if (const JValue v = element(3); v.isUInt()) {
        // The direction is stored as its character code, so 48 and 49 are the accepted numbers.
        if (v.toUInt() == '0' || v.toUInt() == '1') direction_ = static_cast<DirectionType>(v.toUInt());
        else bad = true;
    }
    // A price without a fraction may come back as an integer, so both number types are accepted.
    if (const JValue v = element(4); v.isReal() || v.isUInt())
        orderPrice_ = v.isReal() ? v.toDouble(0.0) : static_cast<double>(v.toUInt());
    if (const JValue v = element(5); v.isUInt()) {
        // The status indexes a fixed set of states; a number above 7 is refused and the default
        // stays.
        if (v.toUInt() <= 7) status_.store(static_cast<char>(v.toUInt()));
        else bad = true;
    }
    if (const JValue v = element(6); v.isUInt()) tradingDay_ = static_cast<uint32_t>(std::min<uint64_t>(v.toUInt(), UINT32_MAX));
    if (bad) VX_ASSERT_FAIL();

    const JValue ab2 = obj["ab2"];
    if (ab2.isStr()) {
        formula_.setFormula(ab2.toStrW());
        // An empty formula is accepted without a record; a text that does not parse is recorded.
        if (!formula_.getText().empty() && !formula_.parse()) VX_ASSERT_FAIL();
    }

    const JValue ab1 = obj["ab1"];
    bool legsBad = !ab1.isArr();
    for (const JValue leg : JArr(ab1)) {
        // Legs beyond the formula's limit are dropped, as no formula value could be set for them.
        if (legs_.size() == ArbFormula::kMaxLegs) {
            legsBad = true;
            break;
        }
        auto info = std::make_shared<ArbDPosLegInfo>(this, JObj(leg));
        // The leg wrote its own record for a ratio of 0.
        if (info->getRatio() == 0) usable_ = false;
        legs_.push_back(std::move(info));
    }
    // With no legs there is nothing to hold or price, so the detail is marked unusable.
    if (legs_.empty()) {
        legsBad = true;
        usable_ = false;
    }
    if (legsBad) VX_ASSERT_FAIL();
    buildAccountsText();
    // Units and ceiling are not stored but derived from the legs. They must be ready before
    // updateStatus below compares the legs with the ceiling.
    updateArbPosVol2();
    // An opening left from an earlier day will get no more trades: settle it
    // (not while the day is unknown: today's opening may still be running).
    const uint32_t today = currentTradingDay();
    if (today != 0 && tradingDay_ != today && getStatus() == APS_OPENING) updateStatus();
}

// ---------------------------------------------------------------------------
// Key and stored row

const char* ArbDPosInfo::getTradeCode() const {
    const TradeCodeKey* key = code_.asTradeCodeKey();
    return key ? key->getTradeCode() : "";
}

HedgeType ArbDPosInfo::getHedgeType(size_t leg) const { return leg < legs_.size() ? legs_[leg]->hedge : HedgeType{}; }

AccKeyPtr ArbDPosInfo::getAccKey(size_t leg) const {
    // A fresh key object on each call, or null for an index beyond the legs.
    return leg < legs_.size() ? std::make_shared<const AccKey>(legs_[leg]->getAccountID()) : nullptr;
}

int32_t ArbDPosInfo::getLegRemainVolume(int leg) const {
    return leg >= 0 && static_cast<size_t>(leg) < legs_.size() ? legs_[leg]->getVolume() : 0;
}

// Writes what the loading constructor reads; the order of "ad0" is fixed by that constructor, so
// both must change together.
void ArbDPosInfo::save(JObjMut& obj) const {
    if (const TradeCodeKey* key = code_.asTradeCodeKey()) key->saveTo(obj);
    JArrMut head = obj.addArr("ad0");
    head.addInt64(openTime_);
    head.addInt(id_);
    // The loader takes only unsigned numbers here, so a negative volume is written as 0.
    head.addUInt(static_cast<uint32_t>(std::max(orderVolume_, 0)));
    // The cast makes it a number, the character code the loader compares with.
    head.addUInt(static_cast<uint8_t>(direction_));
    head.addDouble(storable(orderPrice_));
    head.addInt(getStatus());
    head.addUInt(tradingDay_);
    obj.add("ab2", formula_.getText());
    JArrMut legs = obj.addArr("ab1");
    for (const LegRef& leg : legs_) {
        JObjMut o = legs.addObj();
        leg->save(o);
    }
}

bool ArbDPosInfo::hasAccount(int32_t accountId) const {
    return std::any_of(legs_.begin(), legs_.end(), [accountId](const LegRef& l) { return l->getAccountID() == accountId; });
}

// Finds a leg by instrument alone; account and hedge flag play no part and the first match wins.
// The index found in the instrument is used on legs_, so both must list the legs in the same
// order. Without a match the index ends at the instrument's leg count, which the bounds check
// rejects.
ArbDPosInfo::LegRef ArbDPosInfo::_getLegInfo(const CodeKey& legCode) const {
    const std::shared_ptr<ArbCodeInfo> arb = code_.getArbCodeInfo();
    if (!VX_ASSERT(arb)) return nullptr;
    size_t i = 0;
    while (i < arb->getLegCount() && !CodeKey::isSameCode(arb->getLegKey(static_cast<uint32_t>(i)), legCode)) ++i;
    if (!VX_ASSERT(i < legs_.size())) return nullptr;
    return legs_[i];
}

// ---------------------------------------------------------------------------
// Volume and status

int32_t ArbDPosInfo::updateArbPosVol2() {
    // Returns the change in whole units, which callers pass on as their delta. The weakest leg
    // decides the units, the strongest the ceiling: legs good for 3 and 2 units give volume 2 and
    // ceiling 3, so the second leg is a unit short.
    const int32_t before = getPosVol();
    // Starting at the maximum lets the first leg set the minimum; without legs the result must be
    // 0 instead.
    uint32_t whole = legs_.empty() ? 0 : UINT32_MAX;
    uint32_t begun = 0;
    for (const LegRef& leg : legs_) {
        whole = std::min(whole, leg->getArbPosVol());
        begun = std::max(begun, leg->getArbPosVolCeil());
    }
    // Legs hold at most INT32_MAX contracts, so units fit too.
    volume_.store(static_cast<int32_t>(whole), std::memory_order_relaxed);
    ceiling_.store(static_cast<int32_t>(begun), std::memory_order_relaxed);
    return static_cast<int32_t>(whole) - before;
}

// A leg is complete when it misses nothing against the ceiling, the most units begun by one of the
// legs.
bool ArbDPosInfo::isLegIncomplete() const {
    const int32_t ceiling = getPosVolCeil();
    return std::any_of(legs_.begin(), legs_.end(), [ceiling](const LegRef& l) { return l->getMissVol(ceiling) != 0; });
}

void ArbDPosInfo::updateStatus() {
    const char now = getStatus();
    // Relies on the stored ceiling, so updateArbPosVol2 has to run before this after a change to a
    // leg.
    const bool incomplete = isLegIncomplete();
    const bool closing = !closingOrders_.empty();
    char next;
    switch (now) {
    case APS_OPENING: next = incomplete ? APS_MISSING_LEG : APS_NORMAL; break;
    case APS_CLOSING:
    // While a closing order runs, its legs trade at different moments, so uneven legs count as
    // closing and not as a missing leg.
    case APS_NORMAL: next = closing ? APS_CLOSING : (incomplete ? APS_MISSING_LEG : APS_NORMAL); break;
    // Here the missing leg comes first: a closing order does not hide it until the legs are even
    // again.
    case APS_MISSING_LEG: next = incomplete ? APS_MISSING_LEG : (closing ? APS_CLOSING : APS_NORMAL); break;
    default: return;  // none, ready and deleted stay as they are
    }
    setStatus(next);
    // The sound belongs to entering the state, so repeated updates in it stay silent.
    if (next == APS_MISSING_LEG && now != APS_MISSING_LEG) event_sound::play(event_sound::kArbMissingLeg);
}

void ArbDPosInfo::onNewTradingDay() {
    for (const LegRef& leg : legs_) {
        // Drops the trade ids the legs collected, then settles the status anew.
        if (VX_ASSERT(leg)) leg->clearTradeIDs();
    }
    updateStatus();
}

// ---------------------------------------------------------------------------
// Bookings

std::pair<bool, int32_t> ArbDPosInfo::onLegOpenTraded_rs(const ArbSmartOrder& order, const ArbLegSmartOrder& part,
                                                         const TradedInfo& trade) {
    const LegRef leg = getLegInfo(part.getLegIndex());
    if (!VX_ASSERT(leg)) return {false, 0};
    // The leg may refuse the trade; then nothing changed and the caller gets false, which tells it
    // apart from a booking that completed no unit.
    if (!leg->onOpenTraded_rs(trade, order.isOpen())) return {false, 0};
    const int32_t delta = updateArbPosVol2();
    VX_ASSERT(delta >= 0);
    // Uneven legs are normal while the order is filling, so the status is settled only once it has
    // ended.
    if (order.isEnd()) updateStatus();
    else VX_ASSERT(getStatus() == APS_OPENING);
    return {true, delta};
}

int32_t ArbDPosInfo::onLegCloseTraded_rs(ArbSmartOrder& order, const ArbLegSmartOrder& part, const TradedInfo& trade,
                                         int32_t n) {
    const LegRef leg = getLegInfo(part.getLegIndex());
    if (!VX_ASSERT(leg)) return 0;
    if (!VX_ASSERT(n > 0)) return 0;
    // A duplicate id or an over-close has written its record in the leg.
    if (leg->onCloseTraded_rs(trade, n, !order.isOpen()) == 0) return 0;
    // closingOrders_ holds the ids of orders still closing this detail, and updateStatus reads
    // whether it is empty, so it is changed first. The first trade of an order that goes on also
    // tells the order which detail it closes.
    if (order.isEnd()) {
        closingOrders_.erase(order.getID());
    } else if (closingOrders_.insert(order.getID()).second) {
        order.addCloseArbDPosID_rs(id_);
    }
    const int32_t delta = updateArbPosVol2();
    VX_ASSERT(delta <= 0);
    updateStatus();
    return delta;
}

void ArbDPosInfo::onLegCloseOrder_rs(const ArbSmartOrder& order, const ArbLegSmartOrder& part, const OrderInfo& record) {
    if (const LegRef leg = getLegInfo(part.getLegIndex()); VX_ASSERT(leg)) leg->onCloseOrder_rs(record);
    // An order can also end without a further trade, for example when cancelled, so its id has to
    // be dropped here too or the detail would stay closing.
    if (!order.isEnd()) return;
    closingOrders_.erase(order.getID());
    updateStatus();
}

ArbDPosInfo::Booking ArbDPosInfo::onRCOpenTrade_rs(size_t i, const TradedInfo& trade, int32_t n) {
    const LegRef leg = getLegInfo(i);
    if (!VX_ASSERT(leg)) return {0, 0};
    // The ceiling is read before the booking, so the leg is filled towards units already begun. k
    // may be less than n, and the caller keeps the rest.
    const int32_t k = leg->onRepairOpenTraded(trade, n, getPosVolCeil());
    if (k == 0) return {0, 0};
    const int32_t delta = updateArbPosVol2();
    VX_ASSERT(delta >= 0);
    // A repair can end only the missing-leg state; the other states are left to their own events.
    if (getStatus() == APS_MISSING_LEG) updateStatus();
    return {k, delta};
}

ArbDPosInfo::Booking ArbDPosInfo::onRepairLegOpenTraded(const AccPosKey& legKey, const TradedInfo& trade, int32_t n) {
    // The account key is matched to a leg by its instrument; a failed search has already been
    // recorded there.
    const LegRef leg = _getLegInfo(legKey.code);
    if (!leg) return {0, 0};
    const int32_t k = leg->onRepairOpenTraded(trade, n, getPosVolCeil());
    if (k == 0) return {0, 0};
    const int32_t delta = updateArbPosVol2();
    if (getStatus() == APS_MISSING_LEG) updateStatus();
    return {k, delta};
}

ArbDPosInfo::Booking ArbDPosInfo::onRCCloseTrade_rs(size_t i, const TradedInfo& trade, int32_t n) {
    const LegRef leg = getLegInfo(i);
    if (!VX_ASSERT(leg)) return {0, 0};
    // d is the leg's signed change in contracts, returned along with the change in whole units.
    const int32_t d = leg->onMissCloseTraded(trade, n);
    if (!VX_ASSERT(d != 0)) return {0, 0};
    const int32_t delta = updateArbPosVol2();
    VX_ASSERT(delta <= 0);
    updateStatus();
    return {d, delta};
}

ArbDPosInfo::Booking ArbDPosInfo::onMissLegCloseTraded(const AccPosKey& legKey, const TradedInfo& trade, int32_t n) {
    if (!VX_ASSERT(n > 0)) return {0, 0};
    // Only recorded: a larger n is still passed to the leg.
    VX_ASSERT(n <= trade.volume);
    const LegRef leg = _getLegInfo(legKey.code);
    if (!leg) return {0, 0};
    const int32_t d = leg->onMissCloseTraded(trade, n);
    if (!VX_ASSERT(d < 0)) return {0, 0};
    const int32_t delta = updateArbPosVol2();
    VX_ASSERT(delta <= 0);
    // Contracts closed by hand break a normal detail at once, without asking whether the legs are
    // still even. As updateStatus is bypassed, the sound must be played here. A detail already
    // missing a leg is checked again, since the close may have evened its legs; a closing one
    // keeps its state.
    if (getStatus() == APS_NORMAL) {
        setStatus(APS_MISSING_LEG);
        event_sound::play(event_sound::kArbMissingLeg);
    } else if (getStatus() == APS_MISSING_LEG) {
        updateStatus();
    }
    return {d, delta};
}

// ---------------------------------------------------------------------------
// Values

double ArbDPosInfo::getAvgOpenPrice() const {
    // Without a whole unit there is nothing to price: a leg with no whole
    // units would enter the formula at 0.
    if (getPosVol() <= 0) return INVALID_VALUE;
    // The formula object carries the leg values between calls, so setting them and evaluating must
    // be one step; two readers would otherwise mix their prices.
    std::lock_guard lock(formulaLock_);
    formula_.clearSymbolValues();
    for (size_t i = 0; i < legs_.size(); ++i) {
        const ArbDPosLegInfo& leg = *legs_[i];
        double avg;
        {
            // Volume and average are taken under one hold of the leg's lock, so they describe the
            // same contracts.
            std::shared_lock legLock(leg.lock());
            const int32_t v = leg.getVolume();
            const uint32_t r = leg.getRatio();
            // Prices only the leg's whole units: 7 contracts at ratio 3 leave out 1 and price 6. A
            // ratio of 0 asks for 0 contracts and avoids a division by zero.
            avg = leg.getAvgOpenPriceUnsafe(r == 0 ? 0 : v - static_cast<int32_t>(static_cast<uint32_t>(v) % r));
        }
        if (!isValidNumber(avg)) return INVALID_VALUE;
        formula_.setLegValue(i, avg);
    }
    const std::optional<double> value = formula_.evaluate();
    if (!VX_ASSERT(value)) return INVALID_VALUE;
    return *value;
}

double ArbDPosInfo::getPFPL() const {
    // Counts all contracts of the legs, including those beyond whole units that the average price
    // leaves out. One leg without a valid result makes the whole sum invalid, because a partial
    // profit would mislead.
    double sum = 0;
    for (const LegRef& leg : legs_) {
        const int32_t volume = leg->getVolume();
        // An empty leg adds nothing and must not spoil the sum when its instrument cannot be
        // found.
        if (volume == 0) continue;
        const CodeInfoPtr info = leg->code.getCodeInfo();
        double term = NOTYET_VALUE;
        if (info) {
            double avg;
            {
                std::shared_lock legLock(leg->lock());
                avg = leg->getAvgOpenPriceUnsafe(leg->getVolume());
            }
            term = TradeAlgorithm(info).calcFloatPL(static_cast<uint32_t>(volume), static_cast<char>(leg->direction), avg);
        }
        if (!isValidNumber(term)) return INVALID_VALUE;
        sum += term;
        if (!isValidNumber(sum)) return INVALID_VALUE;
    }
    return sum;
}

uint8_t ArbDPosInfo::priceDecimals() const {
    const std::shared_ptr<ArbCodeInfo> arb = code_.getArbCodeInfo();
    // Two decimals when the spread's instrument no longer exists.
    return arb ? arb->priceDecimals : 2;
}

// Labels the legs A, B and so on in leg order. The result is shared and constant, so getValue can
// hand it out without copying the text.
void ArbDPosInfo::buildAccountsText() {
    std::wstring text;
    for (size_t i = 0; i < legs_.size(); ++i)
        ArbAccountsText::addAccKey(text, static_cast<char>('A' + i), legs_[i]->getAccountID());
    accountsText_ = std::make_shared<const std::wstring>(std::move(text));
}

std::shared_ptr<const std::wstring> ArbDPosInfo::getHedgeText() const {
    // The text is built on the first request and kept; the lock stops two readers from building or
    // replacing it at once. A later change of a leg's hedge flag would not show.
    std::lock_guard lock(textLock_);
    if (!hedgeText_) {
        std::wstring text;
        for (size_t i = 0; i < legs_.size(); ++i) {
            if (i) text += L", ";
            text += fmt::format(L"{}:{}", static_cast<wchar_t>(L'A' + i),
                                CatalogueServices::getHedgeText(static_cast<char>(legs_[i]->hedge)));
        }
        hedgeText_ = std::make_shared<const std::wstring>(std::move(text));
    }
    return hedgeText_;
}

std::wstring ArbDPosInfo::getLegVolumeText() const {
    // Read once, so that the legs are compared with the same ceiling. Volumes 2 and 3 with one
    // contract missing on the second read "2 : 3(-1)".
    const int32_t ceiling = getPosVolCeil();
    std::wstring text;
    for (size_t i = 0; i < legs_.size(); ++i) {
        if (i) text += L" : ";
        text += fmt::format(L"{}", legs_[i]->getVolume());
        if (const int64_t missing = legs_[i]->getMissVol(ceiling); missing != 0) text += fmt::format(L"(-{})", missing);
    }
    return text;
}

FieldValue ArbDPosInfo::getValue(int fieldId) const {
    switch (fieldId) {
    case 64:
    case 8013:
    case 8014:
    case 8023: {
        const std::shared_ptr<ArbCodeInfo> arb = code_.getArbCodeInfo();
        // These values belong to the instrument and stay empty once it is deleted.
        return arb ? arb->getValue(fieldId) : FieldValue();
    }
    case 101: return FieldValue::ofDouble(FVT_MONEY, getPFPL(), priceDecimals());
    case 129: return FieldValue::ofDouble(FVT_PRICE, orderPrice_, priceDecimals());
    case 135:
    case 137: return FieldValue::ofInt(FVT_INT, getPosVol());
    case 136: return FieldValue::ofDouble(FVT_PRICE, getAvgOpenPrice(), priceDecimals());
    case 348: return FieldValue::ofWText(getHedgeText());
    case 8019: return FieldValue::ofTime(FVT_DATETIME, openTime_);
    case 8020: return FieldValue::ofWText(arb_state::toText(static_cast<uint8_t>(getStatus())));
    case 8021:
        // A broken row may have no direction: nothing to show.
        if (direction_ != DirectionType::Buy && direction_ != DirectionType::Sell) return {};
        return FieldValue::ofChar(FVT_DIRECTION, static_cast<char>(direction_));
    // Clamped before the cast, since a negative volume would turn into a huge unsigned one.
    case 8022: return FieldValue::ofUInt(FVT_UINT, static_cast<uint32_t>(std::max(orderVolume_, 0)));
    case 8024: return FieldValue::ofWText(accountsText_);
    case 8025: return FieldValue::ofInt(FVT_INT, id_);
    // Built anew on each call because the volumes change with every booking.
    case 8123: return FieldValue::ofWText(std::make_shared<const std::wstring>(getLegVolumeText()));
    default: return {};
    }
}

std::wstring ArbDPosInfo::getText(int fieldId, uint32_t* colour) const {
    if (fieldId == 8020) {
        const auto state = static_cast<uint8_t>(getStatus());
        // For these two states the caller's colour is left as it was.
        if (colour && state != APS_NONE && state != 7) *colour = arb_state::toColor(state);
        return arb_state::toText(state);
    }
    // Takes the colour when the caller passed no pointer, as the style functions need a variable
    // to write to.
    uint32_t ignored = 0;
    if (fieldId == 8021) {
        // A broken row may have no direction: nothing to show, no record.
        if (direction_ != DirectionType::Buy && direction_ != DirectionType::Sell) return L"";
        return FieldStyle::toTextLS(static_cast<char>(direction_), '0', colour ? *colour : ignored);
    }
    wchar_t buf[FieldStyle::kBufChars];
    return FieldStyle::toText(getValue(fieldId), buf, colour ? *colour : ignored);
}

// Orders details by id. A null sorts before a detail and two nulls count as equal, which keeps the
// ordering valid for a set even after the record.
bool LessArbDPosID::operator()(const ArbDPosInfoRef& a, const ArbDPosInfoRef& b) const {
    if (!a || !b) {
        VX_ASSERT_FAIL();
        return !a && b;
    }
    return a->getID() < b->getID();
}
