#include "Platform/UI/PlatformStart.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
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

bool chineseMessagesAvailable() {
    locale_t probe = ::newlocale(LC_MESSAGES_MASK, kChineseMessages, static_cast<locale_t>(0));
    if (!probe) return false;
    ::freelocale(probe);
    return true;
}

void useChineseMessages() {
    if (!chineseMessagesAvailable()) {
        VXLOG_WARN("locale {} is not installed: the toolkit's own texts stay in English", kChineseMessages);
        return;
    }
    // LC_ALL would override LC_MESSAGES: its value moves to LANG, which every other
    // category still follows, so only the messages change.
    if (const char* all = std::getenv("LC_ALL"); all && *all) {
        if (std::strncmp(all, "zh_CN", 5) == 0) return;
        ::setenv("LANG", all, 1);
        ::unsetenv("LC_ALL");
    }
    ::setenv("LC_MESSAGES", kChineseMessages, 1);
    // A LANGUAGE list ("en_US:en") comes before LC_MESSAGES in gettext's choice.
    ::setenv("LANGUAGE", "zh_CN", 1);
}

void prepareEnvironment() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Overwritten on purpose: a desktop's GDK_SCALE=2 would scale our device pixels
        // a second time and shift every click.
        ::setenv("GDK_SCALE", "1", 1);
        ::setenv("GDK_DPI_SCALE", "1", 1);
        // Our windows draw with cairo alone. With GL enabled, the first GTK
        // start of an X session probes GLX for its visuals (later ones read
        // them from the root window), which loads the software GL driver and
        // its compiler: some 50 MB resident for the program's whole life.
        // A value the user set stays.
        ::setenv("GDK_GL", "disable", 0);
        useChineseMessages();
        if (const char* given = std::getenv("FONTCONFIG_FILE"); given && *given) return;
        if (auto file = findFontConfig()) {
            ::setenv("FONTCONFIG_FILE", file->c_str(), 1);
        } else {
            VXLOG_WARN("fontconfig file cfg/fonts.conf not found; system font names only");
        }
    });
}

}  // namespace PlatformStart
