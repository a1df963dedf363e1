#pragma once
// Images of the installation's Res folder, decoded by gdk-pixbuf from the file's bytes
// and shared by name while anyone holds them (VXGDIMgr keeps weak entries). Images
// that hold several button states side by side are cut into equal state strips, left
// to right: normal, under the mouse, pressed, disabled.

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/WinTypes.h"

class VXBitmap {
public:
    // Takes the decoded image.
    explicit VXBitmap(cairo_surface_t* image);
    virtual ~VXBitmap();
    VXBitmap(const VXBitmap&) = delete;
    VXBitmap& operator=(const VXBitmap&) = delete;

    // The image of that name in the Res folder (an absolute name is taken as it is);
    // empty when there is no such file, or, with an "assert" record, when it is empty
    // or cannot be decoded.
    static std::shared_ptr<VXBitmap> create(const std::wstring& fileName);

    int getWidth() const;
    int getHeight() const;
    cairo_surface_t* image() const { return m_image; }

private:
    cairo_surface_t* m_image = nullptr;
};

class VXBitmapMultiState : public VXBitmap {
public:
    VXBitmapMultiState(cairo_surface_t* image, unsigned states);

    // The image cut into `states` strips of (width + 1) / states pixels each.
    static std::shared_ptr<VXBitmapMultiState> create(const std::wstring& fileName,
                                                      unsigned states);

    const std::vector<RECT>& stateRects() const { return m_states; }

private:
    std::vector<RECT> m_states;
};

// Width and height of a held image; 0 for an empty pointer.
inline int bitmapWidth(const std::shared_ptr<VXBitmap>& b) { return b ? b->getWidth() : 0; }
inline int bitmapHeight(const std::shared_ptr<VXBitmap>& b) { return b ? b->getHeight() : 0; }
