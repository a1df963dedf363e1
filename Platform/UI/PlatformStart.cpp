#include "Platform/UI/PlatformStart.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "Include/VXLog.h"

namespace PlatformStart {

std::optional<std::filesystem::path> findFontConfig() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (const fs::path& dir : {exe.parent_path(), exe.parent_path().parent_path()}) {
            fs::path candidate = dir / "cfg" / "fonts.conf";
            if (fs::is_regular_file(candidate, ec)) return candidate;
        }
    }
#ifdef VX_SOURCE_FONTS_CONF
    if (fs::is_regular_file(VX_SOURCE_FONTS_CONF, ec)) return fs::path(VX_SOURCE_FONTS_CONF);
#endif
    return std::nullopt;
}

void prepareEnvironment() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Overwritten on purpose: a desktop's GDK_SCALE=2 would scale our device pixels
        // a second time and shift every click.
        ::setenv("GDK_SCALE", "1", 1);
        ::setenv("GDK_DPI_SCALE", "1", 1);
        if (const char* given = std::getenv("FONTCONFIG_FILE"); given && *given) return;
        if (auto file = findFontConfig()) {
            ::setenv("FONTCONFIG_FILE", file->c_str(), 1);
        } else {
            VXLOG_WARN("fontconfig file cfg/fonts.conf not found; system font names only");
        }
    });
}

}  // namespace PlatformStart
