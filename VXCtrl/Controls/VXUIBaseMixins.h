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

template <class B>
class VXUIBaseTabList : public B {
public:
    using B::B;
    // The ring's next member; not owned (members of one dialog).
    void setNextTab(VXUIBase* next) { m_nextTab = next; }
    VXUIBase* nextTab() const { return m_nextTab; }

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
        VXUIBase* target = m_nextTab;
        for (int guard = 0; target && guard < 64; ++guard) {
            if (!target->isDisabled() && target->isVisible()) {
                target->setFocus();
                return;
            }
            auto* member = dynamic_cast<VXUIBaseTabList*>(target);
            target = member ? member->m_nextTab : nullptr;
            if (target == this) return;
        }
    }

    VXUIBase* m_nextTab = nullptr;
};
