// Test-only hook of the Workplace object functions: instead of starting
// programs or handing paths to the desktop's opener, WinOpenObject can call a
// function of the test with what it would open.
#pragma once

#include <os2/types.h>

#include <functional>
#include <string>
#include <vector>

namespace os2::testing {

struct ObjectOpen {
  enum class Kind { program, file, folder };
  Kind kind;
  // A program: its path and arguments. A file or folder: its path.
  std::vector<std::string> command;
  ULONG view;
  BOOL resurface;  // the fFlag of WinOpenObject
};

// The opener's result is WinOpenObject's. Called on the thread of the
// WinOpenObject call. An empty function restores the real opener.
using ObjectOpener = std::function<BOOL(const ObjectOpen& open)>;
OS2_API void set_object_opener(ObjectOpener opener);

}  // namespace os2::testing
