#pragma once
// A view that hears a fixed set of hub events only while it can be seen: it
// registers its ids when built (unless built hidden) and again each time it
// becomes visible, and leaves the registry when it is hidden. A hidden view
// therefore misses what happens meanwhile; views that show model data read it
// again when shown. The group flavour is also a member of message group 0 and
// hears that group's events besides. UI thread only, like the registry.

#include <cstdint>
#include <utility>

#include "Halvane/MsgCenter/MsgIds.h"
#include "Halvane/MsgCenter/VXWndMsgGroupHandler.h"
#include "Halvane/MsgCenter/VXWndMsgHandler.h"
#include "VXCtrl/VXUIBase.h"

template <class V, class H, uint32_t... Ids>
class VXUIBaseWndMsgT : public V, public H {
    static_assert(sizeof...(Ids) > 0, "a view registered for no id needs no registration");

public:
    static constexpr uint32_t kMsgIds[] = {Ids...};

    template <class... Args>
    explicit VXUIBaseWndMsgT(Args&&... args) : V(std::forward<Args>(args)...) {
        if (!this->isHidden()) regWndMsgs();
    }

    void regWndMsgs() { H::regMsgs(kMsgIds); }

    void onVisibleChanged(bool shown) override {
        V::onVisibleChanged(shown);
        if (shown) regWndMsgs();
        else H::unregAll();
    }
};

template <class V, uint32_t... Ids>
using VXUIBaseWndMsg = VXUIBaseWndMsgT<V, VXWndMsgHandler, Ids...>;

template <class V, uint32_t... Ids>
using VXUIBaseWndMsgGroup = VXUIBaseWndMsgT<V, VXWndMsgGroupHandler, Ids...>;
