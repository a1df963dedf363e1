// Views that hear hub events while visible: hidden (themselves or through a
// parent) they hear nothing, shown again they do; the group flavour also hears
// its group.

#include "Halvane/MsgCenter/VXUIBaseWndMsg.h"
#include "tests/Halvane/MsgCenter/HubFixture.h"

namespace {

using hubtest::HubTest;

template <class Base>
class Heard : public Base {
public:
    using Base::Base;
    std::vector<uint32_t> got;
    void onUserWndMsg(uint32_t id, const void*) override { got.push_back(id); }
};

using PlainView = Heard<VXUIBaseWndMsg<VXUIBase, kMsgQuotesReRegistered, kMsgCTPLinkLost>>;
using GroupView = Heard<VXUIBaseWndMsgGroup<VXUIBase, kMsgQuotesUpdated>>;

class UIBaseWndMsgTest : public HubTest {
protected:
    // Views are built with the toolkit's theme current.
    UIBaseWndMsgTest() { EXPECT_EQ(app->init(), 0); }
    void postBoth() {
        hub().post(kMsgQuotesReRegistered);
        hub().post(kMsgCTPLinkLost);
        run();
    }
    bool registered(VXWndMsgHandler* h, uint32_t id) { return hub().wndMsgCenter().isRegistered(h, id); }
};

// Each step of the visibility changes where it is registered, and so what it hears.
TEST_F(UIBaseWndMsgTest, HearsOnlyWhileVisible) {
    VXUIBase parent;
    auto* view = parent.addNewChild<PlainView>(&parent);
    EXPECT_TRUE(registered(view, kMsgQuotesReRegistered) && registered(view, kMsgCTPLinkLost))
        << "registered when built";
    postBoth();
    EXPECT_EQ(view->got, (std::vector<uint32_t>{kMsgQuotesReRegistered, kMsgCTPLinkLost}));

    view->hide();
    EXPECT_FALSE(registered(view, kMsgQuotesReRegistered) || registered(view, kMsgCTPLinkLost));
    postBoth();
    EXPECT_EQ(view->got.size(), 2u);

    view->show();
    parent.hide();  // hidden through its parent
    postBoth();
    EXPECT_EQ(view->got.size(), 2u);

    parent.show();
    hub().post(kMsgCTPLinkLost);
    run();
    EXPECT_EQ(view->got, (std::vector<uint32_t>{kMsgQuotesReRegistered, kMsgCTPLinkLost, kMsgCTPLinkLost}));
}

// A destroyed view leaves the registry: a later event reaches nobody (the
// sanitizer sees a call into freed memory).
TEST_F(UIBaseWndMsgTest, ADestroyedViewIsNotCalled) {
    auto view = std::make_unique<PlainView>();
    PlainView* raw = view.get();
    view.reset();
    EXPECT_FALSE(registered(raw, kMsgQuotesReRegistered));
    postBoth();
}

// The group flavour hears its own id and the events of group 0.
TEST_F(UIBaseWndMsgTest, GroupFlavourHearsItsIdsAndItsGroup) {
    GroupView view;
    hubtest::RecWnd sender;
    hub().post(kMsgQuotesUpdated);
    hub().postWndMsg(0, kMsgSelItemChanged, &sender);
    run();
    EXPECT_EQ(view.got, (std::vector<uint32_t>{kMsgQuotesUpdated, kMsgSelItemChanged}));
}

}  // namespace
