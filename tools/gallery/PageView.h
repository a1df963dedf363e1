#pragma once
// The base of the gallery pages.

#include <utility>
#include <vector>

#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXUIBase.h"
#include "VXCtrl/VXWnd.h"

namespace gallery {

// A page: children placed at 96-DPI rectangles, scaled on every size change.
class PageView : public VXUIBase {
public:
    PageView() {
        if (VXUITheme* t = getCurrentTheme()) setStyle(&t->dialogPanel);
    }
    template <class T, class... Args>
    T* place(RECT at, Args&&... args) {
        T* view = addNewChild<T>(std::forward<Args>(args)...);
        m_places.emplace_back(view, at);
        return view;
    }
    void onRectChanged() override {
        const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f;
        const float sy = getWnd() ? getWnd()->getScaleY() : 1.0f;
        // Child rectangles are in window coordinates, from the page's own corner.
        const RECT o = getRect();
        for (auto& [view, at] : m_places)
            view->setRect({o.left + int(at.left * sx), o.top + int(at.top * sy), o.left + int(at.right * sx),
                           o.top + int(at.bottom * sy)});
    }

private:
    std::vector<std::pair<VXUIBase*, RECT>> m_places;
};

}  // namespace gallery
