// Painting. Presentation spaces draw nothing on the memory desktop; every
// fill and text is recorded for tests instead (os2/testing/draw_record.h).
#include <os2/pm.h>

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
  if (checked_space(system, hps) == nullptr) return FALSE;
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
  record(system, {os2::testing::DrawRecord::Kind::text, space->hwnd, hps, *prcl, clrFore, clrBack, flCmd, text});
  return static_cast<LONG>(length);
}
