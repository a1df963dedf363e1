/*
 * Moves the order options between the configuration and the page's controls, and lays those
 * controls out. The check boxes load, restore and save themselves through forEachBox, while "t4"
 * and "t14" are translated here to and from two radio groups. Calls ending in Unsafe are made with
 * tradeLock held, shared for reading and exclusive for writing.
 */
#include "TradeUI/DlgSetting/DlgTradeConfigure_Order.h"

#include <mutex>
#include <shared_mutex>

#include "Include/VXLog.h"
#include "VXCtrl/Theme/VXUITheme.h"

DlgTradeConfigure_Order::DlgTradeConfigure_Order(Configs& configs) : DlgTradeConfigureBase(configs) {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->dialogPanel);
}

DlgTradeConfigure_Order::~DlgTradeConfigure_Order() {
    // Empties the groups while their radios still exist. Members are destroyed in reverse order of
    // declaration, so the radios go before the groups that refer to them.
    popupGroup.clear();
    reverseGroup.clear();
}

void DlgTradeConfigure_Order::load() {
    forEachBox([this](auto& box) { box.load(m_configs); });
    bool strange = false;
    {
        // The lock covers only this raw read of "t4"; its block ends before the Configs getters
        // below are called.
        std::shared_lock lock(m_configs.tradeLock());
        const JsonMutBase t4 = m_configs.getTradeObjUnsafe().get("t4");
        strange = t4.isUInt() && t4.toUInt() > 1;
    }
    // A number beyond the two modes shows the safe one, so "确定" keeps nobody in
    // the open-first mode they never chose.
    if (strange) VX_ASSERT_FAIL();
    reverseGroup.select(m_configs.getReverseMode() == 1 ? static_cast<VXButtonView*>(&openFirst) : &closeFirst);
    popupGroup.select(m_configs.isAutoConfirmPopup() ? static_cast<VXButtonView*>(&popupAsk) : &popupSkip);
}

// Changes the controls only; the configuration sees these defaults when save runs.
void DlgTradeConfigure_Order::restore() {
    forEachBox([](auto& box) { box.restore(); });
    reverseGroup.select(&closeFirst);
    popupGroup.select(&popupAsk);
}

void DlgTradeConfigure_Order::save() {
    forEachBox([this](auto& box) { box.save(m_configs); });
    {
        std::unique_lock lock(m_configs.tradeLock());
        // Any selection other than closeFirst writes 1, so this counts on load or restore having
        // selected one of the two. The block releases the lock before the next one is taken, as
        // one thread must not lock the same shared mutex twice.
        m_configs.setTradeUIntUnsafe("t4", reverseGroup.selected() == &closeFirst ? 0 : 1);
    }
    std::unique_lock lock(m_configs.tradeLock());
    m_configs.setTradeBoolUnsafe("t14", popupGroup.selected() == &popupAsk);
}

void DlgTradeConfigure_Order::onSize() {
    const RECT r = getRect();
    const int left = r.left + X(kMargin), right = r.right - X(kMargin), h = Y(kRow);
    int top = r.top + Y(kMargin);
    // Places a full-width view and moves top past it and its gap, so the order of the calls below
    // is the order on screen.
    auto row = [&](VXUIBase& v, int gapAfter) {
        v.setRect(RECT{left, top, right, top + h});
        top += h + Y(gapAfter);
    };
    row(t1, kGap);
    row(t2, kGap);
    row(t3, kGap);
    row(t11, kGap);
    // "t13" as wide as its text, its two choices after it on the same row.
    int x = left + t13.getSize(0, h).cx;
    t13.setRect(RECT{left, top, x, top + h});
    for (VXUIBase* radio : {static_cast<VXUIBase*>(&popupAsk), static_cast<VXUIBase*>(&popupSkip)}) {
        x += X(kSpace);
        const int w = radio->getSize(0, h).cx;
        radio->setRect(RECT{x, top, x + w, top + h});
        x += w;
    }
    top += h + Y(kGap);
    row(t15, kGap);
    // The line is one pixel thick at any scale, while the space after it is scaled.
    rule1.setRect(RECT{left, top, right, top + 1});
    top += 1 + Y(kSpace);
    row(reverseLabel, kGap);
    row(closeFirst, kGap);
    row(openFirst, kSpace);
    rule2.setRect(RECT{left, top, right, top + 1});
    top += 1 + Y(kSpace);
    const int labelEnd = left + confirmLabel.getSize(0, h).cx;
    confirmLabel.setRect(RECT{left, top, labelEnd, top + h});
    // Measured from the page's edge, not from the margin or the label, so the second column stays
    // put whatever the label's width. The first column fills the room between the label and this
    // point.
    const int split = r.left + X(kConfirmSplit);
    VXUIBase* cells[3][2] = {{&t7, &t10}, {&t16, &t9}, {&t8, &t12}};
    for (auto& cell : cells) {
        cell[0]->setRect(RECT{labelEnd, top, split, top + h});
        cell[1]->setRect(RECT{split, top, right, top + h});
        top += h;
    }
}
