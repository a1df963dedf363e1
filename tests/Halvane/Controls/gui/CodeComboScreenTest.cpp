// The code combo on a real X server, typed into with xdotool as a user does:
// "rb25" filters the drop-down as the keys arrive, Down Down moves to the
// second row and Enter takes it, closes the list and tells the owner once.
// The shared list of about 20,000 instruments is installed for the suite.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Halvane/Controls/ComboCodeView.h"
#include "tests/Halvane/Controls/gui/CatalogueScreenFixture.h"

namespace {

using namespace std::chrono_literals;

struct Owner : ComboCodeView_INotify {
    void onCodeChanged(VXUIBase*, const CodeKey* key) override {
        const TradeCodeKey* tk = key->asTradeCodeKey();
        codes.push_back(tk ? std::string(tk->text()) : std::string());
    }
    std::vector<std::string> codes;
};

class CodeComboScreen : public vxgui::CatalogueScreenFixture {
protected:
    void SetUp() override {
        CatalogueScreenFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        wnd = std::make_unique<VXWnd>(L"code combo page", 0u, &root);
        combo = root.addNewChild<ComboCode>(&root, &owner);
        wnd->show(nullptr, {300, 200, 700, 560}, 0x10);
        root.setRect({0, 0, 400, 360});
        combo->setRect({20, 20, 240, 46});
        ASSERT_TRUE(pumpUntil([&] { return placed(wnd->getHWND()); }, 10s)) << "the window never settled";
    }
    void TearDown() override {
        if (wnd) wnd->destroyWnd();
        wnd.reset();
        CatalogueScreenFixture::TearDown();
    }
    bool run(const std::string& cmd, const std::function<bool()>& done) {
        return runWhilePumping(cmd, done) == 0 && done();
    }

    Owner owner;
    VXUIBase root;
    std::unique_ptr<VXWnd> wnd;
    ComboCode* combo = nullptr;
};

TEST_F(CodeComboScreen, TypeFilterArrowsAndEnterTakeTheRow) {
    const HWND h = wnd->getHWND();
    const RECT edit = combo->edit().getRect();
    POINT at{(edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2};
    UIPlatform::get().clientToScreen(h, &at);
    ASSERT_TRUE(giveKeyboard(h, at, "code combo page")) << "the page never got the keyboard";
    // Under load the window manager may take the click for an activation
    // only (giveKeyboard then activates the window itself): the focus goes to
    // the edit as the click would have put it.
    if (!combo->edit().isFocus()) combo->edit().setFocus();
    ASSERT_TRUE(combo->edit().isFocus()) << "the edit never got the focus";

    ASSERT_TRUE(run("timeout 10 xdotool type --delay 60 rb25", [&] {
        return combo->dropList().filterText() == L"RB25" && combo->isDropped();
    })) << "filter " << std::string(combo->dropList().filterText().begin(), combo->dropList().filterText().end());
    ASSERT_GE(combo->dropList().getRowCount(), 2);
    const CodeKey second = combo->dropList().filterResult()[1].info->tradeCodeKey;

    // What the filtered list looks like on screen, for whoever reads the output.
    pumpFor(200ms);
    const RECT face = combo->mapWndToScreen(combo->getRect());
    if (GdkPixbuf* shot = screenshot(face.left - 20, face.top - 20, 300, 360)) {
        std::filesystem::create_directories(VX_GOLDEN_OUT);
        const std::string out = std::string(VX_GOLDEN_OUT) + "/code-combo-screen.png";
        gdk_pixbuf_save(shot, out.c_str(), "png", nullptr, nullptr);
        g_object_unref(shot);
    }

    EXPECT_TRUE(run("timeout 10 xdotool key --delay 80 Down Down Return",
                    [&] { return !owner.codes.empty() && !combo->isDropped(); }))
        << "no choice taken";
    ASSERT_EQ(owner.codes.size(), 1u);
    EXPECT_EQ(owner.codes[0], std::string(second.asTradeCodeKey()->text()));
    EXPECT_EQ(combo->edit().getText(), std::wstring(second.asTradeCodeKey()->getTradeCodeW()));
}

}  // namespace
