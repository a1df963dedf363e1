#pragma once
// Headless fixture for toolkit tests: a fresh headless platform and application per
// test, and a view that records what reaches it.

#include <memory>
#include <string>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

#include "Platform/UI/HeadlessPlatform.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/VXWnd.h"

namespace vxtest {

// One ARGB pixel of a painted surface.
inline uint32_t pixel(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                  y * cairo_image_surface_get_stride(s));
    return row[x];
}

class TestApp : public VXAppBase {};

// Records calls as "name:event" in a shared log.
class RecView : public VXUIBase {
public:
    RecView(std::vector<std::string>* log, std::string name, VXUIBase* parent = nullptr)
        : VXUIBase(parent), m_log(log), m_name(std::move(name)) {}

    bool focusable = false;
    bool hit = true;
    bool capture = true;
    std::vector<int> timers;

    struct Mouse {
        uint32_t code;
        POINT pt;
        int32_t value;
    };
    std::vector<Mouse> mouse;
    struct Key {
        uint32_t code, key;
        uint8_t repeat;
    };
    std::vector<Key> keys;

    bool acceptsFocus() const override { return focusable; }
    bool hitTest(POINT) override { return hit; }
    bool wantsCapture() override { return capture; }
    void onMouse(uint32_t code, POINT pt, MouseInfo* info) override {
        mouse.push_back({code, pt, info ? info->value : 0});
        note("mouse" + std::to_string(code));
    }
    void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override {
        keys.push_back({code, key, info ? info->repeat : uint8_t(0)});
    }
    void onSetFocus() override { note("setfocus"); }
    void onKillFocus() override { note("killfocus"); }
    void onRectChanged() override { note("rect"); }
    void onSize() override { note("size"); }
    void onVisibleChanged(bool shown) override { note(shown ? "shown" : "hidden"); }
    void onTimer(int id) override { timers.push_back(id); }

    // Mouse codes received, without moves, hover and capture notices.
    std::vector<uint32_t> clicks() const {
        std::vector<uint32_t> out;
        for (auto& m : mouse)
            if (m.code != WndMsg::MouseMove && m.code != WndMsg::MouseEnter &&
                m.code != WndMsg::MouseLeave && m.code != WndMsg::CaptureChanged)
                out.push_back(m.code);
        return out;
    }

private:
    void note(const std::string& what) {
        if (m_log) m_log->push_back(m_name + ":" + what);
    }
    std::vector<std::string>* m_log;
    std::string m_name;
};

class UIFixture : public ::testing::Test {
protected:
    // Built in the constructor, so that views a derived fixture holds as members find
    // the theme current.
    UIFixture() {
        auto p = std::make_unique<HeadlessPlatform>();
        hp = p.get();
        UIPlatform::install(std::move(p));
        app = std::make_unique<TestApp>();
        EXPECT_EQ(app->init(), 0);
    }
    void TearDown() override {
        app.reset();
        UIPlatform::install(nullptr);
    }
    static RECT rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

    HeadlessPlatform* hp = nullptr;
    std::unique_ptr<TestApp> app;
    std::vector<std::string> log;
};

}  // namespace vxtest
