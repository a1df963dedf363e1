#pragma once
// Keyboard mode: while a keyboard order panel owns it, a tip lies at the top edge of
// every monitor, the tip of the first monitor holds the keyboard, and each key that
// matches one of the user's shortcuts runs its action on the owning panel. One mode for
// the whole process, so at most one panel owns it. The mode pauses while the panel needs
// the keyboard itself; when another window takes the focus the tips hide and the main
// tip takes it back shortly after. UI thread only: no lock.
//
// The owner is a plain pointer: a panel stops the mode as its destructor begins
// (TradeKeyboardOwner's), so no key reaches a panel that is gone.

#include <array>
#include <memory>
#include <vector>

#include "Halvane/Configure/TradeShortKey.h"

class VXUIBase;
class TradeKeyboardTipWnd;
struct KeyInfo;

// What keyboard mode needs of the panel that owns it: its frame, its actions and its
// "启动" switch.
class TradeKeyboardOwner {
public:
    // The order frame the panel belongs to; null while it has none.
    virtual VXUIBase* keyboardFrame() = 0;
    // The panel itself: the error boxes open over it.
    virtual VXUIBase* keyboardView() = 0;
    // Runs a shortcut's action; may show modal boxes.
    virtual void doKeyAction(const TradeShortKey& key) = 0;
    virtual bool isKeyboardSwitchOn() const = 0;
    // Turns the switch off and repaints it.
    virtual void turnKeyboardSwitchOff() = 0;
    virtual void repaintKeyboard() = 0;

protected:
    TradeKeyboardOwner() = default;
    // Leaves keyboard mode when this panel holds it.
    ~TradeKeyboardOwner();
    // The same, earlier: for a panel whose members go before this base does.
    void leaveKeyboard();
};

class TradeKeyboard {
public:
    static constexpr size_t kTipTextChars = 256;

    static TradeKeyboard& getInstance();

    // The panel's switch was turned on. Refused (an error box over the panel, the switch
    // turned off again) when the panel has no frame or another panel, or this one, owns
    // the mode already; otherwise it owns it and the tips show.
    void start(TradeKeyboardOwner* panel);
    // Ends the mode for the owning frame; null (the main frame's menu) ends it whoever
    // owns it, turning the owner's switch off. Another frame: a record, nothing else.
    void stop(VXUIBase* frame);
    // While paused keys do nothing and the tips hide; resuming shows them again. Only
    // while there is an owner.
    void pause();
    void resume();

    // A key that reached the main tip: the shortcut it ran, or one with key 0 when it
    // ran none. Only key-downs, only while owned and not paused; modifiers must match
    // exactly; an auto-repeated key sends no second order. A key the main tip hears
    // while it waits to take the keyboard back was typed while it held it: it runs.
    TradeShortKey onKey(uint32_t code, uint32_t key, KeyInfo* info);
    // A handled key: counted, remembered for the tips, every tip repainted.
    void keyHandled(const TradeShortKey& key);

    // One tip per monitor (the first one takes the keyboard), replacing any there are.
    void createTips();
    // Shows every tip again after the focus went elsewhere, while owned and running.
    void showTips();
    void hideTips();
    void repaintTips();
    // The main tip lost the keyboard: the tips hide, the owner repaints, and the main
    // tip will take it back when the mode is running.
    void onFocusLost();

    // The text the tips show, formatted now into the tip buffer (at most 255 characters).
    const wchar_t* tipText();

    // The application's end (and each test's): no owner, no tips, the counters reset.
    void reset();

    TradeKeyboardOwner* owner() const { return m_owner; }
    bool isPaused() const { return m_paused; }
    bool isFocusLost() const { return m_focusLost; }
    uint32_t handledCount() const { return m_handled; }
    const std::vector<std::unique_ptr<TradeKeyboardTipWnd>>& tips() const { return m_tips; }

private:
    friend class TradeKeyboardOwner;
    TradeKeyboard();
    ~TradeKeyboard();
    void ownerGone(TradeKeyboardOwner* panel);

    TradeKeyboardOwner* m_owner = nullptr;  // not owned; clears itself as it goes
    bool m_paused = false;
    bool m_focusLost = false;
    uint32_t m_handled = 0;
    TradeShortKey m_last;
    std::array<wchar_t, kTipTextChars> m_tipText{};
    std::vector<std::unique_ptr<TradeKeyboardTipWnd>> m_tips;  // first: the main tip
};
