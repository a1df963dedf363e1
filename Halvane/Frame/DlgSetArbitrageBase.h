#pragma once
// What the two spread dialogs ("新建套利合约", "修改套利合约") give their
// pages: the spread list new instruments go to. A page is a view that turns
// its input into spread instruments when "确定" is pressed; it shows its own
// refusals and answers whether the dialog may close. UI thread only.

#include <memory>

#include "VXCtrl/VXUIBase.h"

class BlockCustomBase;

class DlgSetArbitrageBase {
public:
    // The list the opener chose; empty until set.
    void setTargetList(std::shared_ptr<BlockCustomBase> list) { m_target = std::move(list); }
    const std::shared_ptr<BlockCustomBase>& targetList() const { return m_target; }
    // A list was set and was deleted since: new instruments must not go to it.
    bool targetListGone() const;

protected:
    ~DlgSetArbitrageBase() = default;

private:
    std::shared_ptr<BlockCustomBase> m_target;
};

class DlgSubArbitrageBase : public VXUIBase {
public:
    // The dialog outlives its pages (it owns them).
    explicit DlgSubArbitrageBase(DlgSetArbitrageBase* dlg) : VXUIBase(nullptr), m_dlg(dlg) {}

    // True when the page did its work and the dialog may close.
    virtual bool onBtnOK() = 0;

    DlgSetArbitrageBase* dialog() const { return m_dlg; }

protected:
    // 96-DPI units in the window's scale.
    int X(int v) const;
    int Y(int v) const;
    // A refusal in a box over the page's window.
    void showRefusal(const std::wstring& text);
    // "否" answers false.
    bool askMultiLine(const std::wstring& text);
    // The shared refusal when the target list was deleted while the dialog was open.
    bool refuseGoneTarget();

private:
    DlgSetArbitrageBase* m_dlg;
};
