#pragma once
// A unit of work handed to the UI thread: a move-only callable without arguments or
// result. Move-only so that events may own what they carry (buffers, unique handles).

#include <memory>
#include <type_traits>
#include <utility>

class UIEvent {
public:
    UIEvent() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, UIEvent> &&
                                                std::is_invocable_r_v<void, std::decay_t<F>&>>>
    UIEvent(F&& f) : m_fn(std::make_unique<Holder<std::decay_t<F>>>(std::forward<F>(f))) {}
    UIEvent(UIEvent&&) noexcept = default;
    UIEvent& operator=(UIEvent&&) noexcept = default;
    UIEvent(const UIEvent&) = delete;
    UIEvent& operator=(const UIEvent&) = delete;

    explicit operator bool() const { return m_fn != nullptr; }
    void operator()() {
        if (m_fn) m_fn->call();
    }

private:
    struct Base {
        virtual ~Base() = default;
        virtual void call() = 0;
    };
    template <class F>
    struct Holder final : Base {
        explicit Holder(F&& f) : fn(std::move(f)) {}
        explicit Holder(const F& f) : fn(f) {}
        void call() override { fn(); }
        F fn;
    };
    std::unique_ptr<Base> m_fn;
};
