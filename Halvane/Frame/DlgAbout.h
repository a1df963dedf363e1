#pragma once
// The about box: the program's icon, the edition's name, the running version
// and the edition's copyright line, each centred. The main frame keeps one
// for its whole life in a window of its own and shows it from the help menu;
// it is not modal. The texts are read at every paint.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VXCtrl/VXUIBase.h"

class VXBitmap;
class VXFont;
struct AboutStyle;

class DlgAbout : public VXUIBase {
public:
    static constexpr const wchar_t* kTitle = L"关于";
    // 96-DPI units.
    static constexpr int kWidth = 428, kHeight = 268, kGap = 8, kIconSide = 80, kIconTop = 41;

    // The version shown: the application object's unless a test gives its own.
    explicit DlgAbout(std::function<std::wstring()> version = {});
    ~DlgAbout() override;

    void onPaint(VXDC& dc, const RECT& clip) override;
    SIZE getSize(int32_t width, int32_t height) override;
    // The window is placed by its outer rect, of which the frame takes a share that is
    // known only once the window manager framed it: the window grows or shrinks until
    // this view, its client area, has the size above.
    void onSize() override;

    // Where the icon goes, for painting and for tests.
    RECT iconRect() const;
    // The three lines (name, version, copyright) with the rectangles they are
    // drawn in, measured in the context; an empty line is 0 high.
    struct Line {
        std::wstring text;
        const VXFont* font = nullptr;
        RECT rect{};
    };
    std::vector<Line> lines(VXDC& dc);

private:
    const AboutStyle* m_aboutStyle = nullptr;  // in the application theme
    std::shared_ptr<VXBitmap> m_icon;
    std::function<std::wstring()> m_version;
};
