/*
 * Paints the image buttons: single images are centred over the base button's painting, while
 * multi-state images replace that painting and are picked by widgetState().
 */
#include "VXCtrl/Controls/ButtonImage.h"

#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/VXWnd.h"

namespace {
void drawCentred(VXDC& dc, const VXBitmap& image, const RECT& r, int w, int h) {
    // An image larger than the view gets a negative offset and sticks out on both sides: 26 pixels
    // in a 20 pixel view start at -3.
    const int x = r.left + (rectWidth(r) - w) / 2, y = r.top + (rectHeight(r) - h) / 2;
    dc.drawBitmap(&image, RECT{x, y, x + w, y + h});
}
}  // namespace

void ButtonImage::onPaint(VXDC& dc, const RECT& clip) {
    VXButtonView::onPaint(dc, clip);
    if (m_image) drawCentred(dc, *m_image, getRect(), m_image->getWidth(), m_image->getHeight());
}

void ButtonIcon::onPaint(VXDC& dc, const RECT& clip) {
    VXButtonView::onPaint(dc, clip);
    if (!m_image) return;
    // Without a window the height stays unscaled.
    const float sy = getWnd() ? getWnd()->getScaleY() : 1.0f;
    drawCentred(dc, *m_image, getRect(), static_cast<int>(m_image->getWidth() * scaleX()),
                static_cast<int>(m_image->getHeight() * sy));
}

void ButtonImageMultiState::onPaint(VXDC& dc, const RECT&) {
    if (m_image) dc.drawBitmapState(m_image.get(), getRect(), widgetState());
}

void VXCheckBoxIconViewMultiState::setImages(std::shared_ptr<VXBitmapMultiState> checked,
                                             std::shared_ptr<VXBitmapMultiState> unchecked) {
    m_checkedImage = std::move(checked);
    m_uncheckedImage = std::move(unchecked);
}

void VXCheckBoxIconViewMultiState::onPaint(VXDC& dc, const RECT&) {
    const auto& image = m_checked ? m_checkedImage : m_uncheckedImage;
    // If the image for the current check state is missing nothing is drawn; the other one does not
    // stand in.
    if (image) dc.drawBitmapState(image.get(), getRect(), widgetState());
}
