// Programs' painting drawn with cairo into an image surface: where fills and
// texts land (PM's rows counted from the bottom), clipping, erasing, and
// text from the program that cairo itself would refuse.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/x11/draw/paint_ops.h"

namespace {

using namespace os2::desktop;
using namespace os2::desktop::x11::draw;

constexpr LONG kLongMin = std::numeric_limits<LONG>::min();
constexpr LONG kLongMax = std::numeric_limits<LONG>::max();
constexpr uint32_t kUntouched = 0xFFFF00FF;  // the surface before drawing

class Canvas {
 public:
  Canvas(int width, int height)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr_(cairo_create(surface_)) {
    cairo_set_source_rgb(cr_, 1, 0, 1);
    cairo_paint(cr_);
  }
  ~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() { return cr_; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }

  uint32_t pixel(int x, int y) {
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
  }
  // Text ink: clearly darker than every face colour used in these tests.
  bool dark(int x, int y) {
    const uint32_t p = pixel(x, y);
    return ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100;
  }
  // The box holding every dark pixel; empty (right < left) when there is none.
  struct Box {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    bool empty() const { return right < left; }
  };
  Box ink() {
    Box box;
    for (int y = 0; y < height(); ++y) {
      for (int x = 0; x < width(); ++x) {
        if (!dark(x, y)) continue;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
    }
    return box;
  }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

PaintOp fill(RECTL rect, LONG color) {
  PaintOp op;
  op.kind = PaintOp::Kind::fill;
  op.rect = rect;
  op.color = color;
  op.background = color;
  return op;
}

PaintOp text(RECTL rect, std::string bytes, ULONG flags, std::string font = "12.Helv") {
  PaintOp op;
  op.kind = PaintOp::Kind::text;
  op.rect = rect;
  op.color = SYSCLR_WINDOWSTATICTEXT;
  op.background = 0xFFFFFF;
  op.flags = flags;
  op.text = std::move(bytes);
  op.font = std::move(font);
  return op;
}

TEST(X11PaintOps, FillLandsWithItsRowsCountedFromTheBottom) {
  Canvas canvas(200, 100);
  const Rect area{10, 20, 100, 50};
  // The window's bottom-left 10 x 5 pixels.
  paint_ops(canvas.cr(), {fill({0, 0, 10, 5}, 0x102030)}, area);
  const uint32_t ink = 0xFF102030;
  EXPECT_EQ(canvas.pixel(10, 65), ink);
  EXPECT_EQ(canvas.pixel(19, 69), ink);
  EXPECT_EQ(canvas.pixel(10, 64), kUntouched);
  EXPECT_EQ(canvas.pixel(20, 65), kUntouched);
  EXPECT_EQ(canvas.pixel(9, 69), kUntouched);
  EXPECT_EQ(canvas.pixel(10, 70), kUntouched);
}

TEST(X11PaintOps, FillsAreClippedToTheAreaAndLaterOnesCoverEarlierOnes) {
  Canvas canvas(200, 100);
  const Rect area{10, 20, 100, 50};
  paint_ops(canvas.cr(),
            {fill({-50, -50, 500, 500}, 0x0000FF), fill({kLongMin, 25, kLongMax, 50}, 0x00FF00),
             fill({30, 30, 20, 20}, 0xFF0000)},  // inverted: draws nothing
            area);
  EXPECT_EQ(canvas.pixel(10, 20), 0xFF00FF00u);  // top rows: the second fill
  EXPECT_EQ(canvas.pixel(109, 44), 0xFF00FF00u);
  EXPECT_EQ(canvas.pixel(10, 45), 0xFF0000FFu);
  EXPECT_EQ(canvas.pixel(109, 69), 0xFF0000FFu);
  EXPECT_EQ(canvas.pixel(40, 50), 0xFF0000FFu);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{9, 20}, {10, 19}, {110, 20}, {10, 70}, {109, 70}}) {
    EXPECT_EQ(canvas.pixel(x, y), kUntouched) << x << "," << y;
  }
  EXPECT_EQ(cairo_status(canvas.cr()), CAIRO_STATUS_SUCCESS);
}

TEST(X11PaintOps, ColoursFollowThePaletteAndRgbValues) {
  const Palette& colours = palette();
  struct Case {
    LONG color;
    Rgb expected;
  };
  const Case cases[] = {
      {SYSCLR_DIALOGBACKGROUND, colours.background},
      {SYSCLR_WINDOWSTATICTEXT, colours.text},
      {SYSCLR_MENUHILITEBGND, colours.selection},
      {SYSCLR_MENUHILITE, colours.selection_text},
      {0x00FF8000, {1.0, 128 / 255.0, 0.0}},
      {0x000100, {0.0, 1 / 255.0, 0.0}},
  };
  for (const Case& c : cases) {
    const Rgb got = colour_of(c.color);
    EXPECT_DOUBLE_EQ(got.r, c.expected.r) << c.color;
    EXPECT_DOUBLE_EQ(got.g, c.expected.g) << c.color;
    EXPECT_DOUBLE_EQ(got.b, c.expected.b) << c.color;
  }
}

TEST(X11PaintOps, EraseRectFillsTheTextsBackgroundFirst) {
  for (const bool erase : {true, false}) {
    Canvas canvas(200, 100);
    const Rect area{0, 0, 200, 100};
    PaintOp op = text({20, 20, 180, 80}, "Hi", DT_CENTER | DT_VCENTER | (erase ? DT_ERASERECT : 0));
    op.background = 0x00FF00;
    paint_ops(canvas.cr(), {op}, area);
    const uint32_t corner = erase ? 0xFF00FF00 : kUntouched;
    EXPECT_EQ(canvas.pixel(20, 20), corner) << erase;
    EXPECT_EQ(canvas.pixel(179, 79), corner) << erase;
    EXPECT_EQ(canvas.pixel(19, 20), kUntouched) << erase;
    EXPECT_EQ(canvas.pixel(180, 79), kUntouched) << erase;
    EXPECT_FALSE(canvas.ink().empty()) << erase;
  }
}

TEST(X11PaintOps, TextIsPlacedByItsAlignment) {
  struct Case {
    ULONG flags;
    int min_left, max_right;  // columns the ink must stay within
    int min_top, max_bottom;  // rows the ink must stay within
  };
  // A 300 x 120 window; "Hello" at 12 points is about 35 x 12 pixels.
  const Case cases[] = {
      {DT_LEFT | DT_TOP, 0, 100, 0, 40},
      {DT_CENTER | DT_VCENTER, 100, 200, 40, 80},
      {DT_RIGHT | DT_BOTTOM, 200, 299, 80, 119},
  };
  for (const Case& c : cases) {
    Canvas canvas(300, 120);
    const Rect area{0, 0, 300, 120};
    paint_ops(canvas.cr(), {fill({0, 0, 300, 120}, 0xFFFFFF), text({0, 0, 300, 120}, "Hello", c.flags)}, area);
    const Canvas::Box ink = canvas.ink();
    ASSERT_FALSE(ink.empty()) << c.flags;
    EXPECT_GE(ink.left, c.min_left) << c.flags;
    EXPECT_LE(ink.right, c.max_right) << c.flags;
    EXPECT_GE(ink.top, c.min_top) << c.flags;
    EXPECT_LE(ink.bottom, c.max_bottom) << c.flags;
  }
}

TEST(X11PaintOps, TextIsClippedToItsRectangle) {
  Canvas canvas(300, 100);
  paint_ops(canvas.cr(),
            {fill({0, 0, 300, 100}, 0xFFFFFF),
             text({100, 40, 140, 60}, "A line far too long for forty pixels", DT_CENTER | DT_VCENTER)},
            {0, 0, 300, 100});
  const Canvas::Box ink = canvas.ink();
  ASSERT_FALSE(ink.empty());
  EXPECT_GE(ink.left, 100);
  EXPECT_LE(ink.right, 139);
  EXPECT_GE(ink.top, 40);
  EXPECT_LE(ink.bottom, 59);
}

TEST(X11PaintOps, FontSizeComesFromTheFontName) {
  int heights[2] = {};
  const char* fonts[2] = {"8.Arial", "24.Arial"};
  for (int i = 0; i < 2; ++i) {
    Canvas canvas(400, 100);
    paint_ops(canvas.cr(), {fill({0, 0, 400, 100}, 0xFFFFFF), text({0, 0, 400, 100}, "HHH", DT_LEFT, fonts[i])},
              {0, 0, 400, 100});
    const Canvas::Box ink = canvas.ink();
    ASSERT_FALSE(ink.empty()) << fonts[i];
    heights[i] = ink.bottom - ink.top + 1;
  }
  // Capital H is about 0.7 em: 8 points = 10.7 pixels, 24 points = 32 pixels.
  EXPECT_GT(heights[0], 4);
  EXPECT_LT(heights[0], 12);
  EXPECT_GT(heights[1], 18);
  EXPECT_LT(heights[1], 32);
}

TEST(X11PaintOps, BytesCairoWouldRefuseStillDrawAndLeaveTheContextAsFound) {
  struct Case {
    std::string bytes;
    std::string font;
    RECTL rect;
  };
  const Case cases[] = {
      {"ab\xFF\xFE cd \xC3", "10.Helv", {0, 0, 200, 60}},
      {"plain", "10.\xFF\xFE" "face", {0, 0, 200, 60}},
      {"plain", "not a font", {0, 0, 200, 60}},
      {"plain", "99999999999999999999.Helv", {0, 0, 200, 60}},
      {"huge rect", "10.Helv", {kLongMin, kLongMin, kLongMax, kLongMax}},
      {std::string("nul\0inside", 10), "", {0, 0, 200, 60}},
  };
  for (const Case& c : cases) {
    Canvas canvas(200, 60);
    cairo_set_source_rgba(canvas.cr(), 0.25, 0.5, 0.75, 1.0);
    cairo_set_line_width(canvas.cr(), 3);
    paint_ops(canvas.cr(), {fill({0, 0, 200, 60}, 0xFFFFFF), text(c.rect, c.bytes, DT_CENTER | DT_VCENTER, c.font)},
              {0, 0, 200, 60});
    EXPECT_EQ(cairo_status(canvas.cr()), CAIRO_STATUS_SUCCESS) << c.font;
    if (c.rect.xLeft == 0) {
      EXPECT_FALSE(canvas.ink().empty()) << c.font;
    }
    double r = 0, g = 0, b = 0, a = 0;
    cairo_pattern_get_rgba(cairo_get_source(canvas.cr()), &r, &g, &b, &a);
    EXPECT_DOUBLE_EQ(r, 0.25);
    EXPECT_DOUBLE_EQ(b, 0.75);
    EXPECT_DOUBLE_EQ(cairo_get_line_width(canvas.cr()), 3);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(canvas.cr(), &x1, &y1, &x2, &y2);
    EXPECT_EQ(x2 - x1, 200);  // no clip left behind
    EXPECT_EQ(y2 - y1, 60);
    // The context still draws.
    cairo_rectangle(canvas.cr(), 0, 0, 1, 1);
    cairo_fill(canvas.cr());
    EXPECT_EQ(canvas.pixel(0, 0), 0xFF4080BFu);
  }
}

}  // namespace
