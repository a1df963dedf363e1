/*
 * Runs the commands of the condition-order panels on the rows checked in their grid. A click
 * reaches onButtonClicked, which picks the handler by the button's address; the order handlers
 * take their list from checkedOrNothing and stop when it is empty. The base serves the delete
 * button and the grid, and the live panel lays both out again among its own buttons. The filter
 * sets the grid's list kind, which onDelete later reads to choose the list it deletes from.
 */
#include "TradeUI/DlgReport/DlgReportCondition.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <string>
#include <utility>

#include "Halvane/Logs/LogTypes.h"
#include "Include/VXLog.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "TradeUI/DlgReport/ReportGridSupport.h"
#include "TradeUI/DlgTrade/DlgCondition.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Dialogs/VXFileDialog.h"
#include "VXCtrl/Render/VXBitmap.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"
#include "VXUtility/Json/Json.h"

namespace {

// The static is built on the first call, so an editor can be set at any point of start-up. An
// empty function tests false, and openEditor then shows DlgCondition.
DlgReportCondition::Editor& editorSlot() {
    static DlgReportCondition::Editor editor;
    return editor;
}

// The condition-order editor on one order, modal over the panel.
void openEditor(VXUIBase& panel, const ConditionRuleRef& rule) {
    if (const DlgReportCondition::Editor& editor = editorSlot()) {
        editor(panel, rule);
        return;
    }
    DlgCondition dlg(rule);
    dlg.doModal(&panel);
}

}  // namespace

// ---------------------------------------------------------------------------
// Both panels

DlgReportConditionBase::DlgReportConditionBase(const char* headerKey, ConditionRules::List kind)
    : m_grid(*this, headerKey, kind) {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->reportPanel);
    m_delete.setImage(VXBitmapMultiState::create(L"BtnStrategyDel.png", 3));
    addChild(&m_grid);
}

// Without a window the factor is 1. The cast drops the fraction: 8 units at a scale of 1.2 give 9
// pixels, not 10.
int32_t DlgReportConditionBase::scaledX(int32_t v) const {
    const VXWnd* wnd = getWnd();
    return static_cast<int32_t>(v * (wnd ? wnd->getScaleX() : 1.0f));
}

int32_t DlgReportConditionBase::scaledY(int32_t v) const {
    const VXWnd* wnd = getWnd();
    return static_cast<int32_t>(v * (wnd ? wnd->getScaleY() : 1.0f));
}

// The grid reaches one pixel past the panel at the left, right and bottom. At scale 1, an 800 by
// 600 panel at the origin has the icon at 8 to 32 and the grid from 40 down to 601.
void DlgReportConditionBase::onSize() {
    const RECT r = getRect();
    const int32_t left = r.left + scaledX(kMargin), top = r.top + scaledY(kMargin);
    placeChild(m_delete, RECT{left, top, left + scaledX(kIcon), top + scaledY(kIcon)});
    placeChild(m_grid, RECT{r.left - 1, top + scaledY(kIcon) + scaledY(kMargin), r.right + 1, r.bottom + 1});
}

void DlgReportConditionBase::onButtonClicked(VXButtonView* button) {
    if (button == &m_delete) onDelete();
}

void DlgReportConditionBase::loadLayout(const JObj& obj) {
    VXUIBase::loadLayout(obj);
    if (obj.isValid()) m_grid.loadLayout(JObj(obj.get("drc0")));
}

void DlgReportConditionBase::saveLayout(JObjMut& obj) {
    JObjMut g = obj.addObj("drc0");
    m_grid.saveLayout(g);
    obj.addInt("i", getTypeID());
}

std::vector<ConditionRuleRef> DlgReportConditionBase::checkedOrNothing() {
    std::vector<ConditionRuleRef> rules = m_grid.getCheckedRules();
    if (rules.empty()) showError(getWnd(), L"请选择条件单");
    return rules;
}

void DlgReportConditionBase::onDelete() {
    const std::vector<ConditionRuleRef> rules = checkedOrNothing();
    if (rules.empty()) return;
    if (!showConfirm(getWnd(), fmt::format(L"是否要删除当前选择的 {} 个条件单", rules.size()).c_str())) return;
    // The filter can set the running or paused kind too, so the test is for the finished kind and
    // the others go to delRules.
    if (m_grid.listKind() == ConditionRules::kFinishedRules) ConditionRules::getInstance().delFinishedRules(rules);
    else ConditionRules::getInstance().delRules(rules);
    m_grid.clearChecks();
}

// ---------------------------------------------------------------------------
// "条件单"

DlgReportCondition::DlgReportCondition() : DlgReportConditionBase("ReportCondition", ConditionRules::kRules) {
    m_resume.setImage(VXBitmapMultiState::create(L"BtnPlay.png", 3));
    m_pause.setImage(VXBitmapMultiState::create(L"BtnPause.png", 3));
    m_modify.setImage(VXBitmapMultiState::create(L"BtnMod4.png", 4));
    m_filter.select(&m_all);
}

// Empties the group while its radio buttons still exist: members are destroyed in reverse order of
// declaration, so the buttons go before m_filter.
DlgReportCondition::~DlgReportCondition() { m_filter.clear(); }

void DlgReportCondition::setEditor(Editor editor) { editorSlot() = std::move(editor); }

// At scale 1, with an 800 by 600 panel at the origin, the icons start at 8, 40, 72 and 104 and the
// fire button spans 136 to 204. Import is set from the right edge, 724 to 792, with export left of
// it, 648 to 716. The grid ends at 561, which leaves 569 to 593 for the radio row.
void DlgReportCondition::onSize() {
    const RECT r = getRect();
    const int32_t m = scaledX(kMargin), icon = scaledX(kIcon), text = scaledX(kTextButton);
    const int32_t top = r.top + scaledY(kMargin), bottom = top + scaledY(kIcon);
    int32_t x = r.left + m;
    for (VXUIBase* b : {static_cast<VXUIBase*>(&m_resume), static_cast<VXUIBase*>(&m_pause),
                        static_cast<VXUIBase*>(&m_modify), static_cast<VXUIBase*>(&m_delete)}) {
        placeChild(*b, RECT{x, top, x + icon, bottom});
        x += icon + m;
    }
    placeChild(m_fire, RECT{x, top, x + text, bottom});
    const int32_t importRight = r.right - m;
    placeChild(m_import, RECT{importRight - text, top, importRight, bottom});
    const int32_t exportRight = importRight - text - m;
    placeChild(m_export, RECT{exportRight - text, top, exportRight, bottom});

    const RECT grid{r.left - 1, bottom + scaledY(kMargin), r.right + 1,
                    r.bottom + 1 - 2 * scaledY(kMargin) - scaledY(kIcon)};
    placeChild(m_grid, grid);
    const int32_t radioTop = grid.bottom + scaledY(kMargin), radioBottom = radioTop + scaledY(kIcon);
    x = grid.left + m;
    for (VXButtonView* b : {static_cast<VXButtonView*>(&m_all), static_cast<VXButtonView*>(&m_running),
                            static_cast<VXButtonView*>(&m_paused)}) {
        // Captions differ in length, so each radio is asked for its width at the row's height.
        const int32_t w = b->getSize(0, radioBottom - radioTop).cx;
        placeChild(*b, RECT{x, radioTop, x + w, radioBottom});
        x += w + m;
    }
}

void DlgReportCondition::onButtonClicked(VXButtonView* button) {
    DlgReportConditionBase::onButtonClicked(button);
    if (button == &m_resume) onResume();
    else if (button == &m_pause) onPause();
    else if (button == &m_modify) onModify();
    else if (button == &m_fire) onFireNow();
    else if (button == &m_export) onExport();
    else if (button == &m_import) m_grid.importFromCSV();
    else if (button == &m_all || button == &m_running || button == &m_paused) onFilter(button);
}

// Only two or more checks disable the buttons; with none they stay enabled and a click brings the
// message of checkedOrNothing. A button already in the wanted state is skipped, which saves a
// repaint.
void DlgReportCondition::updateButtonStates() {
    const bool several = m_grid.checkedKeys().size() >= 2;
    for (VXUIBase* b : {static_cast<VXUIBase*>(&m_modify), static_cast<VXUIBase*>(&m_fire)}) {
        if (several == b->isDisabled()) continue;
        if (several) b->disable();
        else b->enable();
        b->repaint();
    }
}

void DlgReportCondition::onResume() {
    const std::vector<ConditionRuleRef> rules = checkedOrNothing();
    if (rules.empty()) return;
    // The checks go before the call, so they are cleared even when an error text comes back; the
    // local list still holds the orders.
    m_grid.clearChecks();
    const std::wstring error = ConditionRules::getInstance().resumeRules(rules);
    if (!error.empty()) showErrorEx(this, error.c_str());
}

void DlgReportCondition::onPause() {
    const std::vector<ConditionRuleRef> rules = checkedOrNothing();
    if (rules.empty()) return;
    m_grid.clearChecks();
    const std::wstring error = ConditionRules::getInstance().pauseRules(rules, kLogUserConditionPause);
    if (!error.empty()) showErrorEx(this, error.c_str());
}

void DlgReportCondition::onModify() {
    const std::vector<ConditionRuleRef> rules = checkedOrNothing();
    if (rules.empty()) return;
    if (rules.size() > 1) {
        showError(getWnd(), L"修改只能选择一条");
        return;
    }
    openEditor(*this, rules.front());
}

void DlgReportCondition::onFireNow() {
    const std::vector<ConditionRuleRef> rules = checkedOrNothing();
    if (rules.empty()) return;
    if (!showConfirm(getWnd(), fmt::format(L"是否要立即下单 {} 个条件单", rules.size()).c_str())) return;
    for (const ConditionRuleRef& rule : rules) {
        // The target and its login are tested for each order just before it fires, so an order
        // whose account is not found or not logged in does not reach orderNow.
        const std::shared_ptr<SelAccGroupBase> target = rule->getAccGroupKey().getSelRef();
        if (!target) {
            showErrorEx(this, L"没有找到账号信息");
            return;
        }
        if (!target->isLogined()) {
            showErrorEx(this, L"账号未登录");
            return;
        }
        rule->orderNow();
    }
    m_grid.clearChecks();
}

void DlgReportCondition::onExport() {
    // The filter holds embedded zeros, so its length is passed along: 11 characters, counting the
    // literal's own terminator. A plain pointer would end the text after the 3 characters of
    // "CSV".
    static constexpr wchar_t kFilter[] = L"CSV\0*.CSV\0";
    const std::wstring path =
        showSaveFileDialog(getWnd(), L"", L"", std::wstring_view(kFilter, std::size(kFilter)), 1);
    if (!path.empty()) m_grid.exportList(path);
}

// A button other than the running or paused one, the all button included, gives the whole live
// list.
void DlgReportCondition::onFilter(VXButtonView* button) {
    const ConditionRules::List kind = button == &m_running ? ConditionRules::kRunningRules
                                      : button == &m_paused ? ConditionRules::kPausedRules
                                                            : ConditionRules::kRules;
    m_grid.setListKind(kind);
}

// ---------------------------------------------------------------------------
// "已触发条件单"

DlgReportConditionFinished::DlgReportConditionFinished()
    : DlgReportConditionBase("ReportFinishedCondition", ConditionRules::kFinishedRules) {}
