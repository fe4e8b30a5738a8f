// Starting a program detached from the caller: a session of its own, stdin
// from /dev/null, no descriptors beyond 0 to 2, default signal handling, its
// arguments as a list (never through a shell). A thread of the layer waits
// for it, so it never lingers as a zombie.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace os2::wp {

// command[0] is the program's path. on_start runs on the calling thread once
// the program has started and before it can be reaped; on_exit runs on the
// reaping thread after it has ended and before it is reaped, so its pid is
// not reused meanwhile and once it is reaped on_exit has returned. Empty
// optional when it could not be started; spawn_error, if given, then
// receives the error number (that of the program's exec: ENOENT for a
// missing interpreter, ENOEXEC for a file that is no program).
std::optional<pid_t> start_detached(const std::vector<std::string>& command,
                                    const std::function<void(pid_t)>& on_start,
                                    std::function<void(pid_t)> on_exit, int* spawn_error = nullptr);

}  // namespace os2::wp
