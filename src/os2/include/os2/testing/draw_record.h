// For tests only: what the window system has drawn. Every WinFillRect and
// WinDrawText is recorded with its window and parameters; the most recent
// kMaxDrawRecords are kept.
#pragma once

#include <os2/pm.h>

#include <cstddef>
#include <string>
#include <vector>

namespace os2::testing {

struct DrawRecord {
  enum class Kind { fill, text };
  Kind kind = Kind::fill;
  HWND hwnd = NULLHANDLE;  // window of the presentation space
  HPS hps = NULLHANDLE;
  RECTL rect{};
  LONG color = 0;       // fill colour, or the text's foreground
  LONG background = 0;  // the text's background (a fill: its colour)
  ULONG flags = 0;      // DT_* of a text
  std::string text;     // the characters drawn
};

inline constexpr std::size_t kMaxDrawRecords = 4096;

// Oldest first.
OS2_API std::vector<DrawRecord> drawing();
OS2_API void clear_drawing();

}  // namespace os2::testing
