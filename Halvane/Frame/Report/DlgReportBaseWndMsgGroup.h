#pragma once
// A report grid that follows its window's message group and a fixed set of hub
// events while it can be seen. Shown, it counts its rows again (it heard
// nothing while hidden) and registers its ids; hidden, it leaves the registry.
// The group hands its events to every window of the group, registered or
// not: a hidden grid drops them. The default handling every report grid
// shares: a new selection of the group (1047) or a new trading day (1058)
// recounts the rows, 4102 repaints. A grid with handling of its own does it
// first, then calls this one. UI thread only.
//
// The message hub is the application shell's; its window handlers are the one
// way a panel's grid hears the group, as the other shared controls of the main
// frame do (Halvane/Controls).

#include <cstdint>

#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"

template <class Grid, uint32_t... Ids>
class DlgReportBase_WndMsgGroup : public VXUIBaseWndMsgGroup<Grid, Ids...> {
    using Base = VXUIBaseWndMsgGroup<Grid, Ids...>;

public:

    using Base::Base;

    void onVisibleChanged(bool shown) override {
        if (shown) this->updateRows();
        Base::onVisibleChanged(shown);
    }

    // The group hands its events to every window of the group, shown or not;
    // a hidden grid drops them (it reads its rows again when shown).
    void onUserWndMsg(uint32_t id, const void* payload) final {
        if (this->isHidden()) return;
        onReportMsg(id, payload);
    }

    // An event for the shown grid. A grid with handling of its own does it,
    // then calls this.
    virtual void onReportMsg(uint32_t id, const void* /*payload*/) {
        if (id == kMsgSelAccChanged || id == kMsgNewTradingDay) this->updateRows();
        else if (id == kMsgRecount) this->repaint();
    }
};
