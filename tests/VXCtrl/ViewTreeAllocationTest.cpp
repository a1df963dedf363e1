// Adding, removing and re-parenting views allocates nothing: child lists are intrusive
// and a window forgets a removed subtree by walking parents, whatever its size. A
// counting allocator for this test program proves it.

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/VXCtrl/UITestSupport.h"

namespace {
// Counted only while a test asks, on the thread that asked.
thread_local bool t_counting = false;
std::atomic<size_t> g_allocations{0};

void* counted(std::size_t size) {
    if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* countedAligned(std::size_t size, std::align_val_t align) {
    if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

// Counts the allocations of one scope.
class AllocationCount {
public:
    AllocationCount() : m_start(g_allocations.load()) { t_counting = true; }
    ~AllocationCount() { t_counting = false; }
    size_t count() const { return g_allocations.load() - m_start; }

private:
    size_t m_start;
};
}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void* operator new(std::size_t size, std::align_val_t a) { return countedAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return countedAligned(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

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
