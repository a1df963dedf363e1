/*
 * Turns logind's sleep signal into a callback with a bool, on a thread that owns its GLib context
 * and bus connection. start() builds the Loop, launches the thread and waits on a promise until
 * the thread has subscribed or given up. The thread then runs the main loop until told to quit,
 * and takes down the subscription and connection itself. Signals use the Loop's copy of the
 * callback, tell() the watch's own; a joinable m_thread marks a running watch.
 */
#include "Platform/Power/SleepWatch.h"

#include <future>

#include <gio/gio.h>

#include "Include/VXLog.h"

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kSignal = "PrepareForSleep";

}  // namespace

// The listener's own main context: signals are dispatched to the context
// that was the thread's default when it subscribed.
struct SleepWatch::Loop {
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* bus = nullptr;
    guint subscription = 0;
    SleepFn onSleep;

    // Runs only once the thread is joined. The bus is not released here because the thread does
    // that before it ends.
    ~Loop() {
        if (loop) g_main_loop_unref(loop);
        if (context) g_main_context_unref(context);
    }

    static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer self) {
        const std::optional<bool> sleeping = goingToSleep(parameters);
        if (!sleeping) {
            VXLOG_WARN("PrepareForSleep with parameters {}", g_variant_get_type_string(parameters));
            return;
        }
        VXLOG_INFO("system {}", *sleeping ? "going to sleep" : "resumed");
        auto* loop = static_cast<Loop*>(self);
        if (loop->onSleep) loop->onSleep(*sleeping);
    }
};

SleepWatch::SleepWatch() = default;

SleepWatch::~SleepWatch() { stop(); }

std::optional<bool> SleepWatch::goingToSleep(GVariant* parameters) {
    // The type is checked first because g_variant_get requires a format string that matches the
    // value.
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return std::nullopt;
    // A gboolean is an int, so g_variant_get must not be given the address of a C++ bool.
    gboolean start = FALSE;
    g_variant_get(parameters, "(b)", &start);
    return start != FALSE;
}

void SleepWatch::tell(bool goingToSleep) const {
    // Before the first start() the callback is empty and nothing happens.
    if (m_onSleep) m_onSleep(goingToSleep);
}

bool SleepWatch::start(SleepFn onSleep) {
    // A second start leaves the running watch and its callback untouched.
    if (m_thread.joinable()) {
        VX_ASSERT_FAIL();
        return false;
    }
    m_onSleep = onSleep;
    auto loop = std::make_unique<Loop>();
    loop->onSleep = std::move(onSleep);
    loop->context = g_main_context_new();
    loop->loop = g_main_loop_new(loop->context, FALSE);
    std::promise<bool> subscribed;
    std::future<bool> answer = subscribed.get_future();
    // The raw pointer stays good: moving the unique_ptr into m_loop does not move the Loop, and
    // both ways out join the thread before the Loop is destroyed.
    Loop* l = loop.get();
    m_thread = std::thread([l, subscribed = std::move(subscribed)]() mutable {
        g_main_context_push_thread_default(l->context);
        GError* error = nullptr;
        // A connection of this watch alone: closing it ends nothing else.
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
        if (address) {
            l->bus = g_dbus_connection_new_for_address_sync(
                address,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
            g_free(address);
        }
        // Covers both failures, no bus address and no connection, since the bus stays null in
        // either case.
        if (!l->bus) {
            VXLOG_INFO("no system bus, no resume notice: {}", error ? error->message : "");
            if (error) g_error_free(error);
            g_main_context_pop_thread_default(l->context);
            subscribed.set_value(false);
            return;
        }
        l->subscription = g_dbus_connection_signal_subscribe(l->bus, kLogind, kManager, kSignal, kPath, nullptr,
                                                             G_DBUS_SIGNAL_FLAGS_NONE, &Loop::onSignal, l, nullptr);
        // The bus handles one connection's messages in order: once this call
        // is answered the subscription's match rule is in force.
        if (GVariant* id = g_dbus_connection_call_sync(l->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                       G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr))
            g_variant_unref(id);
        // Releases start(). Signals that arrive before the loop below runs wait in the context and
        // are dispatched by it.
        subscribed.set_value(true);
        g_main_loop_run(l->loop);
        g_dbus_connection_signal_unsubscribe(l->bus, l->subscription);
        g_dbus_connection_close_sync(l->bus, nullptr, nullptr);
        g_object_unref(l->bus);
        l->bus = nullptr;
        g_main_context_pop_thread_default(l->context);
    });
    // Blocks until the thread has answered. After a failure the join leaves m_thread not joinable,
    // so isRunning() is false and start() may be tried again.
    if (!answer.get()) {
        m_thread.join();
        return false;
    }
    m_loop = std::move(loop);
    return true;
}

void SleepWatch::stop() {
    if (!m_thread.joinable()) return;
    // Queued in the loop's context, so a loop not yet running quits as soon
    // as it runs.
    g_main_context_invoke(
        m_loop->context,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        m_loop->loop);
    // The thread uses the Loop until its last statement, so the join must precede the reset. For
    // the same reason stop() must not be called from the sleep callback: the thread would join
    // itself.
    m_thread.join();
    m_loop.reset();
}
