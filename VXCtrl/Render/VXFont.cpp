#include "VXCtrl/Render/VXFont.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cmath>
#include <cwchar>
#include <mutex>
#include <set>
#include <string>

#include "Include/VXFunctions.h"
#include "Include/VXLog.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXGDIMgr.h"

int16_t fontPixelSize(int16_t height, int dpi) {
    const float exact = static_cast<float>(height) * static_cast<float>(dpi) / 96.0f;
    return static_cast<int16_t>(std::round(exact));  // half away from zero
}

namespace {
namespace vxfont {

// Names fontconfig resolves by its own rules, never to a family of that name.
bool isGenericFamily(const char* name) {
    for (const char* generic : {"sans-serif", "serif", "monospace", "sans", "mono", "system-ui", "cursive", "fantasy"})
        if (strcasecmp(name, generic) == 0) return true;
    return false;
}

// The family fontconfig draws a face name in, and whether it is the face itself or the
// family a configuration rule maps the name to; else the name fell back to the default.
struct FaceMatch {
    bool found = true;
    std::string drawnIn;
};
FaceMatch matchFace(const std::string& face) {
    FaceMatch out;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return out;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcChar8* first = nullptr;
    std::string wanted = face;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &first) == FcResultMatch && first)
        wanted = reinterpret_cast<const char*>(first);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        out.found = false;
        return out;
    }
    out.found = false;
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        if (i == 0) out.drawnIn = reinterpret_cast<const char*>(family);
        if (strcasecmp(reinterpret_cast<const char*>(family), wanted.c_str()) == 0) out.found = true;
    }
    FcPatternDestroy(match);
    return out;
}

// One record per missing face for the life of the process: every size and weight of a
// face, and every view, asks again.
void reportMissingFaceOnce(const wchar_t* face) {
    if (!face || !*face) return;
    const std::string name = to_utf8String(face);
    static std::mutex lock;
    static std::set<std::string> seen;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!seen.insert(name).second) return;
    }
    if (isGenericFamily(name.c_str())) return;
    const FaceMatch match = matchFace(name);
    if (!match.found)
        VXLOG_WARN("font \"{}\" is not installed; its text is drawn in \"{}\"", name,
                   match.drawnIn.empty() ? std::string("no font") : match.drawnIn);
}

}  // namespace vxfont
}  // namespace

VXFontRes::VXFontRes(const wchar_t* face, int16_t pixelSize, uint16_t weight)
    : m_pixelSize(pixelSize), m_weight(weight) {
    std::wcsncpy(m_face, face ? face : L"", 31);
    vxfont::reportMissingFaceOnce(m_face);
    m_desc = pango_font_description_new();
    pango_font_description_set_family(m_desc, to_utf8String(m_face).c_str());
    // The pixel size is the character height, as a negative GDI height asks.
    pango_font_description_set_absolute_size(m_desc, double(pixelSize) * PANGO_SCALE);
    pango_font_description_set_weight(m_desc, static_cast<PangoWeight>(weight));
}

VXFontRes::~VXFontRes() { pango_font_description_free(m_desc); }

SIZE VXFontRes::getTextSize(const wchar_t* text, int length) const {
    if (!text || length == 0 || (length < 0 && !*text)) return {0, 0};
    VXTextSizeDC& dc = VXTextSizeDC::get();
    const VXFontRes* old = dc.selectFont(this);
    SIZE size = dc.getTextExtent(text, length);
    dc.selectFont(old);
    return size;
}

SIZE VXFontRes::getCJKCharSize() {
    if (m_cjk.cx == 0 || m_cjk.cy == 0) m_cjk = getTextSize(L"\u4E2D", 1);
    return m_cjk;
}

SIZE VXFontRes::getDigitSize() {
    if (m_digit.cx == 0 || m_digit.cy == 0) m_digit = getTextSize(L"8", 1);
    return m_digit;
}

VXFont::VXFont(std::wstring_view face, int16_t height, uint16_t weight)
    : m_height(height), m_weight(weight) {
    const size_t n = std::min(face.size(), kMaxFace);
    face.copy(m_face, n);
    m_face[n] = 0;
}

VXFontRes* VXFont::getFont(int dpi) const {
    auto it = m_byDpi.find(dpi);
    if (it != m_byDpi.end()) return it->second.get();
    auto font = VXGDIMgr::getInstance().getFontRes(m_face, fontPixelSize(m_height, dpi), m_weight);
    VXFontRes* raw = font.get();
    m_byDpi.emplace(dpi, std::move(font));
    return raw;
}
