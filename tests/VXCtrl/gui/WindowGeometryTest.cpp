// Window geometry under a real window manager: rects saved by a window's layout bring
// the next window back to the same place, the frame is the one the X server reports,
// and GDK's own scaling never reaches the toolkit's device pixels.

#include <chrono>
#include <string>

#include "VXCtrl/VXSizeBoxWnd.h"
#include "VXUtility/Json/Json.h"
#include "tests/VXCtrl/gui/GuiFixture.h"

namespace {

class PlainView : public VXUIBase {
public:
    PlainView() { setStyle(&m_style); }
    ViewStyle m_style{VXColor(40, 90, 200), {}, {}};
};

struct Saved {
    RECT rect;
    bool isMax = false;
    std::string text;
};

Saved save(VXWnd& wnd) {
    JDocMut out;
    out.create();
    wnd.saveLayout(out);
    JDoc back;
    back = out;
    int32_t x = back["Pos.x"].toInt(), y = back["Pos.y"].toInt();
    return {{x, y, x + back["Size.w"].toInt(), y + back["Size.h"].toInt()},
            back["isMax"].toBool(),
            JsonText(out).text()};
}

std::string str(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

enum class Kind { Framed, Maximised, CaptionLess };

struct GeometryCase {
    const char* name;
    Kind kind;
};

class WindowGeometryTest : public vxgui::GuiFixture,
                           public ::testing::WithParamInterface<GeometryCase> {
protected:
    // Opens the window a layout describes, as the program does on start-up.
    std::unique_ptr<VXWnd> open(const std::string& layout, PlainView* root) {
        JDoc doc(layout.data(), layout.size());
        EXPECT_TRUE(doc.isValid()) << layout;
        std::unique_ptr<VXWnd> wnd;
        switch (GetParam().kind) {
            case Kind::Framed:
                wnd = std::make_unique<VXWnd>(JObj(doc.root()));
                wnd->setRoot(root);
                wnd->show(nullptr, wnd->getRestoredRect(), 0);
                break;
            case Kind::Maximised:
            case Kind::CaptionLess: {
                auto box = std::make_unique<VXSizeBoxWnd>(JObj(doc.root()));
                box->setRoot(root);
                box->show(GetParam().kind == Kind::Maximised ? 1 : 0);
                wnd = std::move(box);
                break;
            }
        }
        return wnd;
    }
    // True once the server's frame and the window's record agree, with the window
    // manager's answer in (maximised windows: once the state arrived).
    bool settled(VXWnd& wnd) {
        HWND h = wnd.getHWND();
        if (!placed(h)) return false;
        if (GetParam().kind == Kind::Maximised) return UIPlatform::get().isZoomed(h);
        return true;
    }
    // A loaded window manager can let the record and the frame agree for a moment
    // before it reparents or places the window: only agreement that holds for a
    // while counts, so the saved rect is read after the manager's last move.
    bool settlesAndStays(VXWnd& wnd) {
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + seconds(5);
        while (steady_clock::now() < deadline) {
            if (!pumpUntil([&] { return settled(wnd); }, duration_cast<milliseconds>(deadline - steady_clock::now())))
                return false;
            bool moved = pumpUntil([&] { return !settled(wnd); }, milliseconds(150));
            if (!moved) return true;
        }
        return false;
    }
};

TEST_P(WindowGeometryTest, SavedRectReopensAtTheSamePlaceTenTimes) {
    const RECT first{120, 100, 540, 400};
    std::string layout = R"({"Pos.x": 120, "Pos.y": 100, "Size.w": 420, "Size.h": 300, "Title": "几何", "isMax": )" +
                         std::string(GetParam().kind == Kind::Maximised ? "true" : "false") + "}";
    for (int round = 0; round < 10; ++round) {
        PlainView root;
        std::unique_ptr<VXWnd> wnd = open(layout, &root);
        ASSERT_NE(wnd->getHWND(), nullptr);
        ASSERT_TRUE(settlesAndStays(*wnd)) << "round " << round << ": the window manager never answered";
        Saved saved = save(*wnd);
        EXPECT_EQ(saved.rect, first) << "round " << round << ": " << str(saved.rect) << " in " << saved.text;
        EXPECT_EQ(saved.isMax, GetParam().kind == Kind::Maximised);
        if (GetParam().kind != Kind::Maximised) {
            RECT now{};
            UIPlatform::get().getWindowRect(wnd->getHWND(), &now);
            EXPECT_EQ(now, first) << "round " << round << ": " << str(now);
        }
        layout = saved.text;
        wnd.reset();
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WindowGeometryTest,
                         ::testing::Values(GeometryCase{"Framed", Kind::Framed},
                                           GeometryCase{"Maximised", Kind::Maximised},
                                           GeometryCase{"CaptionLess", Kind::CaptionLess}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
