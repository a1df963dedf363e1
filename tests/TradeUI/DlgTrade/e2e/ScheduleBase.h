#pragma once
// What the seeded schedules of the spread and month-roll panels share: the
// seed and its generator, the run that checks after every step and reports
// the first broken promise with the steps that led to it, the boxes a step
// brings answered from inside their own loops, and keys typed into a field.
// A schedule runs seed after seed on the same accounts; its log keeps them all.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Include/VXFunctions.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "TradeUI/DlgTrade/DlgErrorBase.h"
#include "TradeUI/DlgTrade/DlgOrderConfirm.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "tests/TradeUI/DlgTrade/BoxRecorder.h"
#include "tests/VXCtrl/BoxDriver.h"
#include "tests/VXCtrl/TypingSupport.h"

namespace vxtest {

class ScheduleBase {
public:
    ScheduleBase(HeadlessPlatform& hp, VXWnd& wnd) : m_hp(hp), m_wnd(wnd) {
        m_hp.setOnShown([alive = std::weak_ptr<ScheduleBase*>(m_alive)](HWND hwnd) {
            VXAppBase::getApp()->uiThread().post([alive, hwnd] {
                if (const auto self = alive.lock()) (*self)->answerBox(hwnd);
            });
        });
    }
    virtual ~ScheduleBase() { m_hp.setOnShown(nullptr); }
    ScheduleBase(const ScheduleBase&) = delete;
    ScheduleBase& operator=(const ScheduleBase&) = delete;

    // Runs `steps` steps of a seed after the seeds run before on this
    // schedule; the first broken promise as text (empty: all held).
    std::string run(uint32_t seed, int steps) {
        m_seed = seed;
        m_random.seed(seed);
        m_log.push_back(fmt::format("—— seed {}", seed));
        for (int i = 0; i < steps; ++i) {
            m_boxes.clear();
            const std::string what = step();
            m_log.push_back(what);
            if (std::string broken = settleAndCheck(); !broken.empty())
                return fmt::format("seed {}, step {} ({}): {}\nsteps:\n{}", seed, i, what, broken, history());
        }
        return {};
    }
    // The run's figures, and its steps with VX_PANEL_SCHEDULE_VERBOSE.
    std::string summary() const {
        return figures() + (std::getenv("VX_PANEL_SCHEDULE_VERBOSE") ? "\n" + history() : "");
    }

protected:
    // One step; what it did.
    virtual std::string step() = 0;
    // Once the front is quiet: the first broken promise, empty when all hold.
    virtual std::string settleAndCheck() = 0;
    // What the run did so far, in a line.
    virtual std::string figures() const = 0;
    // A box the step brought (a confirmation, a refusal); true answers yes.
    virtual bool onBox(const std::wstring& title, VXUIBase* root) = 0;

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    // A whole number as typed (ASCII digits only), -1 for anything else.
    static int64_t wholeOf(const std::wstring& text) {
        if (text.empty() || text.size() > 12) return -1;
        int64_t v = 0;
        for (wchar_t c : text) {
            if (c < L'0' || c > L'9') return -1;
            v = v * 10 + (c - L'0');
        }
        return v;
    }
    // The text typed key by key over the field's text, or pasted over it
    // (Ctrl+V), ended by Enter, Tab or nothing at random.
    std::string typed(const char* field, VXEdit& edit, const std::wstring& text) {
        const int end = pick(0, 2);
        const bool paste = pick(0, 2) == 0;
        if (!edit.isFocus()) edit.setFocus();
        edit.selAll();
        if (paste) pasteKeys(m_hp, m_wnd, text);
        else typeKeys(m_hp, m_wnd.getHWND(), text);
        if (end == 1) typeKey(m_hp, m_wnd.getHWND(), kKeysymReturn);
        if (end == 2) typeKey(m_hp, m_wnd.getHWND(), 0xff09);
        return fmt::format("{}{} \"{}\"{}{}", field, paste ? "粘贴" : "键入", to_utf8String(text),
                           end == 1 ? " 回车" : end == 2 ? " Tab" : "", boxesSeen());
    }
    std::string boxesSeen() const {
        std::string out;
        for (const std::string& b : m_boxes) out += (out.empty() ? "" : ", ") + b;
        return out.empty() ? "" : " [" + out + "]";
    }

    HeadlessPlatform& m_hp;
    VXWnd& m_wnd;
    std::vector<std::string> m_boxes;  // the boxes of the current step, as answered

private:
    void answerBox(HWND hwnd) {
        VXWnd* box = VXAppBase::getApp()->uiThread().findWnd(hwnd);
        if (!box) return;  // closed by its own code before its turn
        VXUIBase* root = box->getRoot();
        if (!dynamic_cast<DlgOrderConfirmBody*>(root) && !dynamic_cast<DlgErrorBase*>(root) &&
            !dynamic_cast<DlgConfirmSingleLineBase*>(root) && !dynamic_cast<DlgConfirmMultiLineBase*>(root))
            return;
        const bool yes = onBox(box->getTitle(), root);
        VXButtonTextView* b = findButton(root, yes ? L"确定" : L"取消");
        if (!b) {
            UIPlatform::get().postMessage(hwnd, WM_CLOSE, 0, 0);
            return;
        }
        const RECT r = b->getRect();
        clickAt(m_hp, hwnd, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    std::string history() const {
        std::string out = figures() + "\n";
        for (size_t i = 0; i < m_log.size(); ++i) out += fmt::format("  {:3} {}\n", i, m_log[i]);
        return out;
    }

    std::shared_ptr<ScheduleBase*> m_alive = std::make_shared<ScheduleBase*>(this);
    uint32_t m_seed = 0;
    std::mt19937 m_random;
    std::vector<std::string> m_log;
};

}  // namespace vxtest
