#pragma once
// The check boxes of the order page, each bound at compile time to one boolean
// trade setting: its label, the Configs getter that reads it, the member name
// the page writes and the setting's default. CheckValue shows the setting as
// it is (ticked = true); ReverseCheckValue shows it inverted, for the boxes
// worded "无需确认" whose setting means "ask for confirmation".

#include <cstddef>
#include <mutex>

#include "Halvane/Configure/Configs.h"
#include "VXCtrl/Controls/VXCheckBoxView.h"

// A member name of "Trade" as a template argument. The document keeps member
// names by reference; this text has static storage, so it outlives it.
template <size_t N>
struct SettingKeyT {
    char text[N] = {};
    constexpr SettingKeyT(const char (&s)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

template <FixedStringT Label, bool (Configs::*Getter)(), SettingKeyT Key, bool Default, bool Inverted>
class CheckValueT : public VXButtonConstT<Label, VXCheckBoxView> {
public:
    using VXButtonConstT<Label, VXCheckBoxView>::VXButtonConstT;

    static constexpr const char* key() { return Key.text; }
    // The box state that shows a setting's value.
    static constexpr bool boxFor(bool value) { return Inverted ? !value : value; }

    void load(Configs& configs) { show(boxFor((configs.*Getter)())); }
    void restore() { show(boxFor(Default)); }
    // One exclusive hold per member written.
    void save(Configs& configs) {
        std::unique_lock lock(configs.tradeLock());
        configs.setTradeBoolUnsafe(Key.text, boxFor(this->isChecked()));
    }

private:
    // Only a change repaints.
    void show(bool checked) {
        if (this->isChecked() != checked) this->setChecked(checked);
    }
};

template <FixedStringT Label, bool (Configs::*Getter)(), SettingKeyT Key, bool Default>
using CheckValue = CheckValueT<Label, Getter, Key, Default, false>;

template <FixedStringT Label, bool (Configs::*Getter)(), SettingKeyT Key, bool Default>
using ReverseCheckValue = CheckValueT<Label, Getter, Key, Default, true>;
