// The graphics mode of the web build: the canvas beside the panel.
#include "platform/console/console.h"
#include "platform/graphics/graphics.h"
#include "platform/picture/picture.h"
#include "platform/web/page.h"

namespace {
bool mode_set = false;
std::uint8_t picture_rows[PICTURE_HEIGHT][SCREEN_WIDTH / 8];

// Shows the screen on the canvas when the graphics mode is set.
void display_show() {
    if (!mode_set) return;
    const std::uint8_t* framebuffer = graphics_framebuffer();
    // Packed now, while the program waits, so that "Save as PNG" never calls into it.
    for (int y = 0; y < PICTURE_HEIGHT; ++y) picture_pack_row(framebuffer, y, picture_rows[y]);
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
