#pragma once
// Choosers over the varieties of the current trade-code list: ComboVarietyView
// (an editable combo of futures varieties, for the spread pages),
// OptionVarietyView (an editable combo of option varieties) and
// OptionMonthView (a plain combo of one option variety's expiry months, each
// with its days left, "2505(剩12天)"). Typing lists the varieties whose name
// or search key (upper-case code, a space, the name's initials) holds the
// text, in catalogue order. The views hold their choice; they do not follow a
// new trade-code list by themselves (the owner sets them again, or the rows
// are read afresh when the list next opens). Each tells its owner only of a
// real change. UI thread only.

#include <cstdint>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "VXCtrl/Controls/VXEdit.h"
#include "VXCtrl/List/VXComboBoxFilterViewT.h"
#include "VXCtrl/List/VXComboBoxListCheck.h"
#include "VXCtrl/List/VXComboBoxViewBaseT.h"
#include "VXQuotation/OptionData.h"
#include "VXQuotation/Variety.h"

using VarietyPtr = std::shared_ptr<VarietyBase>;

// What the futures and option variety lists share: rows from the catalogue,
// or from a filter result.
class VarietyListBase : public VXComboBoxListCheck {
public:
    static constexpr int32_t kNameOffset = 60;  // units from the code to the name

    using VXComboBoxListCheck::VXComboBoxListCheck;

    // An upper-case text; empty: no filter.
    void setFilter(const std::wstring& upper);
    bool isFiltering() const { return m_filtering; }
    // The chosen variety, whose row is highlighted when the list opens.
    void setCurVariety(VarietyPtr v) { m_cur = std::move(v); }
    const VarietyPtr& curVariety() const { return m_cur; }

    // The row's variety; null past the end.
    VarietyPtr getRowVariety(int32_t row);

    int32_t getRowCount() override;
    std::wstring getRowText(int32_t row) override;
    int32_t getCurRow() override;

protected:
    virtual size_t catalogueCount() = 0;
    virtual VarietyPtr catalogueRow(size_t n) = 0;
    virtual std::vector<VarietyPtr> find(const std::wstring& upper) = 0;
    // The variety of the row being drawn and where its text starts; null
    // (with an assert record) for a row past the end.
    VarietyPtr rowToDraw(const VXListRowContext& ctx, RECT& text);

private:
    bool m_filtering = false;
    std::vector<VarietyPtr> m_found;
    VarietyPtr m_cur;
};

class ComboVarietyList : public VarietyListBase {
public:
    using VarietyListBase::VarietyListBase;
    // The code, and the name 60 units further right.
    void drawRow1(VXDC& dc, VXListRowContext& ctx) override;

protected:
    size_t catalogueCount() override;
    VarietyPtr catalogueRow(size_t n) override;
    std::vector<VarietyPtr> find(const std::wstring& upper) override;
};

class OptionVarietyList : public VarietyListBase {
public:
    using VarietyListBase::VarietyListBase;
    // The name alone.
    void drawRow1(VXDC& dc, VXListRowContext& ctx) override;
    // The highlighted row, and the chosen one while none is, in the selected-row colour.
    void drawRow0(VXDC& dc, VXListRowContext& ctx) override;

protected:
    size_t catalogueCount() override;
    VarietyPtr catalogueRow(size_t n) override;
    std::vector<VarietyPtr> find(const std::wstring& upper) override;
};

// The editable variety combos: the chosen variety's name in the edit.
template <class L>
class VarietyComboT : public VXUIBaseFrame<VXComboBoxFilterViewT<L>> {
    using Base = VXUIBaseFrame<VXComboBoxFilterViewT<L>>;

public:
    explicit VarietyComboT(VXUIBase* parent) : Base(parent) {}

    const VarietyPtr& getVariety() { return this->dropList().curVariety(); }

    bool chooseRow(int32_t row) override {
        VarietyPtr v = this->dropList().getRowVariety(row);
        if (!v || v == getVariety()) return false;
        this->dropList().setCurVariety(std::move(v));
        return true;
    }
    void onSelChanged() override {
        if (this->isVisible()) this->repaint();
        updateText();
        this->edit().selAll();
        notifyOwner();
    }
    void updateText() override {
        const VarietyPtr& v = getVariety();
        this->edit().setText(v ? v->getProductNameW() : std::wstring());
    }
    void onFilterTextChanged(const std::wstring& text) override {
        std::wstring upper = text;
        for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        this->dropList().setFilter(upper);
        if (this->isDropped()) this->dropWnd().moveRoundTopBottom(this->mapWndToScreen(this->getRect()), true);
        this->dropList().repaint();
    }
    // The drop-down button: every variety, the edit focused.
    void onFaceClick() override {
        if (this->isDropped()) {
            this->closeDropDown();
            return;
        }
        this->dropList().setFilter(std::wstring());
        this->openDropDown();
        this->edit().setFocus();
    }

protected:
    virtual void notifyOwner() = 0;
};

class ComboVarietyView : public VarietyComboT<ComboVarietyList> {
public:
    class INotify {
    public:
        virtual void onVarietyChanged(ComboVarietyView* view, const VarietyPtr& variety) = 0;

    protected:
        ~INotify() = default;
    };

    // Starts on the first futures variety, without a notice. owner may be null.
    ComboVarietyView(VXUIBase* parent, INotify* owner);

protected:
    void notifyOwner() override;

private:
    INotify* m_owner;
};

class OptionVarietyView : public VarietyComboT<OptionVarietyList> {
public:
    class INotify {
    public:
        virtual void onOptionVarietyChanged(OptionVarietyView* view, const VarietyPtr& variety) = 0;

    protected:
        ~INotify() = default;
    };

    // Starts on the first option variety, without a notice. owner may be null.
    OptionVarietyView(VXUIBase* parent, INotify* owner);

    // Opening drops the filter; once shown, the chosen row is in the middle,
    // highlighted.
    void openDropDown() override;

protected:
    void notifyOwner() override;

private:
    INotify* m_owner;
};

// The expiry months (option chains by underlying and expiry) of one option
// variety, nearest first.
class OptionMonthList : public VXComboBoxListCheck {
public:
    using Series = OptionGroupByUnderlyingPtr;

    using VXComboBoxListCheck::VXComboBoxListCheck;

    // The variety (null: none), and the chosen series: the given one, else
    // the variety's first.
    void setVariety(std::shared_ptr<VarietyOption> variety, Series series = nullptr);
    const std::shared_ptr<VarietyOption>& variety() const { return m_variety; }
    const Series& curSeries() const { return m_cur; }
    void setCurSeries(Series s) { m_cur = std::move(s); }
    // Null past the end or without a variety.
    Series getRowSeries(int32_t row) const;

    // "2505(剩12天)": the month and the days to expiry.
    static std::wstring seriesText(const OptionGroupByUnderlying& series);

    int32_t getRowCount() override;
    std::wstring getRowText(int32_t row) override;
    int32_t getCurRow() override;
    void drawRow1(VXDC& dc, VXListRowContext& ctx) override;

private:
    std::shared_ptr<VarietyOption> m_variety;
    Series m_cur;
};

class OptionMonthView : public VXUIBaseFrame<VXComboBoxViewBaseT<OptionMonthList>> {
public:
    class INotify {
    public:
        virtual void onOptionMonthChanged(OptionMonthView* view, const OptionGroupByUnderlyingPtr& series) = 0;

    protected:
        ~INotify() = default;
    };

    // No variety yet. owner may be null.
    OptionMonthView(VXUIBase* parent, INotify* owner);

    // The variety's months, its first chosen; repaints, tells nobody.
    void setVariety(const VarietyPtr& variety);
    const OptionGroupByUnderlyingPtr& getSeries() { return dropList().curSeries(); }

    // A row taken: true when the chosen month changed (then the owner hears of it).
    bool chooseRow(int32_t row);
    void selectRow(int32_t row) override;
    void drawSelItem(VXDC& dc, const RECT& textRect) override;

private:
    INotify* m_owner;
};
