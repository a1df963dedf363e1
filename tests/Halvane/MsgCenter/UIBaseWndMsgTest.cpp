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

using PlainView = Heard<VXUIBaseWndMsg<VXUIBase, 4105, 4106>>;
using GroupView = Heard<VXUIBaseWndMsgGroup<VXUIBase, 4104>>;

class UIBaseWndMsgTest : public HubTest {
protected:
    // Views are built with the toolkit's theme current.
    UIBaseWndMsgTest() { EXPECT_EQ(app->init(), 0); }
    void postBoth() {
        hub().post(4105);
        hub().post(4106);
        run();
    }
    bool registered(VXWndMsgHandler* h, uint32_t id) { return hub().wndMsgCenter().isRegistered(h, id); }
};

// Each step of the visibility changes where it is registered, and so what it hears.
TEST_F(UIBaseWndMsgTest, HearsOnlyWhileVisible) {
    VXUIBase parent;
    auto* view = parent.addNewChild<PlainView>(&parent);
    EXPECT_TRUE(registered(view, 4105) && registered(view, 4106)) << "registered when built";
    postBoth();
    EXPECT_EQ(view->got, (std::vector<uint32_t>{4105, 4106}));

    view->hide();
    EXPECT_FALSE(registered(view, 4105) || registered(view, 4106));
    postBoth();
    EXPECT_EQ(view->got.size(), 2u);

    view->show();
    parent.hide();  // hidden through its parent
    postBoth();
    EXPECT_EQ(view->got.size(), 2u);

    parent.show();
    hub().post(4106);
    run();
    EXPECT_EQ(view->got, (std::vector<uint32_t>{4105, 4106, 4106}));
}

// A destroyed view leaves the registry: a later event reaches nobody (the
// sanitizer sees a call into freed memory).
TEST_F(UIBaseWndMsgTest, ADestroyedViewIsNotCalled) {
    auto view = std::make_unique<PlainView>();
    PlainView* raw = view.get();
    view.reset();
    EXPECT_FALSE(registered(raw, 4105));
    postBoth();
}

// The group flavour hears its own id and the events of group 0.
TEST_F(UIBaseWndMsgTest, GroupFlavourHearsItsIdsAndItsGroup) {
    GroupView view;
    hubtest::RecWnd sender;
    hub().post(4104);
    hub().postWndMsg(0, 1045, &sender);
    run();
    EXPECT_EQ(view.got, (std::vector<uint32_t>{4104, 1045}));
}

}  // namespace
