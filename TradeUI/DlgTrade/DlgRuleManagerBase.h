#pragma once
// The order panels' rule manager, right of (or, in a narrow frame, below) the
// order form. Here only what the frame needs: its compact form and its own
// layout object, which the frame stores under its key. UI thread only.

#include "VXCtrl/VXUIBase.h"

class DlgRuleManagerBase : public VXUIBase {
public:
    using VXUIBase::VXUIBase;

    // Compact: image buttons in a strip at the top (a narrow frame); normal:
    // text buttons at the bottom.
    virtual void setCompact(bool compact);
    bool isCompact() const { return m_compact; }

    // The manager's own layout object; an invalid object (none stored) keeps the defaults.
    void loadLayout(const JObj&) override {}
    void saveLayout(JObjMut&) override {}

private:
    bool m_compact = false;
};
