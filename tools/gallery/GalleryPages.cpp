/*
 * Defines the gallery's pages of controls, the list of all its general pages and the code that
 * writes a page or a message box to a PNG. A page's constructor places its children at 96-dpi
 * coordinates, reading styles from the current theme, so installTheme has to run before a page is
 * made. pages() ties each name to a size, a maker and, for some, a step that opens pop-ups.
 * writePagePng finds the name, shows the page in a window, dispatches messages and writes the
 * pixels; message boxes go through writeBox instead, as they bring their own window. Button states
 * are forced by the Shown wrapper, without any input.
 */
#include "tools/gallery/GalleryPages.h"

#include <utility>

#include "Platform/UI/HeadlessPlatform.h"
#include "VXCtrl/Controls/ButtonKinds.h"
#include "VXCtrl/Controls/VXCaptcha.h"
#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/Controls/VXMultiTextView.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXRadioGroup.h"
#include "VXCtrl/Controls/VXSpinEdit.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/List/VXComboBox.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXApp.h"
#include "VXCtrl/VXWnd.h"
#include "VXUtility/Json/JDoc.h"
#include "tools/gallery/DockPages.h"
#include "tools/gallery/GridPages.h"
#include "tools/gallery/PageView.h"

namespace gallery {
namespace {

// Shows one state whatever the mouse does: 0 normal, 1 under the mouse, 2 pressed,
// 3 disabled, 4 focused (checked for check and radio kinds).
template <class B>
class Shown : public B {
public:
    // The arguments after the state go to the wrapped button's own constructor. Pressed and
    // disabled are set here as real button state, while hover and focus are answered by the
    // overrides below.
    template <class... Args>
    explicit Shown(int state, Args&&... args) : B(std::forward<Args>(args)...), m_state(state) {
        if (state == 2) this->m_pressed = true;
        if (state == 3) this->disable();
    }
    bool isUnderMouse() const override { return m_state == 1; }
    // For check and radio kinds state 4 does not mean focus; the page checks the button instead.
    bool isFocus() const override { return m_state == 4 && !checkable(); }
    // Mouse messages are dropped, so a real pointer over the page cannot change the state on show.
    void onMouse(uint32_t, POINT, MouseInfo*) override {}

    // Decided at compile time from the base classes, so a button built on either view counts,
    // however it is wrapped.
    static constexpr bool checkable() {
        return std::is_base_of_v<VXButtonRadioView, B> || std::is_base_of_v<VXCheckBoxView, B>;
    }

private:
    int m_state;
};

using TextButton = VXButtonText<VXButtonTextView>;
using RoundButton = VXButtonText<ButtonBorderRadiusView>;
using Link = VXButtonText<VXButtonLink>;
using CheckBox = VXButtonText<VXCheckBoxView>;
using RadioCircle = VXButtonText<VXButtonRadioCircleView>;
using RadioText = VXButtonText<VXButtonRadioView>;
using Label = VXLabelText<0x824>;
using LabelRight = VXLabelText<0x826>;
using LabelWrap = VXLabelText<0x2010>;

// Captions take the space left of kCol0; from there the columns are 110 apart and the rows 36.
constexpr int kCol0 = 120, kColW = 110, kRowH = 36;

// Row 2, column 3 gives x = 120 + 330 = 450 and y = 40 + 72 = 112, so the rectangle is {450, 112,
// 546, 138}. Row -1 is valid too: it lands at y = 4 and holds the column headings.
RECT cell(int row, int col, int w = 96, int h = 26) {
    const int x = kCol0 + col * kColW, y = 40 + row * kRowH;
    return {x, y, x + w, y + h};
}

// With a null style the label keeps the look it was created with.
void caption(PageView* page, RECT at, const wchar_t* text, const LabelStyle* style = nullptr) {
    Label* l = page->place<Label>(at);
    l->setText(text);
    if (style) l->setLabelStyle(style);
}

// Places a caption and then one button for each state from 0 to 4. setup runs on each finished
// button and receives the state as well, so it can treat one column differently. It is called
// before stateRow returns, so lambdas may capture the caller's locals by reference.
template <class B, class Setup>
void stateRow(PageView* page, int row, const wchar_t* name, Setup setup, int w = 96) {
    caption(page, {12, 40 + row * kRowH, kCol0 - 8, 40 + row * kRowH + 26}, name);
    for (int state = 0; state < 5; ++state) {
        auto* b = page->place<Shown<B>>(cell(row, state, w), state, nullptr, nullptr);
        setup(b, state);
    }
}

// Radio buttons need their group; each state has its own, the last one checked.
template <class B>
void radioRow(PageView* page, int row, const wchar_t* name, const ButtonStyle* style,
              std::vector<std::unique_ptr<VXRadioGroup>>& groups) {
    caption(page, {12, 40 + row * kRowH, kCol0 - 8, 40 + row * kRowH + 26}, name);
    for (int state = 0; state < 5; ++state) {
        // The group is held through a pointer: when the vector grows, only the pointers move, and
        // the address given to an earlier button stays good.
        groups.push_back(std::make_unique<VXRadioGroup>());
        auto* b = page->place<Shown<B>>(cell(row, state), state, nullptr, nullptr, groups.back().get());
        b->setText(L"限价");
        if (style) b->setButtonStyle(style);
        // Checked through its group, so the group and the button agree on which one is selected.
        if (state == 4) groups.back()->select(b);
    }
}

class ButtonsPage : public PageView {
public:
    ButtonsPage() {
        VXUITheme& t = *getCurrentTheme();
        const wchar_t* heads[] = {L"常态", L"悬停", L"按下", L"禁用", L"焦点/选中"};
        // The headings follow the state numbers of Shown, so column c shows state c.
        for (int c = 0; c < 5; ++c) caption(this, cell(-1, c), heads[c], &t.keyLabel);
        stateRow<RoundButton>(this, 0, L"主按钮", [&](auto* b, int) {
            b->setText(L"确定");
            b->setButtonStyle(&t.primaryButton);
        });
        stateRow<TextButton>(this, 1, L"白色按钮", [&](auto* b, int) {
            b->setText(L"撤单");
            b->setButtonStyle(&t.whiteButton);
        });
        stateRow<RoundButton>(this, 2, L"红色按钮", [&](auto* b, int) {
            b->setText(L"平仓");
            b->setButtonStyle(&t.redButton);
        });
        stateRow<TextButton>(this, 3, L"页签按钮", [&](auto* b, int) {
            b->setText(L"持仓");
            b->setButtonStyle(&t.tabButton);
        });
        stateRow<Link>(this, 4, L"链接", [&](auto* b, int) {
            b->setText(L"查看详情");
            b->setButtonStyle(&t.statusLink);
        });
        stateRow<CheckBox>(this, 5, L"复选框", [&](auto* b, int state) {
            b->setText(L"自动确认");
            // The last column shows the box checked, since Shown reports no focus for check boxes.
            if (state == 4) b->setChecked(true);
        });
        radioRow<RadioCircle>(this, 6, L"单选", nullptr, m_groups);
        radioRow<RadioText>(this, 7, L"单选按钮", &t.radio, m_groups);
        stateRow<ButtonClose>(this, 8, L"关闭", [&](auto* b, int) { b->setButtonStyle(&t.tabButton); }, 26);
        // Created once and given to all five buttons of the row.
        auto strip = VXBitmapMultiState::create(L"ToolRefresh.png", 4);
        stateRow<ButtonImageMultiState>(this, 9, L"图片按钮", [&](auto* b, int) { b->setImage(strip); }, 20);
    }

private:
    std::vector<std::unique_ptr<VXRadioGroup>> m_groups;
};

using RadiusButton = VXButtonText<ButtonRadiusView>;
using VertButton = VXButtonText<ButtonBorderRadiusVertView>;

// Glyph buttons and the rounded text looks, in every state.
class GlyphButtonsPage : public PageView {
public:
    GlyphButtonsPage() {
        VXUITheme& t = *getCurrentTheme();
        const wchar_t* heads[] = {L"常态", L"悬停", L"按下", L"禁用", L"焦点"};
        for (int c = 0; c < 5; ++c) caption(this, cell(-1, c), heads[c], &t.keyLabel);
        // For rows whose buttons have nothing to set.
        auto none = [](auto*, int) {};
        stateRow<ButtonMax>(this, 0, L"最大化", none, 30);
        // The restore look is the maximize button in its checked state.
        stateRow<ButtonMax>(this, 1, L"还原", [](auto* b, int) { b->setChecked(true); }, 30);
        stateRow<ButtonMin>(this, 2, L"最小化", none, 30);
        stateRow<ButtonArrowDown>(this, 3, L"下拉", none, 26);
        stateRow<ButtonAdd>(this, 4, L"添加", [&](auto* b, int) { b->setButtonStyle(&t.radio); }, 26);
        stateRow<ButtonAdd>(this, 5, L"添加 20", [&](auto* b, int) {
            b->setButtonStyle(&t.radio);
            b->setDiameter(20);
        }, 40);
        stateRow<ButtonDec>(this, 6, L"减", none, 24);
        stateRow<ButtonInc>(this, 7, L"加", none, 24);
        stateRow<ButtonIncUp>(this, 8, L"上", none, 24);
        stateRow<ButtonDecDown>(this, 9, L"下", none, 24);
        stateRow<RadiusButton>(this, 10, L"圆角", [&](auto* b, int) {
            b->setText(L"撤全部");
            b->setButtonStyle(&t.primaryButton);
        });
        caption(this, {12, 40 + 11 * kRowH, kCol0 - 8, 40 + 11 * kRowH + 26}, L"竖排");
        for (int state = 0; state < 5; ++state) {
            // These buttons are 64 high: row 11 starts at y = 436 and ends at 500, across the
            // place of row 12 (472 to 498). The next row is therefore 13, at y = 508.
            RECT at = cell(11, state, 20, 64);
            auto* b = place<Shown<VertButton>>(at, state, nullptr, nullptr);
            // The last column has one character and the others two, so both lengths of vertical
            // text are shown.
            b->setText(state == 4 ? L"撤" : L"撤单");
            b->setButtonStyle(&t.whiteButton);
        }
        caption(this, {12, 40 + 13 * kRowH, kCol0 - 8, 40 + 13 * kRowH + 26}, L"数量");
        for (int i = 0; i < 2; ++i) {
            auto* spin = place<VXSpinEdit>(cell(13, i, 100, 24), nullptr, nullptr);
            spin->edit().setValue(10 + i);
            if (i == 1) spin->disable();
        }
    }
};

// The drawing context's glyphs and text operations, one per cell.
class GlyphView : public VXUIBase {
public:
    // Sizes are multiplied by the window's scale, or by 1 when the view has no window. Glyph i
    // starts i * 30 units from the left edge and is 20 wide, so at scale 1 the fourteen small
    // cells take up the first 420 pixels.
    void onPaint(VXDC& dc, const RECT&) override {
        VXUITheme& t = *getCurrentTheme();
        const float s = getWnd() ? getWnd()->getScaleX() : 1.0f;
        const RECT r = getRect();
        const int side = int(20 * s), pitch = int(30 * s);
        const VXColor ink = t.pal(Pal::SecondaryText), brand = t.pal(Pal::Brand);
        auto at = [&](int i) { return RECT{r.left + i * pitch, r.top, r.left + i * pitch + side, r.top + side}; };
        dc.drawArrowA(at(0), ink);
        dc.drawArrowB(at(1), ink);
        dc.drawArrowRight(at(2), ink);
        dc.fillGlyphA(at(3), t.pal(Pal::PositiveRed));
        dc.fillGlyphB(at(4), VXColor(0, 153, 68));
        dc.fillGlyphLeft(at(5), ink);
        dc.fillGlyphRight(at(6), ink);
        // The outlines of cells 7 and 8 mark the cell bounds, against which the position of the
        // line drawn next can be judged.
        dc.drawRect(at(7), t.pal(Pal::PrimaryStroke));
        dc.drawLineH(at(7), 1, ink);
        dc.drawRect(at(8), t.pal(Pal::PrimaryStroke));
        dc.drawPolyline2(at(8), 1, ink);
        const int box = int(13 * s);
        // Centres a 13-unit box in the cell. At scale 1 the offset is (20 - 13) / 2 = 3; at 1.5
        // the cell is 30, the box 19 and the offset 5.
        auto small = [&](int i) {
            RECT c = at(i);
            c.left += (side - box) / 2, c.top += (side - box) / 2;
            return RECT{c.left, c.top, c.left + box, c.top + box};
        };
        dc.drawCheckBox(small(9), false, t.button.indicator);
        dc.drawCheckBox(small(10), true, t.button.indicator);
        dc.drawEllipse(small(11), false, false);
        dc.drawEllipse(small(12), false, true);
        dc.drawEllipse(small(13), true, false);
        // From slot 14 on the shape is 80 units wide, four times a cell. The fill comes first, as
        // it would cover the frame drawn on the same rectangle.
        dc.drawRoundRect(RECT{r.left + 14 * pitch, r.top, r.left + 14 * pitch + int(80 * s), r.top + side},
                         9, 9, t.tabStrip.curStart, t.tabStrip.curEnd);
        dc.drawRoundFrame(RECT{r.left + 14 * pitch, r.top, r.left + 14 * pitch + int(80 * s), r.top + side},
                          9, 9, VXPen{brand, 1.0f});
        // Numbers that do not fit keep their last two digits at full size.
        const int dpi = getWnd() ? int(getWnd()->getDpiX()) : 96;
        // The earlier font is kept and selected again after the numbers, so whatever is painted
        // next with this context does not inherit the numeric font.
        const VXFontRes* old = dc.selectFont(t.numericFont.getFont(dpi));
        dc.setTextColor(t.pal(Pal::KeyText));
        const wchar_t* numbers[] = {L"3456.2", L"12345678", L"98", L"1234567890123"};
        for (int i = 0; i < 4; ++i) {
            // Boxes 60 wide, 90 apart; the white fill shows their bounds, so it can be seen which
            // numbers fit.
            RECT c{r.left + i * int(90 * s), r.top + int(30 * s), r.left + i * int(90 * s) + int(60 * s),
                   r.top + int(54 * s)};
            dc.fillRectA(c, VXColor(255, 255, 255));
            dc.drawText(numbers[i], c, t.numericFont, dpi);
        }
        dc.selectFont(old);
        // Key caps of the on-screen keyboard in the four states.
        const wchar_t* caps[] = {L"A", L"B", L"C", L"D"};
        for (int st = 0; st < 4; ++st) {
            RECT c{r.left + int(380 * s) + st * int(40 * s), r.top + int(28 * s),
                   r.left + int(380 * s) + st * int(40 * s) + int(32 * s), r.top + int(56 * s)};
            // The state numbers do not follow the columns: the caps A, B, C and D are drawn with
            // 0, 3, 2 and 1.
            drawKeyCap(dc, c, t.whiteButton, VXPen{t.pal(Pal::PrimaryStroke), 1.0f}, st == 0 ? 0 : st == 1 ? 3 : st == 2 ? 2 : 1,
                       caps[st], dpi);
        }
    }
};

class LabelsPage : public PageView {
public:
    LabelsPage() {
        VXUITheme& t = *getCurrentTheme();
        caption(this, {12, 12, 112, 38}, L"合约代码");
        caption(this, {120, 12, 220, 38}, L"最新价", &t.keyLabel);
        caption(this, {228, 12, 328, 38}, L"3456.0", &t.numericLabel);
        LabelRight* right = place<LabelRight>({336, 12, 456, 38});
        right->setText(L"右对齐 -12.5%");
        Label* off = place<Label>({464, 12, 564, 38});
        off->setText(L"禁用的标签");
        off->disable();
        LabelWrap* wrap = place<LabelWrap>({12, 46, 340, 100});
        wrap->setText(L"交易时间内委托将直接报入交易所；非交易时间的委托在开盘后按价格优先、时间优先排队。");
        wrap->setLabelStyle(&t.keyLabel);
        auto* a = place<VXCaptcha>({364, 52, 444, 80});
        // One digit here and four in the second control, to compare a short code with a long one.
        a->setCode(7);
        a->setStyle(&t.lightPanel);
        auto* b = place<VXCaptcha>({452, 52, 532, 80});
        b->setCode(4821);
        b->setStyle(&t.lightPanel);
        place<GlyphView>({12, 112, 748, 176});
    }
};

using FramedEdit = VXUIBaseFrame<VXEdit>;

// An edit painted as if it held the focus, its selection visible.
class FocusedEdit : public FramedEdit {
public:
    using FramedEdit::FramedEdit;
    bool isFocus() const override { return true; }
};

class EditsPage : public PageView {
public:
    EditsPage() {
        caption(this, {12, 12, 112, 38}, L"合约代码");
        place<FramedEdit>({120, 12, 320, 38}, nullptr, nullptr)->setText(L"IF2506");
        caption(this, {12, 48, 112, 74}, L"交易密码");
        place<VXUIBaseFrame<VXEditPassword>>({120, 48, 320, 74}, nullptr, nullptr)->setText(L"8Kq2#x9");
        caption(this, {12, 84, 112, 110}, L"委托价格");
        auto* focused = place<FocusedEdit>({120, 84, 320, 110}, nullptr, nullptr);
        focused->setText(L"3856.2");
        // Comes after setText, so that the selection covers the text just set.
        focused->selAll();
        caption(this, {340, 12, 440, 38}, L"备注");
        // No text is set, which leaves the placeholder on show.
        place<FramedEdit>({448, 12, 648, 38}, nullptr, nullptr)->setPlaceholder(L"选填，最多 30 字");
        caption(this, {340, 48, 440, 74}, L"账户");
        auto* off = place<FramedEdit>({448, 48, 648, 74}, nullptr, nullptr);
        off->setText(L"880012345");
        off->disable();
        caption(this, {340, 84, 440, 110}, L"无边框");
        place<VXEdit>({448, 84, 648, 110}, nullptr, nullptr)->setText(L"plain edit");
    }
};

class ScrollPage : public PageView {
public:
    ScrollPage() {
        // The style is optional here: without a current theme the page keeps its default one.
        if (VXUITheme* t = getCurrentTheme()) setStyle(&t->lightPanel);
        // With a range of 1000 and a page of 100 the furthest position is 900, so the three bars
        // stand at the start, the middle and the end.
        const int positions[] = {0, 450, 900};
        for (int i = 0; i < 3; ++i) {
            auto* v = place<VXScrollBarVert>({12 + i * 30, 12, 26 + i * 30, 212}, nullptr, nullptr);
            v->setRange(1000, 100);
            v->setPos(positions[i]);
            auto* h = place<VXScrollBarHorz>({120, 12 + i * 30, 420, 26 + i * 30}, nullptr, nullptr);
            h->setRange(2000, 600);
            // Maps the same positions to a furthest position of 2000 - 600 = 1400: 450 gives 700
            // and 900 gives 1400. Multiplying before dividing keeps the integer result exact.
            h->setPos(positions[i] * 14 / 9);
        }
        // A short track keeps its arrows and loses the thumb.
        place<VXScrollBarVert>({102, 12, 116, 48}, nullptr, nullptr)->setRange(1000, 100);
    }
};

// Two hundred contracts; every row is text drawn into its content rect.
class ContractList : public VXListViewHover<VXListViewVert> {
public:
    // The style is a copy, so the changes below do not reach the theme's own list style.
    // setListStyle gets the address of the member, which lives as long as the list does.
    explicit ContractList(VXUIBase* parent = nullptr) : VXListViewHover(parent, nullptr) {
        m_style = getCurrentTheme()->list;
        m_style.rowHeight = 24;
        m_style.background = VXColor(255, 255, 255);
        m_style.rowBackground = VXColor(246, 247, 249);
        setListStyle(&m_style);
    }
    int32_t getRowCount() override { return 200; }
    // The text depends on the row number alone, so each run draws the same list. Row 120 takes
    // product 120 % 8 = 0, month 15 % 4 = 3 and price 3000 + 4440 % 900 = 3840, which gives
    // "IF2512    3840.0". Product and month together repeat after 32 rows, but the price goes on
    // changing.
    void drawRow1(VXDC& dc, VXListRowContext& ctx) override {
        static const wchar_t* months[] = {L"2506", L"2507", L"2509", L"2512"};
        static const wchar_t* products[] = {L"IF", L"IH", L"IC", L"IM", L"rb", L"cu", L"au", L"m"};
        const int r = ctx.row;
        std::wstring text = std::wstring(products[r % 8]) + months[(r / 8) % 4] + L"    " +
                            std::to_wstring(3000 + (r * 37) % 900) + L"." + std::to_wstring(r % 10);
        // A copy, because drawTextW takes a pointer to a rectangle it may change, and the context
        // belongs to the caller.
        RECT c = ctx.contentRect;
        dc.drawTextW(text.c_str(), static_cast<int>(text.size()), &c, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    }

private:
    ListViewStyle m_style;
};

class ListsPage : public PageView {
public:
    ListsPage() {
        place<ContractList>({12, 12, 252, 252});
        m_scrolled = place<ContractList>({272, 12, 512, 252});
    }
    // The middle of the view depends on its height, which the constructor does not know yet. Every
    // later rect change brings row 120 back to the middle.
    void onRectChanged() override {
        PageView::onRectChanged();
        m_scrolled->scrollToRowMid(120);
    }

private:
    ContractList* m_scrolled = nullptr;
};

class ComboPage : public PageView {
public:
    ComboPage() {
        const std::vector<std::wstring> prices = {L"限价", L"市价", L"对手价", L"排队价", L"最新价",
                                                  L"涨停价", L"跌停价", L"超价1", L"超价2", L"超价3"};
        caption(this, {12, 12, 92, 38}, L"报价方式");
        auto* plain = place<VXUIBaseFrame<VXComboBox>>({100, 12, 260, 38});
        plain->setItems(prices);
        plain->selectRow(0);
        caption(this, {12, 48, 92, 74}, L"开平");
        auto* off = place<VXUIBaseFrame<VXComboBox>>({100, 48, 260, 74});
        off->setItems({L"开仓", L"平仓", L"平今"});
        off->selectRow(1);
        off->disable();
        caption(this, {280, 12, 360, 38}, L"价格类型");
        // Kept in a member because openForPicture needs this combo after the constructor is done.
        m_open = place<VXUIBaseFrame<VXComboBox>>({368, 12, 528, 38});
        m_open->setItems(prices);
        m_open->selectRow(2);
    }
    // The third combo with its list open, a row under the mouse.
    void openForPicture() {
        // The list is opened first and then its fifth row is marked as hovered. Row 2 stays the
        // selected one, so the picture shows both marks on different rows.
        m_open->openDropDown();
        m_open->dropList().setHover(4);
    }

private:
    VXComboBox* m_open = nullptr;
};

// Eleven lines, two of them empty, for a view 140 units high: enough text to give the scrolling
// view something to scroll.
const wchar_t* const kNotice =
    L"交易所通知：自下一交易日起调整部分合约的交易保证金比例和涨跌停板幅度。\n"
    L"\n"
    L"IF2506  保证金 12% → 14%，涨跌停板 10%\n"
    L"IH2506  保证金 12% → 14%，涨跌停板 10%\n"
    L"IC2506  保证金 14% → 16%，涨跌停板 12%\n"
    L"IM2506  保证金 14% → 16%，涨跌停板 12%\n"
    L"rb2510  保证金 9%，涨跌停板 7%\n"
    L"cu2507  保证金 10%，涨跌停板 8%\n"
    L"au2508  保证金 12%，涨跌停板 10%\n"
    L"\n"
    L"持仓超过限额的账户请在收盘前自行减仓，未减仓部分将由期货公司强行平仓。\n";

class MultiTextPage : public PageView {
public:
    MultiTextPage() {
        place<VXMultiTextViewScroll>({12, 12, 412, 152})->setText(kNotice);
        place<VXMultiTextView>({432, 12, 752, 152})->setText(L"只读文本，\n不换行，\n按换行符分行。");
    }
};

// Pop-up windows over the page, painted onto its pixels where the screen shows them.
void paintPopUps(HeadlessPlatform& hp, HWND page) {
    // No page window or no surface means there is nothing to paint on, and the function returns
    // before it creates a context.
    cairo_surface_t* target = page ? hp.surface(page) : nullptr;
    if (!target) return;
    POINT origin{0, 0};
    // Both positions are taken in screen coordinates and subtracted. With the page's client area
    // at (20, 20) and a pop-up's at (120, 46), the pop-up is painted at (100, 26).
    hp.clientToScreen(page, &origin);
    cairo_t* cr = cairo_create(target);
    const std::vector<HWND> order = hp.zOrder();
    // Walked from the back, so the first window of the order is painted last and covers the others
    // where they overlap.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        // Pop-ups are recognised by the no-activate style. The page itself, hidden windows and
        // windows without that style are left out.
        cairo_surface_t* pop = *it != page && hp.isWindowVisible(*it) && (hp.getExStyle(*it) & WS_EX_NOACTIVATE)
                                   ? hp.surface(*it)
                                   : nullptr;
        if (!pop) continue;
        POINT at{0, 0};
        hp.clientToScreen(*it, &at);
        cairo_set_source_surface(cr, pop, at.x - origin.x, at.y - origin.y);
        cairo_paint(cr);
    }
    // Only the context was created here, so only it is destroyed; the surface is still needed by
    // writePng. The flush completes the drawing before the pixels are read directly.
    cairo_destroy(cr);
    cairo_surface_flush(target);
}

// Shows a message box of the given class, writes its window to the file and closes it. False means
// that the box could not be shown or the picture was not written.
template <class Dlg>
bool writeBox(HeadlessPlatform& hp, const wchar_t* title, const wchar_t* icon, const wchar_t* text,
              const std::string& file) {
    Dlg dlg(nullptr, title, kDlgBoxStyle, icon);
    dlg.body.setText(text);
    if (!dlg.wnd.show(0)) return false;
    dlg.body.setText(text);
    hp.dispatchPending();
    // The result is stored first, because the window handle is of no use once the box is closed.
    const bool ok = hp.writePng(dlg.wnd.getHWND(), file);
    dlg.wnd.closeWnd(DlgResult::Dismiss);
    // Messages left over from closing are handled here, while the dialog object still exists; it
    // is a local and ends with the function.
    hp.dispatchPending();
    return ok;
}

}  // namespace

// An empty JSON object names no values of its own, so the theme is left with what loadJson
// supplies by default. The app's holder owns the theme and the current theme is a plain pointer to
// it, so the holder must keep it for as long as controls are in use.
void installTheme(VXAppBase& app) {
    JDoc empty("{}", 2);
    app.themeHolder() = VXUITheme::loadJson(empty.root());
    setCurrentTheme(app.themeHolder().get());
}

// Built at the first call and then kept, so references to its entries stay valid. The size is in
// 96-dpi units. The optional last function gets the root made by the same entry, which is what
// allows the cast to ComboPage.
const std::vector<Page>& pages() {
    static const std::vector<Page> list = {
        {"buttons", {700, 410}, [] { return static_cast<VXUIBase*>(new __NewLife<ButtonsPage>()); }},
        {"glyph-buttons", {700, 560}, [] { return static_cast<VXUIBase*>(new __NewLife<GlyphButtonsPage>()); }},
        {"labels", {760, 190}, [] { return static_cast<VXUIBase*>(new __NewLife<LabelsPage>()); }},
        {"edits", {660, 122}, [] { return static_cast<VXUIBase*>(new __NewLife<EditsPage>()); }},
        {"scroll", {432, 224}, [] { return static_cast<VXUIBase*>(new __NewLife<ScrollPage>()); }},
        {"lists", {524, 264}, [] { return static_cast<VXUIBase*>(new __NewLife<ListsPage>()); }},
        {"multitext", {764, 164}, [] { return static_cast<VXUIBase*>(new __NewLife<MultiTextPage>()); }},
        {"combo", {540, 290}, [] { return static_cast<VXUIBase*>(new __NewLife<ComboPage>()); },
         [](VXUIBase* page) { static_cast<ComboPage*>(page)->openForPicture(); }},
        {"grid", {824, 424}, makeGridPage},
        {"menus", {600, 210}, makeMenusPage, openMenusForPicture},
        {"numbers", {540, 86}, makeNumbersPage},
        {"tabs", {424, 248}, makeTabsPage},
        {"dock", {600, 396}, makeDockPage},
        {"web", {600, 312}, makeWebPage},
    };
    return list;
}

// These names are not in pages(); each has its own branch in writePagePng, so a new box has to be
// added in both places.
std::vector<std::string> boxNames() { return {"box-confirm", "box-confirm3", "box-error"}; }

// The box names are tried first, then the page list. An unknown name gives false and no file.
bool writePagePng(HeadlessPlatform& hp, const std::string& name, const std::string& file) {
    if (name == "box-confirm")
        return writeBox<DlgConfirm>(hp, L"操作提示", L"Confirm.png", L"确定要撤销全部挂单吗？", file);
    if (name == "box-confirm3")
        return writeBox<DlgConfirmEx3>(hp, L"操作提示：保存布局", L"Confirm.png",
                                       L"当前布局已修改。\n退出前是否保存布局？", file);
    if (name == "box-error")
        return writeBox<DlgError>(hp, L"错误提示", L"Error.png",
                                  L"报单被拒绝：资金不足。\n可用资金 12,350.00，所需保证金 18,420.00。", file);
    for (const Page& page : pages()) {
        if (page.name != name) continue;
        const uint32_t dpi = hp.getDpiForSystem();
        // The title is widened character by character, which is right for plain ASCII names such
        // as those in the list.
        VXWnd wnd(std::wstring(name.begin(), name.end()), 0u, page.make());
        // At 144 dpi a page of 700 by 410 becomes 1050 by 615.
        const int w = page.size.cx * int(dpi) / 96, h = page.size.cy * int(dpi) / 96;
        wnd.show(nullptr, RECT{20, 20, 20 + w, 20 + h}, 0);
        hp.dispatchPending();
        // A second dispatch lets the opened pop-ups paint themselves before they are copied.
        // Nothing is dispatched between paintPopUps and writePng, since a repaint of the page
        // would wipe the copies off its surface.
        if (page.forPicture && wnd.getRoot()) {
            page.forPicture(wnd.getRoot());
            hp.dispatchPending();
            paintPopUps(hp, wnd.getHWND());
        }
        // Written before destroyWnd, which takes away the handle and the pixels behind it.
        const bool ok = wnd.getHWND() && hp.writePng(wnd.getHWND(), file);
        wnd.destroyWnd();
        return ok;
    }
    return false;
}

}  // namespace gallery
