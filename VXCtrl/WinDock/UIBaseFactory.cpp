#include "VXCtrl/WinDock/UIBaseFactory.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "Include/VXLog.h"
#include "VXCtrl/WinDock/VXNotePanel.h"
#include "VXCtrl/WinDock/VXUIDock.h"
#include "VXUtility/Json/JValue.h"

namespace {

struct PanelKind {
    int32_t id;
    const wchar_t* title;
};

// Every panel kind there is; 2002's title depends on the edition (the title hook).
constexpr PanelKind kPanelKinds[] = {
    {2001, L"行情"},     {2002, L"期货持仓"},   {2003, L"三键下单"}, {2004, L"所有委托"},
    {2005, L"可撤委托"}, {2006, L"成交"},       {2007, L"错误日志"}, {2008, L"交易日志"},
    {2009, L"策略监控"}, {2010, L"套利行情"},   {2011, L"套利下单"}, {2012, L"套利持仓"},
    {2013, L"套利委托"}, {2014, L"条件单"},     {2015, L"日志"},     {2016, L"键盘下单"},
    {2017, L"已触发条件单"}, {2018, L"期权T报"}, {2019, L"期权持仓"}, {2020, L"行权委托"},
    {2021, L"移仓换月"}, {3001, L"调试日志"},   {3002, L"合约"},
};

const PanelKind* findKind(int32_t id) {
    auto it = std::find_if(std::begin(kPanelKinds), std::end(kPanelKinds),
                           [id](const PanelKind& k) { return k.id == id; });
    return it == std::end(kPanelKinds) ? nullptr : it;
}

// The program's own pages that are no panel kind, besides the stand-in below.
std::set<int32_t>& ownPages() {
    static std::set<int32_t> ids;
    return ids;
}

bool isOwnPage(int32_t id) { return id == VXNotePanel::kTypeID || ownPages().count(id) != 0; }

std::map<int32_t, UIBaseCreator>& table() {
    static std::map<int32_t, UIBaseCreator> creators;
    return creators;
}

UIBaseTitleHook& titleHook() {
    static UIBaseTitleHook hook = nullptr;
    return hook;
}

void addCreator(const UIBaseCreator& c) {
    if (!table().emplace(c.id, c).second) {
        VX_ASSERT_FAIL();
        VXLOG_WARN("panel type {} registered twice; the first creator stays", c.id);
    }
}

// The stand-in for panel kinds that have no class yet: shipped layouts name their
// panels through it, titled by the name they give it.
const UIBaseCreator kStandIns[] = {
    {VXNotePanel::kTypeID, [](const JObj& layout) { return VXNotePanel::nameIn(layout); },
     []() -> VXUIBase* { return new __NewLife<VXNotePanel>(); }},
};

VXUIBase* create(int32_t id, const JObj& layout, std::wstring& title) {
    const PanelKind* kind = findKind(id);
    if (!kind && !isOwnPage(id)) return nullptr;
    auto it = table().find(id);
    if (it == table().end() || !it->second.create) {
        VXLOG_WARN("panel type {} has no creator: its panel library is not built in", id);
        return nullptr;
    }
    VXUIBase* panel = it->second.create();
    if (!panel) return nullptr;
    if (layout.isValid()) panel->loadLayout(layout);
    title = it->second.title ? it->second.title(layout) : getUIBaseTitle(id);
    return panel;
}

}  // namespace

void registerUIBases(std::span<const UIBaseCreator> creators) {
    for (const UIBaseCreator& c : creators) {
        if (!findKind(c.id) && !isOwnPage(c.id)) {
            VX_ASSERT_FAIL();
            VXLOG_WARN("panel type {} is no panel kind; its creator is ignored", c.id);
            continue;
        }
        addCreator(c);
    }
}

void registerOwnPages(std::span<const UIBaseCreator> creators) {
    for (const UIBaseCreator& c : creators) {
        if (findKind(c.id)) {
            VX_ASSERT_FAIL();
            VXLOG_WARN("panel type {} is a panel kind, no own page; its creator is ignored", c.id);
            continue;
        }
        ownPages().insert(c.id);
        addCreator(c);
    }
}

void clearUIBases() {
    table().clear();
    ownPages().clear();
}

void setUIBaseTitleHook(UIBaseTitleHook hook) { titleHook() = hook; }

std::wstring getUIBaseTitle(int32_t id) {
    const PanelKind* kind = findKind(id);
    if (!kind) return {};
    // Asked at every call: the edition profile is loaded after the table is filled.
    if (titleHook()) {
        std::wstring own = titleHook()(id);
        if (!own.empty()) return own;
    }
    return kind->title;
}

VXUIBase* createUIBase(int32_t id, std::wstring& title) { return create(id, JObj(), title); }

VXUIBase* createUIBaseFromLayout(const JObj& layout, std::wstring& title) {
    if (!layout.isObj()) return nullptr;
    // The first member named "i" decides; a real number or any other type is no id.
    JValue i = layout.get("i");
    if (!i.isInt()) return nullptr;
    // The id is the integer's low 32 bits, whatever its size.
    return create(i.toInt(), layout, title);
}

void installUIBaseFactory() {
    if (table().find(VXNotePanel::kTypeID) == table().end()) registerUIBases(kStandIns);
    VXUIDock::setPanelFactory(createUIBaseFromLayout);
}
