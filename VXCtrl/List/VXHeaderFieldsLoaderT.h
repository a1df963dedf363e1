#pragma once
// Binds a grid's column layout to its source of default columns at compile
// time, and keeps the user's layout in the grid's layout object under "q".
// Source is either a header key (a type with kKey: the field list the
// configuration holds under that key, captions in UTF-8; the FK_ constants
// below) or a list built into the program (a type with kList, captions in the
// system code page); a type with both falls back to its list when the
// configuration has no text under its key. Base is a header data layer (VXHeaderCtrlDataT) whose
// layout type provides getFieldsStr(key), loadHeaderT, loadHeaderTA,
// loadHeader, save, and the virtual restoreHeaderData and
// toggleColItemVisible that this layer answers.

#include <cstdint>
#include <utility>

#include "Include/VXLog.h"
#include "VXCtrl/IMainWndNotify.h"
#include "VXUtility/Json/Json.h"

// A header key of the report configuration.
#define VX_HEADER_KEY(Name, Key)                      \
    struct Name {                                     \
        static constexpr const char* kKey = Key;      \
    }

VX_HEADER_KEY(FK_AccountStatus, "AccountStatus");
VX_HEADER_KEY(FK_QueryMoney, "QueryMoney");
VX_HEADER_KEY(FK_AccountSets, "AccountSets");
VX_HEADER_KEY(FK_ReportOrder, "ReportOrder");
VX_HEADER_KEY(FK_ReportOrderGroup, "ReportOrderGroup");
VX_HEADER_KEY(FK_ReportOrderArbitrage, "ReportOrderArbitrage");
VX_HEADER_KEY(FK_ReportOrderStatistic, "ReportOrderStatistic");
VX_HEADER_KEY(FK_ReportTrade, "ReportTrade");
VX_HEADER_KEY(FK_ReportPosition, "ReportPosition");
VX_HEADER_KEY(FK_ReportPositionDetail, "ReportPositionDetail");
VX_HEADER_KEY(FK_ReportPositionGroup, "ReportPositionGroup");
VX_HEADER_KEY(FK_ReportPositionOption, "ReportPositionOption");
VX_HEADER_KEY(FK_ReportPositionOptionGroup, "ReportPositionOptionGroup");
VX_HEADER_KEY(FK_ReportPositionOptionDetail, "ReportPositionOptionDetail");
VX_HEADER_KEY(FK_ReportPositionArbitrage, "ReportPositionArbitrage");
VX_HEADER_KEY(FK_ReportPositionArbitrageDetail, "ReportPositionArbitrageDetail");
VX_HEADER_KEY(FK_ReportExecOrder, "ReportExecOrder");
VX_HEADER_KEY(FK_ReportForQuote, "ReportForQuote");
VX_HEADER_KEY(FK_ReportStrategyGrid, "ReportStrategyGrid");
VX_HEADER_KEY(FK_Log, "ReportLog");
VX_HEADER_KEY(FK_ReportQuote, "ReportQuote");
VX_HEADER_KEY(FK_ReportQuoteArbitrage, "ReportQuoteArbitrage");
VX_HEADER_KEY(FK_ReportCondition, "ReportCondition");
VX_HEADER_KEY(FK_ReportFinishedCondition, "ReportFinishedCondition");

template <class Base, class Source>
class VXHeaderFieldsLoaderT : public Base {
public:
    template <class... Args>
    explicit VXHeaderFieldsLoaderT(Args&&... args) : Base(std::forward<Args>(args)...) {
        loadDefaultFields();
    }

    // After the base view's members, a non-empty "q" overlays the defaults;
    // an empty one (every column hidden when saved) is ignored.
    void loadLayout(const JObj& obj) override {
        Base::loadLayout(obj);
        if (!obj.isValid()) return;
        const JValue stored = obj.get("q");
        if (!stored.isValid()) return;
        if (!stored.isStr()) {
            VXLOG_WARN("column layout: the stored column layout is not a text; the defaults stay");
            return;
        }
        const std::string_view text = stored.toStr();
        if (!text.empty() && this->loadHeader(text)) relayout();
    }
    void saveLayout(JObjMut& obj) override {
        Base::saveLayout(obj);
        this->save(obj);
    }
    // "还原表头": the defaults again, a change of the window layout.
    void restoreHeaderData() override {
        loadDefaultFields();
        relayout();
        IMainWndNotify::layoutChanged();
    }
    bool toggleColItemVisible(uint32_t index) override {
        const bool shown = Base::toggleColItemVisible(index);
        relayout();
        return shown;
    }

private:
    void loadDefaultFields() {
        if constexpr (requires { Source::kKey; }) {
            const char* list = Base::getFieldsStr(Source::kKey);
            if constexpr (requires { Source::kList; }) {
                // A configuration without the key still gives the grid its columns.
                if (!list || !*list) {
                    this->loadHeaderTA(Source::kList);
                    return;
                }
            }
            this->loadHeaderT(list);
        } else {
            this->loadHeaderTA(Source::kList);
        }
    }
    // Grids reload their rows and scroll range; a bare header repaints.
    void relayout() {
        if constexpr (requires(Base& b) { b.resetRows(); }) this->resetRows();
        if constexpr (requires(Base& b) { b.layoutScrollBar(); }) this->layoutScrollBar();
        this->updateHead();
    }
};
