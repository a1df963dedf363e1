#pragma once
// What the process environment must say before the native UI libraries start: device
// pixels are our own (the toolkit scales itself by DPI, so GDK must not scale again),
// and fonts resolve through the project's fontconfig file, which maps the face names of
// themes and layouts ("黑体", "宋体", "Arial") to the fonts the build ships with.

#include <filesystem>
#include <optional>

namespace PlatformStart {

// Pins GDK's window and text scaling to 1, makes the messages locale Chinese (the
// toolkit's own texts: the file chooser's places and buttons) when the system has
// zh_CN.UTF-8, leaving numbers, dates and character types as they were, and points
// FONTCONFIG_FILE at the project's file unless the environment already names one.
// Runs before GTK or fontconfig start; later calls change nothing.
void prepareEnvironment();

// The locale of GTK's own texts.
inline constexpr const char* kChineseMessages = "zh_CN.UTF-8";
// Whether the system has that locale (scripts/install-deps.sh generates it).
bool chineseMessagesAvailable();

// The project's fontconfig file: "cfg/fonts.conf" beside the executable or one folder
// up, else the one of the source tree the build came from.
std::optional<std::filesystem::path> findFontConfig();

}  // namespace PlatformStart
