#pragma once
// The pages of the toolkit gallery: every control in every state, laid out in 96-DPI
// units and scaled by the window. Later toolkit parts add their pages to the list.

#include <functional>
#include <string>
#include <vector>

#include "Platform/UI/WinTypes.h"

class VXAppBase;
class VXUIBase;
class HeadlessPlatform;

namespace gallery {

struct Page {
    std::string name;
    SIZE size;  // client size at 96 DPI
    std::function<VXUIBase*()> make;  // a heap view; the window releases it
    // For the picture only, once the page is on its window: opens what floats above it
    // (a combo's drop-down); pop-up windows then open are painted into the picture.
    std::function<void(VXUIBase*)> forPicture;
};

const std::vector<Page>& pages();

// Makes the theme of a theme file without keys current: the file's own defaults, the
// look the terminal ships with. Call from the application's onInit, before any view.
void installTheme(VXAppBase& app);

// The message boxes the gallery shows: "box-confirm", "box-confirm3", "box-error".
std::vector<std::string> boxNames();

// Paints a page, or a box by name, headless at the platform's system DPI and writes
// its client area as a PNG. False when the name is unknown or nothing was written.
bool writePagePng(HeadlessPlatform& hp, const std::string& name, const std::string& file);

}  // namespace gallery
