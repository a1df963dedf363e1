/*
 * Shows the order limits as check boxes, some followed by a threshold edit, and moves them between
 * the controls and the configuration. Two tables drive everything: one lists the switches in
 * display order, the other ties each threshold to a switch by index. editAfter follows that tie
 * for both save and onSize, so a threshold is stored and placed together with its switch.
 * takeValues has to pass before save, whose conversions no longer refuse anything.
 */
#include "TradeUI/DlgSetting/DlgTradeConfigureRiskControl.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <shared_mutex>

#include "Halvane/Configure/Configs.h"
#include "VXCtrl/Theme/VXUITheme.h"

// The order here is the order on the page, and the thresholds refer to it by index: inserting a
// switch means renumbering kEditSettings and perhaps kUpperBoxes.
const DlgTradeConfigureRiskControl::BoxSetting DlgTradeConfigureRiskControl::kBoxSettings[kBoxes] = {
    {L"单笔最大下单量限制", "r1", false},
    {L"市价下单手数超过对手盘盘口", "r3", false},
    {L"下单手数超过交易所规定单笔最大手数时", "r5", true},
    {L"平仓或平今手续费超过开仓时", "r6", false},
    {L"下单合约的买卖盘口价差超过", "r7", false},
    {L"下单价格超过合约当前最新价", "r9", false},
    {L"平仓时需要撤销先前挂单", "r11", false},
    {L"防止自成交", "r12", false},
    {L"当日账户权益亏损幅度达到", "r13", false},
    {L"当日账户保证金占用率将超过", "r15", false},
    {L"冷门合约开仓时", "r17", false},
};

// The second value is an index into kBoxSettings, not a member number: "r14" has 8, the box of
// "r13".
const DlgTradeConfigureRiskControl::EditSetting DlgTradeConfigureRiskControl::kEditSettings[kEdits] = {
    {"r2", 0, L"手", false},          {"r4", 1, L"倍", false},
    {"r8", 4, L"个价位", false},      {"r10", 5, L"个价位", false},
    {"r14", 8, L"%时，限制开仓", true}, {"r16", 9, L"%时，限制开仓", true},
};

DlgTradeConfigureRiskControl::DlgTradeConfigureRiskControl(Configs& configs) : DlgTradeConfigureBase(configs) {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->dialogPanel);
    for (size_t i = 0; i < kBoxes; ++i) m_boxes[i] = std::make_unique<Box>(kBoxSettings[i].text, this, nullptr);
    for (size_t i = 0; i < kEdits; ++i) {
        m_edits[i] = std::make_unique<Edit>(this, nullptr);
        m_edits[i]->setStep(kEditSettings[i].real ? 0.01 : 1);
        // A count may go up to 4294967295, the largest value its stored type holds.
        m_edits[i]->setRange(0, kEditSettings[i].real ? 1e9 : std::numeric_limits<uint32_t>::max());
        // The edit carries its switch's text as its name, so a refusal can say which threshold is
        // meant.
        m_edits[i]->setFieldName(kBoxSettings[kEditSettings[i].box].text);
        if (VXUITheme* theme = getCurrentTheme()) m_edits[i]->setStyle(&theme->dialogPanel);
        m_units[i] = std::make_unique<Unit>(kEditSettings[i].unit, this);
    }
}

DlgTradeConfigureRiskControl::Box* DlgTradeConfigureRiskControl::box(std::string_view key) {
    for (size_t i = 0; i < kBoxes; ++i)
        if (key == kBoxSettings[i].key) return m_boxes[i].get();
    return nullptr;
}

DlgTradeConfigureRiskControl::Edit* DlgTradeConfigureRiskControl::edit(std::string_view key) {
    for (size_t i = 0; i < kEdits; ++i)
        if (key == kEditSettings[i].key) return m_edits[i].get();
    return nullptr;
}

// The result points into kEditSettings itself, so callers get the index of the matching edit and
// unit by subtracting the table's start.
const DlgTradeConfigureRiskControl::EditSetting* DlgTradeConfigureRiskControl::editAfter(size_t box) const {
    for (const EditSetting& e : kEditSettings)
        if (e.box == box) return &e;
    return nullptr;
}

uint32_t DlgTradeConfigureRiskControl::countOf(VXEditNumeric& edit) {
    const double v = edit.getValue();
    // Written as a negation so that NaN gives 0 as well, along with zero and negative values.
    if (!(v > 0)) return 0;
    // Clamped before the cast, because converting a double beyond the range of uint32_t is
    // undefined.
    if (v >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(v);
}

double DlgTradeConfigureRiskControl::realOf(VXEditNumeric& edit) {
    const double v = edit.getValue();
    return std::isfinite(v) && v > 0 ? v : 0.0;
}

void DlgTradeConfigureRiskControl::load() {
    // Read under the lock, shown after it: no lock is held across the controls.
    std::array<bool, kBoxes> on{};
    std::array<double, kEdits> values{};
    {
        // One shared hold covers all the reads, so the page shows switches and thresholds of the
        // same moment.
        std::shared_lock lock(m_configs.tradeLock());
        for (size_t i = 0; i < kBoxes; ++i) on[i] = m_configs.getTradeBoolUnsafe(kBoxSettings[i].key, kBoxSettings[i].def);
        for (size_t i = 0; i < kEdits; ++i) {
            const EditSetting& e = kEditSettings[i];
            values[i] = e.real ? m_configs.getTradeRealUnsafe(e.key)
                               : static_cast<double>(m_configs.getTradeUIntUnsafe(e.key));
        }
    }
    for (size_t i = 0; i < kBoxes; ++i)
        if (m_boxes[i]->isChecked() != on[i]) m_boxes[i]->setChecked(on[i]);
    // 0 leaves an empty edit empty: "no limit" shows as nothing typed.
    for (size_t i = 0; i < kEdits; ++i) m_edits[i]->setValue(values[i]);
}

void DlgTradeConfigureRiskControl::restore() {
    for (size_t i = 0; i < kBoxes; ++i)
        if (m_boxes[i]->isChecked() != kBoxSettings[i].def) m_boxes[i]->setChecked(kBoxSettings[i].def);
    // Thresholds have no default in the table: they are emptied, which save stores as 0.
    for (auto& e : m_edits) e->setEmpty();
}

// Thresholds are checked even when their switch is off, since save stores them all the same. The
// first refused one gets the focus and ends the check.
bool DlgTradeConfigureRiskControl::takeValues() {
    for (auto& edit : m_edits) {
        if (edit->getText().empty()) continue;
        if (edit->takeValue()) continue;
        edit->setFocus();
        return false;
    }
    return true;
}

void DlgTradeConfigureRiskControl::save() {
    for (size_t i = 0; i < kBoxes; ++i) {
        // The lock is taken anew for each switch and released at the end of the pass, also by the
        // continue. A reader may find earlier pairs new and later ones old, but never half a pair.
        std::unique_lock lock(m_configs.tradeLock());
        m_configs.setTradeBoolUnsafe(kBoxSettings[i].key, m_boxes[i]->isChecked());
        const EditSetting* e = editAfter(i);
        if (!e) continue;
        Edit& edit = *m_edits[static_cast<size_t>(e - kEditSettings)];
        if (e->real) m_configs.setTradeRealUnsafe(e->key, realOf(edit));
        else m_configs.setTradeUIntUnsafe(e->key, countOf(edit));
    }
}

// Both lambdas share top by reference: sized places a control at the current top, and boxRow moves
// it down after its row, so the order of the calls is the order on the page.
void DlgTradeConfigureRiskControl::onSize() {
    const RECT r = getRect();
    const int left = r.left + X(kMargin), h = Y(kRow);
    int top = r.top + Y(kMargin);
    auto sized = [&](VXUIBase& v, int x) {
        // Each text control takes the width it asks for at the row's height, so edits start right
        // after their switch's text and do not form a column.
        const int w = v.getSize(0, h).cx;
        v.setRect(RECT{x, top, x + w, top + h});
        return x + w;
    };
    auto boxRow = [&](size_t i) {
        const int end = sized(*m_boxes[i], left);
        if (const EditSetting* e = editAfter(i)) {
            const size_t k = static_cast<size_t>(e - kEditSettings);
            const int editLeft = end + X(kSpace);
            m_edits[k]->setRect(RECT{editLeft, top, editLeft + X(kEditW), top + h});
            sized(*m_units[k], editLeft + X(kEditW) + X(kSpace));
        }
        top += h + Y(kGap);
    };
    sized(m_heading, left);
    top += h + Y(kGap);
    for (size_t i = 0; i < kUpperBoxes; ++i) boxRow(i);
    // Turns the small gap after the last upper row into the wider one. At scale 1 the heading is
    // at 8, the first box at 36, eight rows of 28 reach 260, the rule lies at 266 and the lower
    // block starts at 275.
    top += Y(kSpace) - Y(kGap);
    m_rule.setRect(RECT{left, top, r.right - X(kMargin), top + 1});
    top += 1 + Y(kSpace);
    for (size_t i = kUpperBoxes; i < kBoxes; ++i) boxRow(i);
}
