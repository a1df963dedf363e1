#pragma once
// The spin edit as an in-place editor over a grid cell (VXPopFocusT over
// VXSpinEditT): the edit part holds the keyboard focus, so its keys and the
// focus leaving it reach the editor through the spin edit's hooks rather than
// the editor's own handlers. Enter commits (a refused value keeps the editor
// open), Escape closes it unchanged, a press outside the editor and its two
// buttons commits first; the buttons step the value as in any spin edit.

#include <cstddef>
#include <optional>
#include <string>

#include "VXCtrl/Controls/VXEditPop.h"
#include "VXCtrl/Controls/VXSpinEdit.h"

// The spin edit with the text and value access the pop-up layer expects of an edit.
template <class Edit>
class VXSpinEditPopPartT : public VXSpinEditT<Edit> {
public:
    VXSpinEditPopPartT(VXUIBase* parent, std::nullptr_t) : VXSpinEditT<Edit>(parent) {}

    std::wstring& getEditText() { return this->edit().getEditText(); }
    double getValue() { return this->edit().getValue(); }
    std::optional<double> takeValue() { return this->edit().takeValue(); }
    void setValue(double x) { this->edit().setValue(x); }
    void selAll() { this->edit().selAll(); }
};

template <class Edit, class Owner, bool (Owner::*Commit)(VXSpinEditPopPartT<Edit>*)>
class VXPopFocusSpinT : public VXPopFocusT<VXSpinEditPopPartT<Edit>, Owner, Commit> {
    using Base = VXPopFocusT<VXSpinEditPopPartT<Edit>, Owner, Commit>;

public:
    using Base::Base;

    void onSpinEditKey(uint32_t code, uint32_t key) override {
        if (code != WndMsg::KeyDown || this->isHidden()) return;
        if (key == VK_RETURN) {
            if (this->commit()) this->close();
        } else if (key == VK_ESCAPE) {
            this->cancel();
        }
    }
    // A press on the editor or its buttons keeps the focus; elsewhere the value
    // is committed first, and a refused one keeps the focus here.
    bool acceptsFocusFrom(VXUIBase* target) override {
        if (!VXSpinEditPopPartT<Edit>::acceptsFocusFrom(target)) return false;
        if (target && target->isInside(this)) return false;
        if (this->isHidden()) return true;
        return this->commit();
    }
    void onSpinEditKillFocus() override { this->close(); }
};
