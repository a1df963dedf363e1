// Draws the toolkit's own images of the Res folder: the three message-box icons
// (25 by 25) and a four-state tool button strip (normal, under the mouse, pressed,
// disabled; 81 by 20). The build runs it into each Res folder.
//   vx_gen_res_images <Res folder>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

struct Rgb {
    double r, g, b;
};

cairo_t* begin(cairo_surface_t** s, int w, int h) {
    *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    return cairo_create(*s);
}

bool finish(cairo_t* cr, cairo_surface_t* s, const std::string& file) {
    cairo_destroy(cr);
    bool ok = cairo_surface_write_to_png(s, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    if (!ok) std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return ok;
}

void disc(cairo_t* cr, Rgb c) {
    cairo_arc(cr, 12.5, 12.5, 11.5, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
}

bool info(const std::string& dir) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 25, 25);
    disc(cr, {0.12, 0.47, 0.82});
    cairo_arc(cr, 12.5, 7.5, 1.8, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_rectangle(cr, 11, 10.5, 3, 8.5);
    cairo_fill(cr);
    return finish(cr, s, dir + "/Info.png");
}

bool confirm(const std::string& dir) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 25, 25);
    disc(cr, {0.99, 0.43, 0.13});
    cairo_set_line_width(cr, 2.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc(cr, 12.5, 9.5, 3.6, M_PI * 1.05, M_PI * 2.35);
    cairo_line_to(cr, 12.5, 14.5);
    cairo_stroke(cr);
    cairo_arc(cr, 12.5, 18.6, 1.6, 0, 2 * M_PI);
    cairo_fill(cr);
    return finish(cr, s, dir + "/Confirm.png");
}

bool error(const std::string& dir) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 25, 25);
    disc(cr, {0.90, 0.13, 0.13});
    cairo_set_line_width(cr, 2.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 8.5, 8.5);
    cairo_line_to(cr, 16.5, 16.5);
    cairo_move_to(cr, 16.5, 8.5);
    cairo_line_to(cr, 8.5, 16.5);
    cairo_stroke(cr);
    return finish(cr, s, dir + "/Error.png");
}

// Four 20-pixel states of a "refresh" tool button side by side, plus one spare column.
bool toolStrip(const std::string& dir) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 81, 20);
    const Rgb bk[4] = {{0.98, 0.98, 0.98}, {1.0, 0.96, 0.94}, {1.0, 0.92, 0.88}, {0.95, 0.95, 0.95}};
    const Rgb fg[4] = {{0.39, 0.42, 0.47}, {0.93, 0.38, 0.22}, {0.93, 0.38, 0.22}, {0.75, 0.75, 0.75}};
    for (int i = 0; i < 4; ++i) {
        const double x = i * 20;
        cairo_rectangle(cr, x + 0.5, 0.5, 19, 19);
        cairo_set_source_rgb(cr, bk[i].r, bk[i].g, bk[i].b);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, fg[i].r, fg[i].g, fg[i].b);
        cairo_set_line_width(cr, 1.6);
        cairo_arc(cr, x + 10, 10, 5, M_PI * 0.25, M_PI * 1.8);
        cairo_stroke(cr);
        cairo_move_to(cr, x + 15.5, 3.5);
        cairo_line_to(cr, x + 15.5, 7.5);
        cairo_line_to(cr, x + 11.5, 7.5);
        cairo_stroke(cr);
    }
    return finish(cr, s, dir + "/ToolRefresh.png");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <Res folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    return info(dir) && confirm(dir) && error(dir) && toolStrip(dir) ? 0 : 1;
}
