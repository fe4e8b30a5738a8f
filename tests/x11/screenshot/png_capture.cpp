#include "png_capture.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace x11_test {

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> reply(T* pointer) {
  return Reply<T>(pointer, &std::free);
}

}  // namespace

Image capture(xcb_connection_t* connection, xcb_window_t window) {
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (window == 0) window = screen->root;
  auto geometry = reply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
  if (!geometry) throw std::runtime_error("no such window");
  auto origin = reply(xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, window, screen->root, 0, 0), nullptr));
  if (!origin) throw std::runtime_error("cannot place the window on the screen");

  // The part of the window that lies on the screen, read from the root so
  // that it is what a person sees.
  const int left = std::max<int>(origin->dst_x, 0), top = std::max<int>(origin->dst_y, 0);
  const int right = std::min<int>(origin->dst_x + geometry->width, screen->width_in_pixels);
  const int bottom = std::min<int>(origin->dst_y + geometry->height, screen->height_in_pixels);
  if (right <= left || bottom <= top) throw std::runtime_error("the window is not on the screen");
  Image image;
  image.width = right - left;
  image.height = bottom - top;
  auto pixels = reply(xcb_get_image_reply(
      connection,
      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(left),
                    static_cast<int16_t>(top), static_cast<uint16_t>(image.width), static_cast<uint16_t>(image.height),
                    ~0u),
      nullptr));
  if (!pixels) throw std::runtime_error("GetImage failed");
  if (pixels->depth != 24 && pixels->depth != 32) {
    throw std::runtime_error("only 24-bit screens are supported, this one has depth " + std::to_string(pixels->depth));
  }
  // Depth 24 in 32 bits per pixel, rows padded to 32 bits: one uint32 each.
  const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  if (static_cast<size_t>(xcb_get_image_data_length(pixels.get())) < count * 4) {
    throw std::runtime_error("unexpected pixel format");
  }
  image.pixels.resize(count);
  std::memcpy(image.pixels.data(), xcb_get_image_data(pixels.get()), count * 4);
  for (uint32_t& pixel : image.pixels) pixel &= 0xffffff;
  return image;
}

void write_png(const Image& image, const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(data + static_cast<size_t>(y) * static_cast<size_t>(stride),
                image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width),
                static_cast<size_t>(image.width) * 4);
  }
  cairo_surface_mark_dirty(surface);
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write " + path + ": " + cairo_status_to_string(status));
  }
}

void capture_png(const std::string& display, xcb_window_t window, const std::string& path) {
  xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    throw std::runtime_error("cannot open display " + (display.empty() ? std::string("$DISPLAY") : display));
  }
  try {
    write_png(capture(connection, window), path);
  } catch (...) {
    xcb_disconnect(connection);
    throw;
  }
  xcb_disconnect(connection);
}

}  // namespace x11_test
