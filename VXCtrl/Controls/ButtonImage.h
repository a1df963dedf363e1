#pragma once
// Buttons that draw images: at natural size, scaled by the window, or one state strip of
// a multi-state image. A missing image leaves only the background.

#include <memory>

#include "VXCtrl/Controls/VXCheckBoxView.h"
#include "VXCtrl/Render/VXBitmap.h"

// A button holding one image of the kind; the image is shared with whoever else holds it.
template <class Image>
class ButtonImageT : public VXButtonView {
public:
    using VXButtonView::VXButtonView;
    void setImage(std::shared_ptr<Image> image) { m_image = std::move(image); }

protected:
    std::shared_ptr<Image> m_image;
};

// An image at natural size, centred.
class ButtonImage : public ButtonImageT<VXBitmap> {
public:
    using ButtonImageT::ButtonImageT;
    void onPaint(VXDC& dc, const RECT& clip) override;
};

// An image scaled by the window's scale, centred.
class ButtonIcon : public ButtonImage {
public:
    using ButtonImage::ButtonImage;
    void onPaint(VXDC& dc, const RECT& clip) override;
};

// One state strip of a multi-state image over the whole view.
class ButtonImageMultiState : public ButtonImageT<VXBitmapMultiState> {
public:
    using ButtonImageT::ButtonImageT;
    void onPaint(VXDC& dc, const RECT& clip) override;
};
using ButtonImageIrregular = ButtonImageMultiState;

// Two multi-state images: the first while checked.
class VXCheckBoxIconViewMultiState : public VXButtonViewCheck<VXButtonView> {
public:
    using VXButtonViewCheck::VXButtonViewCheck;
    void setImages(std::shared_ptr<VXBitmapMultiState> checked,
                   std::shared_ptr<VXBitmapMultiState> unchecked);
    void onPaint(VXDC& dc, const RECT& clip) override;

private:
    std::shared_ptr<VXBitmapMultiState> m_checkedImage, m_uncheckedImage;
};
