#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Include/Thread/ThreadPool.h"
#include "support/TestSupport.h"

// Libraries that keep process-lifetime caches (GTK, fontconfig, WebKit) or allocate
// once at start-up without freeing (CLN under GiNaC): not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2.0\nleak:libgobject-2.0\n"
           "leak:libfontconfig\nleak:libX11\nleak:libpango\nleak:libcairo\nleak:libgio-2.0\n"
           "leak:libdbus\nleak:libatk\nleak:libcln\nleak:libginac\n"
           "leak:libjavascriptcoregtk\nleak:libwebkit2gtk\n";
}

// The libraries' own initializers run before main and keep what they allocate
// for the life of the process (CLN loses a pointer to one block): those
// allocations are left out of the leak check. Besides a report that is never
// ours, this spares each test the symbolizer's start that matching the
// suppression above needs. The executable's pre-initializers run before any
// library's.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_TEST_ASAN 1
#endif
#endif
#ifdef VX_TEST_ASAN
#include <sanitizer/lsan_interface.h>
extern "C" void __asan_init();
static void ignoreLibraryInitializers() {
    __asan_init();
    __lsan_disable();
}
__attribute__((section(".preinit_array"), used)) static void (*const kIgnoreLibraryInitializers)() =
    ignoreLibraryInitializers;
#endif

// A screen test run by ctest with the display pool of scripts/display-pool.sh
// gets one display of its own ("id:<number>,slots:1"), so screen tests can run
// side by side; the children it starts inherit it.
static void takeAllottedDisplay() {
    const char* group = std::getenv("CTEST_RESOURCE_GROUP_0");
    const char* spec = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
    if (!group || !spec || std::strcmp(group, "displays") != 0) return;
    const char* id = std::strstr(spec, "id:");
    if (!id) return;
    id += 3;
    const char* end = std::strchr(id, ',');
    const std::string number(id, end ? static_cast<size_t>(end - id) : std::strlen(id));
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
}

int main(int argc, char** argv) {
#ifdef VX_TEST_ASAN
    __lsan_enable();
#endif
    takeAllottedDisplay();
    // The program runs with a UTF-8 locale; conversions depend on it.
    std::setlocale(LC_ALL, "C.UTF-8");
    // Fonts resolve through the project's fontconfig file, as in the program.
    ::setenv("FONTCONFIG_FILE", VX_FONTS_CONF, 0);
    // Before any thread logs: tests add their sinks to it, never to the logger.
    vxtest::attachLogFanOut();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The tests are the program here: they stop the pool at the end as the shell
    // does at shutdown, or its destructor at exit reports a pool left running.
    VXThreadPool::getInstance().stop();
    return result;
}
