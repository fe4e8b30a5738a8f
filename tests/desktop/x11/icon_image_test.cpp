// The programs' icon resource (XPM 3 images one after another) read into
// pixels for _NET_WM_ICON and cairo, and what a damaged resource gives.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/x11/draw/icon_image.h"

namespace {

using os2::desktop::x11::IconImage;
using os2::desktop::x11::icon_surface;
using os2::desktop::x11::net_wm_icon_data;
using os2::desktop::x11::parse_icon_images;

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

uint32_t at(const IconImage& image, int x, int y) {
  return image.argb[static_cast<std::size_t>(y * image.width + x)];
}

TEST(X11IconImage, TheProgramsIconGivesBothSizes) {
  const std::string resource = read_file(CHORDLET_ICON_RESOURCE);
  ASSERT_FALSE(resource.empty()) << CHORDLET_ICON_RESOURCE;
  const std::vector<IconImage> images = parse_icon_images(resource);
  ASSERT_EQ(images.size(), 2u);
  const int sizes[2] = {40, 32};
  for (int i = 0; i < 2; ++i) {
    const IconImage& image = images[static_cast<std::size_t>(i)];
    const int size = sizes[i];
    ASSERT_EQ(image.width, size);
    ASSERT_EQ(image.height, size);
    ASSERT_EQ(image.argb.size(), static_cast<std::size_t>(size * size));
    for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
      EXPECT_EQ(at(image, x, y) >> 24, 0u) << size << ": corner " << x << "," << y;
    }
  }
  // The 40 x 40 image's outline ("k c #1E2A38") starts at row 4, column 4.
  EXPECT_EQ(at(images[0], 4, 4), 0xFF1E2A38u);
  EXPECT_EQ(at(images[0], 5, 5), 0xFFE8EEF4u);
}

TEST(X11IconImage, DamagedResourcesGiveTheImagesBeforeTheDamage) {
  const std::string good = "\"2 1 2 1\",\". c None\",\"x c #FF0000\",\".x\",";
  struct Case {
    const char* what;
    std::string resource;
    std::size_t images;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"no literals", "/* XPM */ static char* x[] = { };", 0},
      {"one image", good, 1},
      {"two images", good + good, 2},
      {"truncated header", "\"2 1 2", 0},
      {"header too short", "\"2 1 2\",\". c None\",\"x c #FF0000\",\".x\"", 0},
      {"header not numbers", "\"two 1 2 1\",\". c None\",\"x c #FF0000\",\".x\"", 0},
      {"zero width", "\"0 1 1 1\",\". c None\",\"\"", 0},
      {"negative height", "\"2 -1 1 1\",\". c None\"", 0},
      {"huge size", "\"2147483647 2147483647 1 1\",\". c None\",\"..\"", 0},
      {"too few rows", good + "\"2 3 1 1\",\". c None\",\"..\",\"..\"", 1},
      {"row too short", good + "\"2 1 1 1\",\". c None\",\".\"", 1},
      {"row too long", good + "\"2 1 1 1\",\". c None\",\"...\"", 1},
      {"too few colours", good + "\"2 1 3 1\",\". c None\",\"x c #FF0000\",\".x\"", 1},
      {"unknown colour key", good + "\"2 1 1 1\",\". c None\",\".y\"", 1},
      {"colour line without a colour", "\"1 1 1 1\",\". \",\".\"", 0},
      {"unknown colour name", "\"1 1 1 1\",\". c no-such-colour\",\".\"", 1},
      {"bad hex", "\"1 1 1 1\",\". c #GG0000\",\".\"", 1},
      {"two chars per pixel", "\"2 1 2 2\",\"aa c #000\",\"ab c white\",\"abaa\"", 1},
      {"two chars, odd row", "\"2 1 2 2\",\"aa c #000\",\"ab c white\",\"aba\"", 0},
      {"cut inside a row", good + "\"2 1 1 1\",\". c None\",\"..", 1},
      {"unterminated comment", good + "/* XPM", 1},
      {"extension skipped", "\"1 1 1 1 XPMEXT\",\". c None\",\".\",\"XPMEXT name\",\"data\",\"XPMENDEXT\"," + good, 2},
  };
  for (const Case& c : cases) {
    const std::vector<IconImage> images = parse_icon_images(c.resource);
    EXPECT_EQ(images.size(), c.images) << c.what;
    for (const IconImage& image : images) {
      EXPECT_EQ(image.argb.size(), static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
          << c.what;
    }
  }
}

TEST(X11IconImage, ColoursAndKeys) {
  const std::vector<IconImage> images = parse_icon_images(
      "\"6 1 6 2\",\"   c None\",\"a. c #0F8\",\"b. c #102030\",\"c. c White\",\"d. m black c #123456789ABC\","
      "\"e. c light goldenrod\",\"  a.b.c.d.e.\"");
  ASSERT_EQ(images.size(), 1u);
  const std::vector<uint32_t> expected = {0x00000000, 0xFF00FF88, 0xFF102030, 0xFFFFFFFF, 0xFF12569A, 0xFF808080};
  EXPECT_EQ(images[0].argb, expected);
}

TEST(X11IconImage, NetWmIconDataListsEachImageWithItsSize) {
  const std::vector<IconImage> images = {
      {2, 1, {0x11111111, 0x22222222}},
      {1, 1, {}},  // inconsistent: left out
      {1, 2, {0x33333333, 0x44444444}},
  };
  const std::vector<uint32_t> expected = {2, 1, 0x11111111, 0x22222222, 1, 2, 0x33333333, 0x44444444};
  EXPECT_EQ(net_wm_icon_data(images), expected);
}

TEST(X11IconImage, SurfaceIsPremultiplied) {
  const IconImage image{3, 1, {0x00FFFFFF, 0xFF102030, 0x80FF0000}};
  cairo_surface_t* surface = icon_surface(image);
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_format(surface), CAIRO_FORMAT_ARGB32);
  const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
  EXPECT_EQ(row[0], 0x00000000u);
  EXPECT_EQ(row[1], 0xFF102030u);
  EXPECT_EQ(row[2], 0x80800000u);
  cairo_surface_destroy(surface);
  EXPECT_EQ(icon_surface(IconImage{2, 2, {0}}), nullptr);
}

}  // namespace
