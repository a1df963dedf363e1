#pragma once
// The process-wide caches behind fonts, images and cursors. Built on first use and kept
// until the process ends. Image entries are weak: an image dies with its last holder,
// its name stays and is decoded again on the next request. The font cache has no lock
// (fonts are made on the UI thread); images and cursors may be asked for anywhere.

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <tuple>

#include "Platform/UI/WinTypes.h"

class VXBitmap;
class VXBitmapMultiState;
class VXFontRes;

class VXGDIMgr {
public:
    static VXGDIMgr& getInstance();

    // The shared font for the key, created on first request. UI thread only.
    std::shared_ptr<VXFontRes> getFontRes(const wchar_t* face, int16_t pixelSize, uint16_t weight);
    size_t fontCount() const { return m_fonts.size(); }

    std::shared_ptr<VXBitmap> getBitmap(const std::wstring& fileName);
    std::shared_ptr<VXBitmapMultiState> getBitmapMultiState(const std::wstring& fileName,
                                                            unsigned states);
    // An image made from an icon (a GdkPixbuf under GTK).
    std::shared_ptr<VXBitmap> getBitmap(HICON icon);

private:
    VXGDIMgr() = default;

    std::mutex m_lock;  // the three image maps
    std::map<std::wstring, std::weak_ptr<VXBitmap>> m_bitmaps;
    std::map<std::wstring, std::weak_ptr<VXBitmapMultiState>> m_multiState;
    std::map<HICON, std::weak_ptr<VXBitmap>> m_icons;
    std::map<std::tuple<std::wstring, int16_t, uint16_t>, std::shared_ptr<VXFontRes>> m_fonts;
};

// Named cursors by resource id (IDC_*), loaded once; never destroyed.
class VXCursorCache {
public:
    static VXCursorCache& getInstance();
    std::shared_ptr<HCURSOR> getCursor(int id);

private:
    VXCursorCache() = default;
    std::shared_mutex m_lock;
    std::map<int, std::shared_ptr<HCURSOR>> m_cursors;
};
