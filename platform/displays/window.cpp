// The window display: SDL2, opened at run time so that the program runs where it is missing.
#include <cstdlib>
#include <string>
#ifdef WENDRIL_HAVE_SDL2
#include <SDL.h>
#endif

#include "platform/keys/keys.h"
#include "platform/system/library.h"
#include "platform/picture/picture.h"
#include "platform/input/key_decoder.h"
#include "platform/displays/window.h"

namespace {
bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}
}  // namespace

bool window_desktop_reachable() { return set("DISPLAY") || set("WAYLAND_DISPLAY"); }

#if defined(__SANITIZE_ADDRESS__)
// The libraries opened at run time (SDL2 with X11 and D-Bus beneath it, libchafa with glib)
// keep caches until the process ends; they are theirs, not leaks of this program. So does
// fontconfig beneath wendril-book's Pango.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2-2.0.so\nleak:libX11.so\nleak:libdbus-1.so\nleak:libchafa.so\nleak:libglib-2.0.so\n"
           "leak:libfontconfig.so\n";
}
// Quiet about it: standard error carries the program's own messages only.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

#ifndef WENDRIL_HAVE_SDL2

bool window_open(std::string* reason) {
    *reason = "this build has no window display (SDL2 was missing when it was built)";
    return false;
}
void window_show(const std::uint8_t*) {}
int window_wait_key(int) { return KEYS_END; }
void window_close() {}

#else

namespace {
// Left free on the desktop for the window's frame and the desktop's own bars.
constexpr int DESKTOP_MARGIN = 64;
// How often a waiting window looks for keys: quicker than a key press can be told apart.
constexpr std::uint32_t WAIT_STEP_MS = 10;

RunTimeLibrary sdl_library{"libSDL2-2.0.so.0", "SDL2"};

struct Sdl {
    decltype(&SDL_SetHint) set_hint = nullptr;
    decltype(&SDL_Init) init = nullptr;
    decltype(&SDL_Quit) quit = nullptr;
    decltype(&SDL_GetError) get_error = nullptr;
    decltype(&SDL_GetDisplayUsableBounds) get_usable_bounds = nullptr;
    decltype(&SDL_CreateWindow) create_window = nullptr;
    decltype(&SDL_DestroyWindow) destroy_window = nullptr;
    decltype(&SDL_SetWindowMinimumSize) set_minimum_size = nullptr;
    decltype(&SDL_GetWindowSurface) get_surface = nullptr;
    decltype(&SDL_UpdateWindowSurface) update_surface = nullptr;
    decltype(&SDL_LockSurface) lock_surface = nullptr;
    decltype(&SDL_UnlockSurface) unlock_surface = nullptr;
    decltype(&SDL_MapRGB) map_rgb = nullptr;
    decltype(&SDL_PollEvent) poll_event = nullptr;
    decltype(&SDL_Delay) delay = nullptr;
    decltype(&SDL_GetWindowFlags) get_flags = nullptr;
    decltype(&SDL_SetWindowFullscreen) set_fullscreen = nullptr;
};

Sdl sdl;
SDL_Window* window = nullptr;
bool closed = false;
const std::uint8_t* shown = nullptr;  // the framebuffer last shown, for redrawing

template <typename F>
bool find(F* slot, const char* name, std::string* reason) {
    return library_find(sdl_library, slot, name, reason);
}

bool load_sdl(std::string* reason) {
    if (sdl_library.handle != nullptr) return true;
    if (!library_open(sdl_library, reason)) return false;
    bool ok = find(&sdl.set_hint, "SDL_SetHint", reason) && find(&sdl.init, "SDL_Init", reason) &&
              find(&sdl.quit, "SDL_Quit", reason) && find(&sdl.get_error, "SDL_GetError", reason) &&
              find(&sdl.get_usable_bounds, "SDL_GetDisplayUsableBounds", reason) &&
              find(&sdl.create_window, "SDL_CreateWindow", reason) &&
              find(&sdl.destroy_window, "SDL_DestroyWindow", reason) &&
              find(&sdl.set_minimum_size, "SDL_SetWindowMinimumSize", reason) &&
              find(&sdl.get_surface, "SDL_GetWindowSurface", reason) &&
              find(&sdl.update_surface, "SDL_UpdateWindowSurface", reason) &&
              find(&sdl.lock_surface, "SDL_LockSurface", reason) &&
              find(&sdl.unlock_surface, "SDL_UnlockSurface", reason) &&
              find(&sdl.map_rgb, "SDL_MapRGB", reason) && find(&sdl.poll_event, "SDL_PollEvent", reason) &&
              find(&sdl.delay, "SDL_Delay", reason) && find(&sdl.get_flags, "SDL_GetWindowFlags", reason) &&
              find(&sdl.set_fullscreen, "SDL_SetWindowFullscreen", reason);
    if (!ok) {
        library_close(sdl_library);
        sdl = Sdl{};
    }
    return ok;
}

// Starts SDL's video on the desktop's own driver. Left to itself SDL goes on to drivers that
// open no visible window (and wait for keys that never come) or print their own complaints.
bool start_video(std::string* reason) {
    if (set("SDL_VIDEODRIVER")) {
        if (sdl.init(SDL_INIT_VIDEO) == 0) return true;
        *reason = sdl.get_error();
        return false;
    }
    const char* drivers[2][2];
    int count = 0;
    if (set("DISPLAY")) {
        drivers[count][0] = "x11";
        drivers[count++][1] = "DISPLAY";
    }
    if (set("WAYLAND_DISPLAY")) {
        drivers[count][0] = "wayland";
        drivers[count++][1] = "WAYLAND_DISPLAY";
    }
    for (int k = 0; k < count; ++k) {
        sdl.set_hint(SDL_HINT_VIDEODRIVER, drivers[k][0]);
        if (sdl.init(SDL_INIT_VIDEO) == 0) return true;
        *reason = std::string("the desktop at ") + drivers[k][1] + "=" + std::getenv(drivers[k][1]) +
                  " cannot be reached (SDL2: " + sdl.get_error() + ")";
    }
    return false;
}

// The largest whole multiple of 640 x 480 that fits the desktop, at least 1.
int scale_for_desktop() {
    SDL_Rect usable;
    if (sdl.get_usable_bounds(0, &usable) != 0) return 1;
    int scale = picture_whole_multiple(usable.w, usable.h - DESKTOP_MARGIN);
    return scale < 1 ? 1 : scale;
}

void put_pixel(std::uint8_t* at, int bytes_per_pixel, std::uint32_t value) {
    switch (bytes_per_pixel) {
        case 1: *at = static_cast<std::uint8_t>(value); break;
        case 2: *reinterpret_cast<std::uint16_t*>(at) = static_cast<std::uint16_t>(value); break;
        case 3:
            for (int k = 0; k < 3; ++k) {
                int shift = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 8 * k : 16 - 8 * k;
                at[k] = static_cast<std::uint8_t>(value >> shift);
            }
            break;
        default: *reinterpret_cast<std::uint32_t*>(at) = value; break;
    }
}

// Fills the window with the picture: a whole multiple of 640 x 480 where it fits, centred,
// every output pixel copied from one screen pixel, never blended.
void draw() {
    SDL_Surface* surface = sdl.get_surface(window);
    if (surface == nullptr) return;
    bool locked = SDL_MUSTLOCK(surface) && sdl.lock_surface(surface) == 0;
    const int w = surface->w;
    const int h = surface->h;
    const PictureSize picture = picture_fit(w, h);
    const int picture_w = picture.width;
    const int picture_h = picture.height;
    const int left = (w - picture_w) / 2;
    const int top = (h - picture_h) / 2;
    const std::uint32_t colour[2] = {sdl.map_rgb(surface->format, 0, 0, 0),
                                     sdl.map_rgb(surface->format, 255, 255, 255)};
    const int bpp = surface->format->BytesPerPixel;
    // Around the picture, its paper (the screen's corner, which the relief never reaches).
    const int paper = shown != nullptr ? shown[0] & 1 : 0;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        const int picture_y = y - top;
        const bool inside_y = shown != nullptr && picture_h > 0 && picture_y >= 0 && picture_y < picture_h;
        // The screen row of an output row, exactly as in the saved .png.
        const int screen_y = inside_y ? screen_row_of_output_row(picture_y, picture_h) : 0;
        for (int x = 0; x < w; ++x) {
            const int picture_x = x - left;
            int c = paper;
            if (inside_y && picture_x >= 0 && picture_x < picture_w) {
                c = shown[screen_y * SCREEN_WIDTH + screen_column_of_output_column(picture_x, picture_w)] & 1;
            }
            put_pixel(row + x * bpp, bpp, colour[c]);
        }
    }
    if (locked) sdl.unlock_surface(surface);
    sdl.update_surface(window);
}

bool is_modifier(SDL_Keycode key) {
    switch (key) {
        case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL:
        case SDLK_LALT: case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI:
        case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK: case SDLK_MODE:
            return true;
        default:
            return false;
    }
}

// F11 and Alt+Enter, the keys a person reaches for to fill the screen: they are no key of the run.
bool is_fullscreen_toggle(const SDL_Keysym& key) {
    if (key.sym == SDLK_F11) return (key.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_ALT | KMOD_GUI)) == 0;
    bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    return enter && (key.mod & KMOD_ALT) != 0 && (key.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_GUI)) == 0;
}

// The desktop's own size, no change of video mode: the picture stays a whole multiple, centred.
void toggle_fullscreen() {
    bool full = (sdl.get_flags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    sdl.set_fullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    draw();
}

// A key press as the console would have read it; a key with no character is another key.
int key_code(const SDL_KeyboardEvent& key) {
    SDL_Keycode sym = key.keysym.sym;
    if (sym == SDLK_s) return (key.keysym.mod & (KMOD_SHIFT | KMOD_CAPS)) != 0 ? 'S' : 's';
    if (sym > 0 && sym < 128) return static_cast<int>(sym);
    return KEY_OTHER;
}
}  // namespace

bool window_open(std::string* reason) {
    if (!window_desktop_reachable() && !set("SDL_VIDEODRIVER")) {
        *reason = "no desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    if (!load_sdl(reason)) return false;
    // The program's own handlers clean up on every ending signal.
    sdl.set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The desktop's own framebuffer: a GPU renderer behind the surface would recreate the
    // window and start its threads, for two colours that need none of it.
    sdl.set_hint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!start_video(reason)) return false;
    int scale = scale_for_desktop();
    window = sdl.create_window("WENDRIL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, PICTURE_WIDTH * scale,
                               PICTURE_HEIGHT * scale, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        *reason = sdl.get_error();
        sdl.quit();
        return false;
    }
    sdl.set_minimum_size(window, PICTURE_WIDTH, PICTURE_HEIGHT);
    closed = false;
    shown = nullptr;
    draw();
    return true;
}

void window_show(const std::uint8_t* framebuffer) {
    shown = framebuffer;
    if (!closed) draw();
}

int window_wait_key(int timeout_ms) {
    SDL_Event event;
    int waited = 0;
    while (!closed) {
        // Polled, not waited for: SDL 2.26 can leave its wake-up aimed at a destroyed window,
        // and the X error that follows ends the process without its clean-up.
        if (sdl.poll_event(&event) == 0) {
            if (timeout_ms >= 0 && waited >= timeout_ms) return KEYS_NONE;
            sdl.delay(WAIT_STEP_MS);
            waited += static_cast<int>(WAIT_STEP_MS);
            continue;
        }
        switch (event.type) {
            case SDL_QUIT:
                closed = true;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
                else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                         event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    draw();
                break;
            case SDL_KEYDOWN:
                if (is_fullscreen_toggle(event.key.keysym)) {
                    if (event.key.repeat == 0) toggle_fullscreen();
                } else if (event.key.repeat == 0 && !is_modifier(event.key.keysym.sym)) {
                    return key_code(event.key);
                }
                break;
            default:
                break;
        }
    }
    return KEYS_END;
}

void window_close() {
    if (window != nullptr) sdl.destroy_window(window);
    window = nullptr;
    shown = nullptr;
    // The library stays loaded: the X libraries beneath it do not unload cleanly.
    sdl.quit();
}

#endif
