// SIGTERM and SIGINT end a program through its normal path: they post
// WM_CLOSE to the process's main frames. A watcher thread does the posting.
// The thread that installs them, and every thread it starts later, holds
// them blocked and the watcher reads them from a signal descriptor, so no
// thread of the program is interrupted; `kill` from outside reaches it, while
// a raise() on such a thread waits. Threads started before keep their mask
// and meet a handler that only writes the signal to the watcher's pipe.
// Programs the layer starts get a clean mask.
#pragma once

#include <functional>

#include "desktop/desktop_export.h"

namespace os2::desktop {

// Installs the handlers once per process (a signal the process ignores stays
// ignored). When a signal arrives, close_program() asks the program to end
// through its normal path (WM_CLOSE to its main frames; open boxes answered
// as if closed); when it says there was nothing to close, the signal takes
// its default action instead, so a process without windows can still be
// stopped.
OS2_DESKTOP_EXPORT void install_close_signals(std::function<bool()> close_program);

}  // namespace os2::desktop
