#pragma once
// Answers the boxes a call under test shows, in order, as the user would, and
// records what each showed: the order gate's tests, headless and against the
// simulated broker.

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>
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
// each; a box that does not come is left over (left()).
class BoxRecorder {
public:
    explicit BoxRecorder(HeadlessPlatform& hp) : m_hp(hp) {}

    void answer(std::vector<std::wstring> captions) {
        m_captions = std::move(captions);
        m_answered = 0;
        m_lastBox = nullptr;
        m_lastBody = nullptr;
        postAnswer(0, ++m_generation);
    }
    size_t left() const { return m_captions.size() - m_answered; }

    std::vector<SeenBox> seen;
    // Called with each box before it is answered (its picture, say).
    std::function<void(VXWnd& box)> onBox;

private:
    // A box beyond the captions is recorded as "unexpected …" and closed, so that a
    // test fails on what it saw instead of waiting forever. A watcher of an earlier
    // answer() does nothing.
    void postAnswer(int tries, unsigned generation) {
        VXAppBase::getApp()->uiThread().post([this, tries, generation] {
            if (generation != m_generation) return;
            VXWnd* box = vxtest::topWnd(m_hp);
            // Still the box just answered, closing: look again once it is gone. A box
            // that follows may get the same handle back, so its body tells them apart.
            if (!box || isAnswered(*box)) {
                if (tries < 10000) postAnswer(tries + 1, generation);
                return;
            }
            m_lastBox = box->getHWND();
            m_lastBody = box->getRoot();
            m_lastBodyType = box->getRoot() ? &typeid(*box->getRoot()) : nullptr;
            const bool expected = m_answered < m_captions.size();
            seen.push_back({(expected ? L"" : L"unexpected ") + box->getTitle(), textOf(box->getRoot())});
            if (!expected) {
                UIPlatform::get().postMessage(box->getHWND(), WM_CLOSE, 0, 0);
            } else {
                if (onBox) onBox(*box);
                VXButtonTextView* b = vxtest::findButton(box->getRoot(), m_captions[m_answered]);
                ++m_answered;
                if (!b) {
                    ADD_FAILURE() << "no such button in the box";
                    UIPlatform::get().postMessage(box->getHWND(), WM_CLOSE, 0, 0);
                } else {
                    RECT r = b->getRect();
                    vxtest::clickAt(m_hp, box->getHWND(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                }
            }
            postAnswer(0, generation);
        });
    }

    bool isAnswered(VXWnd& box) const {
        VXUIBase* body = box.getRoot();
        return box.getHWND() == m_lastBox && body == m_lastBody && body && &typeid(*body) == m_lastBodyType;
    }

    HeadlessPlatform& m_hp;
    HWND m_lastBox = nullptr;
    VXUIBase* m_lastBody = nullptr;
    const std::type_info* m_lastBodyType = nullptr;
    std::vector<std::wstring> m_captions;
    size_t m_answered = 0;
    unsigned m_generation = 0;
};

}  // namespace vxtest
