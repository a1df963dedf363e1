// The toolkit gallery: every control in every state.
//   vx_gallery                      pages in a window; the buttons at the bottom open boxes
//   vx_gallery --png DIR [--dpi N]  each page and box written headless as DIR/<name>.png

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "Platform/UI/HeadlessPlatform.h"
#include "Platform/UI/UIPlatform.h"
#include "VXConfig/Paths.h"
#include "VXCtrl/Controls/ButtonKinds.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "tools/gallery/FramePages.h"
#include "tools/gallery/GalleryPages.h"

namespace {

// Shared by the window and the picture run. The theme is installed during init because the views
// read the current theme in their constructors.
class GalleryApp : public VXAppBase {
public:
    int onInit() override {
        gallery::installTheme(*this);
        return 0;
    }
};

// Writes each picture and carries on after a failure, so one bad page does not stop the rest; the
// result is 1 if anything failed.
int writePngs(const std::string& dir, uint32_t dpi) {
    auto platform = std::make_unique<HeadlessPlatform>();
    // Ownership moves to UIPlatform below, so this plain pointer is kept for the calls that still
    // need the headless type.
    HeadlessPlatform* hp = platform.get();
    hp->setSystemDpi(dpi);
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
    UIPlatform::install(std::move(platform));
    int failed = 0;
    {
        // The inner scope destroys the application before the platform under it is removed.
        GalleryApp app;
        if (app.init() != 0) return 1;
        std::filesystem::create_directories(dir);
        std::vector<std::string> names;
        for (const auto& page : gallery::pages()) names.push_back(page.name);
        for (const auto& box : gallery::boxNames()) names.push_back(box);
        for (const auto& name : gallery::framePictureNames()) names.push_back(name);
        for (const std::string& name : names) {
            // The DPI is part of the name, as in box-error-96.png, so runs at different scales can
            // share a folder.
            const std::string file = dir + "/" + name + "-" + std::to_string(dpi) + ".png";
            // Names of pages, boxes and frames share one list. The frame writer is tried only when
            // the first writer returns false.
            if (gallery::writePagePng(*hp, name, file) || gallery::writeFramePng(*hp, name, file)) {
                std::cout << file << "\n";
            } else {
                std::cerr << "could not write " << file << "\n";
                ++failed;
            }
        }
    }
    UIPlatform::install(nullptr);
    return failed ? 1 : 0;
}

// The pages one below the other, and buttons that open the boxes.
class GalleryRoot : public VXUIBase, public VXButtonView::INotify {
public:
    GalleryRoot() {
        if (VXUITheme* t = getCurrentTheme()) setStyle(&t->lightPanel);
        // A copy, because the frame pages are appended and pages() gives a const reference.
        std::vector<gallery::Page> all = gallery::pages();
        for (const auto& page : gallery::framePages()) all.push_back(page);
        for (const auto& page : all) {
            VXUIBase* view = page.make();
            addChild(view);
            m_pages.emplace_back(view, page.size);
        }
        const wchar_t* texts[] = {L"确认框", L"三按钮框", L"错误框"};
        for (const wchar_t* text : texts) {
            auto* b = addNewChild<VXButtonText<ButtonBorderRadiusView>>(this, this);
            b->setText(text);
            if (VXUITheme* t = getCurrentTheme()) b->setButtonStyle(&t->primaryButton);
            m_buttons.push_back(b);
        }
    }
    SIZE getSize(int32_t, int32_t) override {
        // The 50 units are the button row: onRectChanged uses 10 to 36 below the last page, which
        // leaves 14 free. Pages 100 and 200 high give 50 + 108 + 208 = 366.
        int h = 50, w = 0;
        for (auto& [view, size] : m_pages) h += size.cy + 8, w = std::max<int>(w, size.cx);
        return {scale(w), scale(h)};
    }
    // Sums stay in 96-DPI units and each edge is scaled from its own sum, so rounding does not add
    // up down the page. The gap of 8 must match getSize.
    void onRectChanged() override {
        int y = 0;
        for (auto& [view, size] : m_pages) {
            view->setRect({0, scale(y), scale(size.cx), scale(y + size.cy)});
            y += size.cy + 8;
        }
        // Buttons are 88 wide and start every 100 units: the second runs from 112 to 200.
        for (size_t i = 0; i < m_buttons.size(); ++i)
            m_buttons[i]->setRect({scale(12 + int(i) * 100), scale(y + 10), scale(100 + int(i) * 100),
                                   scale(y + 36)});
    }
    // Buttons are told apart by position, so the order of the texts in the constructor decides
    // which box opens.
    void onButtonClicked(VXButtonView* b) override {
        if (b == m_buttons[0]) showConfirm(getWnd(), L"确定要撤销全部挂单吗？");
        else if (b == m_buttons[1]) showConfirm3(getWnd(), L"当前布局已修改。\n退出前是否保存布局？");
        else showError(getWnd(), L"报单被拒绝：资金不足。");
    }

private:
    // Cuts off fractions and uses the horizontal scale for heights too; the factor is 1 until
    // there is a window.
    int scale(int v) const { return int(v * (getWnd() ? getWnd()->getScaleX() : 1.0f)); }
    std::vector<std::pair<VXUIBase*, SIZE>> m_pages;
    std::vector<VXButtonView*> m_buttons;
};

// Closing the window posts the quit message that ends run(); without it the process would stay in
// its message loop.
class GalleryWnd : public VXWnd {
public:
    using VXWnd::VXWnd;
    void onDestroy() override {
        VXWnd::onDestroy();
        UIPlatform::get().postQuitMessage(0);
    }
};

int runWindow() {
    GalleryApp app;
    if (int rc = app.init(); rc != 0) {
        std::cerr << "no display\n";
        return rc;
    }
    // Made after init, since GalleryRoot needs the theme. As the later local, the window is also
    // destroyed before the application.
    GalleryWnd wnd(L"Halvane 控件库", 1u | VXWndStyle::NoMaximize, new __NewLife<GalleryRoot>());
    wnd.show(0);
    return app.uiThread().run();
}

}  // namespace

int main(int argc, char** argv) {
    PathConfig::getInstance().setInstallFolders();
    std::string pngDir;
    uint32_t dpi = 96;
    for (int i = 1; i < argc; ++i) {
        // Takes the value along with the option. An option that comes last without a value falls
        // through to the usage text.
        if (!std::strcmp(argv[i], "--png") && i + 1 < argc) pngDir = argv[++i];
        else if (!std::strcmp(argv[i], "--dpi") && i + 1 < argc) dpi = static_cast<uint32_t>(std::atoi(argv[++i]));
        else {
            std::cerr << "usage: vx_gallery [--png DIR [--dpi N]]\n";
            return 2;
        }
    }
    // Also catches bad numbers: atoi gives 0 for plain text, and a negative value wraps to a huge
    // unsigned one.
    if (dpi < 48 || dpi > 480) {
        std::cerr << "--dpi must be between 48 and 480\n";
        return 2;
    }
    // Without --png the window opens and --dpi has no effect beyond the range check.
    return pngDir.empty() ? runWindow() : writePngs(pngDir, dpi);
}
