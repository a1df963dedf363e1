/*
 * Shows the best quotes of the legs of a spread or combination and offers orders that bring an
 * unbalanced spread position back to its ratio. Position, order and trade messages, a resize and a
 * new selection lead to updateLegButtons, which takes the imbalance from getLegMissMore and writes
 * kind, volume, account and code into the leg's two buttons. A click sends from these stored
 * values and disables the button. The button remembers the order it started, and the next
 * recompute uses that memory to decide whether the leg may be sent again.
 */
#include "TradeUI/DlgTrade/DlgArbQuote.h"

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/AccountBase.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/RootSmartOrderBase.h"
#include "Trade/VXTrade/Order/SmartOrderBase.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "Trade/VXTrade/Position/OrderInfos.h"
#include "TradeUI/DlgTrade/DlgTradeBase.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/CodeInfos.h"

namespace {

constexpr size_t kMaxTitle = 83;

}  // namespace

// A button starts hidden and stays so until updateLegButtons finds a volume for it.
DlgArbQuote::Button::Button(DlgArbQuote* owner, char direction)
    : ButtonRadiusView(owner, owner), m_owner(owner), m_direction(direction) {
    setButtonStyle(&MainThemes::getInstance().smallButton1);
    hide();
}

const wchar_t* DlgArbQuote::Button::getText(wchar_t*, size_t) { return kind == 1 ? kOpenText : kCloseText; }

bool DlgArbQuote::Button::sendLegOrder() {
    // A negative missing volume (a detail holding more than its ratio) is no
    // order to send; a disabled button has sent its leg and waits for the
    // recompute, whatever delivers the click.
    if (volume < 1 || isDisabled()) return false;
    InsertOrderInfoEx request;
    request.direction = m_direction;
    request.offsetFlag = kind == 0 ? '1' : '0';
    request.priceType = PriceType::Counter;
    // The order goes at the counter price type, so the price field carries the invalid marker
    // instead of a number.
    request.price = INVALID_VALUE;
    request.volume = volume;
    request.hedgeFlag = hedgeFlag;
    request.orderCondition = static_cast<OrderConditionType>(orderCondition);
    request.timeCondition = getTimeType(request.orderCondition);
    request.volumeCondition = getVolumeType(request.orderCondition);
    request.code = code ? code.getTradeCodeKey() : CodeKey();
    // An account that no longer exists leaves the request's target at its default.
    if (std::shared_ptr<AccountBase> acc = account.lock())
        request.target = SelAccGroup(std::static_pointer_cast<SelAccGroupBase>(acc));
    // The item is kept in a local so that it outlives the position view taken from it while the
    // order is started.
    const SelItemKey item = m_owner->selItem();
    const SelItemKey::ArbView position = item.arbPosKeyView();
    const std::shared_ptr<RootSmartOrderBase> started =
        TradeOrders::startOrder(request, &position, kind == 1 ? kLogUserSpreadFillLeg : kLogUserSpreadCloseLeg);
    // When nothing was started this empties the weak pointer, so the next recompute finds no order
    // to wait for and enables the button again.
    m_sent = started;
    m_sentVolume = volume;
    m_sentKind = kind;
    // Sent or not, the leg waits for the position's next recompute; a sent
    // one waits for its order as well.
    disable();
    repaint();
    return started != nullptr;
}

// The button waits while the recompute gives the same kind and volume it was sent against and the
// order works or has traded. Sent to open 3 lots, it waits as long as 3 are still missing; once
// the position books 2 of them the figure becomes 1, the wait ends and the rest can be offered.
bool DlgArbQuote::Button::waitsForItsOrder(uint8_t recomputedKind, int32_t recomputed) const {
    // The button does not keep its order alive: once the owner drops it, there is nothing to wait
    // for.
    const std::shared_ptr<RootSmartOrderBase> sent = m_sent.lock();
    if (!sent || recomputed != m_sentVolume || recomputedKind != m_sentKind) return false;
    const SmartOrderBase* node = sent->getOrder();
    if (!node) return false;
    const uint16_t flags = node->getFlags();
    if ((flags & SmartOrderBase::kFinished) == 0) return true;
    // Ended: refused or cancelled untouched leaves the leg to send again; a
    // fill the position has not booked yet still stands for the lots.
    return (flags & (SmartOrderBase::kTraded | SmartOrderBase::kAllTraded)) != 0;
}

void DlgArbQuote::Button::forgetSent() {
    m_sent.reset();
    m_sentVolume = 0;
    m_sentKind = 0;
}

DlgArbQuote::DlgArbQuote(DlgTradeBase* owner, DlgFiveQuoteBase::INotify* notify) : DlgFiveQuoteBase(owner, notify) {
    // Buttons come in pairs, two per leg: the even index buys and the odd one sells.
    // updateLegButtons relies on this order when it turns an index into a leg and a row.
    for (int i = 0; i < 2 * kMaxLegs; ++i)
        m_buttons[static_cast<size_t>(i)] = addNewChild<Button>(this, i % 2 == 0 ? '0' : '1');
}

SelItemKey DlgArbQuote::selItem() const { return owner() ? owner()->getSelItemKey() : m_item; }

void DlgArbQuote::setSelItemKey(const SelItemKey& item) {
    // A sent leg belongs to the position it was sent for.
    if (!(item == m_item))
        for (Button* b : m_buttons) b->forgetSent();
    m_item = item;
    // Both are cleared first, so at most one of them is set afterwards; legKeys takes the spread
    // before the combination.
    m_arb.reset();
    m_combination.reset();
    if (item.code.getType() == CKT_ARB) m_arb = CodeInfos::getInstance().getArbCodeInfoByKey(item.code);
    else m_combination = item.getCodeInfo();
    updateLegButtons();
    repaint();
}

void DlgArbQuote::onUserWndMsg(uint32_t id, const void* payload) {
    switch (id) {
    case kMsgSpreadPositionsChanged:
    case kMsgOrdersChanged:
    case kMsgTradesChanged: updateLegButtons(); break;
    case kMsgSpreadCodeChanged:
        // The shown spread may be the deleted one: take the group's item again.
        if (owner()) setSelItemKey(owner()->getGroupSelItemKey());
        else setSelItemKey(SelItemKey());
        break;
    default: DlgFiveQuoteBase::onUserWndMsg(id, payload); break;
    }
}

std::vector<CodeKey> DlgArbQuote::legKeys() const {
    std::vector<CodeKey> keys;
    if (m_arb) {
        const uint32_t n = std::min<uint32_t>(m_arb->getLegCount(), kMaxLegs);
        for (uint32_t i = 0; i < n; ++i) keys.push_back(m_arb->getLegKey(i).getTradeCodeKey());
        return keys;
    }
    if (!m_combination) return keys;
    const CodeKey trade = m_combination->tradeCodeKey;
    // A combination is recognised by the '&' in its trade code. An ordinary instrument has none
    // and yields no legs, so nothing is quoted for it.
    const TradeCodeKey* tk = trade.asTradeCodeKey();
    if (!tk || tk->text().find('&') == std::string_view::npos) return keys;
    for (int leg = 0; leg < 2; ++leg) keys.push_back(tk->getLegTradeCodeKey(leg));
    return keys;
}

// Compares the lots held on each leg with what the complete spreads need. With a leg scale of 2
// and 3 complete spreads the need is 6, so 8 held lots leave 2 to close. The missing volume comes
// ready from the position. An item without a position gives an empty list, which hides all
// buttons.
std::vector<LegMissInfo> DlgArbQuote::getLegMissMore() const {
    std::vector<LegMissInfo> out;
    const SelItemKey item = selItem();
    if (item.kind == SelItemKey::KindNone || !item.code) return out;
    const ArbPosInfoRef pos = ArbPositions::getInstance().getPosInfo(item.arbPosKeyView());
    if (!pos) return out;
    const std::shared_ptr<ArbCodeInfo> arb = pos->code.getArbCodeInfo();
    if (!arb) {
        VX_ASSERT_FAIL();
        return out;
    }
    std::vector<std::pair<int32_t, int32_t>> legs;
    {
        // The lock is held just long enough to copy the list; the account and order lookups below
        // run without it.
        std::shared_lock lock(pos->lock());
        legs = pos->getLegPosMissVolUnsafe();
    }
    // The rows are matched to the spread's legs by index, so a list of another length cannot be
    // used, nor one with more legs than there are buttons.
    if (legs.empty() || legs.size() != arb->getLegCount() || legs.size() > static_cast<size_t>(kMaxLegs)) {
        VX_ASSERT_FAIL();
        return out;
    }
    const int32_t complete = pos->getPosVol();
    const bool shortSpread = static_cast<char>(pos->getDirection()) == '1';
    for (uint32_t n = 0; n < legs.size(); ++n) {
        LegMissInfo row;
        // The product is formed in 64 bits so that a large position cannot overflow it.
        const int64_t need = static_cast<int64_t>(arb->getLegScale(n)) * complete;
        const int32_t held = legs[n].first;
        row.moreVolume = need < held ? static_cast<int32_t>(held - need) : 0;
        row.missVolume = legs[n].second;
        char side = arb->getLegDirType(n);
        // Leg sides are defined for a bought spread; a sold spread holds every leg the other way
        // round.
        if (shortSpread) side = side == '1' ? '0' : '1';
        row.direction = side;
        // One flag stands for every leg (an empty list: speculation).
        const size_t flags = pos->getHedgeTypeCount();
        // A leg without a flag of its own takes the first one: with one flag and leg 2, the index
        // falls back to 0.
        row.hedgeFlag = flags == 0 ? '1' : static_cast<char>(pos->getHedgeType(flags > n ? n : 0));
        if (AccKeyPtr acc = pos->getAccKey(n)) row.account = AccountMgr::getInstance().getAccRef(acc->getAccountID());
        row.code = arb->getLegKey(n).getTradeCodeKey();
        row.orderCondition = 1;
        if (const std::shared_ptr<AccountBase> account = row.account.lock()) {
            int64_t working = 0;
            // Working lots count when they open, on the side the leg is held and with the same
            // hedge flag, since those are the orders that will fill the gap.
            for (const OrderInfoPtr& o : account->positionSuit().orders().getRevocableOrderInfos(row.code, side))
                if (o && o->offsetFlag == '0' && o->hedgeFlag == row.hedgeFlag) working += o->getLiveVolume();
            row.workingVolume = static_cast<int32_t>(std::min<int64_t>(working, INT32_MAX));
        }
        out.push_back(std::move(row));
    }
    return out;
}

// Recomputes all buttons from the position. Volumes, kinds and places are written anew each time,
// while the memory of a sent order survives as long as waitsForItsOrder says so.
void DlgArbQuote::updateLegButtons() {
    const std::vector<LegMissInfo> legs = getLegMissMore();
    const RECT box = getRect();
    const int32_t width = px(5 * cjkWidth96(boxStyle().labelFont));
    const int32_t rowH = px(kRowHeight);
    for (int i = 0; i < 2 * kMaxLegs; ++i) {
        Button& b = button(i);
        const size_t leg = static_cast<size_t>(i / 2);
        if (leg >= legs.size()) {
            b.hide();
            continue;
        }
        const LegMissInfo& l = legs[leg];
        const bool askRow = i % 2 == 0;
        // The ask row buys: it opens a leg held long, closes one held short.
        const bool opens = askRow == (l.direction == '0');
        b.kind = opens ? 1 : 0;
        b.account = l.account;
        b.code = l.code;
        b.hedgeFlag = l.hedgeFlag;
        b.orderCondition = l.orderCondition;
        // A leg can lack lots or hold too many, so usually one of its two buttons ends up with
        // volume 0 and is hidden.
        const int32_t volume = opens ? l.missVolume : l.moreVolume;
        const bool waits = b.waitsForItsOrder(b.kind, volume);
        // Lots of the leg already working at the broker (the spread order's
        // own leg order resting) are not missing: offered again they would
        // over-fill the leg. The button's own order keeps it shown and off.
        b.volume = waits || !opens ? volume : std::max(0, volume - l.workingVolume);
        // A leg takes three rows: title, ask, bid. The ask button of the second leg therefore
        // starts 4 rows below the top of the box and its bid button 5.
        const int32_t top = box.top + static_cast<int32_t>(leg) * 3 * rowH + (askRow ? 1 : 2) * rowH;
        const RECT r{box.right - px(8) - width, top + px(2), box.right - px(8), top + rowH - px(2)};
        if (!(b.getRect() == r)) b.setRect(r);
        // A leg whose order still works stays off; otherwise it may be sent again.
        if (waits) {
            b.disable();
        } else {
            b.forgetSent();
            b.enable();
        }
        if (b.volume != 0) b.show();
        else b.hide();
        b.repaint();
    }
}

void DlgArbQuote::onButtonClicked(VXButtonView* clicked) {
    // The click is matched by pointer; a view that is not one of the leg buttons is ignored.
    for (Button* b : m_buttons)
        if (b == clicked) {
            b->sendLegOrder();
            return;
        }
}

SIZE DlgArbQuote::getSize(int32_t, int32_t) {
    const double w = 6 * cjkWidth96(boxStyle().labelFont) + 14 * digitWidth96(boxStyle().numberFont) + 36;
    // Four legs of three rows fill twelve of the thirteen rows.
    return SIZE{px(w), px(13 * kRowHeight)};
}

void DlgArbQuote::onPaint(VXDC& dc, const RECT&) {
    fillBackground(dc);
    const std::vector<CodeKey> legs = legKeys();
    int32_t top = getRect().top;
    for (size_t n = 0; n < legs.size(); ++n) {
        const TradeCodeKey* tk = legs[n].asTradeCodeKey();
        // Legs are lettered by position: the first is "A: ", the second "B: ".
        std::wstring title = std::wstring(1, static_cast<wchar_t>(L'A' + n)) + L": " + (tk ? tk->getTradeCodeW() : L"");
        if (title.size() > kMaxTitle) {
            VX_ASSERT_FAIL();
            title.resize(kMaxTitle);
        }
        paintBestRows(dc, top, title, false, legs[n], 8);
        // This step must stay equal to the three rows per leg in updateLegButtons, or the buttons
        // would stand beside the wrong quotes.
        top += 3 * px(kRowHeight);
    }
}
