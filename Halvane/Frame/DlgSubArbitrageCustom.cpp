/*
 * Turns up to four leg rows and a typed formula into one spread instrument. A contract change
 * updates its row, then the formula check and the quote subscriptions; a formula change runs the
 * check alone. The check leaves its result in the message label, and that text is also state:
 * getArbCodeInfo refuses as long as it is not empty. On OK getArbCodeInfo validates everything
 * again, fills the instrument leg by leg, and onBtnOK commits it to the dialog's target list.
 */
#include "Halvane/Frame/DlgSubArbitrageCustom.h"

#include <new>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Halvane/Frame/ArbNewCodes.h"
#include "Halvane/Frame/DlgSubArbitrageInterPages.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/TradeType.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXQuotation/CodeInfos.h"

namespace {
namespace customarb {

// In 96-DPI units; the layout code scales them.
constexpr int m = 8, h = 26;
constexpr int kLabelW = 56, kNameW = 356, kFormulaW = 180;
constexpr int kCodeW = 180, kVolumeLabelW = 56, kSpinW = 98, kValueW = 100, kAccLabelW = 28, kAccountW = 118,
              kHedgeW = 60;

const wchar_t* directionText(bool buy) { return toText(static_cast<DirectionType>(buy ? '0' : '1')); }

// Another spread than `self` already has this name.
bool nameHeldByOther(const std::wstring& name, const CodeKey& self) {
    // Null entries are skipped. With an empty `self` no spread is exempt, so any holder of the
    // name counts.
    for (const auto& arb : CodeInfos::getInstance().getArbCodes())
        if (arb && arb->name == name && !(self && arb->getCodeKey() == self)) return true;
    return false;
}

}  // namespace customarb
}  // namespace

// ---------------------------------------------------------------------------
// A leg row

DlgSubArbitrageCustom::LegInfo::LegInfo(DlgSubArbitrageCustom* page, const wchar_t* legName)
    : VXUIBase(nullptr),
      m_page(page),
      m_legName(legName),
      m_name(legName),
      m_code(nullptr, page),
      m_account(nullptr, nullptr),
      m_hedge(nullptr) {
    for (VXUIBase* v : std::initializer_list<VXUIBase*>{&m_name, &m_code, &m_volumeLabel, &m_volume, &m_value,
                                                        &m_accountLabel, &m_account, &m_hedge, &m_direction})
        addChild(v);
    setupLegVolumeSpin(m_volume);
}

// An empty key empties the row. The hedge combo hears of the exchange only when it differs from
// the last one given; m_exchange starts at -1, so the first contract's exchange gets through.
void DlgSubArbitrageCustom::LegInfo::takeContract(const CodeKey& key) {
    m_key = key ? key.getTradeCodeKey() : CodeKey();
    refreshMarketValue();
    const CodeInfoPtr info = m_key ? m_key.getCodeInfo() : nullptr;
    const int32_t exchange = info ? static_cast<int32_t>(info->exchangeType) : 0;
    if (exchange != m_exchange) {
        m_exchange = exchange;
        m_hedge.setExchange(exchange);
    }
}

// The contract is replaced only when it has a trade key, the combo accepts it and it differs from
// the present one; otherwise the row keeps its contract. Account, volume and hedge type are set in
// either case.
void DlgSubArbitrageCustom::LegInfo::setLeg(const CodeKey& key, int32_t accountId, char hedge, uint32_t ratio) {
    const CodeKey trade = key ? key.getTradeCodeKey() : CodeKey();
    if (trade && m_code.acceptCode(trade) && !(trade == m_key)) {
        m_key = trade;
        m_code.setCodeKey(trade);
    }
    m_account.setAccountId(accountId);
    m_volume.edit().setText(std::to_wstring(ratio));
    const CodeInfoPtr info = m_key ? m_key.getCodeInfo() : nullptr;
    m_exchange = info ? static_cast<int32_t>(info->exchangeType) : 0;
    // The exchange is passed on even when unchanged, and the stored hedge type follows it, so it
    // is the last thing set in the combo.
    m_hedge.setExchange(m_exchange);
    m_hedge.setHedgeType(hedge);
    // Comes last because it reads both the contract and the volume text set above.
    refreshMarketValue();
}

// An unreadable volume is passed on as an empty contract with volume 0, so the label does not keep
// a value worked out for an earlier volume.
void DlgSubArbitrageCustom::LegInfo::refreshMarketValue() {
    const auto volume = parseLegVolume(m_volume.edit().getText());
    m_value.setText(arbMarketValueText(volume ? m_key : CodeKey(), volume.value_or(0)));
}

void DlgSubArbitrageCustom::LegInfo::onSpinChanged(VXSpinEditBase*) { refreshMarketValue(); }

void DlgSubArbitrageCustom::LegInfo::onSize() {
    using customarb::m;
    const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f;
    auto X = [sx](int v) { return static_cast<int>(static_cast<float>(v) * sx); };
    const RECT r = getRect();
    // x moves on by each view's width plus one margin. At scale 1 with r.left 0 the name spans 8
    // to 64, the code 72 to 252 and the hedge combo 700 to 760, which leaves the direction text to
    // start at 768.
    int x = r.left + X(m);
    auto place = [&](VXUIBase& v, int width) {
        v.setRect(RECT{x, r.top, x + X(width), r.bottom});
        x += X(width) + X(m);
    };
    place(m_name, customarb::kLabelW);
    place(m_code, customarb::kCodeW);
    place(m_volumeLabel, customarb::kVolumeLabelW);
    place(m_volume, customarb::kSpinW);
    place(m_value, customarb::kValueW);
    place(m_accountLabel, customarb::kAccLabelW);
    place(m_account, customarb::kAccountW);
    place(m_hedge, customarb::kHedgeW);
    // Takes what is left of the row; the max keeps the rectangle from turning inside out when the
    // row is too narrow.
    m_direction.setRect(RECT{x, r.top, std::max(x, static_cast<int>(r.right - X(m))), r.bottom});
}

// ---------------------------------------------------------------------------
// The page

DlgSubArbitrageCustom::DlgSubArbitrageCustom(DlgSetArbitrageBase* dlg)
    : Base(dlg),
      m_legs{{{this, kLegNames[0]}, {this, kLegNames[1]}, {this, kLegNames[2]}, {this, kLegNames[3]}}} {
    addChild(&m_nameLabel);
    addChild(&m_name);
    for (LegInfo& leg : m_legs) addChild(&leg);
    for (VXUIBase* v : std::initializer_list<VXUIBase*>{&m_formulaLabel, &m_formula, &m_formulaHint, &m_message})
        addChild(v);
}

// Ends the subscriptions while the legs and labels still exist, since members are destroyed after
// this body.
DlgSubArbitrageCustom::~DlgSubArbitrageCustom() { VXQuoteHandler::unregAll(); }

// Only the unbroken run from A counts. With A and D filled it returns 1 and `gap` becomes 2, the
// empty row just before D; with A and B filled it returns 2 and `gap` stays -1. Once set, `gap`
// keeps the first break found.
int DlgSubArbitrageCustom::countLegs(int* gap) const {
    int legs = 0, lastEmpty = -1;
    bool open = true;
    if (gap) *gap = -1;
    for (int i = 0; i < kLegRows; ++i) {
        if (!m_legs[static_cast<size_t>(i)].filled()) {
            open = false;
            lastEmpty = i;
            continue;
        }
        if (open) {
            ++legs;
        } else if (gap && *gap < 0) {
            *gap = lastEmpty;
        }
    }
    return legs;
}

// Rows the formula gives a direction to get its text. The others keep theirs unless `clearBeyond`
// is set and they are counted legs: with two directions and three legs, C is cleared and D is left
// alone.
void DlgSubArbitrageCustom::setDirections(const ArbFormulaCheck& formula, int legs, bool clearBeyond) {
    const std::vector<bool>& buys = formula.getBuyLegs();
    for (int j = 0; j < kLegRows; ++j) {
        LegInfo& leg = m_legs[static_cast<size_t>(j)];
        if (static_cast<size_t>(j) < buys.size()) leg.setDirectionText(customarb::directionText(buys[static_cast<size_t>(j)]));
        else if (clearBeyond && j < legs) leg.setDirectionText({});
    }
}

// Sets the message that getArbCodeInfo later refuses on, so each path has to write it, with an
// empty text for a valid formula. An empty formula is reported before a gap in the legs, and both
// return without touching the directions.
void DlgSubArbitrageCustom::checkFormula() {
    const std::wstring& text = m_formula.getText();
    if (text.empty()) {
        m_message.setText(L"套利公式不能为空");
        return;
    }
    int gap = -1;
    const int legs = countLegs(&gap);
    if (gap >= 0) {
        m_message.setText(fmt::format(L"{} 合约不能为空", kLegNames[gap]));
        return;
    }
    ArbFormulaCheck formula;
    std::wstring error, warnings;
    // The condition runs first, so `error` is filled before it is read. Warnings are dropped here;
    // the user is asked about them on OK.
    m_message.setText(formula.validate(text, static_cast<uint32_t>(legs), error, warnings) ? std::wstring() : error);
    setDirections(formula, legs, false);
}

// Hands over the contracts of all filled rows at each change, including rows behind a gap and an
// empty set when no row is filled.
void DlgSubArbitrageCustom::regLegQuotes() {
    std::vector<CodeKey> keys;
    for (const LegInfo& leg : m_legs)
        if (leg.filled()) keys.push_back(leg.contract());
    _regQuote(keys);
}

void DlgSubArbitrageCustom::onCodeChanged(VXUIBase* view, const CodeKey* key) {
    for (LegInfo& leg : m_legs) {
        if (&leg.codeCombo() != view) continue;
        // Must come before the two calls below, which read the row's new contract. A null key
        // means that the row was emptied.
        leg.takeContract(key ? *key : CodeKey());
        checkFormula();
        regLegQuotes();
        return;
    }
}

void DlgSubArbitrageCustom::onEditChanged(VXEdit* edit) {
    if (edit == &m_formula) checkFormula();
}

void DlgSubArbitrageCustom::onUserWndMsg(uint32_t id, const void* payload) {
    if (id != kMsgQuotesUpdated) {
        Base::onUserWndMsg(id, payload);
        return;
    }
    // A quote message refreshes all rows without looking at the payload to see which contract
    // moved; empty rows go through the same call.
    for (LegInfo& leg : m_legs) leg.refreshMarketValue();
}

// Each refusal shows its own box and returns at once, so the user sees one reason at a time. `arb`
// is filled as the legs pass, so after false it may hold some legs without name or formula and
// must be thrown away.
bool DlgSubArbitrageCustom::getArbCodeInfo(ArbCodeInfo& arb, bool modify, const CodeKey& self) {
    const std::wstring name = m_name.getText();
    // An empty name passes here; one is made from the legs' names further down.
    if (!name.empty() && (modify ? customarb::nameHeldByOther(name, self) : CodeInfos::getInstance().hasArbName(name))) {
        showRefusal(fmt::format(L"{} 已经存在", name));
        return false;
    }
    if (!m_message.getText().empty()) {
        showRefusal(m_message.getText());
        return false;
    }
    const int legs = countLegs();
    // checkFormula runs only on a change, so an untouched page gets this far with no message. The
    // missing legs and the empty formula therefore need their own tests.
    if (legs == 0 || legs == 1) {
        showRefusal(legs == 0 ? L"第一腿合约不能为空" : L"第二腿合约不能为空");
        return false;
    }
    const std::wstring& text = m_formula.getText();
    if (text.empty()) {
        showRefusal(L"公式不能为空");
        return false;
    }
    // Validated anew because checkFormula keeps only the message, while the directions and
    // setFormula below need the checked formula itself.
    ArbFormulaCheck formula;
    std::wstring error, warnings;
    if (!formula.validate(text, static_cast<uint32_t>(legs), error, warnings)) {
        showRefusal(L"套利公式不合法！\r\n" + error);
        return false;
    }
    if (!warnings.empty() && !askMultiLine(fmt::format(L"{}\r\n是否继续添加", warnings))) return false;
    // A formula that uses fewer or more symbols than there are legs is logged, not refused at this
    // point.
    if (formula.countLegSymbols() != static_cast<uint32_t>(legs))
        VXLOG_INFO("DlgSubArbitrageCustom: formula {} holds {} legs of {}", to_utf8String(text),
                   formula.countLegSymbols(), legs);
    // Here legs without a direction in the formula are cleared, so no text from an earlier formula
    // stays beside them.
    setDirections(formula, legs, true);
    std::wstring generated;
    ArbStepMerge merge;
    for (int j = 0; j < legs; ++j) {
        LegInfo& leg = m_legs[static_cast<size_t>(j)];
        const CodeInfoPtr info = leg.contract().getCodeInfo();
        if (!info) {
            // Counted from 1, as the rows are named.
            showRefusal(fmt::format(L"第 {} 腿合约没有找到合约信息", j + 1));
            return false;
        }
        // Builds the default name from the legs in order: contracts named X and Y give "X-Y".
        if (name.empty()) {
            if (j > 0) generated += L"-";
            generated += info->getName();
        }
        const CodeKey trade = leg.contract().getTradeCodeKey();
        if (!trade) {
            VXLOG_WARN("DlgSubArbitrageCustom: leg {} has no trade key", j);
            showRefusal(fmt::format(L"该合约不可交易 {}", info->getName()));
            return false;
        }
        // Comparing with the earlier rows alone tests each pair once: row C is held against A and
        // B. Trade keys are compared, the same keys that are stored in the instrument.
        for (int k = 0; k < j; ++k) {
            if (m_legs[static_cast<size_t>(k)].contract().getTradeCodeKey() == trade) {
                const TradeCodeKey* tk = trade.asTradeCodeKey();
                showRefusal(fmt::format(L"不能有重复合约 {}", tk ? std::wstring(tk->getTradeCodeW()) : info->getName()));
                return false;
            }
        }
        const auto volume = parseLegVolume(leg.volumeText());
        if (!volume) {
            showRefusal(fmt::format(L"{} 下单手数无效", leg.legName()));
            return false;
        }
        arb.setLegInfo(static_cast<uint32_t>(j), trade, leg.accountId(), leg.hedgeType(), *volume);
        // Collects tick, decimals and expiry of each leg; the merged values are read only after
        // the loop, when all legs are in.
        merge.addLeg(info->priceTick, info->priceDecimals, info->expireDate);
    }
    if (!merge.hasUsableStep()) {
        showRefusal(L"套利合约的各腿合约没有有效的最小变动价位");
        return false;
    }
    // Only a generated name is made unique; a typed one was tested at the top and is stored as
    // entered.
    arb.name = name.empty() ? getUniqueArbName(generated) : name;
    if (!arb.setFormula(formula, static_cast<uint32_t>(legs))) {
        VX_ASSERT_FAIL();  // validated above
        showRefusal(L"套利公式不合法！\r\n" + error);
        return false;
    }
    arb.priceTick = merge.mergedStep();
    arb.priceDecimals = merge.decimals();
    arb.setExpireDate(merge.expireDate());
    return true;
}

// Works on a fresh instrument, so a refused attempt leaves nothing behind and the next OK starts
// again from the page's input.
bool DlgSubArbitrageCustom::onBtnOK() {
    ArbCodeInfo* raw = new (std::nothrow) ArbCodeInfo();
    if (!raw) {
        showRefusal(L"内存不足");
        return false;
    }
    std::shared_ptr<ArbCodeInfo> arb(raw);
    // The target is tested last because the list can be deleted while the boxes of getArbCodeInfo
    // are open. The `||` stops at the first refusal, so only one of the two shows a message.
    if (!getArbCodeInfo(*arb, false) || refuseGoneTarget()) return false;
    // Without a dialog, or before a list was set, the commit gets a null list.
    commitArbCodes({arb}, dialog() ? dialog()->targetList() : nullptr);
    return true;
}

void DlgSubArbitrageCustom::onSize() {
    using customarb::h;
    using customarb::m;
    const RECT r = getRect();
    int top = r.top + Y(m);
    const RECT label{r.left + X(m), top, r.left + X(m) + X(customarb::kLabelW), top + Y(h)};
    m_nameLabel.setRect(label);
    m_name.setRect(RECT{label.right + X(m), top, label.right + X(m) + X(customarb::kNameW), label.bottom});
    // From here on `top` is the bottom edge of the last row placed. At scale 1 with r.top 0 the
    // name row ends at 34, the legs start at 42, 76, 110 and 144, and the formula row spans 178 to
    // 204.
    top = label.bottom;
    for (LegInfo& leg : m_legs) {
        leg.setRect(RECT{r.left, top + Y(m), r.right, top + Y(m) + Y(h)});
        top += Y(m) + Y(h);
    }
    const RECT flabel{label.left, top + Y(m), label.right, top + Y(m) + Y(h)};
    m_formulaLabel.setRect(flabel);
    const RECT f{flabel.right + X(m), flabel.top, flabel.right + X(m) + X(customarb::kFormulaW), flabel.bottom};
    m_formula.setRect(f);
    m_formulaHint.setRect(RECT{f.right + X(m), f.top, r.right - X(m), f.bottom});
    // The message starts under the formula edit and takes the remaining height, which leaves room
    // for longer error texts.
    m_message.setRect(RECT{f.left, f.bottom + Y(m), r.right - X(m), r.bottom - Y(m)});
}
