#pragma once
// The order panels' rule manager, right of (or, in a narrow frame, below) the
// order form: a tab strip, the add / modify / delete buttons and the content
// view (the rule list). Compact: image buttons in the strip at the top (a
// narrow frame); normal: text buttons at the bottom. The lock manager adds
// "锁定勾选": while it is on, the ticks survive orders and are saved with the
// panel's layout. UI thread only.

#include <memory>

#include "Trade/VXTrade/Strategy/RulePackage.h"
#include "TradeUI/DlgTrade/DlgRuleList.h"
#include "VXCtrl/Controls/ButtonImage.h"
#include "VXCtrl/Controls/ButtonTextKinds.h"
#include "VXCtrl/Controls/VXCheckBoxView.h"
#include "VXCtrl/Controls/VXRadioGroup.h"
#include "VXCtrl/VXUIBase.h"

class DlgRuleManagerBase : public VXUIBase, public VXButtonView::INotify {
public:
    static constexpr int32_t kStrip = 20, kGap = 8, kTextButtonW = 38, kImageButton = 20;

    explicit DlgRuleManagerBase(VXUIBase* parent = nullptr);
    ~DlgRuleManagerBase() override;

    using VXUIBase::show;
    // Makes `view` the shown content view.
    void show(VXUIBase* view);
    virtual void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    // The least width of the normal form: its foot strip's buttons between two gaps
    // (and the lock box beside them in the lock manager).
    virtual int32_t normalWidth();
    void enableRules(bool enable);
    void onButtonClicked(VXButtonView* button) override;
    void onSize() override;

    // The rule list; null in the frame's own base (no list).
    DlgRuleListBase* ruleList() const { return m_list; }
    VXUIBase* contentView() const { return m_content; }
    VXButtonView* addButton() const { return m_add; }
    VXButtonView* modButton() const { return m_mod; }
    VXButtonView* delButton() const { return m_del; }
    VXRadioGroup& tabGroup() { return m_tabs; }

    // The manager's own layout object; the plain manager stores no ticks.
    void loadLayout(const JObj&) override {}
    void saveLayout(JObjMut&) override {}

protected:
    // The constructors of the concrete managers hand over their list.
    void setList(DlgRuleListBase* list);
    // The rectangle of the buttons' strip of the compact form, and the left
    // edge of the normal form's add button.
    RECT buttonsRect();
    int32_t px(double units) const;
    // Where the lock box goes: laid out by the lock manager, none here.
    virtual int32_t reservedStripRight() { return 0; }

private:
    VXRadioGroup m_tabs;
    ButtonImageMultiState m_imageAdd{this, this}, m_imageMod{this, this}, m_imageDel{this, this};
    VXButtonConstT<L"创建", ButtonBorderRadiusView> m_textAdd{this, this};
    VXButtonConstT<L"修改", ButtonBorderRadiusView> m_textMod{this, this};
    VXButtonConstT<L"删除", ButtonBorderRadiusView> m_textDel{this, this};
    VXButtonView* m_add = &m_textAdd;
    VXButtonView* m_mod = &m_textMod;
    VXButtonView* m_del = &m_textDel;
    bool m_compact = false;
    DlgRuleListBase* m_list = nullptr;  // a child, owned by the concrete manager
    VXUIBase* m_content = nullptr;
};

// A manager over a list of variant N.
template <int Variant>
class DlgRuleManagerT : public DlgRuleManagerBase {
public:
    explicit DlgRuleManagerT(VXUIBase* parent = nullptr) : DlgRuleManagerBase(parent) { setList(&m_ruleList); }
    ~DlgRuleManagerT() override { setList(nullptr); }

    // The rules a dialog's object already carries become current rules.
    void setRulePackage(const RulePackage& package);
    DlgRuleListBaseT<Variant>& list() { return m_ruleList; }

private:
    DlgRuleListBaseT<Variant> m_ruleList{this, &tabGroup()};
};

// The manager with the lock box, saved under "lrm0", "lrm1" and "drl0".
class DlgLockRuleManagerBase : public DlgRuleManagerBase {
public:
    using DlgRuleManagerBase::DlgRuleManagerBase;

    bool isLocked() const { return m_lock.isChecked(); }
    // After a sent order: with the lock off the ticks go.
    void clearUnlockedChecks();
    void onButtonClicked(VXButtonView* button) override;
    void onSize() override;
    int32_t normalWidth() override;
    void saveLayout(JObjMut& obj) override;
    void loadLayout(const JObj& obj) override;
    VXCheckBoxView& lockBox() { return m_lock; }

protected:
    int32_t reservedStripRight() override;

private:
    VXButtonConstText<VXCheckBoxView> m_lock{L"锁定勾选", this, this};
};

template <int Variant>
class DlgLockRuleManagerT : public DlgLockRuleManagerBase {
public:
    explicit DlgLockRuleManagerT(VXUIBase* parent = nullptr) : DlgLockRuleManagerBase(parent) {
        setList(&m_ruleList);
    }
    ~DlgLockRuleManagerT() override { setList(nullptr); }
    DlgRuleListBaseT<Variant>& list() { return m_ruleList; }

private:
    DlgRuleListBaseT<Variant> m_ruleList{this, &tabGroup()};
};

// The manager of the month-roll panel, the condition editor and the
// stop-profit/loss dialog.
using DlgRuleManagerAux = DlgRuleManagerT<2>;

template <int Variant>
void DlgRuleManagerT<Variant>::setRulePackage(const RulePackage& package) {
    m_ruleList.setRules(package.getRules());
}
