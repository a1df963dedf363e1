#pragma once
// Gallery pages of the main frame, a library of their own because they stand on
// the application library: the band with its layout tabs over a docking area,
// built on its own over a small layout registry, and the manage-layouts dialog
// opened over it.

#include <string>
#include <vector>

#include "tools/gallery/GalleryPages.h"

namespace gallery {

// "frame": the band with three system tabs and the user tab, a dock below.
const std::vector<Page>& framePages();

// The pictures of the frame pages: "frame" and "dlg-layouts" (the dialog's own
// window over the frame page). False when the name is unknown or nothing was written.
std::vector<std::string> framePictureNames();
bool writeFramePng(HeadlessPlatform& hp, const std::string& name, const std::string& file);

}  // namespace gallery
