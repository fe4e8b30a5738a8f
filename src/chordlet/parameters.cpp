#include "parameters.h"

#include <os2/os2.h>

#include "profile.h"
#include "program.h"

namespace {

constexpr char kKeyX[] = "X";
constexpr char kKeyY[] = "Y";
constexpr char kKeyXSize[] = "XSIZE";
constexpr char kKeyYSize[] = "YSIZE";
constexpr char kKeyMinimized[] = "MINIMIZED";
constexpr char kKeyHide[] = "HIDE";
constexpr char kKeyOnKeyPress[] = "ONKEYPRESS";

}  // namespace

LONG ReadParameters() {
  OpenProfile();  // a closed profile makes every read below fail with its box
  Parameters& parameters = g_program.parameters;
  parameters = Parameters{};
  QueryLongValue(kParametersSection, kKeyX, &parameters.x);
  QueryLongValue(kParametersSection, kKeyY, &parameters.y);
  QueryLongValue(kParametersSection, kKeyXSize, &parameters.xSize);
  QueryLongValue(kParametersSection, kKeyYSize, &parameters.ySize);
  QueryLongValue(kParametersSection, kKeyMinimized, &parameters.minimized);
  QueryLongValue(kParametersSection, kKeyHide, &parameters.hide);
  QueryLongValue(kParametersSection, kKeyOnKeyPress, &parameters.onKeyPress);
  return 0;
}

LONG SaveParameters() {
  OpenProfile();
  Parameters& parameters = g_program.parameters;
  SWP swp{};
  if (WinQueryWindowPos(g_program.frame, &swp)) {
    parameters.x = swp.x;
    parameters.y = swp.y;
    parameters.xSize = swp.cx;
    parameters.ySize = swp.cy;
    parameters.minimized = (swp.fl & SWP_MINIMIZE) != 0 ? 1 : 0;
  }
  // All values reach the file in one write: one wait at most when another
  // writer holds the profile, and the main thread waits on it.
  os2_prf_begin_batch(g_profile);
  // A minimised window keeps the position and size of its normal state.
  if (parameters.minimized == 0) {
    WriteLongValue(kParametersSection, kKeyX, parameters.x);
    WriteLongValue(kParametersSection, kKeyY, parameters.y);
    WriteLongValue(kParametersSection, kKeyXSize, parameters.xSize);
    WriteLongValue(kParametersSection, kKeyYSize, parameters.ySize);
  }
  WriteLongValue(kParametersSection, kKeyMinimized, parameters.minimized);
  WriteLongValue(kParametersSection, kKeyHide, parameters.hide);
  WriteLongValue(kParametersSection, kKeyOnKeyPress, parameters.onKeyPress);
  os2_prf_end_batch(g_profile, TRUE);
  return 0;
}
