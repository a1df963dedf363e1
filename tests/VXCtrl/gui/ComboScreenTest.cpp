// A combo box on a real X server: a real click opens its drop-down right below the face
// (the position read from the X server), the window that owns the combo keeps the
// keyboard, a row is chosen with the mouse or the keys, and a click elsewhere closes
// the list. Every wait is bounded.

#include <string>

#include "tests/VXCtrl/gui/GuiFixture.h"
#include "VXCtrl/List/VXComboBox.h"
#include "VXCtrl/Controls/VXEdit.h"

namespace {

using namespace std::chrono_literals;

class ComboScreenTest : public vxgui::GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        if (IsSkipped()) return;
        wnd = std::make_unique<VXWnd>(L"combo owner", 0u, &root);
        combo = root.addNewChild<VXUIBaseFrame<VXComboBox>>(&root);
        combo->setItems({L"限价", L"市价", L"对手价", L"排队价", L"最新价", L"涨停价", L"跌停价", L"超价1"});
        combo->selectRow(0);
        wnd->show(nullptr, {300, 200, 700, 560}, 0x10);
        combo->setRect({20, 20, 220, 46});
        ASSERT_TRUE(pumpUntil([&] { return placed(h()); }, 10s)) << "the window never settled";
        pumpFor(200ms);
    }
    void TearDown() override {
        wnd.reset();
        GuiFixture::TearDown();
    }
    HWND h() const { return wnd ? wnd->getHWND() : nullptr; }
    HWND drop() { return combo->dropWnd().getHWND(); }
    POINT screenOf(HWND hwnd, POINT client) const {
        UIPlatform::get().clientToScreen(hwnd, &client);
        return client;
    }
    std::string clickAt(POINT p) const {
        return "timeout 10 xdotool mousemove 0 0 mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) +
               " click 1";
    }
    bool run(const std::string& cmd, const std::function<bool()>& done) {
        return runWhilePumping(cmd, done) == 0 && done();
    }
    // Open, and where the X server has it.
    bool dropShown() {
        return combo->isDropped() && gtk->nativeFrame(drop()).has_value();
    }
    POINT faceCentre() const {
        const RECT r = combo->getRect();
        return screenOf(h(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }

    VXUIBase root;
    std::unique_ptr<VXWnd> wnd;
    VXComboBox* combo = nullptr;
};

TEST_F(ComboScreenTest, ClickOpensTheListBelowTheFaceAndTheOwnerKeepsTheKeyboard) {
    ASSERT_TRUE(run(clickAt(faceCentre()), [&] { return dropShown(); })) << "no drop-down after a real click";
    // The X server's view of the list: right below the face, as wide as it.
    const RECT face = combo->mapWndToScreen(combo->getRect());
    std::optional<RECT> frame;
    ASSERT_TRUE(pumpUntil([&] { return (frame = gtk->nativeFrame(drop())) && frame->top == face.bottom; }, 5s))
        << "list at " << (frame ? frame->top : -1) << ", face bottom " << face.bottom;
    EXPECT_EQ(frame->left, face.left);
    EXPECT_EQ(frame->right, face.right);
    // The owner still has the keyboard, as the X server and the window manager see it.
    EXPECT_EQ(UIPlatform::get().getFocus(), h());
    EXPECT_EQ(commandOutput("timeout 5 xdotool getactivewindow getwindowname"), "combo owner");
    EXPECT_TRUE(combo->isFocus());

    // What it looks like, for whoever reads the test's output.
    pumpFor(200ms);
    if (GdkPixbuf* shot = screenshot(face.left - 20, face.top - 20, 320, 300)) {
        const std::string out = std::string(VX_GOLDEN_OUT) + "/combo-screen.png";
        gdk_pixbuf_save(shot, out.c_str(), "png", nullptr, nullptr);
        g_object_unref(shot);
    }

    // A real click on a row chooses it and closes the list.
    RECT row{};
    combo->dropList().getRowRect(3, row);
    const RECT listRect = combo->dropList().getRect();
    const POINT rowCentre = screenOf(drop(), {(listRect.left + listRect.right) / 2, (row.top + row.bottom) / 2});
    EXPECT_TRUE(run(clickAt(rowCentre), [&] { return combo->getSelRow() == 3 && !combo->isDropped(); }))
        << "the row click did not choose the row";
    EXPECT_EQ(combo->getSelText(), L"排队价");
}

TEST_F(ComboScreenTest, KeysOpenMoveAndChooseAndAClickElsewhereCloses) {
    // The click gives the face the focus and opens the list; a second one closes it.
    ASSERT_TRUE(run(clickAt(faceCentre()), [&] { return dropShown(); }));
    ASSERT_TRUE(run("timeout 10 xdotool key Escape", [&] { return !combo->isDropped(); }));
    ASSERT_TRUE(run("timeout 10 xdotool key Down", [&] { return dropShown(); })) << "Down did not open the list";
    EXPECT_TRUE(run("timeout 10 xdotool key --delay 50 Down Down Return",
                    [&] { return combo->getSelRow() == 2 && !combo->isDropped(); }))
        << "row " << combo->getSelRow();

    // Open again, then a click on the owner's empty area closes without choosing. The
    // pause keeps the click from pairing with the first one into a double click.
    pumpFor(700ms);
    ASSERT_TRUE(run(clickAt(faceCentre()), [&] { return dropShown(); }));
    const POINT empty = screenOf(h(), {300, 250});
    EXPECT_TRUE(run(clickAt(empty), [&] { return !combo->isDropped() && drop() == nullptr; }))
        << "the list stayed open after a click elsewhere";
    EXPECT_EQ(combo->getSelRow(), 2);
}

}  // namespace
