#pragma once
// The message boxes: an icon, one line or several wrapped lines of text, and constant
// buttons in a tab ring. Bodies point at the caller's text (not copied): a box closes
// before its show call returns.

#include <memory>
#include <utility>
#include <vector>

#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXUIBaseMixins.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"
#include "VXCtrl/Render/VXBitmap.h"
#include "VXCtrl/Theme/VXUITheme.h"


class DlgConfirmBase : public VXUIBaseMouseLess<VXUIBase>, public VXButtonView::INotify {
public:
    DlgConfirmBase();

    void onButtonClicked(VXButtonView* button) override;
    void onSize() override;

    // Sizes of the box in 96-DPI units, scaled by the window.
    int sx(int v) const;
    int sy(int v) const;
    int lineHeight() const;
    int cjkWidth() const;

protected:
    // The result a button gives, or 0 for a sender that is not ours.
    virtual int resultFor(VXButtonView* button) const = 0;
    // Buttons from the rightmost leftwards.
    virtual std::vector<VXButtonView*> buttonsFromRight() = 0;
    virtual const VXBitmap* icon() const { return nullptr; }
    // Top of the buttons, and the room above them for icon and text.
    int buttonTop() const;
    // The icon centred in its column with its top at `top`; the text column.
    void paintIcon(VXDC& dc, int top);
    RECT textColumn(int top, int height) const;
    // Background, then the text font and colour for the lines.
    void beginPaint(VXDC& dc);

    const FontPanelStyle* m_panel = nullptr;  // in the theme
};

class DlgConfirmSingleLineBase : public DlgConfirmBase {
public:
    void setText(const wchar_t* text) { m_text = text; }
    const wchar_t* text() const { return m_text; }
    void onPaint(VXDC& dc, const RECT& clip) override;
    SIZE getSize(int32_t, int32_t) override { return {sx(440), sy(150)}; }

private:
    const wchar_t* m_text = nullptr;  // the caller's
};

class DlgConfirmMultiLineBase : public DlgConfirmBase {
public:
    // Splits at line feeds and wraps each piece at the characters per line the box holds
    // (a character above code 127 counts twice). A null text clears the lines.
    void setText(const wchar_t* text);
    const std::vector<std::pair<const wchar_t*, int>>& lines() const { return m_lines; }
    // n × line height + (n − 1) × 10.
    int blockHeight() const;
    void onPaint(VXDC& dc, const RECT& clip) override;
    SIZE getSize(int32_t, int32_t) override;

private:
    std::vector<std::pair<const wchar_t*, int>> m_lines;  // into the caller's text
};

// The button of a box's tab ring.
template <FixedStringT Text>
using DlgButton = VXUIBaseTabList<VXButtonConstT<Text, ButtonBorderRadiusView>>;

// One button: "确定", or the dismissing button of larger boxes; it gives 4. Alone it
// starts with the focus, so Enter answers the box.
template <class Base, class Btn>
class DlgConfirmBtnOneT : public Base {
public:
    DlgConfirmBtnOneT() {
        if (auto* theme = getCurrentTheme()) m_base.setButtonStyle(&theme->primaryButton);
    }
    Btn& baseButton() { return m_base; }
    void onWndCreated() override { m_base.setFocus(); }

protected:
    int resultFor(VXButtonView* b) const override { return b == &m_base ? DlgResult::Dismiss : 0; }
    std::vector<VXButtonView*> buttonsFromRight() override { return {&m_base}; }

    Btn m_base{this, this};
};

// "是" left of the base button; it gives 2 and starts with the focus.
template <class Base, class First, class Second>
class DlgConfirmBtnTwoT : public DlgConfirmBtnOneT<Base, Second> {
public:
    DlgConfirmBtnTwoT() {
        if (auto* theme = getCurrentTheme()) m_first.setButtonStyle(&theme->primaryButton);
        m_first.setNextTab(&this->m_base);
        this->m_base.setNextTab(&m_first);
    }
    First& firstButton() { return m_first; }
    void onWndCreated() override { m_first.setFocus(); }

protected:
    int resultFor(VXButtonView* b) const override {
        return b == &m_first ? DlgResult::Yes : DlgConfirmBtnOneT<Base, Second>::resultFor(b);
    }
    std::vector<VXButtonView*> buttonsFromRight() override { return {&this->m_base, &m_first}; }

    First m_first{this, this};
};

// "是", "否", then the base button "取消"; the ring runs 是 → 取消 → 否 → 是.
template <class Base, class First, class Second, class Third>
class DlgConfirmBtnThreeT : public DlgConfirmBtnOneT<Base, Third> {
public:
    DlgConfirmBtnThreeT() {
        if (auto* theme = getCurrentTheme()) {
            m_first.setButtonStyle(&theme->primaryButton);
            m_second.setButtonStyle(&theme->primaryButton);
        }
        m_first.setNextTab(&this->m_base);
        this->m_base.setNextTab(&m_second);
        m_second.setNextTab(&m_first);
    }
    First& firstButton() { return m_first; }
    Second& secondButton() { return m_second; }
    void onWndCreated() override { m_first.setFocus(); }

protected:
    int resultFor(VXButtonView* b) const override {
        if (b == &m_first) return DlgResult::Yes;
        if (b == &m_second) return DlgResult::No3;
        return DlgConfirmBtnOneT<Base, Third>::resultFor(b);
    }
    std::vector<VXButtonView*> buttonsFromRight() override {
        return {&this->m_base, &m_second, &m_first};
    }

    First m_first{this, this};
    Second m_second{this, this};
};

// The icon of a box, from the Res folder.
template <class Body>
class DlgConfirmIconT : public Body {
public:
    explicit DlgConfirmIconT(const wchar_t* iconFile) : m_icon(VXBitmap::create(iconFile)) {}

protected:
    const VXBitmap* icon() const override { return m_icon.get(); }

private:
    std::shared_ptr<VXBitmap> m_icon;
};

using DlgOk = DlgButton<L"确定">;
using DlgYes = DlgButton<L"是">;
using DlgNo = DlgButton<L"否">;
using DlgCancel = DlgButton<L"取消">;

using DlgMsgBody = DlgConfirmIconT<DlgConfirmBtnOneT<DlgConfirmSingleLineBase, DlgOk>>;
using DlgMsgExBody = DlgConfirmIconT<DlgConfirmBtnOneT<DlgConfirmMultiLineBase, DlgOk>>;
using DlgConfirmBody = DlgConfirmIconT<DlgConfirmBtnTwoT<DlgConfirmSingleLineBase, DlgYes, DlgNo>>;
using DlgConfirmExBody = DlgConfirmIconT<DlgConfirmBtnTwoT<DlgConfirmMultiLineBase, DlgYes, DlgNo>>;
using DlgConfirmEx3Body =
    DlgConfirmIconT<DlgConfirmBtnThreeT<DlgConfirmMultiLineBase, DlgYes, DlgNo, DlgCancel>>;
using DlgErrorBody = DlgConfirmIconT<DlgConfirmBtnOneT<DlgConfirmMultiLineBase, DlgOk>>;

using DlgBoxWnd = VXDlgWndModal<VXWndConfirm>;
using DlgMsg = VXDlgModalT<DlgMsgBody, DlgBoxWnd>;
using DlgMsgEx = VXDlgModalT<DlgMsgExBody, DlgBoxWnd>;
using DlgConfirm = VXDlgModalT<DlgConfirmBody, DlgBoxWnd>;
using DlgConfirmEx = VXDlgModalT<DlgConfirmExBody, DlgBoxWnd>;
using DlgConfirmEx3 = VXDlgModalT<DlgConfirmEx3Body, DlgBoxWnd>;
using DlgError = VXDlgModalT<DlgErrorBody, DlgBoxWnd>;
using DlgErrorEx = VXDlgModalT<DlgErrorBody, DlgBoxWnd>;

// Style word of every box: framed, no maximise or minimise box, no sizing border, no
// icon, topmost.
constexpr uint32_t kDlgBoxStyle = 0x3E01;

// Each returns when the box has closed. Owners may be null (centred on the desktop).
void showInfo(VXWnd* owner, const wchar_t* text);
bool showConfirm(VXWnd* owner, const wchar_t* text);
// A null text, or one that is not valid in the thread's code page, shows an empty box.
bool showConfirm(VXWnd* owner, const char* text);
bool showConfirmMultiLine(VXWnd* owner, const wchar_t* text);
// 2 "是", 3 "否", 4 "取消", Escape or close.
int showConfirm3(VXWnd* owner, const wchar_t* text);
void showError(VXWnd* owner, const wchar_t* text);
void showError(const char* text);
void showErrorEx(VXUIBase* view, const wchar_t* text);
