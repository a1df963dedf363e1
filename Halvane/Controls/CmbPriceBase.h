#pragma once
// The price combo of the order forms: a price edit with a minus and a plus
// button and a drop-down of price types. The user either picks a type whose
// price follows the market, or types a fixed limit price (type 3). It knows
// its instrument, so that it shows the instrument's decimals and step, refuses
// the market price where the exchange or the instrument does not accept it,
// and turns a market-following type into a typed price from the current
// quote. The inner parts report through the five operations of CmbPriceBase,
// which pass them on to the owner. UI thread only.

#include <cstdint>

#include "VXCtrl/Controls/VXEditPrice.h"
#include "VXQuotation/CodeKey.h"

class QuoteData;

class CmbPriceBase : public VXUIBase {
public:
    static constexpr uint8_t kLimit = 3;    // a typed price
    static constexpr uint8_t kCounter = 2;  // the safe type every fallback takes

    // The owner (an order form).
    class INotify {
    public:
        virtual void onCmbPriceEditText(VXUIBase* /*edit*/) {}
        virtual void onCmbPriceEditSetFocus(VXUIBase* /*edit*/) {}
        virtual void onCmbPriceEditKillFocus(VXUIBase* /*edit*/) {}
        // The typed value changed.
        virtual void onCmbPriceValueChanged(CmbPriceBase* /*combo*/) {}
        // The price type changed to `type`.
        virtual void onCmbPriceTypeChanged(CmbPriceBase* /*combo*/, uint8_t /*type*/) {}

    protected:
        ~INotify() = default;
    };

    CmbPriceBase(VXUIBase* parent, INotify* owner) : VXUIBase(parent), m_owner(owner) {}

    // The relays: each passes to the owner, the last two with this combo.
    virtual void onCmbPriceEditText(VXUIBase* edit);
    virtual void onCmbPriceEditSetFocus(VXUIBase* edit);
    virtual void onCmbPriceEditKillFocus(VXUIBase* edit);
    virtual void onCmbPriceValueChanged(VXUIBase* edit);
    virtual void onCmbPriceTypeChanged(VXUIBase* edit, uint8_t type);

    // What the edit asks of its combo.
    virtual void onEditBeforeChange() = 0;
    virtual bool stepPrice(int32_t n) = 0;  // true: the typed value may move
    virtual void toggleList() = 0;

    uint8_t getPriceType() const { return m_type; }
    bool isMarketOff() const { return m_marketOff; }
    const CodeKey& getCode() const { return m_key; }

    // Whether the instrument refuses the market price: SHFE and INE, a
    // combination, an option outside CZCE. Without a record it is allowed.
    static bool refusesMarketPrice(const CodeKey& key);
    // The price a market-following type stands for on one side of a quote:
    // the opposite best price for 1 and 2, the own side's best for 4, each
    // falling back to the latest usable price; 5, 6, 7 the quote's price of
    // that type; 9 the upper limit for a buy, the lower for a sell; 3 is 0 (the typed price counts). Another type: 0 and a record.
    static double priceOfType(bool buy, uint8_t type, const QuoteData& quote);

protected:
    INotify* m_owner;  // may be null: nothing is passed on
    uint8_t m_type = kCounter;
    bool m_marketOff = false;
    CodeKey m_key;
};

// The combo's price edit: typing over a type's name turns it into a typed
// price; leaving the edit takes the typed number. It reaches its combo
// through the spin edit it sits in.
class CmbPrice_Edit : public VXEditPrice {
public:
    using VXEditPrice::VXEditPrice;

    bool inc(int32_t n) override;
    void onBeforeEdit() override;
    void onTextChanged() override;
    void onSetFocus() override;
    void onKillFocus() override;
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override;
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override;

private:
    // The combo two levels up; null (a record) for an edit used elsewhere.
    CmbPriceBase* combo();
};
