#pragma once
// The code combo: an editable filter combo whose drop-down (ComboCodeList)
// browses the tradable instruments by variety or, as soon as the user types,
// lists every instrument matching the typed text. The chosen instrument is a
// CodeKey, shown by its trade code and reported to the owner only when it
// really changes. In browse mode a variety or series row opens the next level
// and keeps the drop-down open; only a contract or an option completes the
// choice. ComboCodeT adds what happens when the edit loses the focus: an
// emptied edit clears the choice (one notice). UI thread only.

#include <cstdint>
#include <cwctype>
#include <string>

#include "Halvane/Controls/ComboCodeList.h"
#include "Platform/UI/WinTypes.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/List/VXComboBoxFilterViewT.h"
#include "VXQuotation/CodeKey.h"

// The owner of a code combo.
class ComboCodeView_INotify {
public:
    virtual void onCodeChanged(VXUIBase* view, const CodeKey* key) = 0;
    virtual void onCodeEditSetFocus(VXUIBase*) {}
    virtual void onCodeEditKillFocus(VXUIBase*) {}

protected:
    ~ComboCodeView_INotify() = default;
};

// The combo's edit, which also tells the combo when it takes the focus.
class ComboCodeEdit : public VXEdit {
public:
    class IFocus {
    public:
        virtual void onEditSetFocus() = 0;

    protected:
        ~IFocus() = default;
    };

    using VXEdit::VXEdit;
    void setFocusListener(IFocus* listener) { m_focus = listener; }
    void onSetFocus() override {
        VXEdit::onSetFocus();
        if (m_focus) m_focus->onEditSetFocus();
    }

private:
    IFocus* m_focus = nullptr;  // the combo that owns this edit
};

template <class L>
class ComboCodeViewT : public VXUIBaseFrame<VXComboBoxFilterViewT<L, ComboCodeEdit>>, public ComboCodeEdit::IFocus {
    using Base = VXUIBaseFrame<VXComboBoxFilterViewT<L, ComboCodeEdit>>;

public:
    using List = L;

    // owner may be null.
    ComboCodeViewT(VXUIBase* parent, ComboCodeView_INotify* owner) : Base(parent), m_owner(owner) {
        this->edit().setFocusListener(this);
    }

    const CodeKey& getCodeKey() const { return m_key; }
    // A choice made by the owner (a saved or linked instrument): shown, not reported.
    void setCodeKey(const CodeKey& key) {
        m_key = key;
        updateText();
    }
    ComboCodeView_INotify* owner() const { return m_owner; }

    // Whether the combo takes this instrument.
    virtual bool acceptCode(const CodeKey&) { return true; }

    // A row taken from the list; true when the chosen instrument changed.
    bool chooseRow(int32_t row) override {
        const CodeKey key = this->dropList().clickRow(row);
        if (!key || !acceptCode(key) || CodeKey::isSameCode(key, m_key)) return false;
        m_key = key;
        updateText();
        return true;
    }
    // Takes a row; true when the choice is complete and the drop-down may close.
    bool setCurSel(int32_t row) {
        this->selectRow(row);
        updateText();
        this->edit().selAll();
        L& list = this->dropList();
        if (list.isFiltering()) return true;
        if (!list.variety()) return false;
        const int32_t depth = list.variety()->isOption() ? 2 : 1;
        if (list.level() >= depth + 1) return true;
        repositionDropDown();
        return false;
    }
    // Enter in the edit: the highlighted row; a complete choice closes the
    // drop-down and leaves the edit.
    virtual void commitSelection() {
        const int32_t hot = this->dropList().hoverRow();
        if (hot < 0 || hot >= this->dropList().getRowCount()) return;
        if (setCurSel(hot)) {
            this->closeDropDown();
            this->edit().killFocus();
        }
    }
    void onSelChanged() override {
        if (this->isVisible()) this->repaint();
        updateText();
        this->edit().selAll();
        if (m_owner) m_owner->onCodeChanged(this, &m_key);
    }
    void updateText() override {
        const CodeKey trade = CodeKey(m_key).getTradeCodeKey();
        const TradeCodeKey* tk = trade.asTradeCodeKey();
        this->edit().setText(tk ? std::wstring(tk->getTradeCodeW()) : std::wstring());
    }
    void onEditSetFocus() override {
        if (m_owner) m_owner->onCodeEditSetFocus(this);
    }

    // The drop-down button: the varieties from the top, the edit focused.
    void dropDown() {
        this->dropList().reset();
        this->dropList().resetRows();
        this->openDropDown();
        this->edit().setFocus();
    }
    void onFaceClick() override {
        if (this->isDropped()) this->closeDropDown();
        else dropDown();
    }
    void onFilterTextChanged(const std::wstring& text) override {
        std::wstring upper = text;
        for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        this->dropList().setFilter(upper);
        this->dropList().resetRows();
        repositionDropDown();
        this->dropList().repaint();
    }
    // A click takes the row like Enter; a variety or series row keeps the list open.
    void onListViewRowClicked(VXListView*, int32_t row, POINT) override {
        if (setCurSel(row)) this->closeDropDown();
    }
    void onEditKeyboard(VXEdit* edit, uint32_t code, uint32_t key) override {
        if (code == WndMsg::KeyDown && key == VK_RETURN) {
            commitSelection();
            return;
        }
        Base::onEditKeyboard(edit, code, key);
    }

protected:
    // The open drop-down follows its number of rows.
    void repositionDropDown() {
        if (this->isDropped()) this->dropWnd().moveRoundTopBottom(this->mapWndToScreen(this->getRect()), true);
    }

    CodeKey m_key;

private:
    ComboCodeView_INotify* m_owner;
};

using ComboCodeView = ComboCodeViewT<ComboCodeList>;
using ComboCodeViewNoArb = ComboCodeViewT<ComboCodeListNoArb>;

// A code combo that also handles the edit losing the focus; over the
// no-combination list it refuses codes holding "&".
template <class V>
class ComboCodeT : public V {
public:
    using V::V;

    bool acceptCode(const CodeKey& key) override {
        if constexpr (V::List::kNoCombos) return !key.isComboCode();
        return true;
    }
    bool onEditKillFocus(VXEdit* edit) override {
        const bool result = V::onEditKillFocus(edit);
        if (this->edit().getText().empty() && this->m_key) {
            this->m_key = CodeKey();
            if (this->owner()) this->owner()->onCodeChanged(this, &this->m_key);
        }
        this->updateText();
        if (this->owner()) this->owner()->onCodeEditKillFocus(this);
        return result;
    }
};

using ComboCode = ComboCodeT<ComboCodeView>;
using ComboCodeNoArb = ComboCodeT<ComboCodeViewNoArb>;
