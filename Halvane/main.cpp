// The terminal program. The application object is constructed before the
// entry runs, on the thread that becomes the UI thread.

#include <clocale>

#include "Halvane/HalvaneApp.h"
#include "Halvane/HalvaneMain.h"
#include "Platform/UI/PlatformStart.h"
#include "VXUtility/OS/HeapReserve.h"

namespace {
// Before the application object: the native UI libraries read it.
const bool g_environment = (PlatformStart::prepareEnvironment(), true);
HalvaneApp g_app;
}  // namespace

int main() {
    // Narrow text is UTF-8 everywhere in the program.
    std::setlocale(LC_ALL, "C.UTF-8");
    // Orders from the panels are built on this thread.
    heap_reserve::reserveThreadHeap(heap_reserve::kMainThreadBytes);
    return wWinMain(nullptr, nullptr, L"", 0);
}
