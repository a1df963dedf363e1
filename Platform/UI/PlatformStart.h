#pragma once
// What the process environment must say before the native UI libraries start: device
// pixels are our own (the toolkit scales itself by DPI, so GDK must not scale again),
// and fonts resolve through the project's fontconfig file, which maps the face names of
// themes and layouts ("黑体", "宋体", "Arial") to the fonts the build ships with.

#include <filesystem>
#include <optional>

namespace PlatformStart {

// Pins GDK's window and text scaling to 1 and points FONTCONFIG_FILE at the project's
// file unless the environment already names one. Runs before GTK or fontconfig start;
// later calls change nothing.
void prepareEnvironment();

// The project's fontconfig file: "cfg/fonts.conf" beside the executable or one folder
// up, else the one of the source tree the build came from.
std::optional<std::filesystem::path> findFontConfig();

}  // namespace PlatformStart
