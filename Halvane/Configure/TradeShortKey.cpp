/*
 * Produces the cell texts of the shortcut grid and the default shortcuts. getValue picks the text
 * by column: toText composes the shortcut from its modifiers and the key's name, while action,
 * direction and offset go through wrappers around trade_texts that replace a missing text by a
 * fallback and an assert record. With a buffer, the four known columns therefore never give null.
 */
#include "Halvane/Configure/TradeShortKey.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <string>

#include "Include/TradeTexts.h"
#include "Include/VXLog.h"

namespace {

// Counts wide characters including the terminator. getValue receives no size, so its caller must
// supply a buffer this large.
constexpr size_t kCellChars = 256;

// The name of a virtual key; false for a key without a name of its own.
bool keyName(uint16_t code, std::wstring& out) {
    // True with an empty name is not the same as false: for 91 or 160 toText shows the modifiers
    // alone without a record, for an unlisted code it writes one.
    switch (code) {
    case 8: out = L"退格键"; return true;
    case 9: out = L"Tab"; return true;
    case 13: out = L"回车键"; return true;
    case 20: out = L"CapsLock"; return true;
    case 27: out = L"Esc"; return true;
    case 32: out = L"空格键"; return true;
    case 33: out = L"PageUp"; return true;
    case 34: out = L"PageDown"; return true;
    case 35: out = L"End"; return true;
    case 36: out = L"Home"; return true;
    case 37: out = L"左箭头"; return true;
    case 38: out = L"上箭头"; return true;
    case 39: out = L"右箭头"; return true;
    case 40: out = L"下箭头"; return true;
    case 44: out = L"PrintScreen"; return true;
    case 45: out = L"Insert"; return true;
    case 46: out = L"Delete"; return true;
    case 91:
    case 92: out.clear(); return true;  // Windows keys: only the modifiers show
    case 93: out = L"应用程序键"; return true;
    case 106: out = L"数字键 *"; return true;
    case 107: out = L"数字键 +"; return true;
    case 108: out = L"数字键 ,"; return true;
    case 109: out = L"数字键 -"; return true;
    case 110: out = L"数字键 ."; return true;
    case 111: out = L"数字键 /"; return true;
    case 144: out = L"NumLock"; return true;
    case 145: out = L"ScrollLock"; return true;
    case 186: out = L";"; return true;
    case 187: out = L"+"; return true;
    case 188: out = L","; return true;
    case 189: out = L"-"; return true;
    case 190: out = L"."; return true;
    case 191: out = L"/"; return true;
    case 192: out = L"`"; return true;
    case 219: out = L"["; return true;
    case 220: out = L"\\"; return true;
    case 221: out = L"]"; return true;
    case 222: out = L"'"; return true;
    default: break;
    }
    if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) {
        // These key codes equal the character codes of the digits and capital letters: 65 gives
        // "A".
        out.assign(1, static_cast<wchar_t>(code));
        return true;
    }
    if (code >= 96 && code <= 105) {
        // 96 is the keypad's 0, so 97 gives "数字键 1" and 105 ends in 9.
        out = fmt::format(L"数字键 {}", code - 96);
        return true;
    }
    if (code >= 112 && code <= 135) {
        // 112 gives "F1" and 135 gives "F24".
        out = fmt::format(L"F{}", code - 111);
        return true;
    }
    if (code >= 160 && code <= 165) {  // left and right Shift, Ctrl, Alt
        out.clear();
        return true;
    }
    return false;
}

}  // namespace

void _tagKeyShortcut::toText(wchar_t* buf, size_t size) const {
    if (keyCode == 0 || !buf || size == 0) return;
    std::wstring text;
    // The order is fixed: modifiers 3 with key code 65 give "Ctrl+Shift+A".
    if (modifiers & kCtrl) text += L"Ctrl+";
    if (modifiers & kShift) text += L"Shift+";
    if (modifiers & kAlt) text += L"Alt+";
    std::wstring name;
    if (keyName(keyCode, name)) text += name;
    else VX_ASSERT_FAIL();
    // One place is kept for the terminator: with size 5, the six characters of "Ctrl+A" are cut to
    // four, "Ctrl", and buf[4] ends the text.
    const size_t n = std::min(text.size(), size - 1);
    std::copy_n(text.data(), n, buf);
    buf[n] = 0;
}

const wchar_t* TradeShortKey::getValue(int columnId, wchar_t* buf) const {
    // A buffer is demanded for every column, though only 8125 writes to it.
    if (!buf) {
        VX_ASSERT_FAIL();
        return nullptr;
    }
    switch (columnId) {
    case 118: return tradeKeyOffsetText(offsetFlag);
    case 270: return tradeKeyDirectionText(direction);
    case 8125:
        // toText leaves the buffer untouched for key code 0, so without this the cell would show
        // what the buffer held before.
        buf[0] = 0;
        toText(buf, kCellChars);
        return buf;
    case 8126: return tradeKeyActionText(action);
    default: VX_ASSERT_FAIL(); return nullptr;
    }
}

const wchar_t* tradeKeyActionText(uint8_t action) {
    if (const wchar_t* text = trade_texts::keyboardAction(action)) return text;
    VX_ASSERT_FAIL();
    // An unknown action shows a word, unlike direction and offset, which fall back to an empty
    // text.
    return L"未知";
}

// Shortcut rows print the order's words; an unknown code is an "assert" and empty.
const wchar_t* tradeKeyDirectionText(char direction) {
    if (const wchar_t* text = trade_texts::direction(direction)) return text;
    VX_ASSERT_FAIL();
    return L"";
}

const wchar_t* tradeKeyOffsetText(char offsetFlag) {
    if (const wchar_t* text = trade_texts::offset(offsetFlag)) return text;
    VX_ASSERT_FAIL();
    return L"";
}

void buildDefaultTradeShortKeys(std::vector<TradeShortKey>& list) {
    auto key = [](uint16_t code, uint8_t action, char direction = 0, char offset = 0) {
        TradeShortKey k;
        k.keyCode = code;
        k.action = action;
        k.direction = direction;
        k.offsetFlag = offset;
        return k;
    };
    // All codes are keypad keys without modifiers. Only action 1 carries an order: keypad 1 is buy
    // open, 2 sell close, 4 sell open and 5 buy close; the other entries leave direction and
    // offset at 0.
    list = {
        key(97, 1, '0', '0'), key(98, 1, '1', '1'), key(100, 1, '1', '0'), key(101, 1, '0', '1'),
        key(103, 9),          key(104, 11),         key(105, 10),          key(99, 8),
        key(102, 7),          key(96, 2),           key(110, 12),          key(109, 4),
        key(107, 3),
    };
}
