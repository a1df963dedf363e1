#pragma once
// The small fixed-choice lists of the order panels and the combos over them.
// The hedge list offers what the instrument's exchange allows (套利 only on
// CFFEX); the order-condition list offers the time and volume conditions of
// the exchange, the instrument's class and the price type. An owner calls
// setCode whenever its instrument or price type changes; the current value
// can change with it, which only the answer tells (the owner repaints and
// reads it back). UI thread only.

#include <cstdint>
#include <span>

#include "Trade/VXTrade/TradeType.h"
#include "VXCtrl/List/PopCmbListViewT.h"
#include "VXCtrl/List/VXComboBoxListCheck.h"
#include "VXCtrl/List/VXComboBoxViewBaseT.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXQuotation/CodeInfo.h"

class ListHedgeTypes : public VXComboBoxListCheck {
public:
    struct Row {
        const wchar_t* text;
        char flag;
    };
    static constexpr Row kRows[] = {{L"投机", '1'}, {L"保值", '3'}, {L"套利", '2'}};
    static constexpr int32_t kExchangeCFFEX = 4;

    using VXComboBoxListCheck::VXComboBoxListCheck;

    // The instrument's exchange; true when the current flag had to fall back to '1'.
    bool setCodeInfo(const CodeInfo* info);
    // The same through a key; a key that is no exchange instrument counts as none.
    bool setCode(const CodeKey& key);
    // The same by exchange number (a variety's; 0 for none).
    bool setExchange(int32_t exchange);
    // The row's flag when offered, else 0; true when the current flag changed.
    bool selectIndex(int32_t row);
    bool isOffered(char flag);

    char hedgeType() const { return m_flag; }
    void setHedgeTypeRaw(char flag) { m_flag = flag; }
    int32_t exchange() const { return m_exchange; }

    int32_t getRowCount() override { return m_exchange == kExchangeCFFEX ? 3 : 2; }
    std::wstring getRowText(int32_t row) override;
    int32_t getCurRow() override;

private:
    int32_t m_exchange = kExchangeCFFEX;
    char m_flag = '1';
};

class ListOrderConditionTypes : public VXComboBoxListCheck {
public:
    struct Item {
        const wchar_t* text;
        uint8_t condition;
    };
    static constexpr Item kListA[] = {{L"GFD", 1}, {L"FOK", 2}, {L"FAK", 3}, {L"GIS", 4}};
    static constexpr Item kListB[] = {{L"GFD", 1}, {L"FAK", 3}};
    static constexpr Item kListC[] = {
        {L"优一档即成剩撤", 5}, {L"优一档剩转限价", 6}, {L"优五档即成剩撤", 7}, {L"优五档剩转限价", 8}};

    using VXComboBoxListCheck::VXComboBoxListCheck;

    // The mode of an instrument (none: mode 0) and a price type; true when
    // the current condition had to become the list's first.
    bool setMode(const CodeInfo* info, uint8_t priceType);
    bool setCode(const CodeKey& key, uint8_t priceType);
    // The row's condition when below the count, else 0; true when it changed.
    bool selectIndex(int32_t row);

    uint8_t mode() const { return m_mode; }
    uint8_t condition() const { return m_condition; }
    void setConditionRaw(uint8_t c) { m_condition = c; }

    // 3, 4, 2, 3, 4 rows for modes 0 to 4; another mode counts 3 with a record.
    int32_t getRowCount() override;
    std::wstring getRowText(int32_t row) override;
    int32_t getCurRow() override;

private:
    std::span<const Item> items() const;

    uint8_t m_mode = 0;
    uint8_t m_condition = 1;
};

// The closed combos: the current value's text on the face.
class ComboHedgeTypes : public VXUIBaseFrame<VXComboBoxViewBaseT<ListHedgeTypes>> {
public:
    class INotify {
    public:
        virtual void onHedgeTypeChanged(ComboHedgeTypes* combo) = 0;

    protected:
        ~INotify() = default;
    };

    // owner may be null (then nobody hears of a choice).
    explicit ComboHedgeTypes(VXUIBase* parent, INotify* owner = nullptr);

    char getHedgeType() { return dropList().hedgeType(); }
    // Set by the owner: a flag not offered becomes 0; repaints, tells nobody.
    void setHedgeType(char flag);
    bool setCode(const CodeKey& key);
    bool setExchange(int32_t exchange);

    void selectRow(int32_t row) override;
    void drawSelItem(VXDC& dc, const RECT& textRect) override;

private:
    INotify* m_owner;
};

class ComboOrderConditionTypes : public VXUIBaseFrame<VXComboBoxViewBaseT<ListOrderConditionTypes>> {
public:
    class INotify {
    public:
        virtual void onOrderConditionChanged(ComboOrderConditionTypes* combo) = 0;

    protected:
        ~INotify() = default;
    };

    explicit ComboOrderConditionTypes(VXUIBase* parent, INotify* owner = nullptr);

    uint8_t getCondition() { return dropList().condition(); }
    bool setCode(const CodeKey& key, uint8_t priceType);
    // The row's condition (0 past the last row); true when it changed.
    bool selectIndex(int32_t row);

    void selectRow(int32_t row) override;
    void drawSelItem(VXDC& dc, const RECT& textRect) override;

private:
    INotify* m_owner;
};

// The pop-up forms, for the spread order panel's grid cells.
using PopListHedgeTypes = PopCmbListViewT<ListHedgeTypes>;
using PopListOrderConditionTypes = PopCmbListViewT<ListOrderConditionTypes>;

// The instrument's price tick; false (tick 0) when the key is no exchange
// instrument or its tick is no valid number.
bool getCodePriceTick(const CodeKey& key, double& tick);
