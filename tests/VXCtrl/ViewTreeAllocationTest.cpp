// Adding, removing and re-parenting views allocates nothing: child lists are intrusive
// and a window forgets a removed subtree by walking parents, whatever its size. A
// counting allocator for this test program proves it.

#include "tests/VXCtrl/UITestSupport.h"
#include "tests/support/CountingNew.h"

namespace {

using vxtest::AllocationCount;
using vxtest::RecView;

class ViewTreeAllocationTest : public vxtest::UIFixture {};

TEST_F(ViewTreeAllocationTest, AddRemoveAndReparentAllocateNothing) {
    RecView root(nullptr, "root");
    VXWnd wnd(L"tree", 0u, &root);
    wnd.show(nullptr, rect(0, 0, 400, 300), 0);
    // Two panels with a deep subtree under one of them.
    RecView left(nullptr, "left", &root), right(nullptr, "right", &root);
    RecView branch(nullptr, "branch", &left);
    std::vector<std::unique_ptr<RecView>> leaves;
    for (int i = 0; i < 50; ++i)
        leaves.push_back(std::make_unique<RecView>(nullptr, "leaf", i < 25 ? &branch : leaves.back().get()));
    RecView* deepest = leaves.back().get();
    deepest->focusable = true;
    ASSERT_TRUE(deepest->setFocus());
    ASSERT_EQ(wnd.getFocusView(), deepest);

    {
        AllocationCount allocations;
        right.addChild(&branch);            // re-parent within the window
        left.addChild(&branch);             // and back
        left.removeChild(&branch, true);    // out of the window
        right.addChild(&branch);            // into it again
        root.removeChild(&left, true);
        root.addChild(&left);
        EXPECT_EQ(allocations.count(), 0u);
    }
    // The removal out of the window dropped the focus held deep inside the subtree.
    EXPECT_EQ(wnd.getFocusView(), nullptr);
    EXPECT_EQ(branch.getParent(), &right);
    EXPECT_EQ(deepest->getWnd(), &wnd);
    EXPECT_TRUE(deepest->isInside(&right));
}

TEST_F(ViewTreeAllocationTest, HeapChildMadeAndAddedInOneStepIsDeletedWithItsParent) {
    auto parent = std::make_unique<RecView>(nullptr, "parent");
    RecView* child = parent->addNewChild<RecView>(nullptr, "child");
    EXPECT_EQ(child->getParent(), parent.get());
    EXPECT_EQ(parent->lastChild(), child);
    parent.reset();  // the leak checker of the sanitised build sees the child freed
}

}  // namespace
