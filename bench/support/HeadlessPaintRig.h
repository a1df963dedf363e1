#pragma once
// What the paint benchmarks share: a headless platform at one DPI with an
// application and the default theme, a window over a root view, and a back
// buffer of the window's size (1600 × 900 unless told) to paint into. A benchmark adds its view to `root`
// between `HeadlessPaintRig()` and `show()`; everything goes in reverse.

#include <algorithm>
#include <cstdint>
#include <memory>

#include <cairo.h>

#include "Halvane/Controls/Themes.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/VXWnd.h"

namespace vxbench {

class PaintBenchApp : public VXAppBase {};

struct HeadlessPaintRig {
    static constexpr RECT kArea{0, 0, 1600, 900};

    explicit HeadlessPaintRig(uint32_t dpi, RECT area = kArea) : area(area) {
        auto p = std::make_unique<HeadlessPlatform>();
        p->setSystemDpi(dpi);
        const int32_t w = std::max<int32_t>(1920, area.right), h = std::max<int32_t>(1080, area.bottom + 40);
        p->setMonitors({{{0, 0, w, h}, {0, 0, w, h - 40}, dpi, true}});
        platform = p.get();
        UIPlatform::install(std::move(p));
        app = std::make_unique<PaintBenchApp>();
        app->init();
        MainThemes::load(theme, "/nonexistent/Themes.json");
    }
    ~HeadlessPaintRig() {
        destroyWindow();
        MainThemes::release(theme);
        app.reset();
        UIPlatform::install(nullptr);
    }
    HeadlessPaintRig(const HeadlessPaintRig&) = delete;
    HeadlessPaintRig& operator=(const HeadlessPaintRig&) = delete;

    // The window and its root view, before the benchmark adds its view.
    void makeWindow(const wchar_t* title) {
        root = std::make_unique<VXUIBase>();
        wnd = std::make_unique<VXWnd>(title, 0u, root.get());
    }
    // The back buffer, the window and its views; a benchmark whose view
    // uses its own members calls it from its destructor.
    void destroyWindow() {
        dc.reset();
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
        cr = nullptr;
        surface = nullptr;
        if (wnd) wnd->destroyWnd();
        wnd.reset();
        root.reset();
    }
    // Shows the window with the view filling it, and makes the back buffer.
    void show(VXUIBase& view) {
        wnd->show(nullptr, area, 0);
        root->setRect(area);
        view.setRect(area);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.right, area.bottom);
        cr = cairo_create(surface);
        dc = std::make_unique<VXDC>(cr);
    }

    const RECT area;  // the window's, the view's and the back buffer's
    HeadlessPlatform* platform = nullptr;
    std::unique_ptr<PaintBenchApp> app;
    std::unique_ptr<MainThemes> theme;
    std::unique_ptr<VXUIBase> root;
    std::unique_ptr<VXWnd> wnd;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::unique_ptr<VXDC> dc;
};

}  // namespace vxbench
