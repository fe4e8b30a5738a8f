// Painting. Presentation spaces draw nothing themselves. Every fill and text
// is recorded for tests (os2/testing/draw_record.h); while the desktop shows
// the process's frames, each window also keeps what was painted into it, and
// the desktop is told when a paint ends so it can show the new picture.
#include <os2/pm.h>

#include <algorithm>
#include <cstring>

#include "common/last_error.h"
#include "pm/window_system.h"

using namespace os2::pm;
using os2::set_last_error;

namespace {

void record(WindowSystem& system, os2::testing::DrawRecord entry) {
  system.records.drawing.push_back(std::move(entry));
  if (system.records.drawing.size() > os2::testing::kMaxDrawRecords) system.records.drawing.pop_front();
}

// A window keeps at most this many painting calls: a program that never
// paints over what it drew before loses its oldest calls first.
constexpr size_t kMaxPaintOps = 512;

RECTL clipped_to(const RECTL& rect, const Window& window) {
  return RECTL{std::max<LONG>(rect.xLeft, 0), std::max<LONG>(rect.yBottom, 0), std::min(rect.xRight, window.cx),
               std::min(rect.yTop, window.cy)};
}

bool is_empty(const RECTL& rect) { return rect.xRight <= rect.xLeft || rect.yTop <= rect.yBottom; }

bool covers(const RECTL& outer, const RECTL& inner) {
  return is_empty(inner) || (inner.xLeft >= outer.xLeft && inner.xRight <= outer.xRight &&
                             inner.yBottom >= outer.yBottom && inner.yTop <= outer.yTop);
}

// Keeps a painting call with its window; an opaque call drops the earlier
// calls it paints over, so a window repainted again and again stays small.
void keep(WindowSystem& system, HWND hwnd, os2::desktop::PaintOp op) {
  if (!system.presents_frames()) return;
  Window* window = system.window(hwnd);
  if (window == nullptr) return;
  if (auto font = window->pres_params.find(PP_FONTNAMESIZE); font != window->pres_params.end()) {
    const std::vector<BYTE>& bytes = font->second;
    op.font.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), BYTE{0}));
  }
  const RECTL area = clipped_to(op.rect, *window);
  const bool opaque = op.kind == os2::desktop::PaintOp::Kind::fill || (op.flags & DT_ERASERECT) != 0;
  if (opaque) {
    std::erase_if(window->painting, [&](const os2::desktop::PaintOp& earlier) {
      return covers(area, clipped_to(earlier.rect, *window));
    });
  }
  if (window->painting.size() >= kMaxPaintOps) window->painting.erase(window->painting.begin());
  window->painting.push_back(std::move(op));
}

// A paint ended: the desktop may show the window's new picture.
void painted(WindowSystem& system, HWND hwnd) {
  if (Window* window = system.window(hwnd)) system.frame_changed(*window);
}

PresentationSpace* checked_space(WindowSystem& system, HPS hps) {
  PresentationSpace* space = system.spaces.find(hps);
  if (space == nullptr) set_last_error(PMERR_INVALID_HPS);
  return space;
}

}  // namespace

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Window* window = system.checked_window(hwnd);
  if (window == nullptr) return NULLHANDLE;
  if (hps != NULLHANDLE && checked_space(system, hps) == nullptr) return NULLHANDLE;
  RECTL update = window->invalid ? window->update : RECTL{0, 0, 0, 0};
  system.validate(*window);
  if (prclPaint != nullptr) *prclPaint = update;
  if (hps != NULLHANDLE) return hps;
  HPS space = system.spaces.add(std::make_unique<PresentationSpace>(PresentationSpace{hwnd, true}));
  if (space == NULLHANDLE) set_last_error(PMERR_HEAP_OUT_OF_MEMORY);
  return space;
}

BOOL WinEndPaint(HPS hps) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  PresentationSpace* space = checked_space(system, hps);
  if (space == nullptr) return FALSE;
  painted(system, space->hwnd);
  // A space of WinGetPS passed to WinBeginPaint stays with its owner.
  if (space->from_begin_paint) system.spaces.remove(hps);
  return TRUE;
}

HPS WinGetPS(HWND hwnd) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  if (system.checked_window(hwnd) == nullptr) return NULLHANDLE;
  HPS space = system.spaces.add(std::make_unique<PresentationSpace>(PresentationSpace{hwnd, false}));
  if (space == NULLHANDLE) set_last_error(PMERR_HEAP_OUT_OF_MEMORY);
  return space;
}

BOOL WinReleasePS(HPS hps) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  PresentationSpace* space = checked_space(system, hps);
  if (space == nullptr) return FALSE;
  painted(system, space->hwnd);
  system.spaces.remove(hps);
  return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  Window* window = system.checked_window(hwnd);
  if (window == nullptr) return FALSE;
  system.invalidate(*window, prcl, fIncludeChildren != FALSE);
  return TRUE;
}

BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  PresentationSpace* space = checked_space(system, hps);
  if (space == nullptr) return FALSE;
  if (prcl == nullptr) {
    set_last_error(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  record(system, {os2::testing::DrawRecord::Kind::fill, space->hwnd, hps, *prcl, lColor, lColor, 0, {}});
  keep(system, space->hwnd, {os2::desktop::PaintOp::Kind::fill, *prcl, lColor, lColor, 0, {}, {}});
  return TRUE;
}

LONG WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore, LONG clrBack, ULONG flCmd) {
  WindowSystem& system = WindowSystem::instance();
  std::lock_guard lock(system.mutex);
  PresentationSpace* space = checked_space(system, hps);
  if (space == nullptr) return 0;
  if (prcl == nullptr || (lpchText == nullptr && cchText != 0)) {
    set_last_error(PMERR_PARAMETER_OUT_OF_RANGE);
    return 0;
  }
  size_t length = cchText < 0 ? std::strlen(lpchText) : static_cast<size_t>(cchText);
  std::string text(lpchText != nullptr ? lpchText : "", length);
  keep(system, space->hwnd, {os2::desktop::PaintOp::Kind::text, *prcl, clrFore, clrBack, flCmd, text, {}});
  record(system, {os2::testing::DrawRecord::Kind::text, space->hwnd, hps, *prcl, clrFore, clrBack, flCmd, std::move(text)});
  return static_cast<LONG>(length);
}
