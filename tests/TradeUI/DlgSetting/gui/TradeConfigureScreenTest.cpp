// The trade settings dialog on a real X server, driven by xdotool as a user
// does: a box unticked, the default-volume page chosen, a volume typed into
// the grid's editor, "确定" clicked; the saved "Global.json" holds both. And a
// shortcut typed into the keyboard page's key editor while the window has its
// input-method context. Every wait is bounded.

#include <string>

#include "Halvane/Configure/Configs.h"
#include "TradeUI/DlgSetting/DlgTradeConfigure.h"
#include "TradeUI/DlgSetting/DlgTradeConfigureKeyboard.h"
#include "TradeUI/DlgSetting/DlgTradeConfigure_DefVol.h"
#include "TradeUI/DlgSetting/DlgTradeConfigure_Order.h"
#include "Trade/VXTrade/TradeCodes/TradeCodeInfos.h"
#include "VXQuotation/CodeInfos.h"
#include "VXUtility/Json/Json.h"
#include "support/TradeCatalogue.h"
#include "tests/Halvane/Configure/ConfigFixture.h"
#include "tests/VXCtrl/gui/GuiFixture.h"

namespace {

using namespace std::chrono_literals;

// Drives the trade settings dialog through real pointer and key events and checks what reaches the
// settings store. The set-up loads a store from a fixture installation, builds the dialog over it
// and waits until the window is placed; the tests then turn control rectangles into screen points,
// hand them to xdotool and pump the UI until a condition on the dialog holds. The dialog works on
// the store it was given, so the store must outlive it. Each step waits for the one before, since
// input sent too early would miss its page or editor.
class TradeConfigureScreen : public vxgui::GuiFixture, protected cfgtest::ConfigInstall {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        // A skip in the base set-up only returns from that function, so without this check the
        // dialog would be built anyway.
        if (IsSkipped()) return;
        setUpInstall();
        vxtest::setCatalogueTradingDay();
        vxtest::installTradeCatalogue(vxtest::buildTradeCatalogue());
        configs = std::make_unique<Configs>(*m_paths);
        ASSERT_EQ(loadAll(*configs), L"");
        dialog = std::make_unique<DlgTradeConfigure>(nullptr, *configs);
        ASSERT_TRUE(dialog->wnd().show(0));
        ASSERT_TRUE(pumpUntil([&] { return placed(h()); }, 10s)) << "the window never settled";
        pumpFor(200ms);
    }
    void TearDown() override {
        // The dialog goes before the store it was built over, and both go before the catalogue is
        // cleared and the base fixture ends. After a skipped set-up both pointers are null and the
        // resets do nothing.
        dialog.reset();
        configs.reset();
        CodeInfos::getInstance().setTradeCodeInfos(0, nullptr);
        GuiFixture::TearDown();
    }
    HWND h() const { return dialog->wnd().getHWND(); }
    // The centre of a client rectangle in screen coordinates: left 10 and right 30 give x = 20,
    // which is then shifted by the window's place on the screen.
    POINT screenOf(const RECT& r) const {
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        UIPlatform::get().clientToScreen(h(), &p);
        return p;
    }
    // The trailing space lets a caller append "click 1" to the same xdotool command; --sync holds
    // that click back until the pointer has moved.
    static std::string moveTo(POINT p) {
        return "mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " ";
    }
    // The whole screen into the build's folder, to be looked at.
    void saveShot(const char* name) {
        if (GdkPixbuf* shot = screenshot(0, 0, 1600, 1000)) {
            const std::string out = std::string(VX_SCREEN_OUT) + "/" + name;
            gdk_pixbuf_save(shot, out.c_str(), "png", nullptr, nullptr);
            g_object_unref(shot);
        }
    }
    // True only if xdotool exits with 0 and the condition holds, with up to 5 more seconds for the
    // UI to catch up. A hung xdotool is ended after 10 seconds, which gives a non-zero status and
    // so false.
    bool run(const std::string& cmd, const std::function<bool()>& done) {
        return runWhilePumping("timeout 10 xdotool " + cmd, done) == 0 && pumpUntil(done, 5s);
    }

    std::unique_ptr<Configs> configs;
    std::unique_ptr<DlgTradeConfigure> dialog;
};

TEST_F(TradeConfigureScreen, ABoxAndATypedVolumeReachGlobalJson) {
    auto* order = dynamic_cast<DlgTradeConfigure_Order*>(dialog->list().page(0));
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(order->t1.isChecked());
    ASSERT_TRUE(run(moveTo(screenOf(order->t1.getRect())) + "click 1", [&] { return !order->t1.isChecked(); }))
        << "the click did not untick \"下单后自动加入自选合约\"";

    RECT row{};
    dialog->list().getRowRect(1, row);
    ASSERT_TRUE(run(moveTo(screenOf(row)) + "click 1", [&] { return dialog->list().curIndex() == 1; }));
    auto* volumes = dynamic_cast<DlgTradeConfigure_DefVol*>(dialog->list().page(1));
    ASSERT_NE(volumes, nullptr);
    auto& grid = volumes->grid();
    pumpFor(200ms);
    const RECT cell = grid.getCellRect(0, 2);
    // Two clicks 80 ms apart, meant to arrive as one double click.
    ASSERT_TRUE(run(moveTo(screenOf(cell)) + "click --repeat 2 --delay 80 1",
                    [&] { return !grid.editor().isHidden(); }))
        << "no editor after a double click on the volume";
    // Keys go to whichever window has the keyboard, so typing waits for this one.
    ASSERT_TRUE(pumpUntil([&] { return keyboardIsOn(h()); }, 10s));
    // The whole text must be "9": a digit added to the volume already there would fail.
    ASSERT_TRUE(run("type --delay 60 9", [&] { return grid.editor().edit().getText() == L"9"; }));
    pumpFor(200ms);
    saveShot("trade-configure-volume.png");
    ASSERT_TRUE(run("key Return", [&] { return grid.editor().isHidden(); }));

    ASSERT_TRUE(run(moveTo(screenOf(dialog->okButton().getRect())) + "click 1",
                    [&] { return dialog->wnd().getResult() == 2; }));
    ASSERT_TRUE(configs->save());
    JDoc doc;
    ASSERT_TRUE(doc.load((user() / "Global.json").c_str()));
    EXPECT_TRUE(doc["Trade"]["t1"].isBool());
    EXPECT_FALSE(doc["Trade"]["t1"].toBool(true));
    std::wstring code;
    // Row 0 was edited, so the expected key under "c0" is the code of variety 0.
    ASSERT_TRUE(TradeCodeInfos::Varietys::getVarietyCode(0, code));
    EXPECT_EQ(doc["Trade"]["c0"][to_utf8String(code).c_str()].toUInt(), 9u);
}

// The key editor reads the keys themselves: Ctrl+F2 through the X server and
// GTK arrives as VK_F2 with the Ctrl bit, though the window's input method
// filters every key until the editor opens.
TEST_F(TradeConfigureScreen, AShortcutTypedIntoTheKeyEditor) {
    RECT row{};
    dialog->list().getRowRect(2, row);
    ASSERT_TRUE(run(moveTo(screenOf(row)) + "click 1", [&] { return dialog->list().curIndex() == 2; }));
    auto* page = dynamic_cast<DlgTradeConfigureKeyboard*>(dialog->list().page(2));
    ASSERT_NE(page, nullptr);
    GridKeyboard& grid = page->grid();
    pumpFor(200ms);
    ASSERT_TRUE(UIPlatform::get().isImeEnabled(h())) << "the window starts with its input method";
    const RECT cell = grid.getCellRect(0, grid.colOf(GridKeyboard::kKey));
    ASSERT_TRUE(run(moveTo(screenOf(cell)) + "click --repeat 2 --delay 80 1", [&] { return !grid.editor().isHidden(); }))
        << "no key editor after a double click on the key";
    ASSERT_TRUE(pumpUntil([&] { return keyboardIsOn(h()); }, 10s));
    const _tagKeyShortcut ctrlF2{113, _tagKeyShortcut::kCtrl};  // VK_F2
    ASSERT_TRUE(run("key ctrl+F2", [&] { return grid.editor().key() == ctrlF2; }))
        << "the editor holds key " << grid.editor().key().keyCode;
    wchar_t text[32] = {};
    grid.editor().key().toText(text, 32);
    EXPECT_EQ(std::wstring(text), L"Ctrl+F2");
    pumpFor(600ms);  // the caret blinks once
    saveShot("trade-configure-shortcut.png");
    ASSERT_TRUE(run("key Return", [&] { return grid.editor().isHidden(); }));
    EXPECT_TRUE(UIPlatform::get().isImeEnabled(h())) << "the input method is back after the editor";
    ASSERT_TRUE(run(moveTo(screenOf(dialog->okButton().getRect())) + "click 1",
                    [&] { return dialog->wnd().getResult() == 2; }));
    const std::vector<TradeShortKey> keys = configs->getTradeShortKeys();
    ASSERT_FALSE(keys.empty());
    // Compares only the key part of the first shortcut, the row edited above; its other fields are
    // not checked.
    EXPECT_EQ(static_cast<const _tagKeyShortcut&>(keys[0]), ctrlF2);
}

}  // namespace
