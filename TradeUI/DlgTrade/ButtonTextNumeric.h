#pragma once
// Order buttons that carry a price: the value (the largest finite double
// while there is none) and its text with the instrument's decimals, "--"
// without a price. ButtonTextNumericLR draws its label left of a separator
// and the price right of it (the keyboard form's "买多", "卖空", "平多",
// "平空"); the volume variant also carries a volume. UI thread only.

#include <cstdint>
#include <limits>
#include <string>

#include "VXCtrl/Controls/VXButtonView.h"

// Formats a price with `decimals` places; "--" for no price.
std::wstring priceButtonText(double price, uint8_t decimals);
// The value that stands for no price.
inline constexpr double kNoButtonPrice = std::numeric_limits<double>::max();

template <class B>
class ButtonTextNumericBase : public B {
public:
    using B::B;

    // An invalid value (see isValidSPLPrice) shows "--".
    void setValue(double price, uint8_t decimals) {
        m_text = priceButtonText(price, decimals);
        m_value = m_text == L"--" ? kNoButtonPrice : price;
        if (!this->isHidden()) this->repaint();
    }
    void clear() {
        m_value = kNoButtonPrice;
        m_text = L"--";
        if (!this->isHidden()) this->repaint();
    }
    double value() const { return m_value; }
    const std::wstring& priceText() const { return m_text; }

private:
    double m_value = kNoButtonPrice;
    std::wstring m_text = L"--";
};

class ButtonTextNumericLR : public ButtonTextNumericBase<VXButtonView> {
public:
    using ButtonTextNumericBase::ButtonTextNumericBase;
    virtual const wchar_t* label() const = 0;
    void onPaint(VXDC& dc, const RECT& clip) override;

protected:
    // The price part's text (the volume variant adds its volume).
    virtual std::wstring rightText() const { return priceText(); }
};

template <FixedStringT Label>
class ButtonTextNumericLRT : public ButtonTextNumericLR {
public:
    using ButtonTextNumericLR::ButtonTextNumericLR;
    const wchar_t* label() const override { return Label.text; }
};

template <FixedStringT Label>
class ButtonTextNumericLRVolumeT : public ButtonTextNumericLRT<Label> {
public:
    using ButtonTextNumericLRT<Label>::ButtonTextNumericLRT;
    void setVolume(int32_t volume) {
        m_volume = volume;
        if (!this->isHidden()) this->repaint();
    }
    int32_t volume() const { return m_volume; }

protected:
    std::wstring rightText() const override {
        return m_volume > 0 ? this->priceText() + L" " + std::to_wstring(m_volume) + L"手" : this->priceText();
    }

private:
    int32_t m_volume = 0;
};
