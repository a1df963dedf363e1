#pragma once
// Answers the boxes a call under test shows, in order, as the user would, and
// records what each showed: the order gate's tests, headless and against the
// simulated broker.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TradeUI/DlgTrade/DlgErrorBase.h"
#include "TradeUI/DlgTrade/DlgOrderConfirm.h"
#include "tests/VXCtrl/BoxDriver.h"

namespace vxtest {

// What a box showed: its title and its text, lines joined by "\n" (a confirmation's
// order lines, then "|" and its warnings, then "?" and its question).
struct SeenBox {
    std::wstring title;
    std::wstring text;
};

inline std::wstring joined(const MsgColorLines& lines) {
    std::wstring out;
    for (const ColorLine& l : lines.lines()) out += (out.empty() ? L"" : L"\n") + l.text;
    return out;
}

inline std::wstring textOf(VXUIBase* root) {
    if (auto* c = dynamic_cast<DlgOrderConfirmBody*>(root))
        return joined(c->lines()) + L"|" + joined(c->warnings()) + (c->question().empty() ? L"" : L"?" + c->question());
    if (auto* e = dynamic_cast<DlgErrorBase*>(root)) return joined(e->lines());
    if (auto* s = dynamic_cast<DlgConfirmSingleLineBase*>(root)) return s->text() ? s->text() : L"";
    if (auto* m = dynamic_cast<DlgConfirmMultiLineBase*>(root)) {
        std::wstring out;
        for (const auto& [text, n] : m->lines()) out += (out.empty() ? L"" : L"\n") + std::wstring(text, n);
        return out;
    }
    return L"?";
}

// Answers the boxes the next call shows, in order, with these captions, and records
// each; a box that does not come is left over (left()). The platform tells of each
// window as it opens, so each box is answered once, by its handle, from inside its
// own loop: nothing polls, and a box that follows another in the same call, at the
// same address, is a box of its own.
class BoxRecorder {
    // Declared first: the public references below are into it.
    struct State : std::enable_shared_from_this<State> {
        explicit State(HeadlessPlatform& platform) : hp(platform) {}

        // Runs once the box's loop is idle: laid out, its buttons where they show.
        void opened(HWND hwnd) {
            if (!armed) return;
            VXAppBase::getApp()->uiThread().post(
                [weak = weak_from_this(), hwnd, g = generation] {
                    if (const std::shared_ptr<State> s = weak.lock(); s && s->generation == g) s->answerBox(hwnd);
                });
        }

        // A box beyond the captions is recorded as "unexpected …" and closed, so that
        // a test fails on what it saw instead of waiting forever.
        void answerBox(HWND hwnd) {
            VXWnd* box = VXAppBase::getApp()->uiThread().findWnd(hwnd);
            if (!box) return;  // closed by its own code before its turn
            const bool expected = answered < captions.size();
            seen.push_back({(expected ? L"" : L"unexpected ") + box->getTitle(), textOf(box->getRoot())});
            if (!expected) {
                UIPlatform::get().postMessage(hwnd, WM_CLOSE, 0, 0);
                return;
            }
            if (onBox) onBox(*box);
            const std::wstring caption = captions[answered++];
            // What onBox did may have closed it.
            if (!(box = VXAppBase::getApp()->uiThread().findWnd(hwnd))) return;
            VXButtonTextView* b = vxtest::findButton(box->getRoot(), caption);
            if (!b) {
                ADD_FAILURE() << "no such button in the box";
                UIPlatform::get().postMessage(hwnd, WM_CLOSE, 0, 0);
                return;
            }
            RECT r = b->getRect();
            vxtest::clickAt(hp, hwnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        }

        HeadlessPlatform& hp;
        std::vector<std::wstring> captions;
        size_t answered = 0;
        bool armed = false;  // from the first answer(): windows a test opens itself are not boxes
        unsigned generation = 0;  // an answer of an earlier answer() does nothing
        std::vector<SeenBox> seen;
        std::function<void(VXWnd& box)> onBox;
    };

    std::shared_ptr<State> m_state;

public:
    explicit BoxRecorder(HeadlessPlatform& hp) : m_state(std::make_shared<State>(hp)) {
        // Either may go first (a fixture's member outlives the tear-down's platform):
        // the recorder never calls the platform again, and what the platform calls
        // holds the state only weakly.
        hp.setOnShown([weak = std::weak_ptr<State>(m_state)](HWND hwnd) {
            if (const std::shared_ptr<State> s = weak.lock()) s->opened(hwnd);
        });
    }

    // Windows opened from now on are the call's boxes, answered with these in order.
    void answer(std::vector<std::wstring> captions) {
        m_state->captions = std::move(captions);
        m_state->answered = 0;
        m_state->armed = true;
        ++m_state->generation;
    }
    size_t left() const { return m_state->captions.size() - m_state->answered; }

    std::vector<SeenBox>& seen = m_state->seen;
    // Called with each box before it is answered (its picture, or what changes while
    // the box is open).
    std::function<void(VXWnd& box)>& onBox = m_state->onBox;
};

}  // namespace vxtest
