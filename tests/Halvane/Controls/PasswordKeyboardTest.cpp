// The on-screen password keyboard on the headless platform: its grid, the order of
// each group, press-and-release typing into the login's password edit, the fixed
// keys, and an edit that goes away while the keyboard is open.

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Halvane/Controls/PasswordKeyboard.h"
#include "Halvane/Controls/Themes.h"
#include "support/TestSupport.h"
#include "tests/VXCtrl/UITestSupport.h"

namespace {

// Drives the shared keyboard instance through injected mouse events and reads the result from the
// text of a password edit. The fixture swaps in a Caps Lock backed by its own bool and a word
// source that keeps the keys in table order, so a test can name a key by its code and know where
// it lies. Each test calls open() first, since key places are asked of the open keyboard; click()
// then sends the events one at a time. TearDown closes the keyboard and takes the substitutes out
// again, because the instance outlives the fixture.
class FakeCapsLock : public PasswordKeyboard::CapsLock {
public:
    explicit FakeCapsLock(bool* on) : m_on(on) {}
    bool isOn() override { return *m_on; }
    void toggle() override { *m_on = !*m_on; }

private:
    // Borrowed from the fixture, whose bool must outlive this object; the keyboard owns the object
    // itself until TearDown replaces it.
    bool* m_on;
};

// Words that make every draw j = i: the shuffle leaves each group in its table order.
PasswordKeyboard::RandomWord identityWords() {
    auto next = std::make_shared<std::vector<uint32_t>>();
    // One word for each draw from i = 1 up, group after group: 9 + 25 + 29 = 63 words. Each leaves
    // remainder i when divided by i + 1: for i = 4 the word is 5004, and 5004 % 5 = 4.
    for (uint32_t n : {10u, 26u, 30u})
        for (uint32_t i = 1; i < n; ++i) next->push_back(i + (i + 1) * 1000);
    // The position and the list are held by shared pointers, so copies of the returned function
    // advance together. After 63 words it wraps, and a new showing starts again at the first
    // digit's word.
    auto at = std::make_shared<size_t>(0);
    return [next, at] { return (*next)[(*at)++ % next->size()]; };
}

class PasswordKeyboardTest : public vxtest::UIFixture {
protected:
    PasswordKeyboardTest() : owner(L"login", &root), kb(PasswordKeyboard::getInstance()) {
        MainThemes::load(theme, "/nonexistent/Themes.json");
        edit = root.addNewChild<PasswordKeyboardEdit>(&root, nullptr);
        EXPECT_TRUE(owner.show(0));
        root.setRect({0, 0, 300, 200});
        edit->setRect({10, 10, 210, 40});
        kb.setCapsLock(std::make_unique<FakeCapsLock>(&caps));
        kb.setRandomSource(identityWords());
    }
    void TearDown() override {
        // Closed while the substitutes are still in place; only then are they removed, and the
        // owner window and the theme go last.
        kb.close();
        hp->dispatchPending();
        kb.setRandomSource(nullptr);
        kb.setCapsLock(nullptr);
        owner.destroyWnd();
        MainThemes::release(theme);
        UIFixture::TearDown();
    }
    void open(PasswordKeyboardEdit* target, uint32_t dpi = 96) {
        hp->setSystemDpi(dpi);
        hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, dpi, true}});
        // The keyboard takes its owner's resolution: the owner as on a monitor of this one.
        owner.setDpi(dpi);
        kb.showFor(RECT{100, 100, 300, 130}, &owner, target);
        hp->dispatchPending();
        // A fatal failure here leaves only this helper: the calling test runs on with the keyboard
        // closed.
        ASSERT_TRUE(kb.isOpen());
    }
    HWND pop() { return kb.getWnd() ? kb.getWnd()->getHWND() : nullptr; }
    POINT centre(int code) {
        const RECT r = kb.keyRect(code);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void click(POINT down, POINT up) {
        // The queue is emptied after each event, so the keyboard has handled one before the next
        // arrives. The pointer is moved before the release as well, since up may lie on another
        // key than down.
        hp->injectMotion(pop(), down), hp->dispatchPending();
        hp->injectButton(pop(), NativeButtonKind::Press, 1, down), hp->dispatchPending();
        hp->injectMotion(pop(), up), hp->dispatchPending();
        hp->injectButton(pop(), NativeButtonKind::Release, 1, up), hp->dispatchPending();
    }
    void tap(int code) { click(centre(code), centre(code)); }
    std::wstring typed() { return edit->getText(); }

    std::unique_ptr<MainThemes> theme;
    // Must stay above owner: members are initialised in declaration order, and owner is built with
    // the address of root.
    VXUIBase root;
    VXWnd owner;
    PasswordKeyboard& kb;
    PasswordKeyboardEdit* edit = nullptr;
    bool caps = false;
};

// At 96 DPI cells repeat every 29 pixels from 4, with 25 for the key and 4 for the gap: column 1
// starts at 33, and column 15 at 4 + 15 * 29 = 439. Left edges count as the key and right edges do
// not. At 144 DPI the first key's right edge is 29 * 1.5 = 43.5, cut to 43, so 42 hits and 43
// misses.
TEST_F(PasswordKeyboardTest, GridOf16By5CellsWithGapsBeforeEachKey) {
    struct Case {
        uint32_t dpi;
        int x, y;  // from the view's top left
        // 0 stands for no key: a gap or a point outside the grid.
        int code;
    } cases[] = {
        {96, 4, 4, '0'},       {96, 3, 4, 0},          {96, 4, 3, 0},        {96, 28, 28, '0'},
        {96, 32, 4, 0},        {96, 33, 4, '1'},       {96, 4, 33, 'a'},     {96, 149, 91, 'z'},
        // Backspace spans columns 6-9 of row 3; only the gap before column 6 is none.
        {96, 175, 95, 0},      {96, 178, 95, 8},       {96, 204, 95, 8},     {96, 289, 95, 8},
        {96, 4, 120, 20},      {96, 88, 120, 0},       {96, 91, 120, 27},    {96, 178, 120, 13},
        {96, 294, 4, '`'},     {96, 439, 120, '\''},   {96, 469, 4, 0},      {96, 4, 150, 0},
        // At 144 DPI every edge is its 96-DPI place times 1.5, cut to a whole pixel.
        {144, 6, 6, '0'},      {144, 5, 6, 0},         {144, 6, 5, 0},       {144, 42, 42, '0'},
        {144, 43, 6, 0},       {144, 48, 6, 0},        {144, 49, 6, '1'},    {144, 6, 49, 'a'},
        {144, 266, 140, 0},    {144, 267, 140, 8},     {144, 434, 140, 8},   {144, 6, 180, 20},
        {144, 441, 6, '`'},    {144, 695, 216, '\''},  {144, 696, 6, 0},     {144, 6, 217, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi at " << c.x << "," << c.y);
        open(edit, c.dpi);
        const RECT view = kb.getRect();
        EXPECT_EQ(kb.codeAt({view.left + c.x, view.top + c.y}), c.code);
        kb.close();
        hp->dispatchPending();
    }
}

TEST_F(PasswordKeyboardTest, EachShowingShufflesEachGroupAndFixedKeysStay) {
    std::mt19937 words(7);
    // The lambda refers to the local generator, so the keyboard must not draw from it once the
    // test body has ended; TearDown removes it without another showing. The fixed seed makes the
    // three orders the same on each run.
    kb.setRandomSource([&] { return static_cast<uint32_t>(words()); });
    const int fixedKeys[] = {8, 13, 20, 27};
    std::vector<RECT> fixedAt;
    std::vector<std::array<uint8_t, 10>> digitOrders;
    for (int round = 0; round < 3; ++round) {
        open(edit);
        auto digits = kb.digitOrder();
        auto letters = kb.letterOrder();
        auto symbols = kb.symbolOrder();
        // Kept before the sort below, which would make the orders of all rounds equal.
        digitOrders.push_back(digits);
        std::sort(digits.begin(), digits.end());
        std::sort(letters.begin(), letters.end());
        std::sort(symbols.begin(), symbols.end());
        // Sorted, a group must read 0, 1, 2 and so on, which proves that no key is lost or
        // doubled.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(digits[i], i);
        for (int i = 0; i < 26; ++i) EXPECT_EQ(letters[i], i);
        for (int i = 0; i < 30; ++i) EXPECT_EQ(symbols[i], i);
        for (size_t k = 0; k < std::size(fixedKeys); ++k) {
            const RECT r = kb.keyRect(fixedKeys[k]);
            if (round == 0) fixedAt.push_back(r);
            else EXPECT_EQ(r, fixedAt[k]) << fixedKeys[k];
        }
        kb.close();
        hp->dispatchPending();
    }
    EXPECT_NE(digitOrders[0], digitOrders[1]);
    EXPECT_NE(digitOrders[1], digitOrders[2]);
}

TEST_F(PasswordKeyboardTest, KeysTypeOnReleaseOverTheKeyTheyWentDownOn) {
    open(edit);
    const RECT a = kb.keyRect('a');
    struct Case {
        const char* what;
        POINT down, up;
        std::wstring text;
    } cases[] = {
        {"same key", centre('a'), centre('a'), L"a"},
        {"released on another key", centre('a'), centre('b'), L""},
        {"pressed in a gap", {a.left - 1, a.top + 2}, {a.left - 1, a.top + 2}, L""},
        {"released in a gap", centre('7'), {a.left - 1, a.top + 2}, L""},
        {"symbol", centre('"'), centre('"'), L"\""},
    };
    for (const Case& c : cases) {
        // The edit is never cleared between cases, so each one is judged by what it adds to the
        // text so far.
        const std::wstring before = typed();
        click(c.down, c.up);
        EXPECT_EQ(typed(), before + c.text) << c.what;
    }
    const std::wstring before = typed();
    for (int code : {int('1'), int('2'), 8, int('3')}) tap(code);
    EXPECT_EQ(typed(), before + L"13") << "backspace deletes";
}

TEST_F(PasswordKeyboardTest, CapsLockGivesCapitalsAndItsLabelFollowsTheSystem) {
    open(edit);
    EXPECT_STREQ(kb.fixedLabel(20), L"大  写");
    tap(20);
    EXPECT_TRUE(caps) << "the Caps key toggles the system's Caps Lock";
    EXPECT_STREQ(kb.fixedLabel(20), L"小  写");
    tap('Q');
    EXPECT_EQ(typed(), L"Q");
    // No event tells the keyboard of this change, so the label below is right only if the state is
    // read anew on each call.
    caps = false;  // turned off on the physical keyboard
    EXPECT_STREQ(kb.fixedLabel(20), L"大  写");
    tap('q');
    EXPECT_EQ(typed(), L"Qq");
}

TEST_F(PasswordKeyboardTest, ConfirmAndCloseOnlyClose) {
    for (int code : {13, 27}) {
        SCOPED_TRACE(code);
        open(edit);
        const std::wstring before = typed();
        tap('5');
        tap(code);
        EXPECT_FALSE(kb.isOpen());
        EXPECT_EQ(typed(), before + L"5");
    }
}

TEST_F(PasswordKeyboardTest, WithoutATargetKeysTypeNothingAndConfirmCloses) {
    open(nullptr);
    tap('5');
    tap(8);
    EXPECT_EQ(typed(), L"");
    tap(13);
    EXPECT_FALSE(kb.isOpen());
}

// The login window may close while its keyboard is open: the keyboard must not
// keep typing into the freed edit.
TEST_F(PasswordKeyboardTest, EditDestroyedWhileOpenDropsTheTargetAndCloses) {
    auto* gone = root.addNewChild<PasswordKeyboardEdit>(&root, nullptr);
    gone->setRect({10, 50, 210, 80});
    open(gone);
    // Taken while the keyboard is open, for the late click at the end.
    const POINT five = centre('5');
    gone->releaseLife();  // made by addNewChild: its life ends with this
    // The target must be gone at once, before any message is handled; the closing is checked only
    // after the queue has run.
    EXPECT_EQ(kb.target(), nullptr);
    hp->dispatchPending();
    EXPECT_FALSE(kb.isOpen());
    // A late click on where the keyboard was reaches no edit.
    if (pop()) click(five, five);
    EXPECT_EQ(typed(), L"");
}

}  // namespace
