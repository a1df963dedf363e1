// Draws our own images of the Res folder: the three message-box icons and the order
// boxes' warning triangle (25 by 25),
// a four-state tool button strip (normal, under the mouse, pressed, disabled; 81 by
// 20), and the login window's background (720 by 440), field icons (32 by 32) and
// three-state option button (54 by 18), and the update notice's two backgrounds
// (520 by 420), the row icons of the account dialogs (16 by 16), the order panels'
// quote-box button (collapse and expand, 16 by 16), the limit-price marks of the
// quote boxes (14 by 14) and the main frame's two half buttons (four 20 by 46
// states: normal, disabled, pressed, under the mouse), and the rule manager's three
// compact buttons (three 20 by 20 states), and the program's icon (128 by 128). The build
// runs it into each Res folder.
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

// An amber triangle with an exclamation mark: the warnings and refusals of the order boxes.
bool warning(const std::string& dir) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 25, 25);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, 12.5, 2);
    cairo_line_to(cr, 23.5, 22);
    cairo_line_to(cr, 1.5, 22);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.96, 0.62, 0.07);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 11.2, 8, 2.6, 8);
    cairo_fill(cr);
    cairo_arc(cr, 12.5, 18.6, 1.5, 0, 2 * M_PI);
    cairo_fill(cr);
    return finish(cr, s, dir + "/Warning.png");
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

// The login window: a blue panel with the program's name on the left half; the
// form paints the right half itself.
bool loginBackground(const std::string& dir) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 720, 440);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 360, 440);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.10, 0.30, 0.62);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.05, 0.16, 0.38);
    cairo_rectangle(cr, 0, 0, 360, 440);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_rectangle(cr, 360, 0, 360, 440);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 40);
    cairo_move_to(cr, 60, 220);
    cairo_show_text(cr, "Halvane");
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_set_line_width(cr, 2);
    for (int i = 0; i < 4; ++i) {
        cairo_move_to(cr, 40, 330 - i * 18);
        cairo_curve_to(cr, 140, 250 - i * 10, 220, 360 - i * 14, 330, 280 - i * 12);
        cairo_stroke(cr);
    }
    return finish(cr, s, dir + "/LoginBK.png");
}

// The update notice (520 by 420): a banner with an upward arrow when a newer
// version is known, with a tick when the program is up to date; the notice
// writes its title, version and buttons on the white part below.
bool updateBackground(const std::string& dir, const char* name, bool newer) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 520, 420);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 520, 160);
    if (newer) {
        cairo_pattern_add_color_stop_rgb(p, 0, 0.10, 0.30, 0.62);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.05, 0.16, 0.38);
    } else {
        cairo_pattern_add_color_stop_rgb(p, 0, 0.12, 0.50, 0.36);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.06, 0.32, 0.22);
    }
    cairo_rectangle(cr, 0, 0, 520, 160);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 4);
    cairo_arc(cr, 260, 84, 44, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 6);
    if (newer) {
        cairo_move_to(cr, 260, 108);
        cairo_line_to(cr, 260, 62);
        cairo_move_to(cr, 242, 80);
        cairo_line_to(cr, 260, 62);
        cairo_line_to(cr, 278, 80);
    } else {
        cairo_move_to(cr, 240, 86);
        cairo_line_to(cr, 254, 100);
        cairo_line_to(cr, 282, 70);
    }
    cairo_stroke(cr);
    return finish(cr, s, dir + "/" + name);
}

// A field icon in the form's grey: the drawing gets a 32 by 32 square.
bool fieldIcon(const std::string& dir, const char* name, void (*draw)(cairo_t*)) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 32, 32);
    cairo_set_source_rgb(cr, 0.45, 0.50, 0.58);
    cairo_set_line_width(cr, 2.4);
    draw(cr);
    return finish(cr, s, dir + "/" + name);
}

void drawUser(cairo_t* cr) {
    cairo_arc(cr, 16, 11, 6, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, 16, 30, 11, M_PI, 2 * M_PI);
    cairo_fill(cr);
}

void drawLock(cairo_t* cr) {
    cairo_arc(cr, 16, 13, 6, M_PI, 2 * M_PI);
    cairo_stroke(cr);
    cairo_rectangle(cr, 7, 13, 18, 15);
    cairo_fill(cr);
}

void drawKeyboard(cairo_t* cr) {
    cairo_rectangle(cr, 3, 8, 26, 17);
    cairo_stroke(cr);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col) cairo_rectangle(cr, 6 + col * 4.4, 11 + row * 4.5, 2.5, 2.5);
    cairo_rectangle(cr, 9, 20, 14, 2.2);
    cairo_fill(cr);
}

void drawShield(cairo_t* cr) {
    cairo_move_to(cr, 16, 3);
    cairo_line_to(cr, 27, 7);
    cairo_curve_to(cr, 27, 19, 22, 25, 16, 29);
    cairo_curve_to(cr, 10, 25, 5, 19, 5, 7);
    cairo_close_path(cr);
    cairo_stroke(cr);
    cairo_move_to(cr, 11, 16);
    cairo_line_to(cr, 15, 20);
    cairo_line_to(cr, 22, 12);
    cairo_stroke(cr);
}

// Three 18-pixel states of the login window's option (gear) button.
bool optionButton(const std::string& dir) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 54, 18);
    // Drawn over the light panels of the login window and the order panels: a mid grey
    // as their other glyphs (the close cross), darker under the mouse and pressed.
    const Rgb fg[3] = {{0.55, 0.57, 0.60}, {0.30, 0.32, 0.36}, {0.18, 0.20, 0.24}};
    for (int i = 0; i < 3; ++i) {
        const double cx = i * 18 + 9, cy = 9;
        cairo_set_source_rgb(cr, fg[i].r, fg[i].g, fg[i].b);
        for (int t = 0; t < 8; ++t) {
            const double a = t * M_PI / 4;
            cairo_move_to(cr, cx + 5 * std::cos(a), cy + 5 * std::sin(a));
            cairo_line_to(cr, cx + 8 * std::cos(a), cy + 8 * std::sin(a));
        }
        cairo_set_line_width(cr, 2.2);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, 4.5, 0, 2 * M_PI);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    return finish(cr, s, dir + "/BtnOption3.png");
}

// The row icons of the account dialogs' lists, 16 by 16: a grey cross for
// "delete", a grey pen for "rename".
bool rowIcon(const std::string& dir, const char* name, bool pen) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 16, 16);
    cairo_set_source_rgb(cr, 0.45, 0.47, 0.51);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (pen) {
        cairo_move_to(cr, 3.5, 12.5);
        cairo_line_to(cr, 4.5, 9.5);
        cairo_line_to(cr, 11, 3);
        cairo_line_to(cr, 13, 5);
        cairo_line_to(cr, 6.5, 11.5);
        cairo_close_path(cr);
        cairo_stroke(cr);
        cairo_move_to(cr, 3, 14.5);
        cairo_line_to(cr, 13, 14.5);
        cairo_stroke(cr);
    } else {
        cairo_arc(cr, 8, 8, 6.5, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_move_to(cr, 5.5, 5.5);
        cairo_line_to(cr, 10.5, 10.5);
        cairo_move_to(cr, 10.5, 5.5);
        cairo_line_to(cr, 5.5, 10.5);
        cairo_stroke(cr);
    }
    return finish(cr, s, dir + "/" + name);
}

// The order panels' quote-box button: a chevron pointing left (the box can be
// hidden) or right (it can be shown again).
bool chevron(const std::string& dir, const char* name, bool left) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 16, 16);
    cairo_set_source_rgb(cr, 0.45, 0.47, 0.51);
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const double tip = left ? 5.5 : 10.5, back = left ? 10.5 : 5.5;
    cairo_move_to(cr, back, 3.5);
    cairo_line_to(cr, tip, 8);
    cairo_line_to(cr, back, 12.5);
    cairo_stroke(cr);
    return finish(cr, s, dir + "/" + name);
}

// The limit-price marks: a red triangle up for the upper limit, a green one down
// for the lower.
bool limitMark(const std::string& dir, const char* name, bool up) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 14, 14);
    if (up) {
        cairo_set_source_rgb(cr, 0.90, 0.13, 0.13);
        cairo_move_to(cr, 7, 2);
        cairo_line_to(cr, 13, 12);
        cairo_line_to(cr, 1, 12);
    } else {
        cairo_set_source_rgb(cr, 0.0, 0.63, 0.0);
        cairo_move_to(cr, 1, 2);
        cairo_line_to(cr, 13, 2);
        cairo_line_to(cr, 7, 12);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
    return finish(cr, s, dir + "/" + name);
}

// The half buttons at the accounts panel's edge: a grey tab with an arrow
// pointing where the panel goes (left: hide it; right: show it).
bool halfButton(const std::string& dir, const char* name, bool left) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 80, 46);
    // In the order the drawing context picks the states.
    const double fill[4] = {0.80, 0.90, 0.62, 0.70};
    for (int i = 0; i < 4; ++i) {
        const double x = i * 20;
        cairo_new_path(cr);
        if (left) {
            cairo_move_to(cr, x + 20, 0);
            cairo_arc_negative(cr, x + 20, 6, 6, -M_PI / 2, M_PI);
            cairo_line_to(cr, x + 14, 40);
            cairo_arc_negative(cr, x + 20, 40, 6, M_PI, M_PI / 2);
        } else {
            cairo_move_to(cr, x, 0);
            cairo_arc(cr, x, 6, 6, -M_PI / 2, 0);
            cairo_line_to(cr, x + 6, 40);
            cairo_arc(cr, x, 40, 6, 0, M_PI / 2);
        }
        cairo_close_path(cr);
        cairo_rectangle(cr, left ? x + 8 : x, 4, 12, 38);
        cairo_set_source_rgb(cr, fill[i], fill[i], fill[i]);
        cairo_fill(cr);
        const double cx = x + 10, tip = left ? -3 : 3;
        cairo_move_to(cr, cx - tip, 18);
        cairo_line_to(cr, cx + tip, 23);
        cairo_line_to(cr, cx - tip, 28);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.30, 0.32, 0.36);
        cairo_fill(cr);
    }
    return finish(cr, s, dir + "/" + name);
}

// The rule manager's compact buttons: three 20-pixel states (normal, disabled,
// pressed) of a plus ("add"), a pen ("modify") and a cross ("delete").
bool ruleButton(const std::string& dir, const char* name, char glyph) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 60, 20);
    const double grey[3] = {0.35, 0.70, 0.15};
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 3; ++i) {
        const double x = i * 20;
        cairo_set_source_rgb(cr, grey[i], grey[i], grey[i]);
        cairo_new_path(cr);
        if (glyph == '+') {
            cairo_move_to(cr, x + 10, 4.5);
            cairo_line_to(cr, x + 10, 15.5);
            cairo_move_to(cr, x + 4.5, 10);
            cairo_line_to(cr, x + 15.5, 10);
        } else if (glyph == 'x') {
            cairo_move_to(cr, x + 5.5, 5.5);
            cairo_line_to(cr, x + 14.5, 14.5);
            cairo_move_to(cr, x + 14.5, 5.5);
            cairo_line_to(cr, x + 5.5, 14.5);
        } else {
            cairo_move_to(cr, x + 5, 15);
            cairo_line_to(cr, x + 6, 12);
            cairo_line_to(cr, x + 13, 5);
            cairo_line_to(cr, x + 15, 7);
            cairo_line_to(cr, x + 8, 14);
            cairo_close_path(cr);
        }
        cairo_stroke(cr);
    }
    return finish(cr, s, dir + "/" + name);
}

// The play button of the sound settings, 16 by 16: a blue triangle pointing right.
bool playAudio(const std::string& dir) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 16, 16);
    cairo_set_source_rgb(cr, 0.30, 0.47, 0.80);
    cairo_move_to(cr, 4.5, 3);
    cairo_line_to(cr, 13, 8);
    cairo_line_to(cr, 4.5, 13);
    cairo_close_path(cr);
    cairo_fill(cr);
    return finish(cr, s, dir + "/PlayAudio.png");
}

// The condition-order panels' and the strategy monitor's 24-unit icon buttons,
// one strip per state: normal, under the mouse, pressed and (a fourth strip)
// disabled. Glyphs: '>' run, '=' pause, 's' stop, 'x' delete, else a pen.
bool stateIcon(const std::string& dir, const char* name, int states, char glyph) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 24 * states, 24);
    const double tone[4][3] = {{0.00, 0.47, 0.83}, {0.16, 0.58, 0.92}, {0.00, 0.36, 0.66}, {0.70, 0.70, 0.70}};
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < states; ++i) {
        const double x = i * 24;
        cairo_set_source_rgb(cr, tone[i][0], tone[i][1], tone[i][2]);
        cairo_new_path(cr);
        if (glyph == '>') {
            cairo_move_to(cr, x + 8, 5);
            cairo_line_to(cr, x + 19, 12);
            cairo_line_to(cr, x + 8, 19);
            cairo_close_path(cr);
            cairo_fill(cr);
        } else if (glyph == '=') {
            cairo_rectangle(cr, x + 7, 5, 3.5, 14);
            cairo_rectangle(cr, x + 13.5, 5, 3.5, 14);
            cairo_fill(cr);
        } else if (glyph == 's') {
            cairo_rectangle(cr, x + 7, 7, 10, 10);
            cairo_fill(cr);
        } else if (glyph == 'x') {
            cairo_move_to(cr, x + 6.5, 6.5);
            cairo_line_to(cr, x + 17.5, 17.5);
            cairo_move_to(cr, x + 17.5, 6.5);
            cairo_line_to(cr, x + 6.5, 17.5);
            cairo_stroke(cr);
        } else {
            cairo_move_to(cr, x + 6, 18);
            cairo_line_to(cr, x + 7, 14);
            cairo_line_to(cr, x + 16, 5);
            cairo_line_to(cr, x + 19, 8);
            cairo_line_to(cr, x + 10, 17);
            cairo_close_path(cr);
            cairo_stroke(cr);
        }
    }
    return finish(cr, s, dir + "/" + name);
}

// Three 18-pixel states of the instrument combo's lock box: a closed padlock
// (locked) or an open one (unlocked).
bool lockBox(const std::string& dir, const char* name, bool locked) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 54, 18);
    const double grey[3] = {0.45, 0.25, 0.70};
    cairo_set_line_width(cr, 1.6);
    for (int i = 0; i < 3; ++i) {
        const double x = i * 18;
        cairo_set_source_rgb(cr, grey[i], grey[i], grey[i]);
        cairo_rectangle(cr, x + 4.5, 8.5, 9, 7);
        cairo_fill(cr);
        cairo_new_path(cr);
        if (locked) {
            cairo_arc(cr, x + 9, 8, 3.2, M_PI, 2 * M_PI);
        } else {
            cairo_arc(cr, x + 12.5, 6, 3.2, M_PI, 2 * M_PI);
            cairo_move_to(cr, x + 9.3, 6);
            cairo_line_to(cr, x + 9.3, 8.5);
        }
        cairo_stroke(cr);
    }
    return finish(cr, s, dir + "/" + name);
    return finish(cr, s, dir + "/" + name);
}

// The strategy grid's detail button, 16 by 16: three lines of a list.
bool detailIcon(const std::string& dir) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 16, 16);
    cairo_set_source_rgb(cr, 0.16, 0.42, 0.78);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (double y : {4.5, 8.0, 11.5}) {
        cairo_move_to(cr, 3, y);
        cairo_line_to(cr, 13, y);
    }
    cairo_stroke(cr);
    return finish(cr, s, dir + "/BtnDetail.png");
}

// The program's icon (128 by 128, drawn smaller where it is shown): a rounded blue
// square with three rising candles and a white trend line over them; the window
// manager, the title band and the about box all scale this one picture.
bool appIcon(const std::string& dir) {
    cairo_surface_t* s;
    cairo_t* cr = begin(&s, 128, 128);
    const double r = 22;
    cairo_new_sub_path(cr);
    cairo_arc(cr, 128 - 4 - r, 4 + r, r, -M_PI / 2, 0);
    cairo_arc(cr, 128 - 4 - r, 128 - 4 - r, r, 0, M_PI / 2);
    cairo_arc(cr, 4 + r, 128 - 4 - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, 4 + r, 4 + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 4, 0, 124);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.16, 0.45, 0.86);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.06, 0.22, 0.52);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Candles: a wick and a body each, red rising and green falling as the quotes colour them.
    struct Candle {
        double x, wickTop, wickBottom, bodyTop, bodyBottom;
        Rgb colour;
    } const candles[] = {{34, 62, 100, 70, 92, {0.20, 0.78, 0.42}},
                         {64, 44, 92, 52, 80, {0.96, 0.30, 0.26}},
                         {94, 24, 76, 30, 62, {0.96, 0.30, 0.26}}};
    for (const Candle& c : candles) {
        cairo_set_source_rgb(cr, c.colour.r, c.colour.g, c.colour.b);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, c.x, c.wickTop);
        cairo_line_to(cr, c.x, c.wickBottom);
        cairo_stroke(cr);
        cairo_rectangle(cr, c.x - 8, c.bodyTop, 16, c.bodyBottom - c.bodyTop);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 20, 104);
    cairo_line_to(cr, 48, 82);
    cairo_line_to(cr, 74, 90);
    cairo_line_to(cr, 108, 40);
    cairo_stroke(cr);
    return finish(cr, s, dir + "/Icon.png");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <Res folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const bool ok = info(dir) && confirm(dir) && error(dir) && warning(dir) && toolStrip(dir) && loginBackground(dir) &&
                    fieldIcon(dir, "LoginUser.png", drawUser) && fieldIcon(dir, "LoginPassword.png", drawLock) &&
                    fieldIcon(dir, "LoginKeyboard.png", drawKeyboard) &&
                    fieldIcon(dir, "LoginCAPTCHA.png", drawShield) && optionButton(dir) &&
                    updateBackground(dir, "UpdateBK.png", true) && updateBackground(dir, "UpdateBKGood.png", false) &&
                    rowIcon(dir, "BtnDel.png", false) && rowIcon(dir, "BtnMod.png", true) &&
                    chevron(dir, "BtnCollapse.png", true) && chevron(dir, "BtnExpand.png", false) &&
                    limitMark(dir, "UpperLimit.png", true) && limitMark(dir, "LowerLimit.png", false) &&
                    halfButton(dir, "BtnHalfLeft.png", true) && halfButton(dir, "BtnHalfRight.png", false) &&
                    ruleButton(dir, "BtnRuleAdd3.png", '+') && ruleButton(dir, "BtnRuleMod3.png", '/') &&
                    ruleButton(dir, "BtnRuleDel3.png", 'x') && playAudio(dir) &&
                    stateIcon(dir, "BtnStrategyDel.png", 3, 'x') && stateIcon(dir, "BtnPlay.png", 3, '>') &&
                    stateIcon(dir, "BtnPause.png", 3, '=') && stateIcon(dir, "BtnStop.png", 3, 's') &&
                    stateIcon(dir, "BtnMod4.png", 4, '/') && detailIcon(dir) &&
                    lockBox(dir, "BtnLocked.png", true) && lockBox(dir, "BtnUnlocked.png", false) && appIcon(dir);
    return ok ? 0 : 1;
}
