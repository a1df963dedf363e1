// Text on the paint path: a grid repaint draws 2,000 short cell texts (prices, volumes,
// codes) into the back buffer; views measure text through the font's cached extents.
// Beside each: Pango used the plain way, a fresh layout per call, so the ratio shows
// what the reused layout and the cache buy.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 4):
// 2,000 and 20,000 cells through the context 8.9 and 87.5 ms, 2,000 changing
// texts 15.0 ms; with a fresh layout a call 19.8 and 150 ms: the reused layout
// saves 2.2× and 1.7×; a cached character extent 3.7 ns; a text measured 62 ns,
// with a fresh layout 5,976 ns: 97×.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Include/VXFunctions.h"
#include "VXCtrl/Render/VXDC.h"
#include "VXCtrl/Render/VXFont.h"

namespace {

// Cells of a quote grid: 20 columns × 100 rows of prices, volumes and codes.
std::vector<std::wstring> cellTexts(int count, int shift = 0) {
    std::vector<std::wstring> cells;
    cells.reserve(count);
    wchar_t buf[32];
    for (int i = 0; i < count; ++i) {
        switch (i % 4) {
            case 0: std::swprintf(buf, 32, L"%.1f", 3400 + (i % 97) * 0.5 + shift * 1000); break;
            case 1: std::swprintf(buf, 32, L"%d", 100000 + i * 37 + shift * 7); break;
            case 2: std::swprintf(buf, 32, L"rb%04d", 2400 + i % 12); break;
            default: std::swprintf(buf, 32, L"%+.2f%%", (i % 41 - 20) * 0.13); break;
        }
        cells.emplace_back(buf);
    }
    return cells;
}

struct Buffer {
    Buffer() {
        cache.resize(1600, 2900);
        cache.selectFont(font.getFont(96));
        cache.setTextColor(VXColor(54, 54, 54));
    }
    VXFont font{L"Arial", 14, 400};
    VXCacheDC cache;
};

void BM_GridCellsThroughContext(benchmark::State& state) {
    Buffer b;
    const auto cells = cellTexts(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int i = 0;
        for (const auto& text : cells) {
            RECT r{(i % 20) * 80, (i / 20) * 28, (i % 20) * 80 + 76, (i / 20) * 28 + 28};
            b.cache.drawTextW(text.c_str(), static_cast<int>(text.size()), &r,
                              DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            ++i;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GridCellsThroughContext)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Every repaint with other texts (half the cells change), so most lines are laid out anew.
void BM_GridCellsChanging(benchmark::State& state) {
    Buffer b;
    std::vector<std::vector<std::wstring>> sets;
    for (int k = 0; k < 8; ++k) sets.push_back(cellTexts(static_cast<int>(state.range(0)), k));
    size_t round = 0;
    for (auto _ : state) {
        int i = 0;
        for (const auto& text : sets[round++ % sets.size()]) {
            RECT r{(i % 20) * 80, (i / 20) * 28, (i % 20) * 80 + 76, (i / 20) * 28 + 28};
            b.cache.drawTextW(text.c_str(), static_cast<int>(text.size()), &r,
                              DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            ++i;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GridCellsChanging)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_GridCellsFreshLayout(benchmark::State& state) {
    Buffer b;
    const auto cells = cellTexts(static_cast<int>(state.range(0)));
    std::vector<std::string> utf8;
    for (const auto& c : cells) utf8.push_back(to_utf8String(c));
    cairo_t* cr = b.cache.getDC();
    for (auto _ : state) {
        int i = 0;
        for (const auto& text : utf8) {
            PangoLayout* layout = pango_cairo_create_layout(cr);
            pango_layout_set_font_description(layout, b.font.getFont(96)->description());
            pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
            int w = 0, h = 0;
            pango_layout_get_pixel_size(layout, &w, &h);
            cairo_move_to(cr, (i % 20) * 80 + 76 - w, (i / 20) * 28 + (28 - h) / 2);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
            ++i;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GridCellsFreshLayout)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A view asks for the line height ("中") and a digit's width on every layout pass.
void BM_CharExtentCached(benchmark::State& state) {
    VXFont font(L"黑体", 14, 400);
    VXFontRes* f = font.getFont(96);
    for (auto _ : state) {
        benchmark::DoNotOptimize(f->getCJKCharSize());
        benchmark::DoNotOptimize(f->getDigitSize());
    }
}
BENCHMARK(BM_CharExtentCached);

void BM_TextExtentMeasuringContext(benchmark::State& state) {
    VXFont font(L"黑体", 14, 400);
    VXFontRes* f = font.getFont(96);
    for (auto _ : state) benchmark::DoNotOptimize(f->getTextSize(L"3456.2", -1));
}
BENCHMARK(BM_TextExtentMeasuringContext);

void BM_TextExtentFreshLayout(benchmark::State& state) {
    VXFont font(L"黑体", 14, 400);
    VXFontRes* f = font.getFont(96);
    PangoFontMap* map = pango_cairo_font_map_get_default();
    for (auto _ : state) {
        PangoContext* ctx = pango_font_map_create_context(map);
        PangoLayout* layout = pango_layout_new(ctx);
        pango_layout_set_font_description(layout, f->description());
        pango_layout_set_text(layout, "3456.2", -1);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        benchmark::DoNotOptimize(w + h);
        g_object_unref(layout);
        g_object_unref(ctx);
    }
}
BENCHMARK(BM_TextExtentFreshLayout);

}  // namespace
