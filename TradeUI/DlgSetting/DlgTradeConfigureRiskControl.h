#pragma once
// The risk-control page ("风控设置") of the trade settings dialog: the switches
// and thresholds "r1" to "r17" that the order gate reads before an order from
// an order panel is sent. Each switch with a threshold is written together
// with its edit, under one exclusive hold, so the gate never sees a switch on
// with the old threshold.

#include <array>
#include <memory>
#include <string_view>

#include "TradeUI/DlgSetting/DlgTradeConfigureBase.h"
#include "VXCtrl/Controls/VXCheckBoxView.h"
#include "VXCtrl/Controls/VXEditNumeric.h"
#include "VXCtrl/Controls/VXLabelView.h"
#include "VXCtrl/Controls/VXSplitLine.h"

class DlgTradeConfigureRiskControl : public DlgTradeConfigureBase {
public:
    static constexpr size_t kBoxes = 11, kEdits = 6;

    // A switch: its box text, member name and default.
    struct BoxSetting {
        const wchar_t* text;
        const char* key;
        bool def;
    };
    // A threshold: its member, the switch it follows, its unit text, and
    // whether it is a real (a percentage, two decimals) or a whole count.
    struct EditSetting {
        const char* key;
        size_t box;
        const wchar_t* unit;
        bool real;
    };
    static const BoxSetting kBoxSettings[kBoxes];
    static const EditSetting kEditSettings[kEdits];

    using Box = VXButtonConstText<VXCheckBoxView>;
    using Edit = VXUIBaseFrame<VXEditNumeric>;
    using Unit = VXLabelConstTextT<DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX>;

    explicit DlgTradeConfigureRiskControl(Configs& configs);

    void load() override;
    void restore() override;
    void save() override;
    // An empty threshold is none (0); any other text is taken as typed or refused
    // naming its switch: "12.9" in a count is no 12.
    bool takeValues() override;
    void onSize() override;

    // The box of a member name ("r1"), the edit of a threshold ("r2"); null for others.
    Box* box(std::string_view key);
    Edit* edit(std::string_view key);

    // An edit's text as the stored threshold, of a text takeValues passed: empty
    // is 0.
    static uint32_t countOf(VXEditNumeric& edit);
    static double realOf(VXEditNumeric& edit);

private:
    // The edits' width (96-DPI units); boxes 0 to 7 form the upper block, 8 to
    // 10 the lower one under the rule.
    static constexpr int kEditW = 58;
    static constexpr size_t kUpperBoxes = 8;

    // The edit that follows box i, or null.
    const EditSetting* editAfter(size_t box) const;

    VXLabelContentConstT<L"通过下单板下单，限制及提示"> m_heading{this};
    std::array<std::unique_ptr<Box>, kBoxes> m_boxes;  // children of the page
    std::array<std::unique_ptr<Edit>, kEdits> m_edits;
    std::array<std::unique_ptr<Unit>, kEdits> m_units;
    VXSplitLine m_rule{this};
};
