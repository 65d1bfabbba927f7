#pragma once

// What the WebAssembly side asks of the page, one call each (forms/web/page.js carries the
// page's side). Texts are UTF-8 and end with a zero byte; rectangles are in CSS pixels. The
// calls throw nothing, and fail only where their comment says: the page is the one the program
// came with.

#include <cstdint>

extern "C" {

// Takes over the page's window if it is the one of that markup (forms/web/markup.h), whose
// digest it carries, and gives 1; otherwise puts the window in from the markup in place of the
// page's, and gives 0, and its places are then set with fine_color_page_style. Shows the
// caption as the document's title.
int fine_color_page_window(const char* markup, const char* digest, const char* caption);
// Sets a property of the style of the element with that id.
void fine_color_page_style(const char* id, const char* property, const char* value);
// Takes over the canvas of a picture box, which becomes the control `id` in the tab order;
// gives 0 if the browser gives the canvas no means of drawing, and 1 otherwise.
int fine_color_page_picture_box(int id, const char* name);
// Takes over a command button, which becomes the control `id` in the tab order; a click, or
// the Space key while it has the focus, raises its Click when `clickable` is set.
void fine_color_page_button(int id, const char* name, int clickable);
// Moves the focus to the first control in the tab order, and says that the window is up.
void fine_color_page_focus_first();
// Takes the window's controls out of the page again.
void fine_color_page_clear();
// Shows the text in the caption bar and as the document's title.
void fine_color_page_caption(const char* text);
// Tells a screen reader the result of a finished run: the live region is emptied and then
// holds the text anew, so that a result that is the same as the last is heard again.
void fine_color_page_announce(const char* text);
// Puts width × height pixels, in the canvas's order of bytes (red, green, blue, alpha) and
// without gaps between the rows, on a box's canvas with their top left at (left, top).
void fine_color_page_show(int id, const std::uint8_t* rgba, int left, int top, int width,
                          int height);
// Reports an error that left a handler: one line to the console, and a modal dialog.
void fine_color_page_report(const char* title, const char* heading, const char* description,
                            const char* line);
// Says in the page, in one line, why the program could not start.
void fine_color_page_start_failed(const char* line);
}
