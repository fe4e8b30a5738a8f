#include "desktop/x11/draw/icon_image.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <unordered_map>

namespace os2::desktop::x11 {
namespace {

constexpr uint32_t kTransparent = 0x00000000;
constexpr uint32_t kUnknownColour = 0xFF808080;

// The C string literals of the text in order, escapes taken literally
// ("\"" is a quote); comments are skipped. A literal cut off by the end of
// the text is dropped.
std::vector<std::string> string_literals(std::string_view text) {
  std::vector<std::string> literals;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text.compare(pos, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", pos + 2);
      if (end == std::string_view::npos) break;
      pos = end + 2;
    } else if (text.compare(pos, 2, "//") == 0) {
      const std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) break;
      pos = end + 1;
    } else if (text[pos] == '"') {
      std::string literal;
      std::size_t i = pos + 1;
      while (i < text.size() && text[i] != '"') {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        literal.push_back(text[i]);
        ++i;
      }
      if (i >= text.size()) break;
      literals.push_back(std::move(literal));
      pos = i + 1;
    } else {
      ++pos;
    }
  }
  return literals;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> result;
  std::size_t pos = 0;
  while (true) {
    pos = text.find_first_not_of(" \t", pos);
    if (pos == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" \t", pos);
    if (end == std::string_view::npos) end = text.size();
    result.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return result;
}

std::optional<int> positive(std::string_view word) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || value < 1) return std::nullopt;
  return value;
}

std::string lowered_without_blanks(std::string_view text) {
  std::string result;
  for (const char c : text) {
    if (c != ' ' && c != '\t') result.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return result;
}

// #RGB, #RRGGBB, #RRRGGGBBB or #RRRRGGGGBBBB.
std::optional<uint32_t> hex_colour(std::string_view digits) {
  if (digits.empty() || digits.size() % 3 != 0 || digits.size() > 12) return std::nullopt;
  const std::size_t width = digits.size() / 3;
  uint32_t colour = 0xFF000000;
  for (std::size_t channel = 0; channel < 3; ++channel) {
    const std::string_view part = digits.substr(channel * width, width);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, 16);
    if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
    // Scale to 8 bits: one digit repeats (F -> FF), longer ones keep their top byte.
    const unsigned byte = width == 1 ? value * 17 : value >> (4 * (width - 2));
    colour |= (byte & 0xFF) << (8 * (2 - channel));
  }
  return colour;
}

uint32_t colour_value(std::string_view text) {
  if (!text.empty() && text[0] == '#') return hex_colour(text.substr(1)).value_or(kUnknownColour);
  struct Named {
    std::string_view name;
    uint32_t argb;
  };
  static constexpr std::array<Named, 11> kNames{{
      {"none", kTransparent},
      {"black", 0xFF000000},
      {"white", 0xFFFFFFFF},
      {"red", 0xFFFF0000},
      {"green", 0xFF00FF00},
      {"blue", 0xFF0000FF},
      {"yellow", 0xFFFFFF00},
      {"cyan", 0xFF00FFFF},
      {"magenta", 0xFFFF00FF},
      {"gray", 0xFFBEBEBE},
      {"grey", 0xFFBEBEBE},
  }};
  const std::string name = lowered_without_blanks(text);
  for (const Named& named : kNames) {
    if (named.name == name) return named.argb;
  }
  return kUnknownColour;
}

bool is_context(std::string_view word) {
  return word == "c" || word == "m" || word == "g" || word == "g4" || word == "s";
}

// The colour of a colour line's definitions ("c #FF0000 m black"): the
// colour one, else the grey-scale ones, else the monochrome one.
std::optional<uint32_t> line_colour(std::string_view definitions) {
  std::unordered_map<std::string_view, std::string> values;
  std::string* current = nullptr;
  for (const std::string_view word : words(definitions)) {
    if (is_context(word)) {
      current = &values[word];
    } else if (current == nullptr) {
      return std::nullopt;
    } else {
      if (!current->empty()) current->push_back(' ');
      current->append(word);
    }
  }
  for (const std::string_view context : {"c", "g", "g4", "m"}) {
    const auto found = values.find(context);
    if (found != values.end() && !found->second.empty()) return colour_value(found->second);
  }
  return std::nullopt;
}

// The image whose header is literals[next]; next moves past it.
std::optional<IconImage> read_image(const std::vector<std::string>& literals, std::size_t& next) {
  const std::vector<std::string_view> header = words(literals[next]);
  if (header.size() < 4) return std::nullopt;
  const std::optional<int> width = positive(header[0]);
  const std::optional<int> height = positive(header[1]);
  const std::optional<int> colour_count = positive(header[2]);
  const std::optional<int> chars_per_pixel = positive(header[3]);
  if (!width || !height || !colour_count || !chars_per_pixel) return std::nullopt;
  const bool extensions = header.back() == "XPMEXT";
  const std::size_t cpp = static_cast<std::size_t>(*chars_per_pixel);
  std::size_t pos = next + 1;
  if (literals.size() - pos < static_cast<std::size_t>(*colour_count) + static_cast<std::size_t>(*height)) {
    return std::nullopt;
  }

  std::unordered_map<std::string_view, uint32_t> colours;
  for (int i = 0; i < *colour_count; ++i, ++pos) {
    const std::string_view line = literals[pos];
    if (line.size() < cpp) return std::nullopt;
    const std::optional<uint32_t> colour = line_colour(line.substr(cpp));
    if (!colour) return std::nullopt;
    colours.emplace(line.substr(0, cpp), *colour);
  }

  IconImage image;
  image.width = *width;
  image.height = *height;
  const std::size_t row_length = static_cast<std::size_t>(*width) * cpp;
  for (int y = 0; y < *height; ++y, ++pos) {
    const std::string_view row = literals[pos];
    if (row.size() != row_length) return std::nullopt;
    if (y == 0) image.argb.reserve(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height));
    for (std::size_t x = 0; x < row_length; x += cpp) {
      const auto found = colours.find(row.substr(x, cpp));
      if (found == colours.end()) return std::nullopt;
      image.argb.push_back(found->second);
    }
  }

  if (extensions) {
    while (pos < literals.size() && literals[pos].rfind("XPMENDEXT", 0) != 0) ++pos;
    if (pos < literals.size()) ++pos;
  }
  next = pos;
  return image;
}

}  // namespace

std::vector<IconImage> parse_icon_images(std::string_view resource) {
  std::vector<IconImage> images;
  try {
    const std::vector<std::string> literals = string_literals(resource);
    std::size_t next = 0;
    while (next < literals.size()) {
      std::optional<IconImage> image = read_image(literals, next);
      if (!image) break;
      images.push_back(std::move(*image));
    }
  } catch (const std::exception&) {
    // Out of memory on a resource too large to hold twice: what was read stays.
  }
  return images;
}

std::vector<uint32_t> net_wm_icon_data(const std::vector<IconImage>& images) {
  std::vector<uint32_t> data;
  for (const IconImage& image : images) {
    if (image.width < 1 || image.height < 1 ||
        image.argb.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
      continue;  // the window manager would misread every image after it
    }
    data.push_back(static_cast<uint32_t>(image.width));
    data.push_back(static_cast<uint32_t>(image.height));
    data.insert(data.end(), image.argb.begin(), image.argb.end());
  }
  return data;
}

cairo_surface_t* icon_surface(const IconImage& image) {
  if (image.width < 1 || image.height < 1 ||
      image.argb.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    return nullptr;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const auto premultiplied = [](uint32_t channel, uint32_t alpha) { return (channel * alpha + 127) / 255; };
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < image.width; ++x) {
      const uint32_t pixel = image.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                        static_cast<std::size_t>(x)];
      const uint32_t alpha = pixel >> 24;
      row[x] = (alpha << 24) | (premultiplied((pixel >> 16) & 0xFF, alpha) << 16) |
               (premultiplied((pixel >> 8) & 0xFF, alpha) << 8) | premultiplied(pixel & 0xFF, alpha);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace os2::desktop::x11
