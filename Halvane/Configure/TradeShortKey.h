#pragma once
// Keyboard-trading shortcuts: a key with modifiers, the action it runs in the
// keyboard order panel, and the texts of the keyboard settings grid.

#include <cstddef>
#include <cstdint>
#include <vector>

// A key with modifiers; key code 0 means no key.
struct _tagKeyShortcut {
    static constexpr uint8_t kCtrl = 1;
    static constexpr uint8_t kShift = 2;
    static constexpr uint8_t kAlt = 4;

    uint16_t keyCode = 0;    // virtual-key code
    uint8_t modifiers = 0;   // kCtrl | kShift | kAlt

    // "Ctrl+", "Shift+", "Alt+" and the key's name, cut to fit the buffer;
    // nothing is written for key code 0.
    void toText(wchar_t* buf, size_t size) const;

    friend bool operator==(const _tagKeyShortcut&, const _tagKeyShortcut&) = default;
};

// One shortcut, a plain 8-byte value.
struct TradeShortKey : _tagKeyShortcut {
    static constexpr uint8_t kMaxAction = 13;

    uint8_t action = 0;       // 0 to 13, see tradeKeyActionText
    char direction = 0;       // '0' buy, '1' sell, 0 none
    char offsetFlag = 0;      // '0' open, '1' close, '3' close today, '4' close yesterday, 0 none
    uint8_t spare = 0;

    // Cell text of the keyboard settings grid: 118 offset, 270 direction, 8126
    // action, 8125 the shortcut written into buf (256 characters) and returned.
    // Another column or no buffer: an assertion record and null.
    const wchar_t* getValue(int columnId, wchar_t* buf) const;

    friend bool operator==(const TradeShortKey&, const TradeShortKey&) = default;
};
static_assert(sizeof(TradeShortKey) == 8, "a shortcut is a plain 8-byte value");

const wchar_t* tradeKeyActionText(uint8_t action);
const wchar_t* tradeKeyDirectionText(char direction);
const wchar_t* tradeKeyOffsetText(char offsetFlag);

// Empties the list and appends the 13 default shortcuts.
void buildDefaultTradeShortKeys(std::vector<TradeShortKey>& list);
