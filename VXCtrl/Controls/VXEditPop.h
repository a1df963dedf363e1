#pragma once
// In-place editors shown over a list or grid cell by their owner.
// VXEditPop reports a changed text when Enter is pressed or the focus leaves; Escape
// hides it without a report. VXPopFocusT commits a number through an owner's member
// function that may refuse it: a refused value keeps the editor open and the focus in it.
// Over a number edit, a text that is no value of the field is refused (its box shown)
// before the owner is asked.

#include <cmath>
#include <string>

#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/VXApp.h"

template <class V>
class VXEditPopBase : public V {
public:
    class INotify : public VXEdit::INotify {
    public:
        virtual void onEditPopModified(VXEditPopBase* edit) = 0;

    protected:
        ~INotify() = default;
    };
    using V::V;
};

template <class V>
class VXEditPop : public VXEditPopBase<V> {
public:
    using VXEditPopBase<V>::VXEditPopBase;

    void setInitialText(std::wstring text) { m_initial = std::move(text); }
    const std::wstring& initialText() const { return m_initial; }

    virtual void commit() {
        using Listener = typename VXEditPopBase<V>::INotify;
        auto* listener = dynamic_cast<Listener*>(this->notify());
        if (listener && this->getEditText() != m_initial) listener->onEditPopModified(this);
    }

    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override {
        if (code == WndMsg::KeyDown && key == VK_RETURN) {
            VXUIBase::hide();
            commit();
        } else if (code == WndMsg::KeyDown && key == VK_ESCAPE) {
            VXUIBase::hide();
        }
        V::onKeyboard(code, key, info);
    }
    void onKillFocus() override {
        // Hidden already by Enter (committed) or Escape (dropped): nothing more to report.
        const bool open = !this->isHidden();
        V::onKillFocus();
        if (!open) return;
        VXUIBase::hide();
        commit();
    }

private:
    std::wstring m_initial;
};

// The shared part of the focus editors: open/close and the floating-editor slot.
template <class E>
class VXPopFocusBaseT : public E {
public:
    using E::E;
    // Marks the view as an in-place editor of the focus kind.
    virtual bool isPopFocus() const { return true; }
    virtual void close() {
        VXUIBase::hide();
        if (VXAppBase::getFloatingEditor() == this) VXAppBase::setFloatingEditor(nullptr);
    }
    virtual bool commit() = 0;
    virtual void cancel() { close(); }
};

template <class E, class Owner, bool (Owner::*Commit)(E*)>
class VXPopFocusT : public VXPopFocusBaseT<E> {
public:
    // The owner is not owned; it outlives the editor (it shows the editor over its cell).
    VXPopFocusT(VXUIBase* parent, Owner* owner) : VXPopFocusBaseT<E>(parent, nullptr), m_owner(owner) {}

    void setInitialValue(double value) {
        m_initial = value;
        m_hasInitial = true;
    }
    void clearInitialValue() { m_hasInitial = false; }

    bool commit() override {
        // A number edit's text is taken as typed or refused, before the owner sees it.
        if constexpr (requires(E& e) { e.takeValue(); }) {
            if (!this->getEditText().empty() && !this->takeValue()) return false;
        }
        if (!this->getEditText().empty()) {
            if (m_hasInitial && std::fabs(this->getValue() - m_initial) < 1e-6) return true;
        } else if (!m_hasInitial) {
            return true;
        }
        return (m_owner->*Commit)(this);
    }

    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override {
        if (code == WndMsg::KeyDown && key == VK_RETURN) {
            if (commit()) this->close();
            return;
        }
        if (code == WndMsg::KeyDown && key == VK_ESCAPE) {
            this->cancel();
            return;
        }
        E::onKeyboard(code, key, info);
    }
    void onKillFocus() override {
        E::onKillFocus();
        this->close();
    }
    // A refused value keeps the focus here.
    bool shouldKillFocus(VXUIBase* target, uint32_t code) override {
        if (target && target->isInside(this)) return false;
        if (!E::shouldKillFocus(target, code)) return false;
        return commit();
    }

private:
    Owner* m_owner;
    double m_initial = 0.0;
    bool m_hasInitial = false;
};
