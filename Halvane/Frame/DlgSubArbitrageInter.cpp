/*
 * Builds spread instruments out of two legs, each a framed box with an account, a hedge type and a
 * tickable list of one variety's contracts. A page hands each box a variety; its list shows the
 * contracts, keeps the ticks as contract keys and finds the variety again by key when the
 * instrument list is recounted. On confirmation the page calls refuseEmptyLegs and then
 * buildPairs, which hands pairs of ticked contracts to the page's fill callback. The callback
 * leaves the common part to fillLegs, and the finished batch is committed in one call.
 */
#include "Halvane/Frame/DlgSubArbitrageInter.h"

#include <new>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Halvane/Frame/ArbNewCodes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXBase.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/FieldStyle.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteData.h"
#include "VXQuotation/VXQuotation.h"

namespace {
namespace interarb {

constexpr int m = 8, h = 26, kHedgeW = 60, kAccountW = 118;
constexpr UINT kValueFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;

std::string_view varietyKeyText(const CodeKey& key) {
    // A key of another kind gives an empty view. The view does not own its characters, so the key
    // has to outlive its use.
    const TradeCodeKey* tk = key.asTradeCodeKey();
    return tk ? tk->text() : std::string_view();
}

int textWidth(VXUIBase& label) { return label.getSize(0, 0).cx; }

}  // namespace interarb
}  // namespace

bool DlgSubArbitrageInterBase::LessCodeText::operator()(const CodeKey& a, const CodeKey& b) const {
    // An empty key sorts before a filled one, and two empty keys give false both ways, which
    // std::set needs to treat them as equal.
    if (!a || !b) return !a && b;
    return cmp_three_way()(a, b) < 0;
}

// ---------------------------------------------------------------------------
// The contract list

DlgSubArbitrageInterBase::ListItems::ListItems() : VXUIBaseWndMsgT(nullptr, nullptr) {
    if (VXUITheme* theme = getCurrentTheme()) setListStyle(&theme->list);
}

void DlgSubArbitrageInterBase::ListItems::setVariety(const VarietyPtr& variety) {
    if (variety == m_variety) return;
    m_variety = variety;
    // Kept beside the handle so that refreshVariety can find the variety in a new instrument list.
    m_varietyKey = variety ? variety->getKey() : CodeKey();
    clearMarks();
    updateRows();
    layoutScrollBar();
    repaint();
}

int32_t DlgSubArbitrageInterBase::ListItems::getRowCount() {
    return m_variety ? static_cast<int32_t>(m_variety->getItemCount()) : 0;
}

CodeKey DlgSubArbitrageInterBase::ListItems::rowKey(int32_t row) const {
    // With 5 contracts, rows 0 to 4 are looked up; -1, 5 and a list without a variety give an
    // empty key.
    if (!m_variety || row < 0 || static_cast<size_t>(row) >= m_variety->getItemCount()) return {};
    const CodeInfoPtr info = m_variety->getCodeInfo(static_cast<size_t>(row));
    return info ? info->tradeCodeKey : CodeKey();
}

void DlgSubArbitrageInterBase::ListItems::toggleRow(int32_t row) {
    if (!VXUIBaseWndMsgT::toggleRow(row)) {
        VX_ASSERT_FAIL();
        return;
    }
    repaint();
}

void DlgSubArbitrageInterBase::ListItems::drawRowCheckText(VXDC& dc, int32_t row, const RECT& rect) {
    const CodeInfoPtr info = m_variety && row >= 0 ? m_variety->getCodeInfo(static_cast<size_t>(row)) : nullptr;
    if (!info) return;
    // The value after the name takes the name's font and colour.
    const VXFontRes* old = drawCodeRowText(*this, dc, info->getName(), rect);
    const QuoteDataPtr quote = VXQuotation::getInstance().getQuoteData(info->tradeCodeKey);
    // A contract without a quote gets INVALID_VALUE, so its row shows the name alone.
    const double value = quote ? quote->getMarketValue() : INVALID_VALUE;
    if (isValidNumber(value)) {
        wchar_t buf[256];
        const wchar_t* text = toTextValue(value, 0, buf);
        RECT v{rect.left + kValueOffset, rect.top, rect.right, rect.bottom};
        // In a row from x = 20 to 220 the value would start at 20 + 200 = 220 and have no width,
        // so it is left out.
        if (v.left < v.right) dc.drawTextW(text, -1, &v, interarb::kValueFormat);
    }
    if (listStyle()) dc.selectFont(old);
}

void DlgSubArbitrageInterBase::ListItems::refreshVariety() {
    const auto codes = CodeInfos::getInstance().getTradeCodeInfos();
    VarietyPtr found =
        codes && m_varietyKey ? codes->varietys().getVarietyByCode(interarb::varietyKeyText(m_varietyKey)) : nullptr;
    // Assigned even when nothing was found: the list is then empty, but m_varietyKey stays, so a
    // later recount can bring the variety back, though without its ticks.
    m_variety = found;
    if (!found) clearMarks();
    else keepListedMarks([&found](const CodeKey& key) { return found->hasItem(key); });
    updateRows();
    layoutScrollBar();
    repaint();
}

// New quotes need only a repaint, because drawRowCheckText fetches the value each time it draws a
// row.
void DlgSubArbitrageInterBase::ListItems::onUserWndMsg(uint32_t id, const void* payload) {
    if (id == kMsgRecount) refreshVariety();
    else if (id == kMsgQuotesUpdated) repaint();
    else VXUIBaseWndMsgT::onUserWndMsg(id, payload);
}

// ---------------------------------------------------------------------------
// The leg box

DlgSubArbitrageInterBase::DlgLegInfo::DlgLegInfo(const wchar_t* legName)
    : VXUIBaseMouseLess(nullptr), m_name(legName), m_account(nullptr, nullptr), m_hedge(nullptr) {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->dialogPanel);
    // The casts give the braced list a single element type; from different pointer types it could
    // not be deduced.
    for (VXUIBase* v : {static_cast<VXUIBase*>(&m_name), static_cast<VXUIBase*>(&m_accountLabel),
                        static_cast<VXUIBase*>(&m_account), static_cast<VXUIBase*>(&m_hedge),
                        static_cast<VXUIBase*>(&m_list)})
        addChild(v);
}

void DlgSubArbitrageInterBase::DlgLegInfo::setVariety(const VarietyPtr& variety) {
    m_list.setVariety(variety);
    // No variety counts as exchange 0. m_exchange starts at -1, so even a first call without a
    // variety reaches the hedge combo; after that the combo is touched only when the exchange
    // changes.
    const int32_t exchange = variety ? static_cast<int32_t>(variety->getExchangeType()) : 0;
    if (exchange == m_exchange) return;
    m_exchange = exchange;
    m_hedge.setExchange(exchange);
}

void DlgSubArbitrageInterBase::DlgLegInfo::onPaint(VXDC& dc, const RECT& clip) {
    VXUIBaseMouseLess::onPaint(dc, clip);
    if (const ViewStyle* s = getStyle(); s && !s->border.isNone()) dc.frameRect(getRect(), s->border);
}

void DlgSubArbitrageInterBase::DlgLegInfo::onSize() {
    using interarb::h;
    using interarb::m;
    // Until the box has a window, the layout is done at scale 1.
    const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f, sy = getWnd() ? getWnd()->getScaleY() : 1.0f;
    auto X = [sx](int v) { return static_cast<int>(static_cast<float>(v) * sx); };
    auto Y = [sy](int v) { return static_cast<int>(static_cast<float>(v) * sy); };
    const RECT r = getRect();
    const int top = r.top + Y(m), bottom = top + Y(h);
    m_name.setRect(RECT{r.left + X(m), top, r.left + X(m) + interarb::textWidth(m_name), bottom});
    // The right-hand controls are placed from the right edge leftwards, each measured from the one
    // before. At scale 1, in a box from 0 to 500, the hedge combo takes 432 to 492, the account
    // combo 306 to 424, and the account label ends at 298.
    const RECT hedge{r.right - X(m) - X(interarb::kHedgeW), top, r.right - X(m), bottom};
    m_hedge.setRect(hedge);
    const RECT account{hedge.left - X(m) - X(interarb::kAccountW), top, hedge.left - X(m), bottom};
    m_account.setRect(account);
    const int labelW = interarb::textWidth(m_accountLabel);
    m_accountLabel.setRect(RECT{account.left - X(m) - labelW, top, account.left - X(m), bottom});
    // One unscaled pixel stays free at the sides and the bottom, so the list does not cover the
    // frame that onPaint draws.
    m_list.setRect(RECT{r.left + 1, bottom + Y(m), r.right - 1, r.bottom - 1});
}

// ---------------------------------------------------------------------------
// The pages' common part

DlgSubArbitrageInterBase::DlgSubArbitrageInterBase(DlgSetArbitrageBase* dlg) : DlgSubArbitrageBase(dlg) {
    addChild(&m_legA);
    addChild(&m_legB);
}

bool DlgSubArbitrageInterBase::refuseEmptyLegs() {
    if (m_legA.marked().empty()) {
        showRefusal(L"请选择第一腿合约");
        return true;
    }
    if (m_legB.marked().empty()) {
        showRefusal(L"请选择第二腿合约");
        return true;
    }
    return false;
}

// Pairs are ordered: two contracts ticked in both legs give four combinations, of which the two
// with equal legs are passed over and the two mirrored ones are built. A pair refused by the
// callback does not stop the others, and the result is true even when the batch stays empty.
bool DlgSubArbitrageInterBase::buildPairs(uint32_t volumeA, uint32_t volumeB, const FillPair& fill) {
    LegSide a{{}, m_legA.accountId(), m_legA.hedgeType(), volumeA};
    LegSide b{{}, m_legB.accountId(), m_legB.hedgeType(), volumeB};
    std::vector<std::shared_ptr<ArbCodeInfo>> batch;
    for (const CodeKey& ka : m_legA.marked()) {
        for (const CodeKey& kb : m_legB.marked()) {
            if (ka == kb) continue;
            // The nothrow form returns null instead of throwing. That ends the whole run, and
            // since nothing is committed before the loops finish, the pairs built so far are
            // simply dropped.
            ArbCodeInfo* raw = new (std::nothrow) ArbCodeInfo();
            if (!raw) {
                showRefusal(L"内存不足");
                return false;
            }
            std::shared_ptr<ArbCodeInfo> arb(raw);
            a.contract = ka;
            b.contract = kb;
            if (fill(*arb, a, b)) batch.push_back(std::move(arb));
        }
    }
    // Asked after the pairs are built, directly before the commit that uses the target list.
    if (refuseGoneTarget()) return false;
    commitArbCodes(batch, dialog() ? dialog()->targetList() : nullptr);
    return true;
}

bool DlgSubArbitrageInterBase::fillLegs(ArbCodeInfo& arb, const ArbFormulaCheck& formula, const LegSide& a,
                                        const LegSide& b) {
    if (!a.contract || !b.contract) {
        VXLOG_WARN("Halvane/Frame/DlgSubArbitrageInter: a pair without a contract is skipped");
        return false;
    }
    // Both records are looked up before arb is changed. A true result therefore tells the callers
    // that both exist, and they read them again without a null test.
    const CodeInfoPtr infoA = a.contract.getCodeInfo(), infoB = b.contract.getCodeInfo();
    if (!infoA || !infoB) {
        VXLOG_WARN("Halvane/Frame/DlgSubArbitrageInter: a pair whose contract has no record is skipped");
        return false;
    }
    arb.setLegInfo(0, a.contract, a.accountId, a.hedge, a.volume);
    arb.setLegInfo(1, b.contract, b.accountId, b.hedge, b.volume);
    arb.name = getUniqueArbName(fmt::format(L"{}-{}", infoA->getName(), infoB->getName()));
    // A refused formula leaves arb partly filled; buildPairs then discards it.
    return arb.setFormula(formula, 2);
}
