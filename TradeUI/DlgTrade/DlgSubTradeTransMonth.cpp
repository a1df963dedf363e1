/*
 * Builds and sends the roll of a held futures or option position from its contract month into
 * another. The position is the frame's selected item looked up in the position account, and the
 * way chosen decides which destinations are listed: exchange combinations, or other instruments of
 * the same variety. Changing item, way, account or destination refreshes the lists and the live
 * figures, which are computed by callbacks when a label is refreshed. On the order button validate
 * turns the fields into one order plus a TransMonthRule for the opening side, sendOrder has it
 * confirmed as two legs, and the engine then starts the single order.
 */
#include "TradeUI/DlgTrade/DlgSubTradeTransMonth.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <mutex>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Halvane/Controls/Themes.h"
#include "Halvane/Logs/LogTypes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXBase.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "Trade/VXTrade/TradeQueryRequests.h"
#include "TradeUI/DlgTrade/DlgQuote2Code2Price.h"
#include "TradeUI/DlgTrade/DlgTradeBase.h"
#include "TradeUI/DlgTrade/DlgTradeConfirm.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/Variety.h"

namespace {

// The trade code text of a key; empty when it has none.
std::string tradeText(const CodeKey& key) {
    // A null key must not be dereferenced, so it is replaced by an empty one first. A key that is
    // no trade code ends as an empty string, which callers use as the test for no code.
    const CodeKey trade = key ? key.getTradeCodeKey() : CodeKey();
    const TradeCodeKey* tk = trade.asTradeCodeKey();
    return tk ? std::string(tk->text()) : std::string();
}

// Same lookup for drawing. The wide text is a pointer that may be null, so it is tested before a
// string is made from it.
std::wstring tradeTextW(const CodeKey& key) {
    const CodeKey trade = key ? key.getTradeCodeKey() : CodeKey();
    const TradeCodeKey* tk = trade.asTradeCodeKey();
    return tk && tk->getTradeCodeW() ? std::wstring(tk->getTradeCodeW()) : std::wstring();
}

// A leg of a combination code as a key of the catalogue (created when new).
CodeKey legKey(const std::string& combo, int leg) {
    // Leg 0 is the first code of the combination and leg 1 the second. A text that does not split,
    // or an empty leg, gives an empty key.
    std::string text;
    if (!(leg == 0 ? getLeg0Code(combo, text) : getLeg1Code(combo, text)) || text.empty()) return {};
    CodeInfos& infos = CodeInfos::getInstance();
    // The lookup may add a key to the catalogue and does no locking itself, so the key lock is
    // held across it.
    std::unique_lock lock(infos.keyLock());
    return infos.getOrNewTradeCodeKeyUnsafe(text);
}

constexpr UINT kLeftLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;

}  // namespace

// Accepts a text when all of it is one number: "-12.5" gives -12.5, while "12a" and an empty text
// give nothing. wcstod skips leading blanks, so " 3" has to be refused beforehand. It also reads
// words such as "inf" and "nan", which is why the result still goes through isValidNumber.
std::optional<double> parseSpreadText(const std::wstring& text) {
    if (text.empty() || std::iswspace(static_cast<wint_t>(text.front()))) return std::nullopt;
    wchar_t* end = nullptr;
    const double v = std::wcstod(text.c_str(), &end);
    if (end == text.c_str() || *end != L'\0') return std::nullopt;
    if (!isValidNumber(v)) return std::nullopt;
    return v;
}

// Walks the whole instrument list and keeps the combinations that have the code as either leg: one
// of A and B is found for A and for B. A code without text returns at once, so it cannot match an
// empty leg. Each call scans again, since nothing is cached.
std::vector<CodeKey> findCombinationsOf(const CodeKey& code) {
    const std::string own = tradeText(code);
    std::vector<CodeKey> found;
    const auto snapshot = own.empty() ? nullptr : CodeInfos::getInstance().getTradeCodeInfos();
    if (!snapshot) return found;
    for (const auto& info : snapshot->instruments()) {
        // Most of the list is no combination: only a view of its text is taken.
        const TradeCodeKey* tk = info->tradeCodeKey.asTradeCodeKey();
        const std::string_view text = tk ? tk->text() : std::string_view();
        if (text.find('&') == std::string_view::npos) continue;
        std::string leg0, leg1;
        if (!getLeg0Code(text, leg0) || !getLeg1Code(text, leg1)) continue;
        if (leg0 == own || leg1 == own) found.push_back(info->tradeCodeKey);
    }
    return found;
}

// ---- fixed lists ----

std::wstring DlgSubTradeTransMonth::ListFixed::getRowText(int32_t row) {
    // A row outside the list gives an empty text, which covers the current row -1 when nothing is
    // chosen.
    return row >= 0 && row < getRowCount() ? m_rows[static_cast<size_t>(row)].text : L"";
}

// rowEnabled is optional, and a list without it has all rows enabled. A disabled row is drawn here
// in full and does not reach the base drawing.
void DlgSubTradeTransMonth::ListFixed::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    if (!rowEnabled || rowEnabled(ctx.row)) {
        VXComboBoxListCheck::drawRow1(dc, ctx);
        return;
    }
    RECT c = ctx.contentRect;
    c.left += static_cast<int32_t>(4 * scaleX());
    if (const ListViewStyle* style = listStyle()) dc.setTextColor(style->textDisabled);
    dc.drawTextW(getRowText(ctx.row).c_str(), -1, &c, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

DlgSubTradeTransMonth::CmbFixed::CmbFixed(VXUIBase* parent, DlgSubTradeTransMonth* panel,
                                          std::span<const ListFixed::Row> rows)
    : VXUIBaseFrame(parent), m_panel(panel) {
    dropList().setRows(rows);
}

// Returns 0 when no row is current, so 0 cannot be told from a row whose value is 0.
uint8_t DlgSubTradeTransMonth::CmbFixed::getValue() {
    const auto rows = dropList().rows();
    const int32_t cur = dropList().m_cur;
    return cur >= 0 && static_cast<size_t>(cur) < rows.size() ? rows[static_cast<size_t>(cur)].value : 0;
}

// Sets the row from code. Unlike selectRow it does not tell the panel and does not look at
// rowEnabled, so a caller that needs the follow-up must call onComboChanged itself.
void DlgSubTradeTransMonth::CmbFixed::setValue(uint8_t value) {
    const auto rows = dropList().rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].value == value) {
            dropList().m_cur = static_cast<int32_t>(i);
            repaint();
            return;
        }
    VX_ASSERT_FAIL();
}

bool DlgSubTradeTransMonth::CmbFixed::isRowEnabled(int32_t row) {
    return !dropList().rowEnabled || dropList().rowEnabled(row);
}

// The path of a user's choice. Choosing the current row again does nothing, so the panel hears of
// real changes alone.
void DlgSubTradeTransMonth::CmbFixed::selectRow(int32_t row) {
    if (row < 0 || row >= dropList().getRowCount() || !isRowEnabled(row) || row == dropList().m_cur) return;
    dropList().m_cur = row;
    repaint();
    if (m_panel) m_panel->onComboChanged(this);
}

void DlgSubTradeTransMonth::CmbFixed::drawSelItem(VXDC& dc, const RECT& textRect) {
    RECT r = textRect;
    if (!isRowEnabled(dropList().m_cur))
        if (const ListViewStyle* style = dropList().listStyle()) dc.setTextColor(style->textDisabled);
    dc.drawTextW(dropList().getRowText(dropList().m_cur).c_str(), -1, &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

// ---- position list ----

namespace {

// Trade code at the left, the side's word at the right in its colour.
void drawPositionRow(VXDC& dc, RECT r, const LocalPosInfo& pos, float scale, const VXColor* disabled) {
    r.left += static_cast<int32_t>(4 * scale);
    r.right -= static_cast<int32_t>(4 * scale);
    const std::wstring code = tradeTextW(pos.code);
    if (disabled) dc.setTextColor(*disabled);
    dc.drawTextW(code.c_str(), -1, &r, kLeftLine);
    const char side = static_cast<char>(pos.direction);
    // A position that is neither long nor short shows its code without a side word.
    if (side != '0' && side != '1') return;
    const MainThemes& theme = MainThemes::getInstance();
    dc.setTextColor(disabled ? *disabled : (side == '0' ? theme.up : theme.down));
    dc.drawTextW(side == '0' ? L"多仓" : L"空仓", -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

int32_t DlgSubTradeTransMonth::ListPosition::getRowCount() {
    const auto acc = m_panel ? m_panel->getPosAccount() : nullptr;
    return acc ? static_cast<int32_t>(acc->getPosInfoCount(0)) : 0;
}

std::wstring DlgSubTradeTransMonth::ListPosition::getRowText(int32_t row) {
    const auto acc = m_panel && row >= 0 ? m_panel->getPosAccount() : nullptr;
    // Rows are looked up in the account at the time of the call, so the list may have become
    // shorter since the rows were counted. A null position then means an empty row.
    const auto pos = acc ? acc->getPosInfoByIndex(0, static_cast<size_t>(row)) : nullptr;
    return pos ? tradeTextW(pos->code) : std::wstring();
}

void DlgSubTradeTransMonth::ListPosition::drawRow1(VXDC& dc, VXListRowContext& ctx) {
    const auto acc = m_panel && ctx.row >= 0 ? m_panel->getPosAccount() : nullptr;
    const auto pos = acc ? acc->getPosInfoByIndex(0, static_cast<size_t>(ctx.row)) : nullptr;
    if (!pos) return;
    // In way 交易所移仓 only a position with combinations can roll.
    const bool usable =
        m_panel->getWay() != TransMonthRule::kExchange || !findCombinationsOf(pos->code).empty();
    const ListViewStyle* style = listStyle();
    drawPositionRow(dc, ctx.contentRect, *pos, scaleX(), !usable && style ? &style->textDisabled : nullptr);
}

DlgSubTradeTransMonth::CmbPosition::CmbPosition(VXUIBase* parent, DlgSubTradeTransMonth* panel)
    : VXUIBaseFrame(parent), m_panel(panel) {
    dropList().m_panel = panel;
}

// The row is not stored here. The choice is kept as the frame's selected item, which drawSelItem
// reads back through getSelPosInfo.
void DlgSubTradeTransMonth::CmbPosition::selectRow(int32_t row) { m_panel->onPositionChosen(row); }

void DlgSubTradeTransMonth::CmbPosition::drawSelItem(VXDC& dc, const RECT& textRect) {
    if (const auto pos = m_panel->getSelPosInfo())
        drawPositionRow(dc, textRect, *pos, getWnd() ? getWnd()->getScaleX() : 1.0f, nullptr);
}

// ---- destination list ----

std::wstring DlgSubTradeTransMonth::ListDestCodes::getRowText(int32_t row) {
    // Shows the destination month, not the list item itself: in the exchange way the items are
    // combinations and the row shows their second leg.
    return row >= 0 && row < getRowCount() ? tradeTextW(getDestCode(m_codes[static_cast<size_t>(row)])) : L"";
}

int32_t DlgSubTradeTransMonth::ListDestCodes::getCurRow() {
    const auto at = std::find(m_codes.begin(), m_codes.end(), m_sel);
    return at == m_codes.end() ? -1 : static_cast<int32_t>(at - m_codes.begin());
}

// The list holds what will be ordered, and this turns an item into the month the position ends up
// in. In the exchange way a combination of A and B gives B; in the other ways the item already is
// the destination.
CodeKey DlgSubTradeTransMonth::ListDestCodes::getDestCode(const CodeKey& item) const {
    if (!item) return {};
    if (m_panel && m_panel->getWay() == TransMonthRule::kExchange) return legKey(tradeText(item), 1);
    return item;
}

DlgSubTradeTransMonth::CmbDestCodes::CmbDestCodes(VXUIBase* parent, DlgSubTradeTransMonth* panel)
    : VXUIBaseFrame(parent), m_panel(panel) {
    dropList().m_panel = panel;
}

// The new selection is stored before the panel is told, because onDestCodeChanged reads it back
// through getDestCode.
void DlgSubTradeTransMonth::CmbDestCodes::selectRow(int32_t row) {
    ListDestCodes& list = dropList();
    if (row < 0 || row >= list.getRowCount() || list.m_codes[static_cast<size_t>(row)] == list.m_sel) return;
    list.m_sel = list.m_codes[static_cast<size_t>(row)];
    repaint();
    m_panel->onDestCodeChanged(list.getDestCode(list.m_sel));
}

void DlgSubTradeTransMonth::CmbDestCodes::drawSelItem(VXDC& dc, const RECT& textRect) {
    RECT r = textRect;
    const std::wstring text = tradeTextW(dropList().getDestCode(dropList().m_sel));
    dc.drawTextW(text.c_str(), -1, &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

void DlgSubTradeTransMonth::CmbDestCodes::reload() {
    ListDestCodes& list = dropList();
    list.m_codes = m_panel->getDestCandidates();
    // Sorting comes first because std::unique removes equal neighbours only: B, A, B becomes A, B,
    // B and then A, B.
    std::sort(list.m_codes.begin(), list.m_codes.end(),
              [](const CodeKey& a, const CodeKey& b) { return tradeText(a) < tradeText(b); });
    list.m_codes.erase(std::unique(list.m_codes.begin(), list.m_codes.end(),
                                   [](const CodeKey& a, const CodeKey& b) { return tradeText(a) == tradeText(b); }),
                       list.m_codes.end());
    list.resetRows();
    // A selection that is no longer offered, for instance a combination after a change to another
    // way, is dropped, and clearSel tells the panel.
    if (list.m_sel && std::find(list.m_codes.begin(), list.m_codes.end(), list.m_sel) == list.m_codes.end())
        clearSel();
}

// Returns true when there was a selection to drop. The panel is told with an empty key, so what
// depends on the destination is emptied too.
bool DlgSubTradeTransMonth::CmbDestCodes::clearSel() {
    if (!dropList().m_sel) return false;
    dropList().m_sel = CodeKey();
    repaint();
    m_panel->onDestCodeChanged(CodeKey());
    return true;
}

// ---- figures ----

void DlgSubTradeTransMonth::LabelLive::refresh() {
    // The text is compared with the one shown, so frequent quote messages that change nothing
    // cause no repainting.
    std::wstring text = m_fn ? m_fn() : std::wstring();
    if (text == m_shown) return;
    m_shown = std::move(text);
    repaint();
}

// ---- the panel ----

DlgSubTradeTransMonth::DlgSubTradeTransMonth(DlgTradeBase* frame)
    : DlgSubTradeBase(frame),
      m_posGroup(this, L"持仓合约",
                 [this] {
                     const auto pos = getSelPosInfo();
                     return fmt::format(L"持仓={}", pos ? pos->getVolume() : 0);
                 }),
      m_lblClosable(this,
                    [this] {
                        const auto pos = getSelPosInfo();
                        return fmt::format(L"可平≤{}", pos ? pos->getAvailable() : 0);
                    }),
      m_destGroup(this, L"换月合约",
                  [this] {
                      // The volume already held at the destination is looked up under the side,
                      // account and hedge type that the roll would open with, so it belongs to the
                      // position that would grow.
                      const PosKey pos = getSelPosKey();
                      const CodeKey dest = getDestCode();
                      const auto acc = destSideAccount();
                      int32_t volume = 0;
                      if (pos.code && dest && acc) {
                          const auto held = acc->getPosInfo(PosKey(dest.getTradeCodeKey(), pos.direction,
                                                                   static_cast<HedgeType>(destSideHedge())));
                          volume = held ? held->getVolume() : 0;
                      }
                      return fmt::format(L"持仓={}", volume);
                  }),
      m_lblDiff(
          this,
          [this] {
              // Rounding to six decimals hides the binary remainder of the subtraction:
              // 0.30000000000000004 is shown as 0.3.
              const double diff = getDiffPrice();
              return isValidNumber(diff) ? fmt::format(L"实时价差 {}", std::round(diff * 1e6) / 1e6)
                                         : std::wstring(L"实时价差 --");
          },
          DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX) {
    m_posGroup.account.setAccountId(0);
    m_destGroup.account.setAccountId(0);
    // The row index is compared with the way's value, so the exchange way must stay in the row
    // whose index equals that value.
    m_cmbWay.dropList().rowEnabled = [this](int32_t row) {
        return !(m_noCombination && row == static_cast<int32_t>(TransMonthRule::kExchange));
    };
    m_volume.edit().setStep(1);
    m_volume.edit().setDecimals(0);
    // The upper limit is provisional. updateTransAvailable lowers it to the volume that can be
    // rolled.
    m_volume.edit().setRange(0, INT32_MAX);
    m_spread.edit().setStep(0.01);
    // A spread may be negative, since the new month can cost more than the old one.
    m_spread.edit().setRange(-VALUE_LIMIT, VALUE_LIMIT);
    m_spread.disable();
    // Both accounts start as the window group's: a roll opens where it
    // closes unless the trader chooses another account.
    const SelAccGroup& sel = frame->getGroupSelAccGroup();
    if (sel && sel.getType() == SelAccGroupKeyView::kAccount) {
        m_posGroup.account.setAccountId(static_cast<int32_t>(sel.getID()));
        m_destGroup.account.setAccountId(static_cast<int32_t>(sel.getID()));
    }
    // The callbacks read the account combos, the lists and the way, so the first refresh waits
    // until all of that is set up.
    refreshFigures();
}

void DlgSubTradeTransMonth::refreshFigures() {
    for (LabelLive* label : {&m_posGroup.pos, &m_lblClosable, &m_destGroup.pos, &m_lblDiff}) label->refresh();
}

// Ends the quote registrations made in onSelItemChanged, so that no quote is delivered to a panel
// that is gone.
DlgSubTradeTransMonth::~DlgSubTradeTransMonth() { VXQuoteHandler::unregAll(); }

// Converts layout units to pixels, cutting the fraction. Without a window the scale is 1.
int32_t DlgSubTradeTransMonth::px(double units) const {
    return static_cast<int32_t>(units * (getWnd() ? getWnd()->getScaleX() : 1.0f));
}

// The combo keeps an account id and the account is looked up again on each call, so the result is
// null with no choice made, and callers must test it.
std::shared_ptr<Account> DlgSubTradeTransMonth::getPosAccount() const {
    const int32_t id = m_posGroup.account.getAccKey().getAccountID();
    return id ? AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(id)) : nullptr;
}

std::shared_ptr<Account> DlgSubTradeTransMonth::getDestAccount() const {
    const int32_t id = m_destGroup.account.getAccKey().getAccountID();
    return id ? AccountMgr::getInstance().getAccRef(static_cast<uint32_t>(id)) : nullptr;
}

// Returns a filled key only if the position account really holds the position of the selected
// item. Callers therefore need to test no more than pos.code to know that there is something to
// roll.
PosKey DlgSubTradeTransMonth::getSelPosKey() const {
    const SelItemKey& item = frame()->getSelItemKey();
    if (item.kind != SelItemKey::KindCode || !item.code) return {};
    const CodeKey trade = item.code.getTradeCodeKey();
    const auto acc = getPosAccount();
    if (!trade || !acc) return {};
    const PosKey key(trade, item.direction, item.getFirstHedge());
    return acc->getPosInfo(key) ? key : PosKey();
}

std::shared_ptr<LocalPosInfo> DlgSubTradeTransMonth::getSelPosInfo() const {
    const PosKey key = getSelPosKey();
    const auto acc = key.code ? getPosAccount() : nullptr;
    return acc ? acc->getPosInfo(key) : nullptr;
}

CodeKey DlgSubTradeTransMonth::getDestCode() const {
    // dropList has no const form, hence the cast; the list is only read here.
    const ListDestCodes& list = const_cast<CmbDestCodes&>(m_destGroup.code).dropList();
    return list.getDestCode(list.selected());
}

// The exchange way is a single combination order in one account, so the position account opens as
// well. In the other ways the destination combo decides.
std::shared_ptr<Account> DlgSubTradeTransMonth::destSideAccount() const {
    return const_cast<DlgSubTradeTransMonth*>(this)->getWay() == TransMonthRule::kExchange ? getPosAccount()
                                                                                            : getDestAccount();
}

// The hedge type the opening leg will have. In the exchange way it is that of the position;
// otherwise it is the destination combo's, with '1' when that combo has none.
char DlgSubTradeTransMonth::destSideHedge() {
    if (getWay() == TransMonthRule::kExchange) return static_cast<char>(getSelPosKey().hedge);
    const char hedge = m_destGroup.hedge.getHedgeType();
    return hedge ? hedge : '1';
}

std::vector<CodeKey> DlgSubTradeTransMonth::getDestCandidates() const {
    const PosKey pos = getSelPosKey();
    if (!pos.code) return {};
    const std::string own = tradeText(pos.code);
    std::vector<CodeKey> out;
    if (const_cast<DlgSubTradeTransMonth*>(this)->getWay() == TransMonthRule::kExchange) {
        for (const CodeKey& combo : findCombinationsOf(pos.code)) {
            // The destination is the second leg, so a combination whose second leg is the position
            // itself leads nowhere and is left out: for a position in B, A with B is dropped,
            // while B with C is kept. The second leg must also have a catalogue record.
            const CodeKey second = legKey(tradeText(combo), 1);
            if (second && second->getCodeInfoBase() && tradeText(second) != own) out.push_back(combo);
        }
        return out;
    }
    // For the other ways the candidates are the remaining instruments of the position's variety.
    // Without a record or a variety the list stays empty.
    const CodeInfoPtr info = pos.code.getCodeInfo();
    const auto snapshot = CodeInfos::getInstance().getTradeCodeInfos();
    const std::shared_ptr<VarietyBase> var =
        info && info->varietyKey && snapshot ? snapshot->varietys().getVarietyByCode(tradeText(info->varietyKey))
                                             : nullptr;
    if (!var) return out;
    const bool option = var->isOption() || (info->commodityType & CT_OPTION);
    const CodeKey underlying = option ? info->getUnderlyingCodeKey() : CodeKey();
    for (const CodeKey& key : var->getItems()) {
        if (tradeText(key) == own) continue;
        if (option) {
            const CodeInfoPtr other = key.getCodeInfo();
            // An option may roll only into one of the same type and strike on another underlying:
            // a call at 3000 is offered the call at 3000 of a different month, not the one at
            // 3050. The strike test is written as a negation so that a strike that is not a number
            // is rejected as well.
            if (!other || other->optionsType != info->optionsType ||
                !(std::fabs(other->strikePrice - info->strikePrice) <= 1e-6) ||
                CodeKey::isSameCode(other->getUnderlyingCodeKey(), underlying))
                continue;
        }
        out.push_back(key);
    }
    return out;
}

// The spread the roll would get now: counter price of the closing side in the old month minus that
// of the opening side in the new one. For a long, selling the old at 3500 and buying the new at
// 3480 gives 20. A missing quote or price makes the result INVALID_VALUE.
double DlgSubTradeTransMonth::getDiffPrice() const {
    const PosKey pos = getSelPosKey();
    const CodeKey dest = getDestCode();
    if (!pos.code || !dest) return INVALID_VALUE;
    // The trade layer's quote lookup: the quotation service in the program.
    const QuoteDataPtr oldQuote = TradeQuotes::find(pos.code);
    const QuoteDataPtr newQuote = TradeQuotes::find(dest.getTradeCodeKey());
    if (!oldQuote || !newQuote) return INVALID_VALUE;
    const char open = static_cast<char>(pos.direction);
    const char close = open == '0' ? '1' : '0';
    const double a = oldQuote->getPrice(static_cast<int>(PriceType::Counter), close);
    const double b = newQuote->getPrice(static_cast<int>(PriceType::Counter), open);
    return isValidNumber(a) && isValidNumber(b) ? a - b : INVALID_VALUE;
}

// Brings the panel in line with the frame's selected item. The destination list is reloaded first,
// then the way is settled, and the volume and figures come last because they depend on both.
void DlgSubTradeTransMonth::onSelItemChanged(const SelItemKey& item) {
    const char hedge = static_cast<char>(item.getFirstHedge());
    const CodeKey trade = item.code ? item.code.getTradeCodeKey() : CodeKey();
    m_posGroup.condition.setCode(trade, m_cmbPriceType.getValue());
    m_posGroup.hedge.setCode(trade);
    m_posGroup.hedge.setHedgeType(hedge);
    m_posGroup.code.repaint();
    refreshDest();
    m_destGroup.hedge.setHedgeType(hedge);
    double tick = 0;
    // The arrows of the spread edit move by the instrument's price tick, or by 0.01 when no usable
    // tick is known.
    m_spread.edit().setStep(getCodePriceTick(trade, tick) && tick > 0 ? tick : 0.01);
    const CodeInfoPtr info = trade ? trade.getCodeInfo() : nullptr;
    m_noCombination = !info || findCombinationsOf(trade).empty();
    if (m_noCombination && getWay() != TransMonthRule::kDirect) {
        // setValue does not notify, so onComboChanged is called by hand to apply the way and
        // reload the destinations for it.
        m_cmbWay.setValue(TransMonthRule::kDirect);
        onComboChanged(&m_cmbWay);
    }
    m_cmbWay.repaint();
    updateTransAvailable(true);
    // Every figure follows the new item, "可平≤" included.
    refreshFigures();
    if (trade) regOneUnsafe(trade);
    else unregAll();
}

void DlgSubTradeTransMonth::refreshDest() {
    m_destGroup.code.reload();
    m_destGroup.code.repaint();
    m_destGroup.pos.refresh();
    // The figure answered a question about the earlier destination and is blanked until a new
    // answer arrives.
    m_lblOpenable.setText(L"");
}

// Goes through selectRow, so the panel is told as with a user's choice, and a disabled way leaves
// the current one in place.
void DlgSubTradeTransMonth::setWay(uint8_t way) {
    for (size_t row = 0; row < std::size(kWayRows); ++row)
        if (kWayRows[row].value == way) m_cmbWay.selectRow(static_cast<int32_t>(row));
}

// Shows and enables the fields that the chosen way uses. The exchange way has both legs in one
// order, so they trade at the same time and the opening side's own account, condition and hedge
// type are hidden.
void DlgSubTradeTransMonth::applyWay() {
    const uint8_t way = getWay();
    VXUIBase* hidden[] = {&m_cmbPriceType, &m_lblPriceType, &m_destGroup.account, &m_destGroup.condition,
                          &m_destGroup.hedge};
    if (way == TransMonthRule::kExchange) {
        m_cmbOrderType.setValue(TransMonthRule::kSameTime);
        m_cmbOrderType.disable();
        for (VXUIBase* v : hidden) v->hide();
        m_spread.enable();
    } else {
        m_cmbOrderType.enable();
        for (VXUIBase* v : hidden) v->show();
        if (way == TransMonthRule::kSpread) {
            m_spread.enable();
        } else {
            // The text must go and not just be greyed: validate turns any readable spread into a
            // limit price, even in the direct way.
            m_spread.edit().setText(L"");
            m_spread.disable();
        }
    }
    repaint();
}

void DlgSubTradeTransMonth::onComboChanged(CmbFixed* combo) {
    if (combo == &m_cmbWay) {
        applyWay();
        refreshDest();
        refreshFigures();
    } else if (combo == &m_cmbPriceType) {
        // The offered conditions follow the price type.
        m_posGroup.condition.setCode(getSelPosCode(), m_cmbPriceType.getValue());
        // The destination gets the same treatment as the position, with its own code, because the
        // conditions offered may differ between the two instruments.
        m_destGroup.condition.setCode(getDestCode(), m_cmbPriceType.getValue());
        m_posGroup.condition.repaint();
        m_destGroup.condition.repaint();
    }
}

// The position's hedge type is part of the selected item and is handed to the frame, which may
// make another position the selected one. The destination's stays in this panel.
void DlgSubTradeTransMonth::onHedgeTypeChanged(ComboHedgeTypes* combo) {
    // The destination's is read when used; its "持仓=" follows it.
    if (combo == &m_posGroup.hedge)
        frame()->setGroupSelItemHedgeType(static_cast<HedgeType>(m_posGroup.hedge.getHedgeType()));
    refreshFigures();
}

void DlgSubTradeTransMonth::onAccountChanged(ComboAccounts* combo, const AccKey*) {
    if (combo == &m_posGroup.account) {
        // A new position account becomes the selection of the window group. The panel's own
        // refresh is left to the handling of kMsgSelAccChanged.
        if (const auto acc = getPosAccount()) frame()->setGroupSelAccGroup(SelAccGroup(acc));
        return;
    }
    if (combo == &m_destGroup.account) {
        m_lblOpenable.setText(L"");
        m_destGroup.pos.refresh();
        // The volume that can be opened depends on the account, so it is blanked above and asked
        // for again.
        queryDestMaxVolume();
    }
}

void DlgSubTradeTransMonth::onPositionChosen(int32_t row) {
    const auto acc = getPosAccount();
    const auto pos = acc && row >= 0 ? acc->getPosInfoByIndex(0, static_cast<size_t>(row)) : nullptr;
    if (!pos) return;
    // Such rows are drawn greyed in the exchange way, and a click on one is ignored.
    if (getWay() == TransMonthRule::kExchange && findCombinationsOf(pos->code).empty()) return;
    SelItemKey item;
    item.kind = SelItemKey::KindCode;
    item.code = pos->code;
    item.direction = pos->direction;
    item.setHedgeType(pos->hedge);
    frame()->setGroupSelItem(item);
    // The group tells its members later; the frame takes the item now.
    frame()->setSelItemKey(item);
}

void DlgSubTradeTransMonth::onDestCodeChanged(const CodeKey& dest) {
    // The box is told only when its code differs, so a change that came from the box is not sent
    // back to it.
    if (m_box && !(m_box->rollToCode() == (dest ? dest.getTradeCodeKey() : CodeKey()))) m_box->setRollToCode(dest);
    if (m_destGroup.condition.setCode(dest, m_cmbPriceType.getValue())) m_destGroup.condition.repaint();
    if (m_destGroup.hedge.setCode(dest)) m_destGroup.hedge.repaint();
    m_destGroup.condition.repaint();
    m_destGroup.hedge.repaint();
    refreshFigures();
    queryDestMaxVolume();
}

// Asks how much the account that will open could open ('0') on the position's side. Nothing is
// returned here: the answer arrives as kMsgMaxOrderVolume, and its fields are compared there with
// these same values.
void DlgSubTradeTransMonth::queryDestMaxVolume() {
    const CodeKey dest = getDestCode();
    const PosKey pos = getSelPosKey();
    const auto acc = destSideAccount();
    if (!dest || !pos.code || !acc || !acc->isLogined()) return;
    acc->queryMaxOrderVolume(tradeText(dest), static_cast<char>(pos.direction), '0', destSideHedge());
}

// Takes the account from the window group's selection, not from the position combo. If an account
// group or nothing is selected, the result is 0 and no volume can be rolled.
int32_t DlgSubTradeTransMonth::getTransAvailable() const {
    const SelItemKey& item = frame()->getSelItemKey();
    const SelAccGroup& sel = frame()->getGroupSelAccGroup();
    const auto acc = sel && sel.getType() == SelAccGroupKeyView::kAccount ? sel.get()->toAccount() : nullptr;
    if (!acc || item.kind != SelItemKey::KindCode || !item.code) return 0;
    const auto pos = acc->getPosInfo(PosKey(item.code.getTradeCodeKey(), item.direction, item.getFirstHedge()));
    return pos ? pos->getTransMonthAvailable() : 0;
}

// Refreshes the figure, the cap and, where needed, the volume. With 5 available and setVolume
// false, a typed 3 stays, a typed 8 becomes 5 and an unreadable text becomes 5; with setVolume
// true the field is set to 5 in each case.
void DlgSubTradeTransMonth::updateTransAvailable(bool setVolume) {
    const int32_t available = getTransAvailable();
    m_lblTransAvailable.setText(fmt::format(L"可移≤{}", available));
    m_volume.setMaxValue(available);
    auto& edit = m_volume.edit();
    // A typed volume stays unless it is more than can be rolled now.
    const std::optional<int32_t> typed = edit.readValue();
    if (setVolume || !typed || *typed > available) {
        edit.setLastValid(available);
        edit.setValueText(available);
    }
}

// Sets the code and offset of the order for the chosen way. Returns null when nothing is to be
// reported, otherwise the message to show.
const wchar_t* DlgSubTradeTransMonth::makeOrderCode(uint8_t way, const PosKey& pos, const CodeKey& item,
                                                    InsertOrderInfoEx& order) {
    const std::string own = tradeText(pos.code);
    if (way == TransMonthRule::kExchange) {
        // The chosen combination must still be listed for the position: a
        // list of the day without it leaves the row's key behind, and an
        // order on it would go to an instrument the exchange no longer has.
        const std::vector<CodeKey> listed = item ? findCombinationsOf(pos.code) : std::vector<CodeKey>();
        if (std::find(listed.begin(), listed.end(), item) == listed.end()) return L"没有找到套利合约";
        order.code = item.getTradeCodeKey();
        // The offset applies to the first leg. If that leg is the month held, the order closes it
        // ('1'); otherwise it opens ('0').
        order.offsetFlag = tradeText(legKey(tradeText(item), 0)) == own ? '1' : '0';
        return nullptr;
    }
    const CodeKey destKey = getDestCode();
    const std::string dest = tradeText(destKey);
    order.offsetFlag = '1';
    // Returns without a message and without a code. validate tests order.code right after this
    // call and reports it there.
    if (own.empty() || dest.empty()) return nullptr;
    // The month chosen may have expired or left the day's list since: its key
    // keeps the old record, and the open leg would go to an instrument the
    // exchange no longer lists.
    const std::vector<CodeKey> listed = getDestCandidates();
    if (!DlgTradeBase::isCodeTradable(destKey.getTradeCodeKey()) ||
        std::find(listed.begin(), listed.end(), item) == listed.end())
        return L"换月合约已不可交易";
    // The position's month is written first and the destination second, in keeping with the
    // closing offset set above: rolling A into B gives "!B A&B".
    const std::string text = fmt::format("!B {}&{}", own, dest);
    CodeInfos& infos = CodeInfos::getInstance();
    // One lock covers both the search and the creation, so two callers cannot each create a key
    // for the same text.
    std::unique_lock lock(infos.keyLock());
    order.code = infos.getCustomTradeCodeKeyUnsafe(text);
    if (!order.code) order.code = infos.newCustomTradeCodeKeyUnsafe(text);
    return nullptr;
}

// Checks the fields from top to bottom and fills the order on the way. Returns null on success,
// otherwise the first message that applies; the order may then be half filled and must not be
// sent.
const wchar_t* DlgSubTradeTransMonth::validate(InsertOrderInfoEx& order) {
    const auto posAcc = getPosAccount();
    if (!posAcc) return L"请选择持仓账户";
    const PosKey pos = getSelPosKey();
    if (!pos.code) return L"请选择持仓";
    const auto destAcc = getDestAccount();
    const uint8_t way = getWay();
    // In way 交易所移仓 the account combo is hidden: the position account opens.
    if (!destAcc && way != TransMonthRule::kExchange) return L"请选择换月账户";
    if (!getDestCode()) return L"请选择换月代码";
    // A volume that cannot be read counts as 0 and is refused along with a typed 0.
    const int32_t volume = m_volume.edit().readValue().value_or(0);
    if (volume == 0) return L"移仓数量为0，不可移仓";
    // The edit's cap follows "可移≤" only on the panel's events: a volume typed
    // over it, or a figure that fell since, is checked here against now.
    if (volume > getTransAvailable()) return kOverAvailable;
    const std::wstring& spreadText = m_spread.edit().getText();
    const std::optional<double> spread = spreadText.empty() ? std::nullopt : parseSpreadText(spreadText);
    // A spread that is typed but no number is refused, whatever the way.
    if ((way != TransMonthRule::kDirect && !spread) || (!spreadText.empty() && !spread)) return L"请输入价差";
    if (const wchar_t* failure = makeOrderCode(way, pos, m_destGroup.code.dropList().selected(), order))
        return failure;
    if (!order.code) return L"请选择换月代码";

    order.target = SelAccGroup(posAcc);
    // The order carries the closing side, so its direction is the opposite of the position's:
    // rolling a long ('0') sells ('1').
    order.direction = static_cast<char>(pos.direction) == '1' ? '0' : '1';
    const char hedge = m_posGroup.hedge.getHedgeType();
    order.hedgeFlag = hedge ? hedge : '1';
    order.orderCondition = static_cast<OrderConditionType>(m_posGroup.condition.getCondition());
    order.timeCondition = getTimeType(order.orderCondition);
    order.volumeCondition = getVolumeType(order.orderCondition);
    order.volume = volume;
    order.swapOrder = true;
    // A typed spread becomes the limit price of the whole roll. Without one the order says so
    // through PriceTypeEnd and an invalid price, and the prices of the legs follow the rule's
    // price type.
    if (spread) {
        order.priceType = PriceType::Limit;
        order.price = *spread;
    } else {
        order.priceType = PriceType::PriceTypeEnd;
        order.price = INVALID_VALUE;
    }

    // The order describes the closing leg, and what it has no room for travels in the rule: how to
    // roll, and the account, condition and hedge type of the opening leg.
    auto rule = std::make_shared<TransMonthRule>();
    rule->moveMode = way;
    rule->orderMode = m_cmbOrderType.getValue();
    rule->priceType = m_cmbPriceType.getValue();
    const auto opener = way == TransMonthRule::kExchange ? posAcc : destAcc;
    rule->account = opener ? opener->getID() : 0;
    rule->conditionType = m_destGroup.condition.getCondition();
    rule->hedgeFlag = way == TransMonthRule::kExchange ? order.hedgeFlag : destSideHedge();
    order.rules.setRules(frame()->getRulesChecked());
    order.rules.addRule(rule);
    return nullptr;
}

bool DlgSubTradeTransMonth::checkValid(InsertOrderInfoEx& order) {
    const wchar_t* failure = validate(order);
    if (!failure) return true;
    // The figure the volume was refused against is the one shown.
    if (failure == kOverAvailable) m_lblTransAvailable.setText(fmt::format(L"可移≤{}", getTransAvailable()));
    showError(getWnd(), failure);
    return false;
}

bool DlgSubTradeTransMonth::startOrder(InsertOrderInfoEx& order) {
    return TradeOrders::startOrder(order, kLogUserTransMonth) != nullptr;
}

// Validates, asks and starts, in that order. False means that no order started, whether a check
// failed, the trader declined or the engine returned none.
bool DlgSubTradeTransMonth::sendOrder() {
    InsertOrderInfoEx order;
    if (!checkValid(order)) return false;
    const std::shared_ptr<TransMonthRule> rule = order.rules.getTransMonthRule();
    const PosKey pos = getSelPosKey();
    if (!rule || !pos.code) {
        VX_ASSERT_FAIL();
        return false;
    }
    // The gate sees the roll as its two legs: the old month closed where it
    // is held, the new one opened in the account the rule names.
    const PriceType kind = rule->priceType == 1 ? PriceType::Market : PriceType::Counter;
    // The two legs built here are for the confirmation only; what is started in the end is the
    // order from validate. Rolling a long of 5 shows a sale of 5 in the old month and a purchase
    // of 5 in the new.
    InsertOrderInfoEx close(pos.code, order.target);
    close.direction = order.direction;
    close.offsetFlag = '1';
    close.hedgeFlag = order.hedgeFlag;
    close.orderCondition = order.orderCondition;
    close.timeCondition = order.timeCondition;
    close.volumeCondition = order.volumeCondition;
    close.volume = order.volume;
    close.priceType = kind;
    close.price = INVALID_VALUE;
    // The account is found through the id in the rule, so the confirmation names the account that
    // the order itself will use.
    const std::shared_ptr<Account> opener = AccountMgr::getInstance().getAccRef(rule->account);
    InsertOrderInfoEx open(getDestCode().getTradeCodeKey(), opener ? SelAccGroup(opener) : SelAccGroup());
    open.direction = static_cast<char>(pos.direction);
    open.offsetFlag = '0';
    open.hedgeFlag = rule->hedgeFlag ? rule->hedgeFlag : '1';
    open.orderCondition = static_cast<OrderConditionType>(rule->conditionType);
    open.timeCondition = getTimeType(open.orderCondition);
    open.volumeCondition = getVolumeType(open.orderCondition);
    open.volume = order.volume;
    open.priceType = kind;
    open.price = INVALID_VALUE;
    // Only a limit order carries a spread. Otherwise an invalid value tells the confirmation that
    // there is none.
    const double spread = order.priceType == PriceType::Limit ? order.price : INVALID_VALUE;
    if (!confirmTransMonthOrder(kConfirmTitle, this, close, open, spread)) return false;
    return startOrder(order);
}

void DlgSubTradeTransMonth::onButtonClicked(VXButtonView* button) {
    if (button == &m_btnOrder) sendOrder();
}

void DlgSubTradeTransMonth::onUserWndMsg(uint32_t id, const void* payload) {
    switch (id) {
    case kMsgMaxOrderVolume: {
        if (!payload) {
            VX_ASSERT_FAIL();
            return;
        }
        const auto& answer = *static_cast<const MaxOrderVolumeInfo*>(payload);
        const CodeKey dest = getDestCode();
        const PosKey pos = getSelPosKey();
        // The answer comes some time after the question. If the trader has picked another
        // destination meanwhile, it no longer applies and is dropped.
        if (!dest || !pos.code || !(answer.key == dest.getTradeCodeKey())) return;
        // Every account's answers reach every panel: only the account the
        // roll opens in answered this one's question.
        const auto asked = destSideAccount();
        if (!asked || answer.fromType != SelAccGroupKeyView::kAccount || answer.fromId != asked->getID()) return;
        // The remaining fields must match the question from queryDestMaxVolume: the position's
        // side, opening, and the hedge type now in use.
        if (answer.rec.Direction != static_cast<char>(pos.direction) || answer.rec.OffsetFlag != '0' ||
            answer.rec.HedgeFlag != destSideHedge())
            return;
        m_lblOpenable.setText(fmt::format(L"可开≤{}", answer.rec.MaxVolume));
        return;
    }
    case kMsgSelAccChanged: {
        const SelAccGroup& sel = frame()->getGroupSelAccGroup();
        const bool account = sel && sel.getType() == SelAccGroupKeyView::kAccount;
        // Both combos follow the group's selection, so a new position account also moves the
        // destination account. When the group has no single account selected, both go back to 0.
        for (ComboAccounts* combo : {&m_posGroup.account, &m_destGroup.account}) {
            const int32_t id = combo->getAccKey().getAccountID();
            if (account && static_cast<int32_t>(sel.getID()) != id) {
                combo->setAccountId(static_cast<int32_t>(sel.getID()));
                combo->repaint();
            } else if (!account && id != 0) {
                combo->setAccountId(0);
                combo->repaint();
            }
        }
        [[fallthrough]];
    }
    case kMsgAccLoggedIn:
    case kMsgAccLoggedOut:
        m_posGroup.code.repaint();
        // The destination is cleared for a login or logout too, and with it what depends on it, so
        // the trader has to choose the month again.
        m_destGroup.code.clearSel();
        m_lblOpenable.setText(L"");
        // The position account may have changed: the figures and the list follow.
        if (id == kMsgSelAccChanged) {
            refreshDest();
            updateTransAvailable(true);
        }
        refreshFigures();
        return;
    case kMsgPositionsQueried:
    case kMsgOrdersChanged:
        // Positions and orders move "持仓=" and "可平≤" as well as "可移≤".
        refreshFigures();
        // False keeps a volume that the trader has typed, as these messages may arrive while the
        // field is being edited.
        updateTransAvailable(false);
        return;
    // Quotes arrive often and change none of the held volumes, so the spread label alone is
    // refreshed.
    case kMsgQuotesUpdated: m_lblDiff.refresh(); return;
    default: return;
    }
}

SIZE DlgSubTradeTransMonth::getSize(int32_t, int32_t) { return SIZE{px(kWidth), px(kHeight)}; }

void DlgSubTradeTransMonth::place(VXUIBase& view, const RECT& rect) {
    // An unchanged view is skipped, which avoids needless repainting while the window is being
    // resized.
    if (view.getRect() == rect) return;
    view.setRect(rect);
    view.repaint();
}

// Lays the panel out from top to bottom with y as the running position. Hidden views are placed as
// well, so applyWay can show them again without a new layout.
void DlgSubTradeTransMonth::onSize() {
    const RECT c = getRect();
    const auto X = [&](int32_t units) { return c.left + px(units); };
    const int32_t h = px(26), m = px(8);
    const auto textWidth = [&](VXLabelView& label) { return label.getSize(0, 0).cx; };
    int32_t y = c.top + m;
    place(m_lblWay, {X(8), y, X(178), y + h});
    place(m_lblOrderType, {X(186), y, X(296), y + h});
    y += h;
    place(m_cmbWay, {X(8), y, X(178), y + h});
    place(m_cmbOrderType, {X(186), y, X(296), y + h});
    y += h + m;
    // Both groups have the same shape: a line with title and figures, then a line with the combos.
    // The lambda moves y down by those two lines, so the order of its calls decides which group is
    // on top.
    const auto layoutGroup = [&](auto& group, VXLabelView& extra) {
        const int32_t titleRight = X(8) + textWidth(group.title);
        place(group.title, {X(8), y, titleRight, y + h});
        // The figure starts 16 units after the title. If a wide title reaches past the column's
        // end, the maximum makes the width zero and not negative.
        place(group.pos, {titleRight + px(16), y, std::max(titleRight + px(16), X(178)), y + h});
        place(extra, {X(186), y, X(296), y + h});
        y += h;
        place(group.code, {X(8), y, X(178), y + h});
        place(group.account, {X(186), y, X(296), y + h});
        place(group.condition, {X(304), y, X(359), y + h});
        place(group.hedge, {X(367), y, X(422), y + h});
        y += h;
    };
    layoutGroup(m_posGroup, m_lblClosable);
    y += m;
    layoutGroup(m_destGroup, m_lblOpenable);
    y += m;
    const int32_t R = X(422);
    const int32_t volRight = X(8) + textWidth(m_lblVolume);
    place(m_lblVolume, {X(8), y, volRight, y + h});
    place(m_lblTransAvailable, {volRight + px(16), y, std::max(volRight + px(16), X(178)), y + h});
    place(m_lblSpread, {X(186), y, X(296), y + h});
    place(m_lblPriceType, {X(304), y, R, y + h});
    y += h;
    place(m_volume, {X(8), y, X(178), y + h});
    place(m_spread, {X(186), y, X(296), y + h});
    place(m_cmbPriceType, {X(304), y, R, y + h});
    y += h + m;
    place(m_lblDiff, {X(8), y, R, y + h});
    y += h;
    // Centres the button between the outer edges. At scale 1 with the panel at 0 these are 8 and
    // 422, so the left side is 8 + (414 - 238) / 2 = 96 and the right side 334.
    const int32_t w = px(238), left = X(8) + ((R - X(8)) - w) / 2;
    place(m_btnOrder, {left, y, left + w, y + px(50)});
}
