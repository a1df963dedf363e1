#pragma once
// The option position panel (2019, "期权持仓"): the futures position panel's
// strip over the account's option lists (2 summary, 5 details) and the group's
// option totals. Both account grids show each option's underlying (column
// 122) and sort options of one underlying together by any column the
// instruments answer. The summary's right-button menu opens the exercise and
// self-close dialogs for the group's selected position instead of the quick
// actions; the details have no menu. The panel does not follow the group's
// instrument (1045): the tool bar's price type stays as the user set it.
// UI thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "TradeUI/DlgReport/DlgReportPositionGrids.h"
#include "TradeUI/DlgReport/DlgReportPositionPanel.h"
#include "TradeUI/DlgReport/DlgReportTotalPositionGroup.h"
#include "VXCtrl/Menu/VXMenuConstT.h"

// A position grid whose rows also carry the underlying of their instrument.
template <class Grid>
class DlgReportOptionUnderlying : public Grid {
public:
    static constexpr int32_t kColUnderlying = 122, kFieldName = 64;
    using RowData = typename Grid::RowData;
    struct RowDataEx {
        RowData pos;
        CodeInfoPtr underlying;  // empty for a combination or an unknown instrument
    };

    using Grid::Grid;

    using Grid::getRowData;
    RowDataEx getRowDataEx(int32_t row) {
        RowDataEx data;
        data.pos = this->getRowData(row);
        data.underlying = underlyingOf(data.pos);
        return data;
    }

    const wchar_t* getCellText(int32_t row, int32_t fieldId, VXCellValue& value) override {
        if (fieldId != kColUnderlying) return Grid::getCellText(row, fieldId, value);
        const RowDataEx data = getRowDataEx(row);
        if (!data.pos) {
            VX_ASSERT_FAIL();
            return nullptr;
        }
        if (!data.underlying) return L"";
        uint32_t colour = value.text.toUInt();
        m_underlyingText = data.underlying->getCellText(kFieldName, &colour);
        value.text = VXColor::fromUInt(colour);
        value.firstFont = true;
        return m_underlyingText.c_str();
    }

    // The underlyings first, so that options of one underlying come together
    // (equal underlyings are equal rows); the positions' own values decide
    // only where the underlyings cannot.
    int cmpItem(int32_t fieldId, int32_t a, int32_t b) override {
        if (const auto acc = this->account()) {
            const CodeInfoPtr u1 = underlyingOf(this->at(*acc, a)), u2 = underlyingOf(this->at(*acc, b));
            const int code = reportcells::cmpValues(u1 ? u1->getValue(fieldId) : FieldValue(),
                                                    u2 ? u2->getValue(fieldId) : FieldValue());
            if (code != reportcells::kUndecided) return code;
        }
        return Grid::cmpItem(fieldId, a, b);
    }

private:
    static CodeInfoPtr underlyingOf(const RowData& pos) {
        const CodeInfoPtr info = pos ? pos->code.getCodeInfo() : nullptr;
        return info ? info->getUnderlyingCodeInfo() : nullptr;
    }

    std::wstring m_underlyingText;  // the cell being drawn
};

// The summary grid of the option positions, with the menu "行权" / "对冲".
class DlgReportPositionOptionAcc
    : public DlgReportOptionUnderlying<DlgGroupReportBaseFunAcc<FK_ReportPositionOption>>,
      public VXListView::INotify {
    using Base = DlgReportOptionUnderlying<DlgGroupReportBaseFunAcc<FK_ReportPositionOption>>;

public:
    static constexpr int32_t kTypeID = 20191;

    static constexpr const wchar_t* kMenuTexts[] = {L"行权", L"对冲"};

    class Menu : public VXMenuConstT<2> {
    public:
        enum Command : int32_t { kExercise = 0, kSelfClose = 1 };
        explicit Menu(DlgReportPositionOptionAcc& owner) : VXMenuConstT(&owner, kMenuTexts), m_owner(owner) {}
        // "行权" is greyed for a sell position and for a CFFEX option.
        bool isItemDisabled(int32_t row) override;

    private:
        DlgReportPositionOptionAcc& m_owner;
    };

    explicit DlgReportPositionOptionAcc(int listKind = 2);
    int getTypeID() const override { return kTypeID; }

    using Base::onListViewRowSelectChanging;
    using VXListView::INotify::onListViewRowSelectChanging;

    void onRowBKMouse(VXListRowContext& ctx, uint32_t code, POINT pt, MouseInfo* info) override;
    void onListViewRowClicked(VXListView* list, int32_t row, POINT pt) override;
    // Pops the menu up at the mouse when a row lies under it; false when it stays shut.
    bool openMenu(bool rowUnderMouse);
    // The menu's command for the group's selected position of the account.
    void onMenuCommand(int32_t item);
    Menu& menu() { return m_menu; }

    // Opens the exercise (Menu::kExercise) or self-close dialog of a
    // position, modal over the grid; the tests put their own here.
    std::function<void(int32_t command, const LocalPosInfoPtr& pos, VXUIBase* parent)> openDialog;

private:
    Menu m_menu{*this};
};

// The detail grid of the option positions: no menu.
class DlgReportPositionOptionDetail
    : public DlgReportOptionUnderlying<DlgGroupReportBaseFunAccDetail<FK_ReportPositionOptionDetail>> {
public:
    static constexpr int32_t kTypeID = 20192;
    explicit DlgReportPositionOptionDetail(int listKind = 5) : DlgReportOptionUnderlying(listKind) {}
    int getTypeID() const override { return kTypeID; }
};

// The group grid of the option totals.
class DlgReportPositionOptionGroup
    : public VXHeaderFieldsLoaderT<DlgReportPositionOptionGroupBase, FK_ReportPositionOptionGroup> {
public:
    static constexpr int32_t kTypeID = 20193;
    int getTypeID() const override { return kTypeID; }

protected:
    const std::vector<GroupTotalPosInfoPtr>& listOf(const GroupTotalPosInfos& totals) const override {
        return totals.getOptions();
    }
};

class DlgReportPositionOption
    : public DlgReportPositionPanelT<DlgReportPositionOptionAcc, DlgReportPositionOptionDetail,
                                     DlgReportPositionOptionGroup> {
public:
    static constexpr int kTypeID = 2019;
    static constexpr int kOptionList = 2, kDetailList = 5;

    DlgReportPositionOption() : DlgReportPositionPanelT(kOptionList, kDetailList) {}

    int getTypeID() const override { return kTypeID; }
};
