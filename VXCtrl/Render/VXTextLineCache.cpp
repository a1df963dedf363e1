/*
 * Finds a line by font and text, or shapes it once and keeps the layout. The map owns one
 * reference to each layout, dropped only by clear().
 */
#include "VXCtrl/Render/VXTextLineCache.h"

VXTextLineCache::~VXTextLineCache() { clear(); }

void VXTextLineCache::clear() {
    for (auto& [key, line] : m_lines) g_object_unref(line.layout);
    m_lines.clear();
}

PangoLayout* VXTextLineCache::get(PangoContext* context, const PangoFontDescription* font,
                                  std::string_view text, PangoRectangle* logical) {
    m_probe.font = font;
    m_probe.text.assign(text.data(), text.size());
    auto it = m_lines.find(m_probe);
    if (it == m_lines.end()) {
        // Emptied before the insertion, so the new line survives: with 2048 lines held, the next
        // unknown one leaves a cache of one.
        if (m_lines.size() >= kMaxLines) clear();
        Line line;
        line.layout = pango_layout_new(context);
        pango_layout_set_font_description(line.layout, font);
        pango_layout_set_single_paragraph_mode(line.layout, TRUE);
        pango_layout_set_text(line.layout, text.data(), static_cast<int>(text.size()));
        pango_layout_get_pixel_extents(line.layout, nullptr, &line.logical);
        it = m_lines.emplace(m_probe, line).first;
    }
    if (logical) *logical = it->second.logical;
    return it->second.layout;
}
