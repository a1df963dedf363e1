#pragma once
// The arrow stack: a strip with a scrolled first tab and three child buttons, scroll
// arrows that show only when the tabs do not fit and a close button at the right end.
// The tabs of the web, settlement and notice dialogs; the moving strip builds on it.

#include <cmath>
#include <vector>

#include "VXCtrl/Controls/VXButtonView.h"
#include "VXCtrl/Tab/VXTabCtrlView.h"

template <class B, class LeftButton, class RightButton, class CloseButton>
class VXTabCtrl3ViewT : public B, public VXButtonView::INotify {
public:
    VXTabCtrl3ViewT(VXUIBase* parent, VXTabCtrlView::INotify* notify)
        : B(parent, notify), m_left(this, this), m_right(this, this), m_close(this, this) {
        m_left.hide();
        m_right.hide();
    }

    // Two tabs or more whose widths add up past the strip less the close button's room.
    bool needArrows() override {
        const int count = this->getItemCount();
        if (count < 2) return false;
        const double limit = rectWidth(this->getRect()) - vxtab::kCloseRoom * this->scale();
        double sum = 0;
        for (int i = 0; i < count && sum <= limit; ++i) sum += this->getItemWidth(i) * this->scale();
        return sum > limit;
    }
    RECT getItemsRect() override {
        RECT r = this->getRect();
        const float s = this->scale();
        r.right -= static_cast<int32_t>(std::lround(vxtab::kCloseRoom * s));
        if (needArrows()) r.right -= static_cast<int32_t>(std::lround(vxtab::kArrowsRoom * s));
        if (r.right < r.left) r.right = r.left;
        return r;
    }
    // Scrolling never leaves room at the right end while earlier tabs would fit.
    void adjustFirstVisible() {
        const std::vector<int32_t> widths = this->pixelWidths();
        const int first = vxtab::adjustFirstVisible(widths, this->m_firstVisible, rectWidth(getItemsRect()));
        if (first == this->m_firstVisible) return;
        this->m_firstVisible = first;
        this->repaint();
    }
    void onSize() override {
        adjustFirstVisible();
        const RECT r = this->getRect();
        const float s = this->scale();
        const int32_t h = rectHeight(r);
        m_close.setRect({r.right - h, r.top, r.right, r.bottom});
        if (needArrows()) {
            const int32_t size = static_cast<int32_t>(std::lround(vxtab::kArrowSize * s));
            const int32_t gap = static_cast<int32_t>(std::lround(vxtab::kArrowGap * s));
            const int32_t top = r.top + (h - size) / 2;
            const int32_t right = r.right - h - gap;
            m_right.setRect({right - size, top, right, top + size});
            m_left.setRect({right - 2 * size - gap, top, right - size - gap, top + size});
            m_left.show();
            m_right.show();
        } else {
            m_left.hide();
            m_right.hide();
        }
    }
    void onButtonClicked(VXButtonView* button) override {
        if (button == &m_close) {
            this->notifyTabButton(1);
        } else if (button == &m_right) {
            this->notifyTabButton(3);
            const std::vector<int32_t> widths = this->pixelWidths();
            const int first = vxtab::scrollRight(widths, this->m_firstVisible, rectWidth(getItemsRect()));
            if (first != this->m_firstVisible) {
                this->m_firstVisible = first;
                this->repaint();
            }
        } else if (button == &m_left) {
            this->notifyTabButton(2);
            if (this->m_firstVisible != 0) {
                this->m_firstVisible = vxtab::scrollLeft(this->m_firstVisible);
                this->repaint();
            }
        }
    }

    LeftButton& leftButton() { return m_left; }
    RightButton& rightButton() { return m_right; }
    CloseButton& closeButton() { return m_close; }

private:
    LeftButton m_left;
    RightButton m_right;
    CloseButton m_close;
};
