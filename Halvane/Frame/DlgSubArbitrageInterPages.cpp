/*
 * Lays out and runs two pages that turn ticked contracts into spreads. On the first, one variety
 * feeds both legs, and the formula and the volumes are fixed; on the second, each leg has its own
 * variety combo and volume, and the user types the formula. Confirming checks the input, prepares
 * one ArbFormulaCheck and passes buildPairs a callback that runs the page's getArbCodeInfo for
 * each pair. That function lets fillLegs set the legs, the name and the formula, then adds the
 * price step, the decimals and the expiry date. The second page also shows a market value per leg,
 * recomputed when a variety, a volume or the quotes change.
 */
#include "Halvane/Frame/DlgSubArbitrageInterPages.h"

#include <cfloat>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Halvane/Frame/ArbNewCodes.h"
#include "Halvane/MsgCenter/MsgIds.h"
#include "Include/VXFunctions.h"
#include "Include/VXLog.h"

namespace {
namespace interpages {

constexpr int m = 8, h = 26, kComboW = 168, kSpinW = 98, kValueW = 100;

}  // namespace interpages
}  // namespace

void setupLegVolumeSpin(VXSpinEdit& spin) {
    spin.edit().setFieldName(L"数量");
    spin.edit().setDecimals(0);
    spin.edit().setStep(1);
    spin.setMinValue(1);
    // No upper limit in practice; the lower limit of 1 rules out a leg without volume.
    spin.setMaxValue(DBL_MAX);
    spin.edit().setText(L"1");
}

// ---------------------------------------------------------------------------
// 国内跨期

DlgSubArbitrageIntertemporal::DlgSubArbitrageIntertemporal(DlgSetArbitrageBase* dlg) : DlgSubArbitrageInterBase(dlg) {
    addChild(&m_varietyLabel);
    addChild(&m_variety);
    addChild(&m_cycleLabel);
    // A variety the combo already holds is passed on here, so the lists are filled without waiting
    // for a change of selection.
    if (const VarietyPtr& v = m_variety.getVariety()) {
        m_legA.setVariety(v);
        m_legB.setVariety(v);
    }
}

void DlgSubArbitrageIntertemporal::onVarietyChanged(ComboVarietyView*, const VarietyPtr& variety) {
    // One combo serves both legs, so they list the same contracts; buildPairs passes over a
    // contract paired with itself.
    m_legA.setVariety(variety);
    m_legB.setVariety(variety);
}

void DlgSubArbitrageIntertemporal::onSize() {
    using interpages::h;
    using interpages::m;
    const RECT r = getRect();
    const int top = r.top + Y(m), bottom = top + Y(h);
    const int labelW = m_varietyLabel.getSize(0, 0).cx;
    m_varietyLabel.setRect(RECT{r.left + X(m), top, r.left + X(m) + labelW, bottom});
    const RECT combo{r.left + 2 * X(m) + labelW, top, r.left + 2 * X(m) + labelW + X(interpages::kComboW), bottom};
    m_variety.setRect(combo);
    m_cycleLabel.setRect(RECT{combo.right + X(m), top, r.right - X(m), bottom});
    const int centre = (r.left + r.right) / 2;
    // Half a gap is taken off on this side of the centre, and leg B starts a full gap after leg A.
    // In a page 600 wide at scale 1, leg A takes 8 to 296 and leg B 304 to 592, so both are 288
    // wide.
    const RECT a{r.left + X(m), bottom + Y(m), centre - X(m) / 2, r.bottom - Y(m)};
    m_legA.setRect(a);
    m_legB.setRect(RECT{a.right + X(m), a.top, r.right - X(m), a.bottom});
}

bool DlgSubArbitrageIntertemporal::getArbCodeInfo(ArbCodeInfo& arb, const ArbFormulaCheck& formula, const LegSide& a,
                                                  const LegSide& b) {
    // The legs are copied so that both volumes can be forced to 1, whatever the caller passed in.
    LegSide one = a, two = b;
    one.volume = two.volume = 1;
    if (!fillLegs(arb, formula, one, two)) return false;
    const CodeInfoPtr infoA = a.contract.getCodeInfo(), infoB = b.contract.getCodeInfo();
    // A difference is only logged; the pair is still built.
    if (infoA->priceTick != infoB->priceTick || infoA->priceDecimals != infoB->priceDecimals)
        VXLOG_INFO("DlgSubArbitrageIntertemporal: legs {} and {} differ in step or decimals; leg A's are taken",
                   to_utf8String(infoA->getName()), to_utf8String(infoB->getName()));
    // Used for the usable-step test and the expiry date only. Unlike on the other page, the merged
    // step is not taken.
    ArbStepMerge expiry;
    expiry.addLeg(infoA->priceTick, infoA->priceDecimals, infoA->expireDate);
    expiry.addLeg(infoB->priceTick, infoB->priceDecimals, infoB->expireDate);
    // Leg A's step prices the spread; without one, leg B's, else no spread.
    if (!expiry.hasUsableStep()) {
        VXLOG_WARN("DlgSubArbitrageIntertemporal: legs {} and {} give no usable price step: the pair is skipped",
                   to_utf8String(infoA->getName()), to_utf8String(infoB->getName()));
        // By now fillLegs has already changed arb, so after false the caller has to discard it, as
        // buildPairs does.
        return false;
    }
    // Step and decimals come from the same leg, so they match. With steps of 0.2 on leg A and 0.5
    // on leg B the spread gets 0.2 and leg A's decimals.
    const CodeInfoPtr& stepLeg = ArbStepMerge::isUsableStep(infoA->priceTick) ? infoA : infoB;
    arb.priceTick = stepLeg->priceTick;
    arb.priceDecimals = stepLeg->priceDecimals;
    arb.setExpireDate(expiry.expireDate());
    return true;
}

bool DlgSubArbitrageIntertemporal::onBtnOK() {
    if (refuseEmptyLegs()) return false;
    ArbFormulaCheck formula;
    std::wstring error, warnings;
    formula.validate(L"A-B", 2, error, warnings);  // a fixed formula: its result is known
    // The callback holds the formula by reference. That works because buildPairs makes all its
    // calls before it returns, while the formula still exists; a callback stored for later would
    // need its own copy.
    return buildPairs(1, 1, [&formula](ArbCodeInfo& arb, const LegSide& a, const LegSide& b) {
        return getArbCodeInfo(arb, formula, a, b);
    });
}

// ---------------------------------------------------------------------------
// 国内跨品种

DlgSubArbitrageIntercommodity::DlgSubArbitrageIntercommodity(DlgSetArbitrageBase* dlg) : Base(dlg) {
    for (VXUIBase* v : std::initializer_list<VXUIBase*>{
             &m_labelA, &m_varietyA, &m_volumeLabelA, &m_volumeA, &m_valueA, &m_labelB, &m_varietyB,
             &m_volumeLabelB, &m_volumeB, &m_valueB, &m_formulaLabel, &m_formula, &m_formulaHint})
        addChild(v);
    setupLegVolumeSpin(m_volumeA);
    setupLegVolumeSpin(m_volumeB);
    if (const VarietyPtr& v = m_varietyA.getVariety()) {
        m_legA.setVariety(v);
        m_legB.setVariety(v);
    }
    // Fills in the values at once, before the first quote message arrives.
    refreshMarketValues();
}

void DlgSubArbitrageIntercommodity::onVarietyChanged(ComboVarietyView* view, const VarietyPtr& variety) {
    // The sender tells which leg changes. The leg gets its variety before the values are
    // refreshed, because they are read from the first row of its list.
    if (view == &m_varietyA) m_legA.setVariety(variety);
    else if (view == &m_varietyB) m_legB.setVariety(variety);
    refreshMarketValues();
}

void DlgSubArbitrageIntercommodity::onSpinChanged(VXSpinEditBase*) { refreshMarketValues(); }

void DlgSubArbitrageIntercommodity::onUserWndMsg(uint32_t id, const void* payload) {
    // Only the value texts are handled here; the leg lists receive the same message themselves and
    // repaint their rows.
    if (id == kMsgQuotesUpdated) refreshMarketValues();
    else Base::onUserWndMsg(id, payload);
}

void DlgSubArbitrageIntercommodity::refreshMarketValues() {
    auto text = [](DlgLegInfo& leg, VXSpinEdit& spin) -> std::wstring {
        // The value is that of the first listed contract, whichever rows are ticked. An empty list
        // gives an empty text.
        const CodeKey first = leg.list().rowKey(0);
        if (!first) return {};
        const auto volume = parseLegVolume(spin.edit().getText());
        // An unreadable volume is passed on as an empty key with volume 0, so arbMarketValueText
        // decides what is shown for it.
        return arbMarketValueText(volume ? first : CodeKey(), volume.value_or(0));
    };
    m_valueA.setText(text(m_legA, m_volumeA));
    m_valueB.setText(text(m_legB, m_volumeB));
}

void DlgSubArbitrageIntercommodity::onSize() {
    using interpages::h;
    using interpages::m;
    const RECT r = getRect();
    const int x0 = r.left + X(m);
    const int x1 = x0 + m_formulaLabel.getSize(0, 0).cx + X(m);
    // Both rows share this column. It is measured from leg A's volume label, which fits leg B too
    // because the two labels have the same type and text.
    const int x3 = x1 + X(interpages::kComboW) + X(m) + m_volumeLabelA.getSize(0, 0).cx + X(m);
    int top = r.top + Y(m);
    // Each call moves top down by one row, so the order of the calls is the order on screen. At
    // scale 1 in a page starting at 0 the rows begin at 8 and 42, the formula line at 76 and the
    // leg boxes at 110.
    auto row = [&](VXUIBase& label, VXUIBase& combo, VXUIBase& volumeLabel, VXUIBase& spin, VXUIBase& value) {
        const int bottom = top + Y(h);
        label.setRect(RECT{x0, top, x1, bottom});
        const RECT c{x1, top, x1 + X(interpages::kComboW), bottom};
        combo.setRect(c);
        volumeLabel.setRect(RECT{c.right + X(m), top, x3, bottom});
        const RECT s{x3, top, x3 + X(interpages::kSpinW), bottom};
        spin.setRect(s);
        value.setRect(RECT{s.right + X(m), top, s.right + X(m) + X(interpages::kValueW), bottom});
        top = bottom + Y(m);
    };
    row(m_labelA, m_varietyA, m_volumeLabelA, m_volumeA, m_valueA);
    row(m_labelB, m_varietyB, m_volumeLabelB, m_volumeB, m_valueB);
    const int bottom = top + Y(h);
    m_formulaLabel.setRect(RECT{x0, top, x1, bottom});
    const RECT f{x1, top, x1 + X(interpages::kComboW), bottom};
    m_formula.setRect(f);
    m_formulaHint.setRect(RECT{f.right + X(m), top, r.right - X(m), bottom});
    const int centre = (r.left + r.right) / 2;
    const RECT a{x0, bottom + Y(m), centre - X(m) / 2, r.bottom - Y(m)};
    m_legA.setRect(a);
    m_legB.setRect(RECT{a.right + X(m), a.top, r.right - X(m), a.bottom});
}

bool DlgSubArbitrageIntercommodity::getArbCodeInfo(ArbCodeInfo& arb, const ArbFormulaCheck& formula, const LegSide& a,
                                                   const LegSide& b) {
    if (!fillLegs(arb, formula, a, b)) return false;
    const CodeInfoPtr infoA = a.contract.getCodeInfo(), infoB = b.contract.getCodeInfo();
    ArbStepMerge merge;
    merge.addLeg(infoA->priceTick, infoA->priceDecimals, infoA->expireDate);
    merge.addLeg(infoB->priceTick, infoB->priceDecimals, infoB->expireDate);
    // Tested before the merged step is read, so a pair without a usable step never gets a price
    // step from the merge.
    if (!merge.hasUsableStep()) {
        VXLOG_WARN("DlgSubArbitrageIntercommodity: legs {} and {} give no usable price step: the pair is skipped",
                   to_utf8String(infoA->getName()), to_utf8String(infoB->getName()));
        return false;
    }
    arb.priceTick = merge.mergedStep();
    arb.priceDecimals = merge.decimals();
    // A quotient needs decimals that the legs may not have: 3500 / 2800 is 1.25. Merged decimals
    // of 0 or 1 are therefore replaced by a step of 0.01 with 2 decimals, while a merged step with
    // 2 or more decimals is kept.
    if (formula.getText().find(L'/') != std::wstring::npos && arb.priceDecimals < 2) {
        arb.priceTick = 0.01;
        arb.priceDecimals = 2;
    }
    arb.setExpireDate(merge.expireDate());
    return true;
}

bool DlgSubArbitrageIntercommodity::onBtnOK() {
    if (refuseEmptyLegs()) return false;
    const auto volumeA = parseLegVolume(m_volumeA.edit().getText());
    const auto volumeB = parseLegVolume(m_volumeB.edit().getText());
    const std::wstring& text = m_formula.getText();
    if (text.empty()) {
        showRefusal(L"公式不能为空");
        return false;
    }
    // A volume the spin would only clamp when it loses the focus.
    if (!volumeA || !volumeB) {
        // When both volumes are invalid, leg A is the one named.
        showRefusal(fmt::format(L"{} 下单手数无效", volumeA ? L"第二腿 B" : L"第一腿 A"));
        return false;
    }
    ArbFormulaCheck formula;
    std::wstring error, warnings;
    // Validated once, before any pair is built, and then shared by all pairs. An error refuses the
    // input; warnings only ask, and declining leaves the dialog open.
    if (!formula.validate(text, 2, error, warnings)) {
        showRefusal(L"套利公式不合法！\r\n" + error);
        return false;
    }
    if (!warnings.empty() && !askMultiLine(fmt::format(L"{}\r\n是否继续添加", warnings))) return false;
    // Another number of leg symbols is accepted and only noted in the log.
    if (formula.countLegSymbols() != 2)
        VXLOG_INFO("DlgSubArbitrageIntercommodity: formula {} holds {} legs", to_utf8String(text),
                   formula.countLegSymbols());
    return buildPairs(*volumeA, *volumeB, [&formula](ArbCodeInfo& arb, const LegSide& a, const LegSide& b) {
        return getArbCodeInfo(arb, formula, a, b);
    });
}
