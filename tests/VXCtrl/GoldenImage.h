/*
 * Gives image tests a single assertion that passes or fails on a painted cairo surface. The checks
 * run from cheap to costly: a surface must exist, the reference must load, the sizes must agree,
 * and only then are pixels compared row by row. The diff picture is built during that same pass
 * but saved only if some pixel differs.
 */
#pragma once
// Compares painted pixels with a reference PNG under tests/VXCtrl/golden. A mismatch
// writes "<name>.actual.png" and "<name>.diff.png" (differing pixels in red) to the build
// tree's golden-out folder; VX_UPDATE_GOLDEN=1 in the environment rewrites the reference.

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace vxtest {

// The caller keeps ownership of actual; the reference and diff surfaces made here are destroyed on
// every path that creates them. With the default tolerance of 0, a pixel must match exactly.
inline ::testing::AssertionResult matchesGolden(cairo_surface_t* actual, const std::string& name,
                                                int tolerance = 0) {
    namespace fs = std::filesystem;
    if (!actual) return ::testing::AssertionFailure() << "nothing painted";
    // Finishes pending drawing, so that the direct reads of the pixel memory below see it.
    cairo_surface_flush(actual);
    fs::path golden = fs::path(VX_GOLDEN_DIR) / (name + ".png");
    fs::path out = fs::path(VX_GOLDEN_OUT);
    fs::create_directories(out);
    // Only the exact value "1" counts, and this branch returns before any comparison.
    if (const char* update = std::getenv("VX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        fs::create_directories(golden.parent_path());
        cairo_surface_write_to_png(actual, golden.c_str());
        return ::testing::AssertionSuccess();
    }
    fs::path actualFile = out / (name + ".actual.png");
    cairo_surface_t* ref = cairo_image_surface_create_from_png(golden.c_str());
    // Cairo reports a failed load through the status of a non-null surface, so a null test would
    // miss it.
    if (cairo_surface_status(ref) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(ref);
        cairo_surface_write_to_png(actual, actualFile.c_str());
        return ::testing::AssertionFailure() << "no reference " << golden << "; painted " << actualFile;
    }
    int w = cairo_image_surface_get_width(actual), h = cairo_image_surface_get_height(actual);
    // The loops below index both images with one w and h, so unequal sizes must stop here.
    if (w != cairo_image_surface_get_width(ref) || h != cairo_image_surface_get_height(ref)) {
        cairo_surface_write_to_png(actual, actualFile.c_str());
        cairo_surface_destroy(ref);
        return ::testing::AssertionFailure() << "size " << w << "x" << h << " differs from " << golden;
    }
    cairo_surface_t* diff = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    int differing = 0;
    for (int y = 0; y < h; ++y) {
        // Strides are in bytes, so the row offset is added before the cast to 32-bit pixels.
        auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(actual) +
                                                    y * cairo_image_surface_get_stride(actual));
        auto* r = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(ref) +
                                                    y * cairo_image_surface_get_stride(ref));
        auto* d = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(diff) +
                                              y * cairo_image_surface_get_stride(diff));
        for (int x = 0; x < w; ++x) {
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                int delta = std::abs(int((a[x] >> shift) & 0xFF) - int((r[x] >> shift) & 0xFF));
                // The largest channel difference decides, not the sum: deltas 1, 0, 3, 0 give 3,
                // which differs at tolerance 2.
                worst = std::max(worst, delta);
            }
            bool differs = worst > tolerance;
            differing += differs ? 1 : 0;
            // The reference's green byte becomes a pale grey from 170 (0) to 255 (255 / 3 + 170),
            // so red pixels stand out.
            uint32_t grey = ((r[x] >> 8) & 0xFF) / 3 + 170;
            d[x] = differs ? 0xFF0000u : (grey << 16 | grey << 8 | grey);
        }
    }
    // Cairo must be told of pixels written behind its back before it reads the surface for the
    // PNG.
    cairo_surface_mark_dirty(diff);
    cairo_surface_destroy(ref);
    if (differing == 0) {
        cairo_surface_destroy(diff);
        return ::testing::AssertionSuccess();
    }
    fs::path diffFile = out / (name + ".diff.png");
    cairo_surface_write_to_png(actual, actualFile.c_str());
    cairo_surface_write_to_png(diff, diffFile.c_str());
    cairo_surface_destroy(diff);
    return ::testing::AssertionFailure() << differing << " pixels differ from " << golden << "; see "
                                         << actualFile << " and " << diffFile;
}

}  // namespace vxtest
