#pragma once
// The trade settings dialog ("交易参数设置"), opened modally from the order
// panel's options button. A list at the left names five pages; a page is built
// and loaded the first time its row is chosen and keeps its edits while other
// pages are shown. "确定" has every built page write its controls into the
// configuration and the user's "Global.json" is written at once (result 2;
// a write that fails says so, the settings stay in effect and the file as it
// was); "取消" drops every edit (result 4); "恢复默认" puts the defaults into
// the current page's controls only.

#include <array>
#include <string>

#include "TradeUI/DlgSetting/DlgTradeConfigureBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Dialogs/VXDlgWndModal.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"

class AudioPlayer;
class Configs;

class DlgTradeConfigure : public VXUIBase, public VXButtonView::INotify {
public:
    static constexpr const wchar_t* kTitle = L"交易参数设置";
    static constexpr int kWidth = 800, kHeight = 500;  // 96-DPI units
    static constexpr int32_t kPageCount = 5;
    static constexpr const wchar_t* kNotSaved = L"交易参数未能保存，本次运行有效";

    // A page's row: its list text and its creator (null: nothing to build).
    struct PageEntry {
        const wchar_t* text;
        DlgTradeConfigureBase* (*create)(DlgTradeConfigure& dialog);
    };
    static const PageEntry kPages[kPageCount];

    // The page list; the pages it built are children of the dialog, which
    // deletes them with itself.
    class ListConfigs : public VXListViewSel<VXListViewHover<VXListViewVert>> {
    public:
        explicit ListConfigs(DlgTradeConfigure& dialog);

        // Makes the page of that row current, building and loading it once.
        void setCurSub(int32_t index);
        DlgTradeConfigureBase* page(int32_t index) const;
        DlgTradeConfigureBase* curPage() const { return m_cur; }
        int32_t curIndex() const { return m_curIndex; }

        int32_t getRowCount() override { return kPageCount; }
        void drawRow1(VXDC& dc, VXListRowContext& ctx) override;
        int32_t getSelectedRow() override { return m_curIndex; }
        bool isRowSelected(VXListRowContext& ctx) override { return ctx.row >= 0 && ctx.row == m_curIndex; }
        bool onListViewRowSelectChanging(VXListRowContext& ctx, uint32_t code) override;

    private:
        DlgTradeConfigure& m_dialog;
        DlgTradeConfigureBase* m_cur = nullptr;
        int32_t m_curIndex = -1;
        std::array<DlgTradeConfigureBase*, kPageCount> m_pages{};
    };

    // The window: 800 by 500 units at its DPI, centred on its owner.
    class Wnd : public VXDlgWndModal<VXWndConfirm> {
    public:
        Wnd(VXWnd* owner, VXUIBase* root) : VXDlgWndModal<VXWndConfirm>(owner, kTitle, 1u, root) {}
        SIZE getInitSize() override;
        // Escape dismisses the dialog, except in the shortcut editor, which
        // records it as a key.
        void onKeyboard(uint32_t code, uint32_t key, KeyInfo* info) override;
    };

    // `configs` and the sound player outlive the dialog; no player: the
    // process's.
    DlgTradeConfigure(VXWnd* owner, Configs& configs, AudioPlayer* player = nullptr);
    ~DlgTradeConfigure() override;

    // Shows the dialog over its owner and runs it: 2 confirmed, 4 cancelled
    // (1 when it could not be shown).
    int run();

    // The three buttons' actions.
    void confirm();
    void cancel();
    void restore();
    // Places the current page right of the list and above the buttons.
    void adjustSubRect();

    void onButtonClicked(VXButtonView* button) override;
    void onSize() override;

    Configs& configs() { return m_configs; }
    AudioPlayer& player();
    Wnd& wnd() { return m_wnd; }
    ListConfigs& list() { return m_list; }
    VXButtonView& okButton() { return m_ok; }
    VXButtonView& cancelButton() { return m_cancel; }
    VXButtonView& restoreButton() { return m_restore; }
    int X(int v) const { return static_cast<int>(v * m_wnd.getScaleX()); }
    int Y(int v) const { return static_cast<int>(v * m_wnd.getScaleY()); }

private:
    Configs& m_configs;
    AudioPlayer* m_player;
    Wnd m_wnd;
    ListConfigs m_list{*this};
    VXButtonText<ButtonBorderRadiusView> m_ok{nullptr, this};
    VXButtonText<ButtonBorderRadiusView> m_cancel{nullptr, this};
    VXButtonText<ButtonBorderRadiusView> m_restore{nullptr, this};
};
