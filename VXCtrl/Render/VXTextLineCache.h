#pragma once
// Laid-out single lines of text by font and text, so a view repainted with the same
// texts (a quote grid redraws mostly unchanged cells) neither itemizes nor shapes them
// again. One cache per drawing context; bounded, emptied whole when full.

#include <pango/pango.h>

#include <string>
#include <string_view>
#include <unordered_map>

class VXTextLineCache {
public:
    static constexpr size_t kMaxLines = 2048;

    VXTextLineCache() = default;
    ~VXTextLineCache();
    VXTextLineCache(const VXTextLineCache&) = delete;
    VXTextLineCache& operator=(const VXTextLineCache&) = delete;

    // The line of UTF-8 text in the font (one paragraph, no wrapping), laid out in the
    // context on first request; its logical extents in pixels. Valid until the next call.
    PangoLayout* get(PangoContext* context, const PangoFontDescription* font, std::string_view text,
                     PangoRectangle* logical);
    void clear();
    size_t size() const { return m_lines.size(); }

private:
    struct Key {
        // Fonts live in the process-wide font cache until exit, so the pointer names one.
        const PangoFontDescription* font;
        std::string text;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<std::string>()(k.text) ^ (std::hash<const void*>()(k.font) << 1);
        }
    };
    struct Line {
        PangoLayout* layout = nullptr;
        PangoRectangle logical{};
    };

    std::unordered_map<Key, Line, KeyHash> m_lines;
    Key m_probe;  // reused for lookups, so a hit does not allocate
};
