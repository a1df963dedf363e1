/*
 * Carries one instrument into the page and later writes the page back to CodeInfos under the key
 * kept in between. fill has to run before apply, since it stores m_key. apply looks the instrument
 * up again by that key instead of holding the object, so a deletion or a use that began while the
 * dialog was open is noticed. A click on m_ok closes the dialog only when apply returns true.
 */
#include "Halvane/Frame/DlgModArbitrage.h"

#include <new>

#include "Include/VXLog.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXQuotation/CodeInfos.h"

namespace {
namespace modarb {

constexpr int m = 8, kButtonW = 80, kButtonH = 20;

}  // namespace modarb
}  // namespace

DlgModArbitrage::DlgModArbitrage(VXWnd* owner) : DlgModalBase(owner, L"修改套利合约", SIZE{kWidth, kHeight}) {
    addChild(&m_ok);
    addChild(&m_close);
    addChild(&m_page);
}

DlgModArbitrage::~DlgModArbitrage() = default;

SIZE DlgModArbitrage::getSize(int32_t, int32_t) { return SIZE{X(kWidth), Y(kHeight)}; }

void DlgModArbitrage::fill(std::shared_ptr<BlockCustomBase> list, const std::shared_ptr<ArbCodeInfo>& arb) {
    setTargetList(std::move(list));
    if (!arb) {
        VX_ASSERT_FAIL();
        return;
    }
    m_key = arb->getCodeKey();
    m_page.nameEdit().setText(arb->name);
    // Capped at the page's rows, so an instrument with more legs than kLegRows cannot index past
    // them.
    const uint32_t legs = std::min<uint32_t>(arb->getLegCount(), DlgSubArbitrageCustom::kLegRows);
    for (uint32_t i = 0; i < legs; ++i)
        m_page.leg(static_cast<int>(i)).setLeg(arb->getLegKey(i), arb->getLegAccountId(i),
                                               arb->getHedgeType(static_cast<int>(i)), arb->getLegScale(i));
    m_page.formulaEdit().setText(arb->getFormulaText());
    m_page.checkFormula();
}

bool DlgModArbitrage::apply() {
    CodeInfos& infos = CodeInfos::getInstance();
    // A key that fill never set yields null here and ends in the same refusal as a deleted
    // instrument.
    const std::shared_ptr<ArbCodeInfo> old = m_key ? infos.getArbCodeInfoByKey(m_key) : nullptr;
    if (!old || old->isDeleted()) {
        showErrorEx(this, L"套利合约已经删除");
        return false;
    }
    if (old->isInUse()) {
        showErrorEx(this, L"该套利合约在交易中无法修改");
        return false;
    }
    ArbCodeInfo* raw = new (std::nothrow) ArbCodeInfo();
    if (!raw) {
        showErrorEx(this, L"内存不足");
        return false;
    }
    std::shared_ptr<ArbCodeInfo> arb(raw);
    // The page writes into a new object, so a refusal by the page drops that object and leaves old
    // as it was.
    if (!m_page.getArbCodeInfo(*arb, true, m_key)) return false;
    if (!infos.modArbCode(m_key, arb)) {
        showErrorEx(this, L"修改失败");
        return false;
    }
    return true;
}

void DlgModArbitrage::onButtonClicked(VXButtonView* button) {
    if (button == &m_close) close(DlgResult::Dismiss);
    else if (button == &m_ok && apply()) close(DlgResult::Yes);
}

void DlgModArbitrage::onSize() {
    using modarb::m;
    const RECT c = getRect();
    // At scale 1 the strip is 20 + 2 * 8 = 36 pixels high; the page gets the rest.
    const int strip = Y(modarb::kButtonH) + 2 * Y(m);
    m_page.setRect(RECT{c.left, c.top, c.right, c.bottom - strip});
    const RECT close{c.right - X(m) - X(modarb::kButtonW), c.bottom - Y(m) - Y(modarb::kButtonH), c.right - X(m),
                     c.bottom - Y(m)};
    m_close.setRect(close);
    m_ok.setRect(RECT{close.left - X(m) - X(modarb::kButtonW), close.top, close.left - X(m), close.bottom});
}
