// The sleep and resume listener: the signal's parameters read table-wise,
// no system bus answered with false, and a private bus standing in for the
// system bus carrying logind's signal from its owner (and the same signal
// from anybody else, which is not logind's).

#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Platform/Power/SleepWatch.h"
#include "support/TestSupport.h"

namespace {

TEST(SleepWatch, SignalParametersSayBeforeSleepOrAfterResume) {
    struct Case {
        const char* text;  // GVariant text form, null for no parameters
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"(true,)", true}, {"(false,)", false}, {"('x',)", std::nullopt},
        {"(true, false)", std::nullopt}, {"()", std::nullopt}, {nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        GVariant* v =
            c.text ? g_variant_ref_sink(g_variant_parse(nullptr, c.text, nullptr, nullptr, nullptr)) : nullptr;
        EXPECT_EQ(SleepWatch::goingToSleep(v), c.expected);
        if (v) g_variant_unref(v);
    }
}

using vxtest::ScopedEnv;

TEST(SleepWatch, WithoutASystemBusNothingIsWatched) {
    ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/halvane-test-bus");
    SleepWatch watch;
    std::vector<bool> told;
    EXPECT_FALSE(watch.start([&](bool sleeping) { told.push_back(sleeping); }));
    EXPECT_FALSE(watch.isRunning());
    watch.stop();  // harmless
    EXPECT_TRUE(told.empty());
    // The hook still reaches the callback, as the program's tests need.
    watch.tell(true);
    watch.tell(false);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

// A bus daemon of this test; its address stands in for the system bus.
class PrivateBus {
public:
    PrivateBus() {
        FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!out) return;
        char line[512];
        if (std::fgets(line, sizeof line, out)) m_address = std::string(line, std::strcspn(line, "\n"));
        if (std::fgets(line, sizeof line, out)) m_pid = std::atoi(line);
        ::pclose(out);
    }
    ~PrivateBus() {
        if (m_pid > 0) ::kill(m_pid, SIGTERM);
    }
    bool ok() const { return !m_address.empty() && m_pid > 0; }
    const std::string& address() const { return m_address; }

    // A client connection; with a name, it owns it first.
    GDBusConnection* connect(const char* name) const {
        GDBusConnection* c = g_dbus_connection_new_for_address_sync(
            m_address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (c && name) {
            GVariant* r = g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", name, 0u), nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            if (r) g_variant_unref(r);
        }
        return c;
    }

private:
    std::string m_address;
    int m_pid = 0;
};

void emitSleep(GDBusConnection* c, bool start) {
    g_dbus_connection_emit_signal(c, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                  "PrepareForSleep", g_variant_new("(b)", start), nullptr);
    g_dbus_connection_flush_sync(c, nullptr, nullptr);
}

template <class F>
bool eventually(F f) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!f()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(SleepWatch, OnlyLogindsSignalsAreTold) {
    PrivateBus bus;
    if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon to stand in for the system bus";
    ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    GDBusConnection* logind = bus.connect("org.freedesktop.login1");
    GDBusConnection* stranger = bus.connect(nullptr);
    ASSERT_TRUE(logind && stranger);

    std::mutex lock;
    std::vector<bool> told;
    auto count = [&] {
        std::lock_guard g(lock);
        return told.size();
    };
    SleepWatch watch;
    ASSERT_TRUE(watch.start([&](bool sleeping) {
        std::lock_guard g(lock);
        told.push_back(sleeping);
    }));
    EXPECT_TRUE(watch.isRunning());
    EXPECT_FALSE(watch.start([](bool) {}));  // one watch at a time

    emitSleep(stranger, false);  // not logind: nothing
    emitSleep(logind, true);     // going to sleep
    emitSleep(logind, false);    // resumed
    ASSERT_TRUE(eventually([&] { return count() >= 2; }));
    // Signals of one bus arrive in order: the stranger's before was not told.
    emitSleep(logind, false);
    ASSERT_TRUE(eventually([&] { return count() >= 3; }));
    {
        std::lock_guard g(lock);
        EXPECT_EQ(told, (std::vector<bool>{true, false, false}));
    }

    watch.stop();
    EXPECT_FALSE(watch.isRunning());
    emitSleep(logind, false);
    g_object_unref(logind);
    g_object_unref(stranger);
    EXPECT_EQ(count(), 3u);
}

}  // namespace
