// Applying a window layout, headless at 96 DPI: the layout's file read and
// parsed (LayoutInfo::loadLayout), its dock tree of 12 panels (four tab docks
// of three in nested splits) loaded into the main window's dock view and its
// 4 floating dock windows opened, then laid out. Goal: at most 50 ms.
// Beside it the same without the floating windows, and the file alone, so a
// reader sees what the windows and the JSON cost. The panels are plain views:
// what a real panel costs to build comes on top.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 10):
// the layout with its 4 floating windows 0.61 ms (goal met, 80× under it),
// without them 0.44 ms, the file alone 0.026 ms: the windows add 0.17 ms and
// the file is 4% of the whole.

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "Halvane/Frame/LayoutManager.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "VXCtrl/WinDock/VXDockWnd.h"
#include "VXCtrl/WinDock/VXUIDock.h"
#include "bench/support/ScratchDir.h"

namespace {

class BenchApp : public VXAppBase {};

class Panel : public VXUIBase {
public:
    int getTypeID() const override { return 7; }
};

VXUIBase* makePanel(const JObj&, std::wstring&) { return new __NewLife<Panel>(); }

std::string tabDock(const std::string& name) {
    std::string panels;
    for (int i = 0; i < 3; ++i)
        panels += (i ? "," : "") + std::string(R"({"h":")") + name + std::to_string(i) +
                  R"(","UIBase":{"i":7},"i":101})";
    return R"({"h":")" + name + R"(","Docks":[)" + panels + R"(],"i":102})";
}

std::string split(const std::string& a, const std::string& b, int kind) {
    return R"({"h":"s","Docks":[)" + a + "," + b + R"(],"Rate1":0.5,"i":)" + std::to_string(kind) + "}";
}

std::string floating(int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i)
        out += (i ? "," : "") + std::string(R"({"h":"f)") + std::to_string(i) +
               R"(","UIBase":{"i":7},"i":101,"Window":{"Pos.x":)" + std::to_string(100 + 40 * i) +
               R"(,"Pos.y":120,"Size.w":420,"Size.h":300,"Title":"f","isMax":false,"isMin":false}})";
    return out + "]";
}

// The layout file as the main window writes it: the dock tree inside
// "MainWindow" (under "Dock" here), the floating windows in "DockWnds".
std::string layoutText(int floatingWindows) {
    const std::string tree = split(split(tabDock("a"), tabDock("b"), 104), split(tabDock("c"), tabDock("d"), 104), 103);
    return R"({"MainWindow":{"Window":{"isMax":true},"Dock":)" + tree + R"(},"DockWnds":)" + floating(floatingWindows) +
           "}";
}

struct LayoutRig {
    LayoutRig() {
        auto p = std::make_unique<HeadlessPlatform>();
        p->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, true}});
        hp = p.get();
        UIPlatform::install(std::move(p));
        app = std::make_unique<BenchApp>();
        app->init();
        VXUIDock::setPanelFactory(makePanel);
        area = new __NewLife<VXUIDock>();
        main = std::make_unique<VXWnd>(L"main", area);
        main->show(nullptr, RECT{0, 0, 1600, 900}, 0);
        hp->dispatchPending();
        folders = std::make_shared<LayoutFolders>(
            LayoutFolders{vxbench::scratchDir("layout").string(), vxbench::scratchDir("layout-factory").string(), 1920});
    }
    ~LayoutRig() {
        clear();
        main.reset();
        VXUIDock::setPanelFactory(nullptr);
        app.reset();
        UIPlatform::install(nullptr);
    }
    void writeLayout(int floatingWindows) const {
        std::ofstream(folders->layout + "/bench", std::ios::binary) << layoutText(floatingWindows);
    }
    LayoutInfoPtr read() const { return std::make_shared<LayoutInfo>(folders, LayoutInfo::kUser, L"bench", "bench"); }
    // What the main window does when it switches to the layout.
    bool apply() {
        LayoutInfoPtr layout = read();
        layout->loadLayout();
        area->loadLayout(JObj(layout->getMainWindow().get("Dock")));
        VXDockWnds::getInstance().loadLayout(JArr(layout->getRoot().get("DockWnds")));
        hp->dispatchPending();
        return layout->hasDocument() && area->getTypeID() == kDockHorz;
    }
    void clear() {
        VXDockWnds::getInstance().closeAll();
        for (int i = 0; i < 4; ++i) {
            hp->dispatchPending();
            app->uiThread().processEvents();
        }
        area->takeTree();
        area->rebuild();
    }

    HeadlessPlatform* hp = nullptr;
    std::unique_ptr<BenchApp> app;
    VXUIDock* area = nullptr;
    std::unique_ptr<VXWnd> main;
    std::shared_ptr<LayoutFolders> folders;
};

void BM_ApplyLayout(benchmark::State& state) {
    const int floatingWindows = static_cast<int>(state.range(0));
    LayoutRig rig;
    rig.writeLayout(floatingWindows);
    for (auto _ : state) {
        if (!rig.apply() || VXDockWnds::getInstance().windows().size() != static_cast<size_t>(floatingWindows)) {
            state.SkipWithError("the layout did not apply");
            break;
        }
        state.PauseTiming();
        rig.clear();
        state.ResumeTiming();
    }
    state.counters["panels"] = 12 + floatingWindows;
}
BENCHMARK(BM_ApplyLayout)->Arg(4)->Arg(0)->ArgName("floating")->Unit(benchmark::kMillisecond);

void BM_ReadLayoutFile(benchmark::State& state) {
    LayoutRig rig;
    rig.writeLayout(4);
    for (auto _ : state) {
        LayoutInfoPtr layout = rig.read();
        layout->loadLayout();
        benchmark::DoNotOptimize(layout->getMainWindow());
    }
}
BENCHMARK(BM_ReadLayoutFile)->Unit(benchmark::kMillisecond);

}  // namespace
