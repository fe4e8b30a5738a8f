#include "desktop/x11/draw/draw_text.h"

#include <cstddef>
#include <thread>
#include <cstdint>

#include "desktop/shared/utf8.h"

namespace os2::desktop::x11::draw {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

bool fits(cairo_t* cr, std::string_view text, double max_width) { return text_width(cr, text) <= max_width; }

// Appends one paragraph (no line feed inside) broken into lines.
void wrap_paragraph(cairo_t* cr, std::string_view paragraph, double max_width, std::vector<std::string>& lines) {
  std::string line;
  bool first_word = true;
  std::size_t pos = 0;
  while (pos < paragraph.size()) {
    const std::size_t word_start = paragraph.find_first_not_of(' ', pos);
    if (word_start == std::string_view::npos) break;  // trailing blanks
    std::size_t word_end = paragraph.find(' ', word_start);
    if (word_end == std::string_view::npos) word_end = paragraph.size();
    const std::string_view blanks = paragraph.substr(pos, word_start - pos);
    std::string_view word = paragraph.substr(word_start, word_end - word_start);
    pos = word_end;
    if (first_word) {
      line.append(blanks);  // a paragraph's indentation stays
      first_word = false;
    } else {
      std::string candidate = line;
      candidate.append(blanks).append(word);
      if (fits(cr, candidate, max_width)) {
        line = std::move(candidate);
        continue;
      }
      lines.push_back(std::move(line));
      line.clear();
    }
    // The word starts a line; a word wider than a line is cut between
    // characters, at least one character per line.
    while (!word.empty()) {
      std::size_t end = 0;
      while (end < word.size()) {
        const std::size_t next = utf8::next_character(word, end);
        std::string candidate = line;
        candidate.append(word.substr(0, next));
        if (end > 0 && !fits(cr, candidate, max_width)) break;
        end = next;
      }
      line.append(word.substr(0, end));
      word.remove_prefix(end);
      if (!word.empty()) {
        lines.push_back(std::move(line));
        line.clear();
      }
    }
  }
  lines.push_back(std::move(line));
}

}  // namespace

void use_font(cairo_t* cr, const Font& font) {
  cairo_select_font_face(cr, font.family, CAIRO_FONT_SLANT_NORMAL,
                         font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, font.size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

std::string valid_utf8(std::string_view text) { return utf8::with_bad_bytes_replaced(text); }

double text_width(cairo_t* cr, std::string_view text) {
  const std::string terminated(text);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, terminated.c_str(), &extents);
  return extents.x_advance;
}

LineMetrics line_metrics(cairo_t* cr) {
  cairo_font_extents_t extents;
  cairo_font_extents(cr, &extents);
  return {extents.ascent, extents.descent, extents.height};
}

std::vector<std::string> wrap_text(cairo_t* cr, std::string_view text, double max_width) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (true) {
    const std::size_t end = text.find('\n', pos);
    std::string paragraph(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    for (char& c : paragraph) {
      if (c == '\t' || c == '\r') c = ' ';
    }
    wrap_paragraph(cr, paragraph, max_width, lines);
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return lines;
}

std::string elide_text(cairo_t* cr, std::string_view text, double max_width) {
  if (fits(cr, text, max_width)) return std::string(text);
  std::string prefix;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t next = utf8::next_character(text, pos);
    std::string candidate(text.substr(0, next));
    candidate.append(kEllipsis);
    if (!fits(cr, candidate, max_width)) break;
    pos = next;
  }
  return std::string(text.substr(0, pos)).append(kEllipsis);
}

void show_text(cairo_t* cr, double x, double baseline, std::string_view text) {
  const std::string terminated(text);
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, terminated.c_str());
}

void with_full_stack(const std::function<void()>& work) { std::thread(work).join(); }

}  // namespace os2::desktop::x11::draw
