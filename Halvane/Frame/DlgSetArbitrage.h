#pragma once
// The modal dialog "新建套利合约": a page list on the left ("国内跨期",
// "国内跨品种", "复杂套利") and the chosen page on the right. Each page is
// created the first time its row is chosen and kept until the dialog goes,
// so switching rows keeps what was entered. "确定" asks the current page to
// build its instruments and closes with 2 when it did; "关闭" closes with 4.
// The opener builds the dialog on its stack, sets the target list, runs it.

#include <array>
#include <memory>

#include "Halvane/Frame/DlgSetArbitrageBase.h"
#include "Halvane/Login/DlgModalBase.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/List/VXListViewHover.h"
#include "VXCtrl/List/VXListViewSel.h"

class DlgSetArbitrage : public DlgModalBase, public DlgSetArbitrageBase, public VXListView::INotify {
public:
    static constexpr int kWidth = 930, kHeight = 560;
    static constexpr int kPageCount = 3;
    static constexpr const wchar_t* kPageTexts[kPageCount] = {L"国内跨期", L"国内跨品种", L"复杂套利"};

    class ListTypes : public VXListViewSelImpl<VXListViewHover<VXListViewVert>> {
    public:
        explicit ListTypes(DlgSetArbitrage& dlg);
        int32_t getRowCount() override { return kPageCount; }
        void drawRow1(VXDC& dc, VXListRowContext& ctx) override;
    };

    explicit DlgSetArbitrage(VXWnd* owner);
    ~DlgSetArbitrage() override;

    // Rows 0..2; a larger index is ignored. Hides the current page, creates
    // the chosen one when needed and shows it.
    void selectPage(int32_t index);
    int32_t currentPageIndex() const { return m_current; }
    // The page of a row; null until first chosen.
    DlgSubArbitrageBase* page(int32_t index) const;
    ListTypes& pageList() { return m_list; }
    VXButtonView& okButton() { return m_ok; }
    VXButtonView& closeButton() { return m_close; }

    void onSize() override;
    void onPaint(VXDC& dc, const RECT& clip) override;
    SIZE getSize(int32_t width, int32_t height) override;
    void onButtonClicked(VXButtonView* button) override;
    bool onListViewRowSelectChanging(VXListView* list, int32_t from, int32_t to) override;
    void onListViewRowSelectChanged(VXListView* list) override;

private:
    DlgSubArbitrageBase* makePage(int32_t index);

    ListTypes m_list;
    // Children made on first choice; the view tree deletes them with the dialog.
    std::array<DlgSubArbitrageBase*, kPageCount> m_pages{};
    int32_t m_current = -1;
    VXButtonConstT<L"确定", ButtonBorderRadiusView> m_ok{nullptr, this};
    VXButtonConstT<L"关闭", ButtonBorderRadiusView> m_close{nullptr, this};
};
