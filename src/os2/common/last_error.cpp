#include "common/last_error.h"

namespace os2 {
namespace {
thread_local ERRORID t_last_error = 0;
}

void set_last_error(ERRORID error) {
  t_last_error = ERRORIDSEV(error) != 0 ? error : MAKEERRORID(SEVERITY_ERROR, error);
}

ERRORID take_last_error() {
  ERRORID error = t_last_error;
  t_last_error = 0;
  return error;
}

}  // namespace os2
