#pragma once
// Mixins over a view class: one that never takes the mouse itself (its children may),
// and one that sits in a tab ring (Tab moves the focus to the next member).

#include "VXCtrl/VXUIBase.h"

template <class B>
class VXUIBaseMouseLess : public B {
public:
    using B::B;
    bool hitTest(POINT) override { return false; }
};

// What every member of a ring shares, whatever view class it mixes into, so
// that a ring of different edits can pass over a disabled member.
class VXTabRingMember {
public:
    // The ring's next member; not owned (members of one dialog).
    void setNextTab(VXUIBase* next) { m_nextTab = next; }
    VXUIBase* nextTab() const { return m_nextTab; }

protected:
    ~VXTabRingMember() = default;

private:
    VXUIBase* m_nextTab = nullptr;
};

template <class B>
class VXUIBaseTabList : public B, public VXTabRingMember {
public:
    using B::B;

    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override {
        if (code == WndMsg::KeyDown && key == VK_TAB) {
            focusNext();
            return;
        }
        B::onKeyboard(code, key, info);
    }

private:
    // A disabled or hidden member passes the focus on to its own next one.
    void focusNext() {
        VXUIBase* target = nextTab();
        for (int guard = 0; target && guard < 64; ++guard) {
            if (!target->isDisabled() && target->isVisible()) {
                target->setFocus();
                return;
            }
            auto* member = dynamic_cast<VXTabRingMember*>(target);
            target = member ? member->nextTab() : nullptr;
            if (target == this) return;
        }
    }
};
