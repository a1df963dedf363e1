#pragma once
// Numeric edits with a minus and a plus button at the right, for volumes,
// prices, ratios and counts. The value lives in the edit part's text; the
// buttons, Up and Down and the wheel step it by the edit's step, clamped to
// its range and kept on the step's grid. A click on a button leaves the
// keyboard focus (and the caret) in the edit part.

#include "Include/VXLog.h"
#include "VXCtrl/Controls/ButtonGlyphs.h"
#include "VXCtrl/Controls/VXEditNumeric.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

class VXSpinEditBase : public VXUIBase {
public:
    // Told of every change of the value.
    class INotify {
    public:
        virtual void onSpinChanged(VXSpinEditBase* spin) = 0;

    protected:
        ~INotify() = default;
    };

    using VXUIBase::VXUIBase;

    // Hooks of the edit part; all do nothing unless overridden.
    virtual void onSpinEditText() {}
    virtual void onSpinChanged() {}
    virtual void onSpinStep(int32_t) {}
    virtual void onSpinEditSetFocus() {}
    virtual void onSpinEditKillFocus() {}
    virtual void onSpinEditKey(uint32_t, uint32_t) {}
    // Whether a press on the view takes the focus away from the edit part.
    virtual bool acceptsFocusFrom(VXUIBase*) { return true; }
};

template <class Inc, class Dec, class Edit>
class VXSpinEditBaseT : public VXSpinEditBase, public VXButtonView::INotify {
public:
    // The edit part, with the spin edit's hooks.
    class _Edit : public Edit {
    public:
        explicit _Edit(VXSpinEditBaseT* spin) : Edit(spin, nullptr), m_spin(spin) {}
        bool inc(int32_t n) override {
            if (n == 0) {
                VX_ASSERT_FAIL();
                return false;
            }
            m_spin->onSpinStep(n);
            return Edit::inc(n);
        }
        void onTextChanged() override {
            Edit::onTextChanged();
            m_spin->onSpinChanged();
        }
        void onSetFocus() override {
            Edit::onSetFocus();
            m_spin->onSpinEditSetFocus();
        }
        void onKillFocus() override {
            Edit::onKillFocus();
            this->getValue();
            m_spin->onSpinEditKillFocus();
        }
        void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override {
            Edit::onKeyboard(code, key, info);
            m_spin->onSpinEditKey(code, key);
        }
        bool shouldKillFocus(VXUIBase* target, uint32_t code) override {
            if (!m_spin->acceptsFocusFrom(target)) return false;
            return Edit::shouldKillFocus(target, code);
        }

    private:
        VXSpinEditBaseT* m_spin;
    };

    explicit VXSpinEditBaseT(VXUIBase* parent)
        : VXSpinEditBase(parent), m_edit(this), m_dec(this, this), m_inc(this, this) {
        if (VXUITheme* theme = getCurrentTheme()) {
            setStyle(&theme->numericEdit);
            m_dec.setButtonStyle(&theme->transparentButton);
            m_inc.setButtonStyle(&theme->transparentButton);
        }
    }

    Edit& edit() { return m_edit; }
    Dec& minusButton() { return m_dec; }
    Inc& plusButton() { return m_inc; }

    void onButtonClicked(VXButtonView* button) override {
        if (button == &m_dec) m_edit.inc(-1);
        else if (button == &m_inc) m_edit.inc(1);
    }
    bool acceptsFocusFrom(VXUIBase* view) override { return view != &m_dec && view != &m_inc && view != this; }

    // A one-pixel frame in the style's border colour around the content, which
    // is clipped to the inner rectangle.
    void draw(VXDC& dc, const RECT& clip) override {
        const RECT r = getRect();
        const RECT old = dc.getClipRect();
        const RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        dc.setClip(intersectRect(old, inner));
        VXSpinEditBase::draw(dc, intersectRect(clip, inner));
        dc.setClip(old);
        if (const ViewStyle* s = getStyle()) dc.frameRect(r, isDisabled() ? s->disabledBorder : s->border);
    }
    SIZE getSize(int32_t width, int32_t height) override {
        const SIZE s = VXSpinEditBase::getSize(width, height);
        return SIZE{s.cx + 2, s.cy + 2};
    }

    bool setFocus() override { return m_edit.setFocus(); }
    bool isFocus() const override {
        const VXWnd* wnd = getWnd();
        return (wnd && wnd->getFocusView() == this) || m_edit.isFocus();
    }

protected:
    _Edit m_edit;
    Dec m_dec;
    Inc m_inc;
};

// The laid-out spin edit: plus at the right, minus left of it, the edit part
// filling the rest, with dividing lines.
template <class Edit>
class VXSpinEditT : public VXSpinEditBaseT<ButtonInc, ButtonDec, Edit> {
public:
    using VXSpinEditBaseT<ButtonInc, ButtonDec, Edit>::VXSpinEditBaseT;

    void setMinValue(double x) { setBounds(x, this->m_edit.maximum()); }
    void setMaxValue(double x) { setBounds(this->m_edit.minimum(), x); }

    void onSize() override {
        const RECT r = this->getRect();
        const RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        const int h = rectHeight(inner);
        const float s = this->getWnd() ? this->getWnd()->getScaleX() : 1.0f;
        const RECT plus{inner.right - h, inner.top, inner.right, inner.bottom};
        const RECT minus{plus.left - h - 1, inner.top, plus.right - h - 1, inner.bottom};
        const RECT edit{inner.left + static_cast<int>(4 * s), inner.top, minus.left - 1, inner.bottom};
        place(this->m_inc, plus);
        place(this->m_dec, minus);
        place(this->m_edit, edit);
    }

    void onPaint(VXDC& dc, const RECT&) override {
        const SpinEditStyle* style = spinStyle();
        if (!style) return;
        const VXColor bk = this->isDisabled() ? style->bkDisabled : style->background;
        if (!bk.isNone()) dc.clear(bk);
        const VXColor line = style->frame.separator;
        if (line.isNone()) return;
        const RECT r = this->getRect();
        for (int x : {this->m_edit.getRect().right, this->m_dec.getRect().right}) dc.drawLine(x, r.top, x, r.bottom, line);
    }

private:
    void setBounds(double minimum, double maximum) {
        if (minimum > maximum) {
            // A range upside down keeps the bound set last and records the fault.
            VX_ASSERT_FAIL();
            if (minimum != this->m_edit.minimum()) maximum = minimum;
            else minimum = maximum;
        }
        this->m_edit.setRange(minimum, maximum);
        if (!this->m_edit.getText().empty()) {
            this->m_edit.getValue();
            this->m_edit.repaint();
        }
    }
    static void place(VXUIBase& child, const RECT& rect) {
        if (child.getRect() != rect) child.setRect(rect);
    }
    const SpinEditStyle* spinStyle() const {
        VXUITheme* theme = getCurrentTheme();
        return theme ? &theme->spinEdit : nullptr;
    }
};

// A spin edit that reports every change of its value to an owner.
template <class Edit>
class VXSpinEditNotifyT : public VXSpinEditT<Edit> {
public:
    VXSpinEditNotifyT(VXUIBase* parent, VXSpinEditBase::INotify* owner)
        : VXSpinEditT<Edit>(parent), m_owner(owner) {}
    void onSpinChanged() override {
        if (m_owner) m_owner->onSpinChanged(this);
    }

private:
    VXSpinEditBase::INotify* m_owner;
};

using VXSpinEdit = VXSpinEditNotifyT<VXEditNumeric>;
