/*
 * Draws pages through cairo and Pango and passes the PDF bytes to a file replacement as cairo
 * produces them. One document is open at a time, held in the file-level variables: pdf_begin sets
 * them up, the drawing calls share its context and layout, and pdf_end releases them and settles
 * the file. The drawing calls do not check for an open document, so they belong between those two;
 * pdf_font_shows needs none.
 */
#include "platform/pdf/pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cerrno>
#include <pango/pangocairo.h>
#include <vector>

namespace {
// The font of the book, from fonts-dejavu-core; Pango falls back to another for what it lacks.
const char* const FONT_FAMILY = "DejaVu Sans";

ReplaceStream stream;
bool begun = false;
cairo_surface_t* surface = nullptr;
cairo_t* context = nullptr;
PangoLayout* layout = nullptr;
// The regular face, for what it shows; loaded once, whether or not a file is open.
PangoFont* font = nullptr;

// Cairo may call this at any time until the surface is finished; a failure stays on the surface as
// its status, where pdf_end finds it.
cairo_status_t write_out(void*, const unsigned char* data, unsigned int length) {
    return file_replace_write(&stream, data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

void set_colour(PdfColour c) { cairo_set_source_rgb(context, c.red, c.green, c.blue); }

// The caller frees the result. An absolute size skips Pango's resolution scaling, so SIZE is in
// page points: 10 becomes 10 * 1024 Pango units.
PangoFontDescription* font_of(double size, bool bold) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, FONT_FAMILY);
    pango_font_description_set_weight(d, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    return d;
}

// The layout's own text width at SIZE, in points.
double set_text(const char* text, double size, bool bold) {
    PangoFontDescription* d = font_of(size, bold);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(layout, text, -1);
    int width = 0, height = 0;
    pango_layout_get_size(layout, &width, &height);
    return static_cast<double>(width) / PANGO_SCALE;
}
}  // namespace

bool pdf_begin(const char* path, double width, double height, const char* title, const char* creator) {
    begun = file_replace_begin(&stream, path);
    if (!begun) return false;
    // From here begun stays true even if cairo fails, so pdf_end is still needed to free what was
    // made. Cairo returns an object in an error state rather than null, so the steps below can run
    // before the status is read.
    surface = cairo_pdf_surface_create_for_stream(write_out, nullptr, width, height);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, creator);
    context = cairo_create(surface);
    layout = pango_cairo_create_layout(context);
    // Glyph positions as the font gives them, never rounded to a device's pixels.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    pango_layout_context_changed(layout);
    return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
}

void pdf_stroke_lines(const double* xy, int count, double line_width, PdfColour colour) {
    for (int k = 0; k < count; ++k) {
        // Each move starts a separate subpath, so one stroke draws all the segments and then
        // leaves the path empty.
        cairo_move_to(context, xy[4 * k], xy[4 * k + 1]);
        cairo_line_to(context, xy[4 * k + 2], xy[4 * k + 3]);
    }
    cairo_set_line_width(context, line_width);
    cairo_set_line_cap(context, CAIRO_LINE_CAP_ROUND);
    set_colour(colour);
    cairo_stroke(context);
}

void pdf_stroke_polyline(const double* xy, int count, double line_width, PdfColour colour) {
    for (int k = 0; k < count; ++k) {
        if (k == 0) cairo_move_to(context, xy[0], xy[1]);
        else cairo_line_to(context, xy[2 * k], xy[2 * k + 1]);
    }
    cairo_set_line_width(context, line_width);
    cairo_set_line_cap(context, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
    set_colour(colour);
    cairo_stroke(context);
}

void pdf_fill_polygon(const double* xy, int count, PdfColour colour) {
    for (int k = 0; k < count; ++k) {
        if (k == 0) cairo_move_to(context, xy[0], xy[1]);
        else cairo_line_to(context, xy[2 * k], xy[2 * k + 1]);
    }
    cairo_close_path(context);
    set_colour(colour);
    cairo_fill(context);
}

void pdf_text(double x, double y, double size, const char* text, bool right_aligned, double width, bool bold) {
    double natural = set_text(text, size, bold);
    // A text that is too wide is set again at a size reduced in proportion: 250 points at size 10
    // in a width of 200 gives size 8. Right alignment then uses the new width.
    if (natural > width && natural > 0.0) natural = set_text(text, size * width / natural, bold);
    // Pango places a layout by its top left corner, so the baseline's depth is taken off Y; it is
    // read after any resizing, which changes it.
    const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    cairo_move_to(context, right_aligned ? x - natural : x, y - baseline);
    set_colour(PDF_BLACK);
    pango_cairo_show_layout(context, layout);
    // Drops the current point left by the move, so the next shape starts from an empty path.
    cairo_new_path(context);
}

bool pdf_font_shows(std::uint32_t code) {
    if (font == nullptr) {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoContext* fonts = pango_font_map_create_context(map);
        PangoFontDescription* d = font_of(10.0, false);
        font = pango_font_map_load_font(map, fonts, d);
        pango_font_description_free(d);
        g_object_unref(fonts);
        if (font == nullptr) return false;
    }
    // Asks this one face, without the fallback Pango applies when laying out text.
    return pango_font_has_char(font, static_cast<gunichar>(code));
}

void pdf_image(const std::uint8_t* pixels, int width, int height, double x, double y, double box_width,
               double box_height) {
    // Black and white only: cairo writes such an image with one bit a pixel.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int row = 0; row < height; ++row) {
        auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
        for (int column = 0; column < width; ++column)
            out[column] = pixels[static_cast<std::ptrdiff_t>(row) * width + column] != 0 ? 0xFFFFFFu : 0u;
    }
    // Cairo must be told that the pixels were written directly.
    cairo_surface_mark_dirty(image);
    cairo_save(context);
    // Moving before scaling keeps X and Y in points; afterwards one unit is one image pixel. An
    // image 100 wide in a 50 point box is scaled by 0.5.
    cairo_translate(context, x, y);
    cairo_scale(context, box_width / width, box_height / height);
    cairo_set_source_surface(context, image, 0.0, 0.0);
    cairo_pattern_set_filter(cairo_get_source(context), CAIRO_FILTER_NEAREST);
    cairo_rectangle(context, 0.0, 0.0, width, height);
    cairo_fill(context);
    cairo_restore(context);
    cairo_surface_destroy(image);
}

void pdf_end_page() { cairo_show_page(context); }

ReplaceResult pdf_end(bool keep) {
    // After a failed pdf_begin there is nothing to release, and the stream still holds the reason.
    if (!begun) return {stream.error, stream.making_the_new_file};
    bool drawn = false;
    if (surface != nullptr) {
        if (layout != nullptr) g_object_unref(layout);
        cairo_destroy(context);
        // Finishing sends the rest of the PDF through write_out, so it must come before the status
        // is read and before the file is settled.
        cairo_surface_finish(surface);
        drawn = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        layout = nullptr;
        context = nullptr;
        surface = nullptr;
    }
    // A failure cairo met but the file did not (it ran out of memory) still keeps the old file.
    if (!drawn && stream.error == 0) stream.error = ENOMEM;
    begun = false;
    return file_replace_end(&stream, keep);
}

int pdf_error() { return stream.error; }
