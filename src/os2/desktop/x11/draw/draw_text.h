// Text for the windows the layer draws itself: fonts chosen through
// fontconfig (cairo's own font selection), measuring, wrapping and eliding.
// The layer's text is UTF-8; cairo refuses anything else (and then refuses
// every later call on the same context), so all text passes valid_utf8 first.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace os2::desktop::x11::draw {

// A font as a family name fontconfig resolves, a size in pixels and a weight.
struct Font {
  const char* family = "sans-serif";
  double size = 13.0;
  bool bold = false;
};

// The fonts of dialogs, buttons and lists.
inline constexpr Font kTextFont{"sans-serif", 13.0, false};
inline constexpr Font kBoldFont{"sans-serif", 13.0, true};

// Selects the font on the context, with hinting that keeps small text crisp.
void use_font(cairo_t* cr, const Font& font);

// The text with every byte that is not part of a well-formed UTF-8 sequence
// replaced by U+FFFD, so a foreign window's title never breaks the drawing.
std::string valid_utf8(std::string_view text);

// Width of valid UTF-8 text in the context's current font.
double text_width(cairo_t* cr, std::string_view text);

// Line height, ascent and descent of the current font.
struct LineMetrics {
  double ascent;
  double descent;
  double height;
};
LineMetrics line_metrics(cairo_t* cr);

// Breaks valid UTF-8 text into lines no wider than max_width: at line feeds,
// else between words, else (a word too long for a line) between characters.
std::vector<std::string> wrap_text(cairo_t* cr, std::string_view text, double max_width);

// The text, or as much of it as fits in max_width followed by an ellipsis.
std::string elide_text(cairo_t* cr, std::string_view text, double max_width);

// Draws valid UTF-8 text with its baseline at y.
void show_text(cairo_t* cr, double x, double baseline, std::string_view text);

// Runs work on a fresh thread with the default stack and waits for it. Text
// goes through cairo and fontconfig, whose first use (reading the font
// configuration) needs far more stack than an action thread's 64 KiB, and
// boxes and the window list are asked for from such threads.
void with_full_stack(const std::function<void()>& work);

}  // namespace os2::desktop::x11::draw
