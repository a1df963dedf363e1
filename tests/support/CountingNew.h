#pragma once
// A counting operator new and delete for one test program: include this from
// exactly one of its sources (it defines the replacements). Allocations are
// counted only while an AllocationCount lives, on the thread that made it.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace vxtest::counting {
inline thread_local bool t_counting = false;
inline std::atomic<size_t> g_allocations{0};

inline void* counted(std::size_t size) {
    if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

inline void* countedAligned(std::size_t size, std::align_val_t align) {
    if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
}  // namespace vxtest::counting

namespace vxtest {
// Counts the allocations of one scope on this thread.
class AllocationCount {
public:
    AllocationCount() : m_start(counting::g_allocations.load()) { counting::t_counting = true; }
    ~AllocationCount() { counting::t_counting = false; }
    size_t count() const { return counting::g_allocations.load() - m_start; }

private:
    size_t m_start;
};
}  // namespace vxtest

void* operator new(std::size_t size) { return vxtest::counting::counted(size); }
void* operator new[](std::size_t size) { return vxtest::counting::counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return vxtest::counting::counted(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void* operator new(std::size_t size, std::align_val_t a) { return vxtest::counting::countedAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return vxtest::counting::countedAligned(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
