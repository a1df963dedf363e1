/*
 * Owns a decoded cairo image and, for button images, the rectangles of its state strips. Both
 * create functions go through VXGDIMgr, while the constructors take over a surface directly and
 * the destructor releases it.
 */
#include "VXCtrl/Render/VXBitmap.h"

#include "VXCtrl/Render/VXGDIMgr.h"

VXBitmap::VXBitmap(cairo_surface_t* image) : m_image(image) {}

VXBitmap::~VXBitmap() {
    if (m_image) cairo_surface_destroy(m_image);
}

std::shared_ptr<VXBitmap> VXBitmap::create(const std::wstring& fileName) {
    return VXGDIMgr::getInstance().getBitmap(fileName);
}

int VXBitmap::getWidth() const { return m_image ? cairo_image_surface_get_width(m_image) : 0; }

int VXBitmap::getHeight() const { return m_image ? cairo_image_surface_get_height(m_image) : 0; }

VXBitmapMultiState::VXBitmapMultiState(cairo_surface_t* image, unsigned states)
    : VXBitmap(image) {
    // Avoids the division by zero below and leaves the strip list empty.
    if (states == 0) return;
    const unsigned w = static_cast<unsigned>(getWidth());
    const int h = getHeight();
    // A 79-pixel image with 4 states gives (79 + 1) / 4 = 20, so the strips start at 0, 20, 40 and
    // 60.
    const int s = static_cast<int>((w + 1) / states);
    for (unsigned i = 0; i < states; ++i)
        m_states.push_back({static_cast<int>(i) * s, 0, static_cast<int>(i) * s + s, h});
}

std::shared_ptr<VXBitmapMultiState> VXBitmapMultiState::create(const std::wstring& fileName,
                                                               unsigned states) {
    return VXGDIMgr::getInstance().getBitmapMultiState(fileName, states);
}
