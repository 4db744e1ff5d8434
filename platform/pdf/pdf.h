// The book's PDF: pages drawn by cairo, their text laid out by Pango, the file written as it is
// made through the whole-or-nothing replace. Coordinates are PDF points from the page's top left.
#pragma once
#include <cstdint>

#include "platform/files/file_replace.h"

struct PdfColour {
    double red, green, blue;
};
constexpr PdfColour PDF_BLACK = {0.0, 0.0, 0.0};

// Starts the file at PATH with pages of WIDTH x HEIGHT points, its title and creator set; false
// (with the reason in pdf_error) when the file cannot be begun. End it with pdf_end either way.
bool pdf_begin(const char* path, double width, double height, const char* title, const char* creator);
// Each line of COUNT from (xy[4k], xy[4k + 1]) to (xy[4k + 2], xy[4k + 3]), with round caps.
void pdf_stroke_lines(const double* xy, int count, double line_width, PdfColour colour);
// One line through COUNT points (x, y), with round caps and joins.
void pdf_stroke_polyline(const double* xy, int count, double line_width, PdfColour colour);
void pdf_fill_polygon(const double* xy, int count, PdfColour colour);
// One line of UTF-8 text in the book's font, SIZE points high, its baseline starting at (X, Y)
// (ending there when RIGHT_ALIGNED); narrowed to WIDTH points if it would run wider.
void pdf_text(double x, double y, double size, const char* text, bool right_aligned, double width, bool bold);
// Whether the book's font has a glyph for the Unicode scalar value CODE.
bool pdf_font_shows(std::uint32_t code);
// PIXELS (WIDTH x HEIGHT, one byte 0 or 1 a pixel, 0 dark) as a 1-bit image filling the box at
// (X, Y) of BOX_WIDTH x BOX_HEIGHT points, each pixel a sharp rectangle.
void pdf_image(const std::uint8_t* pixels, int width, int height, double x, double y, double box_width,
               double box_height);
void pdf_end_page();
// Finishes the file; with KEEP and nothing failed it replaces PATH, else PATH stays as it was.
ReplaceResult pdf_end(bool keep);
// Why the file failed: an errno, or 0.
int pdf_error();
