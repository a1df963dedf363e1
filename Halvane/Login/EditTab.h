#pragma once
// An edit of the login form's tab order: Tab moves to the next member of the
// ring, Enter is the form's (it moves along the fields or logs in), and an
// edit asked to take the focus while it is disabled or hidden passes the
// request on to its next member. Every edit of the form selects its whole
// text when it gets the focus.

#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Controls/VXUIBaseMixins.h"

// The form's side.
class IEditTabOwner {
public:
    // Enter in the edit of that tab place.
    virtual void onEditEnter(int place) = 0;

protected:
    ~IEditTabOwner() = default;
};

template <class Edit, int Place>
class EditTab : public VXUIBaseTabList<Edit> {
public:
    static constexpr int kPlace = Place;

    EditTab(IEditTabOwner* owner, VXEdit::INotify* notify)
        : VXUIBaseTabList<Edit>(nullptr, notify), m_owner(owner) {}

    bool setFocus() override {
        if (!this->isDisabled() && this->isVisible()) return Edit::setFocus();
        // A ring of four: a pass that comes round again stops.
        static thread_local int depth = 0;
        VXUIBase* next = this->nextTab();
        if (!next || next == this || depth > 4) return false;
        ++depth;
        const bool taken = next->setFocus();
        --depth;
        return taken;
    }
    void onSetFocus() override {
        Edit::onSetFocus();
        this->selAll();
    }
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override {
        if (code == WndMsg::KeyDown && key == VK_RETURN) {
            if (m_owner) m_owner->onEditEnter(Place);
            return;
        }
        VXUIBaseTabList<Edit>::onKeyboard(code, key, info);
    }

private:
    IEditTabOwner* m_owner;  // the form; outlives its edits
};
