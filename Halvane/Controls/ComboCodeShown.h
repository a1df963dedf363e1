#pragma once
// A code combo that answers what its field shows to the trader. Leaving the
// edit puts the chosen code back over what was typed, and a click elsewhere
// takes the focus before the click acts: the text the edit held when it left
// is kept until the field shows a code again of its own (a choice, an
// instrument set, the focus back), so that the click still sees what the
// trader saw. An order built from the field asks showsCode first: a code half
// typed ("rb24") or emptied is not what the order would go for.

#include <algorithm>
#include <cwctype>
#include <optional>
#include <string>

#include "VXCtrl/Controls/VXEdit.h"
#include "VXQuotation/CodeKey.h"

template <class V>
class ComboCodeShownT : public V {
public:
    using V::V;

    bool onEditKillFocus(VXEdit* e) override {
        const std::wstring typed = this->edit().getText();
        const bool result = V::onEditKillFocus(e);
        if (typed != this->edit().getText()) m_leftText = typed;
        return result;
    }
    void onEditSetFocus() override {
        m_leftText.reset();
        V::onEditSetFocus();
    }
    void updateText() override {
        m_leftText.reset();
        V::updateText();
    }
    // What the field shows to the trader now.
    std::wstring shownText() {
        if (this->edit().isFocus() || !m_leftText) return this->edit().getText();
        return *m_leftText;
    }
    // The field's own code shows again (after a refusal told of the text).
    void forgetLeftText() { m_leftText.reset(); }
    // Whether the field shows `code`'s trade code (any case).
    bool showsCode(const CodeKey& code) {
        const CodeKey trade = code ? code.getTradeCodeKey() : CodeKey();
        const TradeCodeKey* tk = trade.asTradeCodeKey();
        const std::wstring name = tk && tk->getTradeCodeW() ? std::wstring(tk->getTradeCodeW()) : std::wstring();
        const std::wstring shown = shownText();
        const auto upper = [](wchar_t c) { return std::towupper(static_cast<wint_t>(c)); };
        return std::equal(shown.begin(), shown.end(), name.begin(), name.end(),
                          [&](wchar_t a, wchar_t b) { return upper(a) == upper(b); });
    }

private:
    std::optional<std::wstring> m_leftText;  // typed, replaced when the edit left
};
