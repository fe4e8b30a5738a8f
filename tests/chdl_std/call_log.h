// Records the window-system calls that an action library makes. The test
// program defines these functions itself, so the libraries it loads bind to
// them first; each records the call when it comes from chdl_std or chdl_od
// and then runs the layer's own function.
#pragma once

#include <os2/pm.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace call_log {

struct Call {
  std::string function;
  std::vector<uintptr_t> args;
  uintptr_t result = 0;
  pid_t thread = 0;  // the kernel's thread id

  bool operator==(const Call& other) const { return function == other.function && args == other.args; }
};

std::ostream& operator<<(std::ostream& out, const Call& call);

void clear();
// Oldest first.
std::vector<Call> calls();
std::vector<Call> calls(const std::string& function);
// The calls of any of the named functions, in order.
std::vector<Call> calls(std::initializer_list<const char*> functions);

// What some layer functions answer the action libraries, for cases the
// window system cannot produce. reset_answers() removes every override.
// WinQueryFocus answers with this function instead of the layer.
void set_focus_answer(std::function<HWND(HWND asked)> answer);
// WinQueryWindowPos fails for this window although it exists.
void set_unqueryable_window(HWND hwnd);
// Applied to every entry that WinQuerySwitchList returns.
void set_switch_entry_rewrite(std::function<void(SWENTRY& entry)> rewrite);
void reset_answers();

}  // namespace call_log
