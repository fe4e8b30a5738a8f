// The programs' icons: their icon resource is text holding XPM 3 images one
// after another (largest first). Read here without libXpm (which needs Xlib)
// into plain pixels, for the window manager (_NET_WM_ICON) and for drawing
// in a frame's system-menu button.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace os2::desktop::x11 {

struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // row by row, 0xAARRGGBB, not premultiplied
};

// Every image of the resource in order. Reading stops at the first image
// that is not well formed; the images before it are returned. Colours: "None"
// (transparent), #RGB, #RRGGBB, #RRRRGGGGBBBB and a few names; an unknown
// name is opaque grey.
std::vector<IconImage> parse_icon_images(std::string_view resource);

// The CARDINAL array of _NET_WM_ICON: width, height and the pixels of each
// image in turn.
std::vector<uint32_t> net_wm_icon_data(const std::vector<IconImage>& images);

// An ARGB32 image surface (premultiplied, as cairo wants) of the image, for
// the caller to destroy; nullptr when the image's pixels do not match its
// size.
cairo_surface_t* icon_surface(const IconImage& image);

}  // namespace os2::desktop::x11
