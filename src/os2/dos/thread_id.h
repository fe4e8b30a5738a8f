// Thread ids of the layer: small numbers, 1 for the process's main thread,
// increasing for every other thread (those of DosCreateThread get theirs at
// creation, others at their first query).
#pragma once

#include <os2/types.h>

namespace os2 {

TID current_tid();

}  // namespace os2
