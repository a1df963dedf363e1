#pragma once
// The condition-order panels: "条件单" (2014), the live orders with resume,
// pause, modify, delete, fire at once, export, import and a filter by state;
// and "已触发条件单" (2017), the orders that fired or ended, with delete only.
// Each holds one GridCondition and acts on its checked rows. The panel's
// layout object keeps the grid's under "drc0"; the filter and the checks are
// never kept. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "TradeUI/DlgReport/GridCondition.h"
#include "VXCtrl/Controls/ButtonImage.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXButtonRadioView.h"
#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Controls/VXRadioGroup.h"
#include "VXCtrl/VXUIBase.h"

class DlgReportConditionBase : public VXUIBase, public VXButtonView::INotify {
public:
    static constexpr int32_t kMargin = 8, kIcon = 24, kTextButton = 68;
    static constexpr int32_t kPreferredWidth = 800, kPreferredHeight = 600;

    DlgReportConditionBase(const char* headerKey, ConditionRules::List kind);

    GridCondition& grid() { return m_grid; }
    ButtonImageMultiState& deleteButton() { return m_delete; }

    SIZE getSize(int32_t, int32_t) override { return SIZE{kPreferredWidth, kPreferredHeight}; }
    void onSize() override;
    void onButtonClicked(VXButtonView* button) override;
    void loadLayout(const JObj& obj) override;
    void saveLayout(JObjMut& obj) override;

    // The enabled state of the buttons that take one order (none here).
    virtual void updateButtonStates() {}
    // A row's check was toggled.
    virtual void onChecksChanged() {}

    // Delete: the checked orders after the question, from the finished list
    // or from the live ones.
    void onDelete();

protected:
    // The checked orders; none shows "请选择条件单".
    std::vector<ConditionRuleRef> checkedOrNothing();
    int32_t scaledX(int32_t v) const;
    int32_t scaledY(int32_t v) const;

    ButtonImageMultiState m_delete{this, this};
    GridCondition m_grid;
};

class DlgReportCondition : public DlgReportConditionBase {
public:
    static constexpr int kTypeID = 2014;

    // Opens the condition-order editor modal over the panel for one order.
    using Editor = std::function<void(VXUIBase& panel, const ConditionRuleRef& rule)>;

    DlgReportCondition();
    ~DlgReportCondition() override;
    int getTypeID() const override { return kTypeID; }

    void onSize() override;
    void onButtonClicked(VXButtonView* button) override;
    void updateButtonStates() override;
    void onChecksChanged() override { updateButtonStates(); }

    void onResume();
    void onPause();
    void onModify();
    void onFireNow();
    void onExport();
    // A radio button of the filter.
    void onFilter(VXButtonView* button);

    // The editor the modify button opens (tests put their own).
    static void setEditor(Editor editor);

    ButtonImageMultiState& resumeButton() { return m_resume; }
    ButtonImageMultiState& pauseButton() { return m_pause; }
    ButtonImageMultiState& modifyButton() { return m_modify; }
    VXButtonView& fireButton() { return m_fire; }
    VXButtonView& exportButton() { return m_export; }
    VXButtonView& importButton() { return m_import; }
    VXButtonView& allButton() { return m_all; }
    VXButtonView& runningButton() { return m_running; }
    VXButtonView& pausedButton() { return m_paused; }

private:
    using Radio = VXButtonRadioCircleView;

    ButtonImageMultiState m_resume{this, this}, m_pause{this, this}, m_modify{this, this};
    VXButtonConstT<L"立即下单", ButtonBorderRadiusView> m_fire{this, this};
    VXButtonConstT<L"导出列表", ButtonBorderRadiusView> m_export{this, this};
    VXButtonConstT<L"批量导入", ButtonBorderRadiusView> m_import{this, this};
    VXRadioGroup m_filter;
    VXButtonConstT<L"全部", Radio> m_all{this, this, &m_filter};
    VXButtonConstT<L"执行中", Radio> m_running{this, this, &m_filter};
    VXButtonConstT<L"已暂停", Radio> m_paused{this, this, &m_filter};
};

class DlgReportConditionFinished : public DlgReportConditionBase {
public:
    static constexpr int kTypeID = 2017;

    DlgReportConditionFinished();
    int getTypeID() const override { return kTypeID; }
};
