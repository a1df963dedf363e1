#pragma once
// The spread panel's quote box: the best ask and bid of every leg of the
// selected user spread (up to four legs) or exchange combination (two legs).
// When the selection is a spread position whose legs are out of balance it
// shows per-leg buttons that send a leg order at once, without confirmation:
// "缺腿补仓" opens what a leg lacks, "多腿平仓" closes what a leg holds beyond
// the complete position. A button is disabled after its send until the
// buttons are recomputed from the position (1041, 1051, 1057), so that a
// second click cannot send the leg twice. UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "TradeUI/DlgTrade/DlgFiveQuoteBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXQuotation/CodeKey.h"

class AccountBase;
class ArbCodeInfo;
class RootSmartOrderBase;
class ArbPosInfo;
class DlgArbQuote;

// One leg of the held spread position against the complete position.
struct LegMissInfo {
    std::weak_ptr<AccountBase> account;
    CodeKey code;
    char direction = 0;  // the side the position holds the leg on
    char hedgeFlag = '1';
    uint8_t orderCondition = 1;
    int32_t missVolume = 0;
    int32_t moreVolume = 0;
    // Opening lots of the leg's side still in the book in its account (the
    // spread order's own leg order among them).
    int32_t workingVolume = 0;
};

class DlgArbQuote : public DlgFiveQuoteBase, public VXButtonView::INotify {
public:
    static constexpr int kMaxLegs = 4;
    static constexpr const wchar_t* kCloseText = L"多腿平仓";
    static constexpr const wchar_t* kOpenText = L"缺腿补仓";

    class Button : public ButtonRadiusView {
    public:
        Button(DlgArbQuote* owner, char direction);

        const wchar_t* getText(wchar_t* buffer, size_t capacity) override;
        // Sends the leg order; refused (nothing sent) for a volume below 1, an
        // account that is gone or a disabled button (its leg order still works).
        bool sendLegOrder();
        // Whether the button must stay disabled when recomputed to this kind
        // and volume: its leg order works, or ended with a fill the position
        // has not shown yet (the figure is still the one it was sent against).
        bool waitsForItsOrder(uint8_t kind, int32_t volume) const;
        // Forgets the order sent (another position shown).
        void forgetSent();

        char direction() const { return m_direction; }
        uint8_t kind = 0;  // 0 "多腿平仓", 1 "缺腿补仓"
        std::weak_ptr<AccountBase> account;
        char hedgeFlag = '1';
        uint8_t orderCondition = 1;
        CodeKey code;
        int32_t volume = 0;

    private:
        DlgArbQuote* m_owner;
        char m_direction;
        std::weak_ptr<RootSmartOrderBase> m_sent;  // the leg order started last; owned by its account
        int32_t m_sentVolume = 0;                  // the figure it was sent against
        uint8_t m_sentKind = 0;
    };

    DlgArbQuote(DlgTradeBase* owner, DlgFiveQuoteBase::INotify* notify);

    void setSelItemKey(const SelItemKey& item) override;
    void onUserWndMsg(uint32_t id, const void* payload) override;

    // The legs' trade keys: the spread's, else the two of a combination.
    std::vector<CodeKey> legKeys() const;
    // One row per leg of the selected spread position; empty without one.
    std::vector<LegMissInfo> getLegMissMore() const;
    // Places, fills, shows and hides the eight leg buttons.
    void updateLegButtons();
    Button& button(int i) { return *m_buttons[static_cast<size_t>(i)]; }

    SIZE getSize(int32_t width, int32_t height) override;
    void onSize() override { updateLegButtons(); }
    void onPaint(VXDC& dc, const RECT& clip) override;
    void onButtonClicked(VXButtonView* button) override;

private:
    // The frame's current item (empty without a frame).
    SelItemKey selItem() const;

    std::shared_ptr<ArbCodeInfo> m_arb;
    std::shared_ptr<const CodeInfo> m_combination;
    SelItemKey m_item;  // the item last given, for boxes without a frame
    std::array<Button*, 2 * kMaxLegs> m_buttons{};  // children, owned by the view tree
};
