// SIGTERM and SIGINT end a program through its normal path: they post
// WM_CLOSE to the process's main frames. The handler only writes the signal
// number to a pipe; a watcher thread does the posting.
#pragma once

#include <functional>

namespace os2::desktop {

// Installs the handlers once per process (a signal the process ignores stays
// ignored). When a signal arrives and has_main_frames() says there is no
// frame to close, the signal takes its default action instead, so a process
// without windows can still be stopped.
void install_close_signals(std::function<bool()> has_main_frames);

}  // namespace os2::desktop
