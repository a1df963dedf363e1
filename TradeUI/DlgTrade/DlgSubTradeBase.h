#pragma once
// The base of the order forms in the middle of an order panel frame: a link to
// its frame (it adds itself as the frame's child), the closeMode flag that a
// double-clicked position row sets, and two small controls the forms share: a
// text button carrying an integer (the quick volumes) and the instrument combo
// with a lock box. While the lock box is ticked the frame ignores the window
// group's item changes. UI thread only.

#include <cstdint>

#include "Halvane/Controls/ComboCodeView.h"
#include "Trade/VXTrade/SelItemKey.h"
#include "VXCtrl/Controls/ButtonImage.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXUIBaseMixins.h"
#include "VXCtrl/VXUIBase.h"

class DlgTradeBase;

class DlgSubTradeBase : public VXUIBaseMouseLess<VXUIBase> {
public:
    // A text button that carries a fixed text and an integer value.
    template <FixedStringT Text, int32_t Value, class B = ButtonBorderRadiusView>
    class _ButtonNumeric : public B {
    public:
        static constexpr int32_t kValue = Value;
        using B::B;
        const wchar_t* getText(wchar_t*, size_t) override { return Text.text; }
        int32_t value() const { return Value; }
    };

    // The instrument combo with a lock box left of its drop-down square. Setting
    // an instrument shows it only when the combo takes it and does not show it
    // already, and then tells the owner.
    template <class Combo>
    class CmbCodeLockT : public Combo, public VXButtonView::INotify {
    public:
        CmbCodeLockT(VXUIBase* parent, ComboCodeView_INotify* owner) : Combo(parent, owner), m_lock(this, this) {
            m_lock.setImages(VXBitmapMultiState::create(L"BtnLocked.png", 3),
                             VXBitmapMultiState::create(L"BtnUnlocked.png", 3));
        }

        bool isLocked() const { return m_lock.isChecked(); }
        void setLocked(bool locked) {
            m_lock.setChecked(locked);
            m_lock.repaint();
        }
        VXCheckBoxIconViewMultiState& lockBox() { return m_lock; }

        // True when the instrument was taken (and the owner told).
        bool setCode(const CodeKey& key) {
            if (!key || !this->acceptCode(key) || CodeKey::isSameCode(key, this->getCodeKey())) return false;
            this->m_key = key;
            this->updateText();
            if (this->owner()) this->owner()->onCodeChanged(this, &this->m_key);
            return true;
        }
        // The combo shows no instrument.
        void clearCode() { this->setCodeKey(CodeKey()); }

        void onButtonClicked(VXButtonView*) override {}  // the box toggles itself

        void onSize() override {
            const RECT r = this->getContentRect();
            const int32_t square = r.bottom - r.top;
            const int32_t gap = static_cast<int32_t>(4 * this->scale());
            const RECT lock{r.right - square - gap - square, r.top, r.right - square - gap, r.bottom};
            if (!(m_lock.getRect() == lock)) m_lock.setRect(lock);
            const RECT edit{r.left + gap, r.top, std::max(r.left + gap, lock.left - gap), r.bottom};
            if (!(this->edit().getRect() == edit)) this->edit().setRect(edit);
        }

    private:
        VXCheckBoxIconViewMultiState m_lock;
    };

    explicit DlgSubTradeBase(DlgTradeBase* frame);

    DlgTradeBase* frame() const { return m_frame; }
    bool isCloseMode() const { return m_closeMode; }

    virtual bool isCodeLocked() const = 0;
    // Takes the frame's stored item.
    virtual void setSelItemKey(const SelItemKey& item);
    virtual void disableTrade() = 0;
    virtual void enableTrade() = 0;
    // Before any handling: the selection messages end closeMode, a
    // double-clicked position row starts it.
    virtual void onPreUserWndMsg(uint32_t id, const void* payload);
    virtual void onUserWndMsg(uint32_t id, const void* payload);
    virtual void onLayoutModeChanged(bool /*narrow*/) {}
    // Trading follows the frame's isTradable.
    virtual void updateTradeEnabled();

protected:
    void setCloseMode(bool on) { m_closeMode = on; }

private:
    DlgTradeBase* m_frame;  // the owner; this form is its child
    bool m_closeMode = false;
};
