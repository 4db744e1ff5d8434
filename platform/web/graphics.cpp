// The graphics mode of the web build: the canvas beside the panel.
#include <cstring>
#include <emscripten.h>
#include <vector>

#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "platform/picture/picture.h"
#include "platform/web/page.h"

namespace {
bool mode_set = false;
std::uint8_t picture_rows[PICTURE_HEIGHT][SCREEN_WIDTH / 8];
// The screen the page shows, as it was at the key wait: the program may draw the next one into
// the framebuffer while the page still shows this one at a new size.
std::uint8_t shown[SCREEN_WIDTH * SCREEN_HEIGHT];
std::vector<std::uint8_t> shown_row;

// Shows the screen on the canvas when the graphics mode is set.
void display_show() {
    if (!mode_set) return;
    const std::uint8_t* framebuffer = graphics_framebuffer();
    // Packed now, while the program waits, so that "Save as PNG" never calls into it.
    for (int y = 0; y < PICTURE_HEIGHT; ++y) picture_pack_row(framebuffer, y, picture_rows[y]);
    std::memcpy(shown, framebuffer, sizeof shown);
    page_show_screen(framebuffer, SCREEN_WIDTH, SCREEN_HEIGHT, &picture_rows[0][0], PICTURE_HEIGHT);
}
}  // namespace

// Nothing to choose: the page is the display.
bool graphics_configure() { return true; }

bool graphics_set_mode() {
    console_erase_spinner();
    mode_set = true;
    graphics_clear();
    page_graphics_mode(1);
    return true;
}

void graphics_restore_mode() {
    if (!mode_set) return;
    mode_set = false;
    page_graphics_mode(0);
}

bool graphics_screen_file_failed() { return false; }

// The page offers every plan: "Save plan (SVG)" and "Print" take the bytes handed over here.
bool graphics_plan_wanted() { return true; }

void graphics_set_plan(const char* bytes, std::size_t count) {
    page_show_plan(bytes, static_cast<int>(count));
}

int graphics_wait_key() {
    console_flush_spinner();
    display_show();
    return page_key();
}

// Row Y of the screen shown at the last key wait, drawn WIDTH x HEIGHT, as WIDTH RGBA pixels: each
// the screen pixel that the window and the terminal show there (the rows of the .png, at a whole
// multiple of 640 x 480 or reduced). The page only copies them onto its canvas, a row at a time
// so that a large screen needs no large buffer.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* web_picture_row(int y, int width, int height) {
    shown_row.resize(static_cast<std::size_t>(width) * 4);
    picture_row_pixels(shown, y, width, height, shown_row.data());
    return shown_row.data();
}
