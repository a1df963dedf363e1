#pragma once
// The modal dialog "修改套利合约": the custom formula page filled from one
// spread instrument. "确定" checks again that the spread still exists and is
// not in use, builds the new definition from the page and lets the catalogue
// replace the old one under the same code; every refusal keeps the dialog
// open with the user's input. The opener builds it on its stack.

#include <memory>

#include "Halvane/Frame/DlgSetArbitrageBase.h"
#include "Halvane/Frame/DlgSubArbitrageCustom.h"
#include "Halvane/Login/DlgModalBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"

class DlgModArbitrage : public DlgModalBase, public DlgSetArbitrageBase {
public:
    static constexpr int kWidth = 830, kHeight = 380;

    explicit DlgModArbitrage(VXWnd* owner);
    ~DlgModArbitrage() override;

    // The list the block editor shows and the spread to change.
    void fill(std::shared_ptr<BlockCustomBase> list, const std::shared_ptr<ArbCodeInfo>& arb);
    // "确定" without the button: true when the spread was replaced.
    bool apply();

    DlgSubArbitrageCustom& page() { return m_page; }
    VXButtonView& okButton() { return m_ok; }
    VXButtonView& closeButton() { return m_close; }

    void onSize() override;
    SIZE getSize(int32_t width, int32_t height) override;
    void onButtonClicked(VXButtonView* button) override;

private:
    VXButtonConstT<L"确定", ButtonBorderRadiusView> m_ok{nullptr, this};
    VXButtonConstT<L"关闭", ButtonBorderRadiusView> m_close{nullptr, this};
    DlgSubArbitrageCustom m_page{this};
    CodeKey m_key;
};
